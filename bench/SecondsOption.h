#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace orvek {

// The benches' only option, "--seconds N" (1 to most); false when the arguments are anything
// else. seconds keeps its default when none is given.
inline bool ParseSeconds(int argc, char** argv, int& seconds, int most)
{
    if (argc == 1) return true;
    if (argc != 3 || std::string_view(argv[1]) != "--seconds") return false;
    try {
        std::size_t used = 0;
        seconds = std::stoi(argv[2], &used);
        return used == std::char_traits<char>::length(argv[2]) && seconds >= 1 && seconds <= most;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace orvek
