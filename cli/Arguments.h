#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvek {

struct OptionRule {
    std::string_view name;  // "--id": long options only
    bool takesValue;
    bool repeatable = false;
};

struct ParsedArguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options;  // a flag maps to ""; a repeated option to its last value
    // Every option with its value, in the order given.
    std::vector<std::pair<std::string, std::string>> given;

    bool Has(std::string_view name) const { return options.find(name) != options.end(); }
    std::optional<std::string> Value(std::string_view name) const;
};

// The words after a command word, read by QCommandLineParser: options and positional words in
// any order, "--name value" or "--name=value", "--" ends the options. Errors are Qt's ("Unknown
// option 'x'"), without the full stop; an option given twice is an error too, unless its rule
// says it is repeatable. Words come back
// byte for byte as given, whatever their encoding.
std::variant<ParsedArguments, std::string> ParseArguments(std::span<const std::string> args,
                                                          std::span<const OptionRule> rules);

}  // namespace orvek
