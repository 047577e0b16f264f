#include "console/LogFilter.h"

#include <algorithm>

namespace orvek {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends the decoded line's text without its tags, in upper case. A tag is what the line
// writer puts there: "<B>", "</B>", "</FONT>" or "<FONT ...>"; any other "<" is text.
void AppendPlainUpper(std::string_view markup, std::string& out)
{
    for (std::size_t at = 0; at < markup.size();) {
        const char c = markup[at];
        if (c == '<') {
            const std::string_view rest = markup.substr(at);
            std::size_t tag = 0;
            if (rest.starts_with("<B>"))
                tag = 3;
            else if (rest.starts_with("</B>"))
                tag = 4;
            else if (rest.starts_with("</FONT>"))
                tag = 7;
            else if (rest.starts_with("<FONT")) {
                const std::size_t close = rest.find('>');
                tag = close == std::string_view::npos ? 0 : close + 1;
            }
            if (tag > 0) {
                at += tag;
                continue;
            }
        }
        out += Upper(c);
        ++at;
    }
}

}  // namespace

LogFilter::LogFilter(LogFilterCriteria criteria) : m_criteria(std::move(criteria))
{
    m_needle.reserve(m_criteria.text.size());
    for (const char c : m_criteria.text) m_needle += Upper(c);
    m_haystack.reserve(1024);
}

bool LogFilter::passes(const FrameStore& store, std::size_t frame)
{
    const std::uint8_t frameClass = store.frameClass(frame);
    if ((frameClass & m_criteria.classes) == 0) return false;
    if (!m_criteria.onlyMatches || m_needle.empty()) return true;
    return matchesText(store.bytes(frame), frameClass);
}

bool LogFilter::matchesText(std::span<const std::uint8_t> frame, std::uint8_t frameClass)
{
    if (m_needle.empty()) return false;
    m_haystack.resize(frame.size() * 2);
    char* out = m_haystack.data();
    for (const std::uint8_t byte : frame) {
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0x0F];
    }
    if (m_haystack.find(m_needle) != std::string::npos) return true;
    if ((frameClass & (frame_class::kSent | frame_class::kNotSent)) != 0) return false;
    DecodeFrame(frame, m_decoded);
    m_haystack.clear();
    AppendPlainUpper(m_decoded.line, m_haystack);
    return m_haystack.find(m_needle) != std::string::npos;
}

}  // namespace orvek
