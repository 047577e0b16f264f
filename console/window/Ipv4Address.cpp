/*
 * Checks dotted-decimal IPv4 text with one regular expression that is built once and shared.
 * IsIpv4Address needs a full match, while ClassifyAddress also recognises a prefix that could
 * still grow into an address.
 */
#include "console/window/Ipv4Address.h"

namespace orvek {

const QRegularExpression& Ipv4Pattern()
{
    // Each octet alternative admits 0 to 255 without leading zeros, so "01" and "256" fail. The
    // anchors force the whole text to match, and the static local is built only on first use.
    static const QRegularExpression pattern(
        "^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$");
    return pattern;
}

bool IsIpv4Address(const QString& text) { return Ipv4Pattern().match(text).hasMatch(); }

AddressText ClassifyAddress(const QString& text)
{
    const QRegularExpressionMatch match =
        Ipv4Pattern().match(text, 0, QRegularExpression::PartialPreferCompleteMatch);
    if (match.hasMatch()) return AddressText::Complete;
    // An empty text is counted as Beginning explicitly rather than left to the engine's partial
    // result for an empty subject.
    if (text.isEmpty() || match.hasPartialMatch()) return AddressText::Beginning;
    return AddressText::Wrong;
}

}  // namespace orvek
