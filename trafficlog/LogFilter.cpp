/*
 * Decides whether a logged frame passes the criteria, checking class and link first and reading
 * the frame's bytes only when a search text applies. The constructor upper-cases the search text
 * once. It also notes whether the text could appear in a hex dump and whether case matters, so
 * matchesText can skip work. One buffer is reused for the dump and then for the decoded line.
 */
#include "trafficlog/LogFilter.h"

#include <algorithm>
#include <cstring>

namespace orvek {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The needle (not empty) in the haystack. Needles are short and their first character is
// common in log lines (a digit, mostly): the rest is compared in a loop, not through memcmp.
bool Contains(std::string_view haystack, std::string_view needle)
{
    if (haystack.size() < needle.size()) return false;
    const char* at = haystack.data();
    // last is the final start where the needle still fits; for example, a haystack of 10 and a
    // needle of 3 give starts 0 to 7, so memchr scans last - at + 1 characters.
    const char* const last = haystack.data() + (haystack.size() - needle.size());
    while (at <= last) {
        const auto* found =
            static_cast<const char*>(std::memchr(at, needle[0], static_cast<std::size_t>(last - at) + 1));
        if (found == nullptr) return false;
        std::size_t same = 1;
        while (same < needle.size() && found[same] == needle[same]) ++same;
        if (same == needle.size()) return true;
        at = found + 1;
    }
    return false;
}

}  // namespace

LogFilter::LogFilter(LogFilterCriteria criteria) : m_criteria(std::move(criteria))
{
    m_needle.reserve(m_criteria.text.size());
    for (const char c : m_criteria.text) m_needle += Upper(c);
    m_needleIsHex = std::all_of(m_needle.begin(), m_needle.end(), IsHexDigit);
    m_needleHasLetters = std::any_of(m_needle.begin(), m_needle.end(), IsLetter);
    m_haystack.reserve(1024);
}

bool LogFilter::passes(const FrameStore& store, std::size_t frame)
{
    const std::uint8_t frameClass = store.frameClass(frame);
    // The link is read only when the criteria name one; otherwise 0 is passed and never compared.
    if (!passesWithoutText(frameClass, m_criteria.link ? store.link(frame) : 0)) return false;
    return !searchesText() || matchesText(store.bytes(frame), frameClass);
}

bool LogFilter::passes(std::span<const std::uint8_t> frame, std::uint8_t frameClass, std::uint16_t link)
{
    if (!passesWithoutText(frameClass, link)) return false;
    return !searchesText() || matchesText(frame, frameClass);
}

bool LogFilter::matchesText(std::span<const std::uint8_t> frame, std::uint8_t frameClass)
{
    if (m_needle.empty()) return false;
    if (m_needleIsHex) {
        // Each byte becomes two upper-case digits, 0x3A giving "3A", so a needle can match across
        // a byte boundary.
        m_haystack.resize(frame.size() * 2);
        char* out = m_haystack.data();
        for (const std::uint8_t byte : frame) {
            *out++ = kHexDigits[byte >> 4];
            *out++ = kHexDigits[byte & 0x0F];
        }
        if (Contains(m_haystack, m_needle)) return true;
    }
    // Frames of these classes are matched against the dump alone; only the rest are decoded.
    if ((frameClass & (frame_class::kSent | frame_class::kNotSent)) != 0) return false;
    DecodePlainLine(frame, m_haystack);
    if (m_needleHasLetters) {
        for (char& c : m_haystack) c = Upper(c);
    }
    return Contains(m_haystack, m_needle);
}

}  // namespace orvek
