/*
 * Turns a reader endpoint into display text, and decides whether two endpoints reach the same
 * reader. DuplicateReaderText uses that test to word the refusal of a repeated entry.
 */
#include "console/readers/ReaderEndpoint.h"

#include <algorithm>

namespace orvek {

QString ReaderAddressText(const ReaderEndpoint& endpoint)
{
    if (endpoint.kind == ReaderEndpoint::Kind::Serial) return endpoint.serialLocation;
    return QString("%1:%2").arg(endpoint.address).arg(endpoint.port);
}

QString ReaderLinkText(const ReaderEndpoint& endpoint)
{
    return (endpoint.kind == ReaderEndpoint::Kind::Serial ? QStringLiteral("Seriale ") : QStringLiteral("TCP ")) +
           ReaderAddressText(endpoint);
}

bool SameReader(const ReaderEndpoint& first, const ReaderEndpoint& second)
{
    if (first.kind != second.kind) return false;
    // Display names are ignored, so entries with different names on one address and port are the
    // same reader.
    if (first.kind == ReaderEndpoint::Kind::Tcp) return first.address == second.address && first.port == second.port;
#ifdef Q_OS_WIN
    // COM3 and com3 are one port there; /dev/ttyUSB0 and /dev/ttyusb0 are two elsewhere.
    return first.serialLocation.compare(second.serialLocation, Qt::CaseInsensitive) == 0;
#else
    return first.serialLocation == second.serialLocation;
#endif
}

std::optional<QString> DuplicateReaderText(const std::vector<ReaderEndpoint>& existing, const ReaderEndpoint& candidate)
{
    const auto same = std::find_if(existing.begin(), existing.end(),
                                   [&](const ReaderEndpoint& endpoint) { return SameReader(endpoint, candidate); });
    if (same == existing.end()) return std::nullopt;
    // The found entry's name, quoted in parentheses, or nothing when it has none.
    const QString named = same->displayName.isEmpty() ? QString() : QString(" (\"%1\")").arg(same->displayName);
    if (candidate.kind == ReaderEndpoint::Kind::Serial)
        return QString("La porta %1 è già nell'elenco%2.").arg(ReaderAddressText(candidate), named);
    return QString("Il lettore %1 è già nell'elenco%2.").arg(ReaderAddressText(candidate), named);
}

}  // namespace orvek
