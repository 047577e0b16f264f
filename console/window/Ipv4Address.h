#pragma once

#include <QRegularExpression>
#include <QString>

namespace orvek {

// Dotted decimal IPv4 text, four numbers 0 to 255; a prefix of such text is intermediate while
// typing.
const QRegularExpression& Ipv4Pattern();

bool IsIpv4Address(const QString& text);

enum class AddressText { Complete, Beginning, Wrong };
// Complete, the beginning of an address (still being typed), or neither.
AddressText ClassifyAddress(const QString& text);

}  // namespace orvek
