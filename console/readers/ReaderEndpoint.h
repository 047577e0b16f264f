#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

inline constexpr quint16 kDefaultReaderPort = 4140;

// Where a reader is reached, and the name the operator gave it.
struct ReaderEndpoint {
    enum class Kind : std::uint8_t { Tcp, Serial };

    Kind kind = Kind::Tcp;
    QString address;  // dotted IPv4, for Tcp
    quint16 port = kDefaultReaderPort;
    QString serialLocation;  // what the serial link opens ("/dev/ttyUSB0"), for Serial
    QString displayName;

    bool operator==(const ReaderEndpoint&) const = default;
};

// "127.0.0.1:4140", "/dev/ttyUSB0"
QString ReaderAddressText(const ReaderEndpoint& endpoint);
// "TCP 127.0.0.1:4140", "Seriale /dev/ttyUSB0"
QString ReaderLinkText(const ReaderEndpoint& endpoint);

// Whether both reach the same reader: the same address and port, or the same serial port.
bool SameReader(const ReaderEndpoint& first, const ReaderEndpoint& second);

// The refusal when candidate reaches a reader already in existing, naming the one there;
// nullopt when it does not.
std::optional<QString> DuplicateReaderText(const std::vector<ReaderEndpoint>& existing,
                                           const ReaderEndpoint& candidate);

}  // namespace orvek
