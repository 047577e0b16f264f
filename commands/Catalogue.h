#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvek {

enum class FieldWidth : std::uint8_t { U8, U16, U32 };

constexpr std::uint8_t ByteCount(FieldWidth width)
{
    switch (width) {
        case FieldWidth::U8:
            return 1;
        case FieldWidth::U16:
            return 2;
        case FieldWidth::U32:
            return 4;
    }
    return 4;
}

struct DialogField {
    std::string_view label;
    std::string_view name;
    std::string_view defaultValue;
    int maxLength;  // characters that can be typed
};

struct CommandDialog {
    std::string_view name;  // "MQD_4"
    std::string_view caption;
    int labelWidth;
    int editWidth;
    std::span<const DialogField> fields;  // top to bottom
};

// One payload item: a dialog field by name, or a constant 0 byte when fieldName is empty.
struct PayloadItem {
    std::string_view fieldName;
    FieldWidth width;
};

enum class CommandKind : std::uint8_t {
    Plain,     // no parameters
    SetClock,  // PC clock
    Dialog,    // parameters from its dialog
};

// The window's handler that runs a command, by its name there; the window binds each to its
// member function in a table the compiler checks.
enum class CommandHandlerId : std::uint8_t {
    ACT_fwExecute,  // the message code alone
    ACT_setClockExecute,
    ACT_setBeepExecute,
    ACT_6setIdExecute,
    ACT_10rimandaPassExecute,
    ACT_13setRidondExecute,
    ACT_14setRilascioExecute,
    ACT_16startExecute,
    ACT_18paramFCExecute,
    ACT_19modalitaExecute,
    ACT_20pcbeepExecute,
    ACT_51autostartExecute,
    ACT_53setSensExecute,
    ACT_98setHwExecute,
};
inline constexpr std::size_t kCommandHandlerCount = 14;

struct Command {
    int number;                  // also the message code sent
    std::string_view action;     // "ACT_fw"
    std::string_view caption;    // "(1) Leggi Firmware"
    CommandHandlerId handler;
    CommandKind kind;
    const CommandDialog* dialog;  // Dialog kind only
    std::span<const PayloadItem> payload;
    std::string_view confirmation;  // asked (Yes/No) before sending; empty for none
};

// The 25 commands in panel order.
std::span<const Command> Catalogue();

// nullptr when there is no command with that number.
const Command* FindCommand(int number);

// Whether the command only reads from the reader: sending it again changes nothing there.
bool OnlyReads(const Command& command);

}  // namespace orvek
