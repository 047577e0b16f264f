#include "cli/Arguments.h"

#include <QCommandLineParser>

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
    QStringList words{QStringLiteral("orvek")};
    for (const std::string& arg : args) words.append(QString::fromStdString(arg));
    if (!parser.parse(words)) {
        QString error = parser.errorText();
        if (error.endsWith(QLatin1Char('.'))) error.chop(1);
        return error.toStdString();
    }

    ParsedArguments parsed;
    for (const QString& word : parser.positionalArguments()) parsed.positional.push_back(word.toStdString());
    const QStringList given = parser.optionNames();
    for (const QString& name : given) {
        const std::string option = "--" + name.toStdString();
        if (given.count(name) > 1) return "option " + option + " given twice";
        parsed.options.emplace(option, parser.value(name).toStdString());
    }
    return parsed;
}

}  // namespace orvek
