/*
 * Turns the reader simulator's command line into SimulatorOptions, or into a one-line error, and
 * derives each simulated reader's own settings from them. Describe puts the same option table on a
 * QCommandLineParser for both ParseSimulatorOptions and SimulatorHelp, so the help and the
 * accepted options come from one list. ParseSimulatorOptions reads --readers first, because the
 * limits on --listen, --id and --clock-offset depend on the reader count, and it refuses any value
 * that would push a later reader out of range. SetupOfReader then adds the reader index to the
 * first reader's values without checking them again.
 */
#include "simulator/SimulatorOptions.h"

#include "commands/NumberText.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvek {

namespace {

// Shown at the top of the help text; Describe reads it as Latin-1.
constexpr const char* kDescription =
    "Plays a ZTB reader for the console and the orvek tool: answers every command,\n"
    "sends status reports and passings on its own, and can inject faults.\n"
    "Stops on Ctrl-C or SIGTERM. It serves TCP on 127.0.0.1:4140 unless --listen\n"
    "or --pty says otherwise.";

constexpr std::string_view kExitStatus =
    "\nExit status: 0 when stopped, 2 on bad options or a link that cannot be opened.\n";

struct OptionText {
    const char* name;
    const char* valueName;  // empty: a flag
    const char* description;
};

// clang-format off
constexpr std::array<OptionText, 16> kOptions{{
    {"listen", "ADDR:PORT", "Serve TCP on this address (port 0: any free one); the address and port taken are "
                            "printed as \"listening on ADDR:PORT\"."},
    {"pty", "", "Serve a pseudo-terminal; its device path is printed as \"pty PATH\". Without --listen, TCP is not "
                "served."},
    {"link", "PATH", "Also make PATH a symbolic link to the pseudo-terminal (implies --pty); with --readers, reader "
                     "I's link is PATH-I."},
    {"readers", "N", "Simulate N readers at once, 1-64 (default 1), each with its own links, passings and random "
                     "choices. Reader I has ID --id + I - 1, seed --seed + I - 1, TCP port PORT + I - 1 (port 0: a "
                     "free one each), a pseudo-terminal of its own and, with --clock-offset S, the offset "
                     "S + I - 1 - (N - 1)/2, the half rounded down. The lines printed at the start come in reader "
                     "order; later ones end in \"(reader I)\". Every other option applies to each reader."},
    {"id", "N", "Reader ID, 0-255 (default 1)."},
    {"firmware", "TEXT", "The firmware text of reply (1) (default \"ZTB Sim Ver: 7.02 build 2026\"), at most 71 "
                         "characters."},
    {"status-every", "SECONDS", "Status report (81) interval (default 5; 0 = never)."},
    {"passings-per-second", "R", "Passings (80) while a session runs, 0-1000 (default 0.5); a session runs from the "
                                 "start, storing passings, as after autostart."},
    {"seed", "N", "Seed of every random choice (default 1)."},
    {"clock-offset", "SECONDS", "The reader's clock runs this far ahead of the host's local time (behind when "
                                "negative), -86400 to 86400 (default 0); (3) sets it right."},
    {"lose-passings", "RATE", "Fault: share of passing reports (80) never sent, 0-1; each skipped progressive is "
                              "named on standard error as \"skipped progressive N\". The passings stay in memory, "
                              "so (10) resends them; --flood passings are all sent."},
    {"split-envelopes", "", "Fault: send each frame (the envelope on TCP) in two writes, 20 ms apart."},
    {"garbage", "RATE", "Fault: share of frames preceded by line noise, 0-1."},
    {"bad-checksum", "RATE", "Fault: share of frames sent with a wrong checksum field, 0-1."},
    {"close-after", "N", "Fault: close the connection after N frames sent on it (the pseudo-terminal is replaced by "
                         "a new one, whose path is printed)."},
    {"flood", "N", "Send N passings as fast as the link takes them, to the first connection, then print "
                   "\"flood: N passings sent in MS ms\"."},
}};
// clang-format on

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Displays help on commandline options."));
// Help and version are kept as objects apart from kOptions so ParseSimulatorOptions can test them
// with isSet; they are the only options with a one-letter form, -h and -v.
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Displays version information."));

// An empty valueName gives a flag that takes no value; any other valueName makes a value option,
// and the help shows that name as its placeholder.
void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    for (const OptionText& option : kOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description),
                                            QString::fromLatin1(option.valueName)));
    }
}

// Qt's message ("Unknown option 'x'.") without its full stop, so a hint can follow.
std::string ParserError(const QCommandLineParser& parser)
{
    QString text = parser.errorText();
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text.toStdString();
}

// Bad("--id", "300", "a reader ID from 0 to 255") gives "bad --id '300': expected a reader ID from
// 0 to 255".
std::string Bad(std::string_view option, const std::string& value, std::string_view expected)
{
    return "bad " + std::string(option) + " '" + value + "': expected " + std::string(expected);
}

// How far reader index's clock offset lies from the one given.
int ClockSpread(int index, int readers) { return index - (readers - 1) / 2; }

// A value that is in range for the first reader and out of it for another.
std::string PastLimit(const std::string& given, int readers, std::string_view what, std::string_view direction,
                      std::int64_t reached, std::int64_t limit)
{
    // PastLimit("--id 254", 3, "reader IDs", "up to", 256, 255) gives "--id 254 with --readers 3
    // gives reader IDs up to 256, past 255".
    return given + " with --readers " + std::to_string(readers) + " gives " + std::string(what) + " " +
           std::string(direction) + " " + std::to_string(reached) + ", past " + std::to_string(limit);
}

}  // namespace

// The casts of the ID to 8 bits and the port to 16 bits cannot wrap for options that
// ParseSimulatorOptions returned, since it refused id + readers - 1 above 255 and port + readers -
// 1 above 65535; options built by hand get no such check.
ReaderSetup SetupOfReader(const SimulatorOptions& options, int index)
{
    ReaderSetup setup{options.reader, options.listenPort, options.linkPath};
    setup.reader.id = static_cast<std::uint8_t>(options.reader.id + index);
    // Wraps past 4294967295: any seed will do, as long as runs repeat.
    setup.reader.seed = options.reader.seed + static_cast<std::uint32_t>(index);
    // Offsets spread only when --clock-offset was given, and otherwise every reader keeps the same
    // one. With 4 readers and --clock-offset 10, (4 - 1) / 2 is 1, so indexes 0 to 3 get 9, 10, 11
    // and 12.
    if (options.spreadClockOffsets)
        setup.reader.clockOffset += std::chrono::seconds(ClockSpread(index, options.readers));
    // Port 0 stays 0 for every reader, so each one asks for a free port of its own.
    if (options.listenPort != 0) setup.listenPort = static_cast<std::uint16_t>(options.listenPort + index);
    // With one reader the link keeps its path; with three readers and --link /tmp/zt they get
    // /tmp/zt-1, /tmp/zt-2 and /tmp/zt-3.
    if (options.readers > 1 && !setup.linkPath.empty()) setup.linkPath += "-" + std::to_string(index + 1);
    return setup;
}

// A fresh parser, described as for parsing, gives the text; no arguments are parsed.
std::string SimulatorHelp()
{
    QCommandLineParser parser;
    Describe(parser);
    return parser.helpText().toStdString() + std::string(kExitStatus);
}

std::variant<SimulatorOptions, std::string> ParseSimulatorOptions(std::span<const std::string> args)
{
    QCommandLineParser parser;
    Describe(parser);
    // QCommandLineParser::parse takes the first word as the program name, so a name goes before
    // the arguments.
    QStringList words{QStringLiteral("orvek-reader-sim")};
    for (const std::string& arg : args) words.append(QString::fromStdString(arg));
    // Unknown options, missing values and values after a flag fail here, before --help is looked
    // at, so "--help --bogus" is an error.
    if (!parser.parse(words)) return ParserError(parser);

    SimulatorOptions options;
    // Help and version return with every other field at its default, skipping all checks below, so
    // "--help --id 999" still gives help.
    if (parser.isSet(kHelp)) {
        options.help = true;
        return options;
    }
    if (parser.isSet(kVersion)) {
        options.version = true;
        return options;
    }
    // optionNames lists an option once for each time it appears, so "--id 2 --id=3" holds "id"
    // twice and is refused; flags are checked the same way.
    const QStringList given = parser.optionNames();
    for (const QString& name : given) {
        if (given.count(name) > 1) return "option --" + name.toStdString() + " given twice";
    }
    if (!parser.positionalArguments().isEmpty()) {
        return "unexpected argument '" + parser.positionalArguments().constFirst().toStdString() + "'";
    }
    // Gives a value only for options on the command line, so each block below runs only for those,
    // and the other fields keep their defaults.
    auto value = [&parser](const char* name) -> std::optional<std::string> {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option)) return std::nullopt;
        return parser.value(option).toStdString();
    };

    if (const auto text = value("readers")) {
        const auto count = ParseInteger(*text, 1, kMostReaders);
        if (!count) return Bad("--readers", *text, "a number of readers from 1 to " + std::to_string(kMostReaders));
        options.readers = static_cast<int>(*count);
    }
    const int others = options.readers - 1;

    // --link implies --pty. TCP is served when --listen is given or when no pseudo-terminal was
    // asked for, so --pty or --link alone serves only the pseudo-terminal.
    options.pty = parser.isSet(QStringLiteral("pty")) || parser.isSet(QStringLiteral("link"));
    options.listen = parser.isSet(QStringLiteral("listen")) || !options.pty;
    if (const auto text = value("listen")) {
        // The last colon splits address from port, so an address holding colons keeps all but the
        // final one; a missing colon or an empty address (colon first) is refused.
        const std::size_t colon = text->rfind(':');
        const std::optional<std::int64_t> port =
            colon == std::string::npos ? std::nullopt
                                       : ParseInteger(std::string_view(*text).substr(colon + 1), 0, 65535);
        if (!port || colon == 0) return Bad("--listen", *text, "ADDR:PORT, e.g. 127.0.0.1:4140");
        options.listenAddress = text->substr(0, colon);
        options.listenPort = static_cast<std::uint16_t>(*port);
        // With port 0 each reader takes a free port, so no range is checked. Port 65534 with 3
        // readers would reach 65536 and is refused.
        if (*port != 0 && *port + others > 65535)
            return PastLimit("--listen " + *text, options.readers, "ports", "up to", *port + others, 65535);
    }
    if (const auto text = value("link")) {
        if (text->empty()) return std::string("--link needs a path");
        options.linkPath = *text;
    }
    if (const auto text = value("id")) {
        const auto id = ParseInteger(*text, 0, 255);
        if (!id) return Bad("--id", *text, "a reader ID from 0 to 255");
        options.reader.id = static_cast<std::uint8_t>(*id);
        // --id 254 with 3 readers reaches 256 and is refused; the ID already stored is lost with
        // options when the error returns.
        if (*id + others > 255)
            return PastLimit("--id " + *text, options.readers, "reader IDs", "up to", *id + others, 255);
    }
    if (const auto text = value("firmware")) {
        // size() counts bytes, so a non-ASCII character uses more than one of the 71; a zero byte
        // is refused because the frame closes the text with its own 00.
        if (text->size() > kLongestFirmwareText || text->find('\0') != std::string::npos) {
            return "bad --firmware: at most " + std::to_string(kLongestFirmwareText) + " characters, no zero byte";
        }
        options.reader.firmware = *text;
    }
    if (const auto text = value("status-every")) {
        const auto seconds = ParseDecimal(*text, 0, 86400);
        if (!seconds) return Bad("--status-every", *text, "seconds from 0 to 86400");
        // Decimal seconds become whole milliseconds, rounded to the nearest: 2.5 gives 2500 ms,
        // and 0.0004 gives 0 ms, the same as 0.
        options.reader.statusEvery = std::chrono::milliseconds(std::llround(*seconds * 1000));
    }
    if (const auto text = value("passings-per-second")) {
        const auto rate = ParseDecimal(*text, 0, 1000);
        if (!rate) return Bad("--passings-per-second", *text, "a rate from 0 to 1000");
        options.reader.passingsPerSecond = *rate;
    }
    if (const auto text = value("seed")) {
        const auto seed = ParseInteger(*text, 0, UINT32_MAX);
        if (!seed) return Bad("--seed", *text, "a whole number from 0 to 4294967295");
        options.reader.seed = static_cast<std::uint32_t>(*seed);
    }
    if (const auto text = value("clock-offset")) {
        const auto seconds = ParseInteger(*text, -86400, 86400);
        if (!seconds) return Bad("--clock-offset", *text, "whole seconds from -86400 to 86400");
        options.reader.clockOffset = std::chrono::seconds(*seconds);
        // The first and last readers bound the spread. With 4 readers, 86400 gives a highest
        // offset of 86400 + 2 = 86402, and -86400 gives a lowest of -86400 - 1 = -86401; both are
        // refused.
        options.spreadClockOffsets = true;
        const std::int64_t lowest = *seconds + ClockSpread(0, options.readers);
        const std::int64_t highest = *seconds + ClockSpread(others, options.readers);
        if (lowest < -86400)
            return PastLimit("--clock-offset " + *text, options.readers, "clock offsets", "down to", lowest, -86400);
        if (highest > 86400)
            return PastLimit("--clock-offset " + *text, options.readers, "clock offsets", "up to", highest, 86400);
    }
    if (const auto text = value("lose-passings")) {
        const auto rate = ParseDecimal(*text, 0, 1);
        if (!rate) return Bad("--lose-passings", *text, "a rate from 0 to 1");
        options.reader.losePassingsRate = *rate;
    }
    options.faults.splitFrames = parser.isSet(QStringLiteral("split-envelopes"));
    if (const auto text = value("garbage")) {
        const auto rate = ParseDecimal(*text, 0, 1);
        if (!rate) return Bad("--garbage", *text, "a rate from 0 to 1");
        options.faults.garbageRate = *rate;
    }
    if (const auto text = value("bad-checksum")) {
        const auto rate = ParseDecimal(*text, 0, 1);
        if (!rate) return Bad("--bad-checksum", *text, "a rate from 0 to 1");
        options.faults.badChecksumRate = *rate;
    }
    if (const auto text = value("close-after")) {
        const auto count = ParseInteger(*text, 1, INT64_MAX);
        if (!count) return Bad("--close-after", *text, "a number of frames, 1 or more");
        options.closeAfter = static_cast<std::uint64_t>(*count);
    }
    if (const auto text = value("flood")) {
        const auto count = ParseInteger(*text, 1, 100000000);
        if (!count) return Bad("--flood", *text, "a number of passings from 1 to 100000000");
        options.flood = static_cast<std::uint64_t>(*count);
    }
    return options;
}

}  // namespace orvek
