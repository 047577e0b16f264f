/*
 * Turns the export command's --only, --replies and --find options into LogFilterCriteria and
 * decides whether a stored frame passes a LogFilter. --only lists kinds by name, and each name
 * maps to a frame_class bit; the bits are ORed together. ShowsStoredFrame classifies each stored
 * frame from its direction and bytes before asking the filter.
 */
#include "cli/ExportFilter.h"

#include "decoding/FrameClass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvek {

namespace {

// Pairs an --only word with its frame_class bit.
struct Kind {
    std::string_view name;
    std::uint8_t bit;
};

// In the order of the window's "Mostra" menu.
constexpr std::array<Kind, 8> kKinds{{
    {"sent", frame_class::kSent},
    {"replies", frame_class::kReply},
    {"passings", frame_class::kPassing},
    {"status", frame_class::kStatus},
    {"other-reports", frame_class::kOtherReport},
    {"errors", frame_class::kErrorReply},
    {"bad-checksums", frame_class::kChecksumMismatch},
    {"not-sent", frame_class::kNotSent},
}};

// "sent, replies, ... or not-sent".
std::string KindNames()
{
    std::string names;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        // Puts ", " between names and " or " before the last one.
        if (i > 0) names += i + 1 == kKinds.size() ? " or " : ", ";
        names += kKinds[i].name;
    }
    return names;
}

// The class bits of a comma-separated list of kinds; nothing when a word is not a kind.
std::optional<std::uint8_t> ClassesOf(std::string_view list)
{
    // Splits the list at commas; an empty word, as in "sent," or ",", matches no kind and refuses
    // the whole list, while a repeated kind only sets its bit again.
    std::uint8_t classes = 0;
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        const auto* kind = std::find_if(kKinds.begin(), kKinds.end(), [word](const Kind& k) { return k.name == word; });
        if (kind == kKinds.end()) return std::nullopt;
        classes |= kind->bit;
        if (comma == std::string_view::npos) return classes;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

std::variant<LogFilterCriteria, std::string> ExportFilterCriteria(const ParsedArguments& options)
{
    LogFilterCriteria criteria;
    const std::optional<std::string> only = options.Value("--only");
    // The two options are exclusive because both set criteria.classes.
    if (only && options.Has("--replies")) return "give --only or --replies, not both";
    if (only) {
        const std::optional<std::uint8_t> classes = ClassesOf(*only);
        if (!classes) return "bad --only '" + *only + "': expected " + KindNames();
        criteria.classes = *classes;
    }
    // --replies selects the reply class alone.
    if (options.Has("--replies")) criteria.classes = frame_class::kReply;
    if (const std::optional<std::string> text = options.Value("--find")) {
        // An empty --find is refused; a non-empty one also sets onlyMatches, so only frames
        // containing the text pass.
        if (text->empty()) return std::string("--find needs a text to look for");
        criteria.text = *text;
        criteria.onlyMatches = true;
    }
    return criteria;
}

bool ShowsStoredFrame(LogFilter& filter, const StoredFrame& frame)
{
    // Maps the stored direction by its numeric value: 0 is received, 1 is sent and 2 is not sent.
    static constexpr FrameDirection kDirections[] = {FrameDirection::Received, FrameDirection::Sent,
                                                     FrameDirection::NotSent};
    const FrameDirection direction = kDirections[static_cast<std::size_t>(frame.direction)];
    return filter.passes(frame.bytes, ClassifyFrame(direction, frame.bytes));
}

}  // namespace orvek
