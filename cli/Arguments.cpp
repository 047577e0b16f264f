#include "cli/Arguments.h"

#include <QCommandLineParser>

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
    QCommandLineParser parser;
    for (const OptionRule& rule : rules) {
        const std::string_view name = rule.name.substr(2);
        parser.addOption(QCommandLineOption(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), QString(), rule.takesValue ? QStringLiteral("value") : QString()));
    }
    // One character per byte, so that every word comes back as the bytes it was: file names are
    // local 8-bit paths, not necessarily UTF-8. Option names and Qt's messages are ASCII.
    const auto bytesOf = [](const QString& text) { return text.toLatin1().toStdString(); };
    QStringList words{QStringLiteral("orvek")};
    for (const std::string& arg : args)
        words.append(QString::fromLatin1(arg.data(), static_cast<qsizetype>(arg.size())));
    if (!parser.parse(words)) {
        QString error = parser.errorText();
        if (error.endsWith(QLatin1Char('.'))) error.chop(1);
        return bytesOf(error);
    }

    ParsedArguments parsed;
    for (const QString& word : parser.positionalArguments()) parsed.positional.push_back(bytesOf(word));
    // optionNames() holds a name once per time given, in order; values() its values in order.
    const QStringList given = parser.optionNames();
    std::map<QString, qsizetype> taken;
    for (const QString& name : given) {
        const std::string option = "--" + bytesOf(name);
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&option](const OptionRule& known) { return known.name == option; });
        if (given.count(name) > 1 && (rule == rules.end() || !rule->repeatable))
            return "option " + option + " given twice";
        const QStringList values = parser.values(name);
        const qsizetype index = taken[name]++;
        const std::string value = index < values.size() ? bytesOf(values[index]) : std::string();
        parsed.options.insert_or_assign(option, value);
        parsed.given.emplace_back(option, value);
    }
    return parsed;
}

}  // namespace orvek
