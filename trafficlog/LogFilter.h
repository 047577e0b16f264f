#pragma once

#include "decoding/DecodeFrame.h"
#include "decoding/FrameClass.h"
#include "trafficlog/FrameStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvek {

// What the log shows: frames of the chosen classes, from the chosen link or from every one,
// and, with onlyMatches, only those whose text holds the search text.
struct LogFilterCriteria {
    std::uint8_t classes = frame_class::kAll;
    std::string text;  // UTF-8; empty: no search
    bool onlyMatches = false;
    std::optional<std::uint16_t> link = std::nullopt;  // nullopt: every link

    bool showsEverything() const { return classes == frame_class::kAll && !link && (!onlyMatches || text.empty()); }
    friend bool operator==(const LogFilterCriteria&, const LogFilterCriteria&) = default;
};

// Tests frames against the criteria. The search text is matched, ASCII letters in either
// case, against the frame's hexadecimal dump and its decoded line as read (tags left out).
// Keeps its buffers from one frame to the next.
class LogFilter {
public:
    explicit LogFilter(LogFilterCriteria criteria = {});

    const LogFilterCriteria& criteria() const { return m_criteria; }
    // Reads the frame's bytes only when its class and link pass and there is text to match.
    bool passes(const FrameStore& store, std::size_t frame);
    bool passes(std::span<const std::uint8_t> frame, std::uint8_t frameClass, std::uint16_t link = 0);
    bool matchesText(std::span<const std::uint8_t> frame, std::uint8_t frameClass);

private:
    bool passesWithoutText(std::uint8_t frameClass, std::uint16_t link) const
    {
        return (frameClass & m_criteria.classes) != 0 && (!m_criteria.link || link == *m_criteria.link);
    }
    bool searchesText() const { return m_criteria.onlyMatches && !m_needle.empty(); }

    LogFilterCriteria m_criteria;
    std::string m_needle;             // the search text, upper case
    bool m_needleIsHex = false;       // only then can the hexadecimal dump hold it
    bool m_needleHasLetters = false;  // only then does the line's case matter
    std::string m_haystack;
};

}  // namespace orvek
