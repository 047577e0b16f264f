/*
 * Checks text as a dotted IPv4 address: exactly four octets from 0 to 255, with no leading zeros
 * such as "01".
 */
#include "console/Ipv4Address.h"

namespace orvek {

const QRegularExpression& Ipv4Pattern()
{
    static const QRegularExpression pattern(
        "^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$");
    return pattern;
}

bool IsIpv4Address(const QString& text) { return Ipv4Pattern().match(text).hasMatch(); }

}  // namespace orvek
