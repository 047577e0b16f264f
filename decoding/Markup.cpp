#include "decoding/Markup.h"

#include <array>
#include <cstddef>

namespace orvek::markup {

namespace {

// Only the tags that log lines are made of are taken out: a decoded firmware text may hold
// any other "<".
std::size_t TagLengthAt(std::string_view text, std::size_t at)
{
    constexpr std::array<std::string_view, 3> kPlainTags{"<B>", "</B>", "</FONT>"};
    for (const std::string_view tag : kPlainTags) {
        if (text.substr(at, tag.size()) == tag) return tag.size();
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<FONT ") || rest.starts_with("<FONT>")) {
        const std::size_t close = rest.find('>');
        if (close != std::string_view::npos) return close + 1;
    }
    return 0;
}

}  // namespace

std::string PlainText(std::string_view markup)
{
    std::string text;
    text.reserve(markup.size());
    for (std::size_t at = 0; at < markup.size();) {
        const std::size_t tag = markup[at] == '<' ? TagLengthAt(markup, at) : 0;
        if (tag > 0) {
            at += tag;
        } else {
            text += markup[at++];
        }
    }
    return text;
}

}  // namespace orvek::markup
