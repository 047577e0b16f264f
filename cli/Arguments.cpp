#include "cli/Arguments.h"

#include <algorithm>

namespace orvek {

std::optional<std::string> ParsedArguments::Value(std::string_view name) const
{
    const auto found = options.find(name);
    if (found == options.end()) return std::nullopt;
    return found->second;
}

std::variant<ParsedArguments, std::string> ParseArguments(std::span<const std::string> args,
                                                          std::span<const OptionRule> rules)
{
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const auto rule = std::find_if(rules.begin(), rules.end(), [&](const OptionRule& s) { return s.name == name; });
        if (rule == rules.end()) return "unknown option " + name;
        if (parsed.Has(name)) return "option " + name + " given twice";
        std::string value;
        if (rule->takesValue) {
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return "option " + name + " needs a value";
            }
        } else if (equals != std::string::npos) {
            return "option " + name + " takes no value";
        }
        parsed.options.emplace(name, std::move(value));
    }
    return parsed;
}

}  // namespace orvek
