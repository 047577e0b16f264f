/*
 * Holds the markup fragments that decoded log lines are wrapped in: bold and FONT tags with fixed
 * colours. It also declares PlainText, which strips exactly these tags back out, so a line written
 * with tags can be turned into plain text later.
 */
#pragma once

#include <string>
#include <string_view>

namespace orvek::markup {

inline constexpr std::string_view kBold = "<B>";
inline constexpr std::string_view kBoldEnd = "</B>";
inline constexpr std::string_view kFontEnd = "</FONT>";
inline constexpr std::string_view kLabelColour = "<FONT color=\"clMaroon\">";
inline constexpr std::string_view kIdColour = "<FONT color=\"#1B96E9\">";
inline constexpr std::string_view kPassHead = "<FONT bgcolor=\"clFuchsia\" color=\"clWhite\">";
inline constexpr std::string_view kPassingValue = "<FONT bgcolor=\"clLime\">";
inline constexpr std::string_view kTransponderId = "<FONT bgcolor=\"clGreen\" color=\"#98FB98\">";
inline constexpr std::string_view kBatteryLow = "<FONT bgcolor=\"clRed\">";
// A FONT with no attributes, so that a field needing no colour still opens a FONT for the kFontEnd
// after it to close; PlainText removes it, since it starts with "<FONT ".
inline constexpr std::string_view kPlainFont = "<FONT >";

// The log-line tags (B, FONT) removed; every other character kept, a ">" outside a tag too.
std::string PlainText(std::string_view markup);

}  // namespace orvek::markup
