/*
 * Turns the command-line words after a command word into a catalogue command with checked dialog
 * values, and turns that request into the bytes of its message. ParseCommandRequest looks the
 * number up with FindCommand, then checks each NAME=VALUE word through ParseFieldValue against the
 * command's dialog, keeping field names as the dialog spells them. BuildRequestMessage fills the
 * fields that were not given from dialog defaults and passes the text to BuildMessage, except for
 * SetClock commands, which send the given clock. Reader IDs and local date-times are parsed here
 * too, and CommandNumbersText lists the catalogue for error messages.
 */
#include "cli/CommandRequest.h"

#include "commands/NumberText.h"
#include "protocol/SentFrame.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace orvek {

namespace {

// Compares byte by byte after tolower, so case is ignored; the four-iterator std::equal also
// requires equal lengths.
bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The dialog's field names in dialog order, joined by ", "; a dialog without fields gives empty
// text.
std::string FieldNamesText(const CommandDialog& dialog)
{
    std::string names;
    for (const DialogField& field : dialog.fields) {
        if (!names.empty()) names += ", ";
        names += field.name;
    }
    return names;
}

// Takes the width from the first payload item that names the field; nullopt when no payload item
// uses it, and then ParseFieldValue checks only the length.
std::optional<FieldWidth> WidthOf(const Command& command, std::string_view fieldName)
{
    for (const PayloadItem& item : command.payload) {
        if (item.fieldName == fieldName) return item.width;
    }
    return std::nullopt;
}

// One NAME=VALUE word checked against the dialog as the operator's typing would be: a field
// of that name, no more characters than its edit box takes, a value its width holds.
std::variant<std::pair<std::string_view, std::string>, std::string> ParseFieldValue(const Command& command,
                                                                                    const std::string& word)
{
    const std::size_t equals = word.find('=');
    const std::string commandName = "command " + std::to_string(command.number);
    // A word without '=' is refused, and so is one starting with '=', which would have an empty
    // name; "X=" passes here with an empty value, which is then checked like any other value.
    if (equals == std::string::npos || equals == 0) {
        return "'" + word + "' is not NAME=VALUE";
    }
    const std::string_view name = std::string_view(word).substr(0, equals);
    const std::string value = word.substr(equals + 1);
    // Dereferences the dialog without a check; ParseCommandRequest only calls this for commands of
    // kind Dialog, because it refuses NAME=VALUE words for every other kind.
    const auto field = std::find_if(command.dialog->fields.begin(), command.dialog->fields.end(),
                                    [&](const DialogField& f) { return SameName(f.name, name); });
    if (field == command.dialog->fields.end()) {
        return commandName + " has no field " + std::string(name) + " (its fields: " + FieldNamesText(*command.dialog) +
               ")";
    }
    // Looks the width up by the dialog's spelling of the name, not the typed one; the conversion
    // check runs first, so a value that is both unconvertible and too long reports the conversion
    // error.
    const std::optional<FieldWidth> width = WidthOf(command, field->name);
    if (width) {
        auto converted = ConvertFieldValue(value, *width, field->name, field->label);
        if (const auto* error = std::get_if<FieldError>(&converted)) return error->EnglishMessage();
    }
    if (value.size() > static_cast<std::size_t>(field->maxLength)) {
        return "value for field " + std::string(field->name) + " has more than " + std::to_string(field->maxLength) +
               " digits, which is all its dialog takes";
    }
    // Returns the dialog's own name, so "Id=1 ID=2" collide in the duplicate check and
    // BuildRequestMessage can match names exactly.
    return std::pair{field->name, value};
}

}  // namespace

// Collapses runs of consecutive numbers into ranges in catalogue order: for 1, 2, 3, 5 the index i
// stays 0 while last advances to 2, giving "1-3"; then i becomes 3 and 5 stands alone, giving
// "1-3, 5".
std::string CommandNumbersText()
{
    std::string text;
    const std::span<const Command> catalogue = Catalogue();
    for (std::size_t i = 0; i < catalogue.size();) {
        std::size_t last = i;
        while (last + 1 < catalogue.size() && catalogue[last + 1].number == catalogue[last].number + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(catalogue[i].number);
        if (last > i) text += "-" + std::to_string(catalogue[last].number);
        i = last + 1;
    }
    return text;
}

std::variant<CommandRequest, std::string> ParseCommandRequest(std::span<const std::string> words)
{
    if (words.empty()) return std::string("no command number given");
    // The bound only limits what is passed to FindCommand; a number within it that is not in the
    // catalogue gets the list of valid numbers instead.
    const std::optional<std::int64_t> number = ParseInteger(words[0], 0, 1000000);
    if (!number) return "'" + words[0] + "' is not a command number";
    CommandRequest request;
    request.command = FindCommand(static_cast<int>(*number));
    if (request.command == nullptr) {
        return "there is no command " + words[0] + " (commands: " + CommandNumbersText() + ")";
    }
    const Command& command = *request.command;
    // Only Dialog commands accept NAME=VALUE words; for any other kind the first extra word is
    // named in the error.
    if (command.kind != CommandKind::Dialog && words.size() > 1) {
        return "command " + std::to_string(command.number) + " takes no NAME=VALUE (it has no dialog): '" + words[1] +
               "'";
    }
    for (const std::string& word : words.subspan(1)) {
        auto parsed = ParseFieldValue(command, word);
        if (const auto* error = std::get_if<std::string>(&parsed)) return *error;
        auto& value = std::get<std::pair<std::string_view, std::string>>(parsed);
        // The first repeat of a field stops parsing, even when the two values are equal.
        const bool repeated = std::any_of(request.values.begin(), request.values.end(),
                                          [&](const auto& given) { return given.first == value.first; });
        if (repeated) return "field " + std::string(value.first) + " given twice";
        request.values.push_back(std::move(value));
    }
    return request;
}

std::variant<std::vector<std::uint8_t>, std::string> BuildRequestMessage(const CommandRequest& request,
                                                                         const LocalDateTime& clock)
{
    const Command& command = *request.command;
    // SetClock ignores any values and the dialog and sends the clock passed in.
    if (command.kind == CommandKind::SetClock) return SetClockMessage(clock);
    // For each name BuildMessage asks for, the given value wins, then the dialog default, then
    // empty text for a name found in neither.
    const auto fieldText = [&](std::string_view name) -> std::string {
        for (const auto& [given, text] : request.values) {
            if (given == name) return text;
        }
        if (command.dialog != nullptr) {
            for (const DialogField& field : command.dialog->fields) {
                if (field.name == name) return std::string(field.defaultValue);
            }
        }
        return {};
    };
    auto message = BuildMessage(command, fieldText);
    if (const auto* error = std::get_if<FieldError>(&message)) return error->EnglishMessage();
    return std::get<std::vector<std::uint8_t>>(std::move(message));
}

std::variant<std::uint8_t, std::string> ParseReaderId(std::string_view text)
{
    std::string_view digits = text;
    // The sign is only dropped to decide whether the text is numeric; text such as "abc" skips the
    // range check and goes to ReaderIdFromText unchanged.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    // text.front() is safe because number implies non-empty text; a leading '+' is dropped and a
    // '-' is kept for ParseInteger, which gets the bounds 0 to kLargestReaderId, so "+300" is
    // refused.
    if (number && !ParseInteger(text.front() == '+' ? text.substr(1) : text, 0, kLargestReaderId))
        return "bad --id '" + std::string(text) + "': a reader ID is a number from 0 to " +
               std::to_string(kLargestReaderId);
    return ReaderIdFromText(text);
}

std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text)
{
    // Exactly "YYYY-MM-DD hh:mm:ss": digits where digits stand, the separators in place.
    constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
    // Anything other than exactly 19 characters is refused before any digit is read.
    if (text.size() != kPattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // Each position must be a digit exactly where the pattern has 'd', and any other position
        // must equal the pattern's separator.
        if ((kPattern[i] == 'd') != digit || (!digit && text[i] != kPattern[i])) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const LocalDateTime at{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
    using namespace std::chrono;
    // year_month_day::ok refuses month 0 or 13 and days past the month's end, including February
    // 29 in non-leap years; the time parts are checked by hand, so a second of 60 is refused.
    const year_month_day date{year{at.year}, month{static_cast<unsigned>(at.month)},
                              day{static_cast<unsigned>(at.day)}};
    if (!date.ok() || at.hour > 23 || at.minute > 59 || at.second > 59) return std::nullopt;
    return at;
}

LocalDateTime CurrentLocalDateTime()
{
    // Reads the machine's local time through Qt, to whole seconds.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

}  // namespace orvek
