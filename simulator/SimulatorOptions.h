#pragma once

#include "simulator/FaultInjector.h"
#include "simulator/SimulatedReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace orvek {

struct SimulatorOptions {
    bool help = false;
    bool version = false;
    bool listen = true;
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 4140;
    bool pty = false;
    std::string linkPath;  // empty: no symlink
    int readers = 1;
    ReaderSettings reader;            // the first reader's; the others' follow from it (SetupOfReader)
    bool spreadClockOffsets = false;  // --clock-offset given: the readers' offsets spread around it
    FaultSettings faults;
    std::optional<std::uint64_t> closeAfter;  // frames sent on one connection
    std::optional<std::uint64_t> flood;       // passings
};

inline constexpr int kMostReaders = 64;

// The firmware reply must fit a serial frame: 9 bytes of framing, the text and its 00.
inline constexpr std::size_t kLongestFirmwareText = 71;

// Arguments without the program name. --pty alone serves only the pseudo-terminal; with
// --listen too, both. An error is one line without the program name.
std::variant<SimulatorOptions, std::string> ParseSimulatorOptions(std::span<const std::string> args);

// What reader index (from 0) of options.readers is given. Reader I (from 1) has ID
// id + I - 1, seed seed + I - 1, TCP port port + I - 1 (port 0: any free one), its link
// PATH-I when there are several readers, and with --clock-offset S the offset
// S + (I - 1) - (readers - 1) / 2, the half rounded down. The parser refused options that
// would take any of these out of range.
struct ReaderSetup {
    ReaderSettings reader;
    std::uint16_t listenPort = 0;
    std::string linkPath;  // empty: no symlink
};
ReaderSetup SetupOfReader(const SimulatorOptions& options, int index);

// What --help prints. The usage line names the program as it was started when a
// QCoreApplication exists.
std::string SimulatorHelp();

}  // namespace orvek
