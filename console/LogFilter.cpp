#include "console/LogFilter.h"

#include <algorithm>

namespace orvek {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends the decoded line's text without its tags, in upper case. A tag is what the line
// writer puts there: "<B>", "</B>", "</FONT>" or "<FONT ...>"; any other "<" is text. Text
// between tags goes over in one piece and is raised to upper case in one pass at the end.
void AppendPlainUpper(std::string_view markup, std::string& out)
{
    const std::size_t start = out.size();
    std::size_t at = 0;
    while (at < markup.size()) {
        const std::size_t open = markup.find('<', at);
        const std::size_t end = open == std::string_view::npos ? markup.size() : open;
        out.append(markup.data() + at, end - at);
        if (open == std::string_view::npos) break;
        const std::string_view rest = markup.substr(open);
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
        if (tag == 0) {
            out += '<';
            tag = 1;
        }
        at = open + tag;
    }
    for (std::size_t i = start; i < out.size(); ++i) out[i] = Upper(out[i]);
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
