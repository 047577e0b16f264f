/*
 * Entry point of the orvek tool: RunOrvek answers --help and help with the full usage text, lets
 * QCommandLineParser check the top-level words and --version, then finds the command word in
 * kCommands and hands it the remaining words untouched. decode, encode and export are implemented
 * here; send, monitor and passings come from elsewhere. decode feeds standard input in 4096-byte
 * reads through a TrafficDecoder, encode builds one frame and prints its hex dump or envelope, and
 * export reads a session file in slices, filters its frames and writes text, CSV or markup. A
 * failed write to standard output afterwards becomes status 2.
 */
#include "cli/OrvekCommandLine.h"

#include "cli/Arguments.h"
#include "cli/CommandRequest.h"
#include "cli/ExportFilter.h"
#include "cli/FrameText.h"
#include "cli/LinkCommands.h"
#include "cli/PassingsCommand.h"
#include "cli/TrafficDecoder.h"
#include "commands/Catalogue.h"
#include "protocol/Envelope.h"
#include "protocol/LogLines.h"
#include "protocol/SentFrame.h"
#include "session/LogExport.h"
#include "session/SessionReader.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

#ifndef ORVEK_VERSION
#error "ORVEK_VERSION must name the program's four-part version"
#endif

namespace orvek {

namespace {

// The usage blocks follow Qt's generated help; each starts with a newline so it begins on a fresh
// line.
constexpr std::string_view kUsage = R"text(
orvek decode [--tcp] [--markup | --log] [--fields]
    Reads received traffic from standard input as it arrives (a pipe from a live link
    works) and prints one line for each frame that the console's receiver accepts.
    Input: hexadecimal bytes, white space, ':' and '-' ignored, through the serial
    receiver; with --tcp, envelope text "{...}" through the TCP receiver.
    Output: the decoded line as plain text followed by its checksum verdict,
    " CK ok (sum S)" or " CK mismatch (field F, sum S)"; with --markup, the child
    line of the traffic log; with --log, both lines of the traffic log, the
    "Ricevuto" line first, time-stamped "yyyy-MM-dd hh:mm:ss.zzz" (local time of the
    read that completed the frame). A frame left incomplete at the end of input is
    dropped, as the serial idle time-out would, and a note says so on standard error.
    With --fields, each frame's lines are followed by its field table, one field a
    line from the start byte to CR LF: offset, size, name, bytes and value.

orvek encode NUMBER [NAME=VALUE ...] [--id TEXT] [--at "YYYY-MM-DD hh:mm:ss"] [--envelope]
    Prints the frame that the console sends for command NUMBER: the hexadecimal dump
    of its "Inviato" line, or with --envelope its TCP envelope text.
    NAME=VALUE sets a field of the command's dialog (names in any case); fields not
    given take their dialog defaults. --id is the "ID reader" text (default "1"; as in
    the console, text that is not a number gives 1; a number above 250 is refused, as
    the console's field holds no more). --at fixes the clock that
    command 3 sends (default: now).
)text";

// Describes RunSend, RunMonitor and RunPassings; its limits, such as 31536000 seconds for --for,
// match the ranges those functions check.
constexpr std::string_view kLinkUsage = R"text(
orvek send (--tcp HOST[:PORT] | --serial PATH) [--id TEXT] NUMBER [NAME=VALUE ...]
           [--wait MS] [--markup] [--record FILE]
    Connects (TCP port 4140 unless PORT is given; serial 115200 8N1), sends one command
    as the console does and prints each frame received, as decode prints it, until the
    reply to that command (its code + 128, or an error reply 255 naming it) has come
    or MS milliseconds (default 1000) have passed. --id is the "ID reader" text as for
    encode; a number above 250, which the console's field cannot hold, is refused.
    Exit status: 0 when the reply came; 1 when the reader answered with an error reply
    (code 255) or none came.
    --record FILE writes a new session file (never over an existing file) holding the
    frame sent and every frame printed.

orvek monitor (--tcp HOST[:PORT] | --serial PATH)... [--count N] [--for SECONDS]
              [--markup | --log] [--record FILE]
    Prints every frame received, as decode prints it, until N frames have come,
    SECONDS (up to 31536000, a year) have passed or the program is interrupted. Sends
    nothing. --tcp and --serial may be repeated, once for each reader watched (up to
    256); with more than one link, each line printed starts with "[ADDRESS] ", the
    link's HOST:PORT or PATH, and a link that closes is said on standard error.
    Exit status: 0 when stopped by --count or --for, 1 when the link closed (with
    several, when every link has closed).
    --record FILE writes a new session file holding exactly the frames printed, each
    with its link, the links named by their addresses.

orvek export FILE [--format text|csv|markup] [--only KIND[,KIND...] | --replies]
                  [--find TEXT]
    Prints a session file (the console's or one written with --record).
    text (the default): the lines of each frame as the console's log shows them, tags
    removed, the decoded line indented under its frame line, time stamps in ISO 8601
    local time. csv: one row per frame (time, direction, link, code, reader ID, hex
    dump, checksum verdict, decoded line), ';'-separated and quoted, UTF-8 with a
    byte-order mark, as spreadsheets set to Italian open it in columns. markup: for each
    received frame in order, the line that decode --markup prints for it (after
    "[NAME] " in a session of several links, as monitor prints it).
    The console log's filters choose the frames printed, as its window shows them:
    --only prints the frames of the kinds listed (its "Mostra" menu): sent (commands
    sent), replies, passings (80, 90), status (81), other-reports (83, 85), errors
    (255), bad-checksums (received frames whose checksum field is not their sum) and
    not-sent (commands the link did not take). --replies is --only replies ("Solo
    risposte"). --find TEXT prints only the frames whose hexadecimal dump or decoded
    line holds TEXT, ASCII letters in either case (the find bar with "Solo
    corrispondenze").
    A session of several links (readers) names the link of each frame in text: its
    time stamp is followed by "[NAME] ", the link's name, before "Ricevuto",
    "Inviato" or "Non inviato". A session of one link prints as it always has.
    A file that is not a session of a version this program reads is refused.

orvek passings FILE [--csv | --gaps]
    Prints every passing (80 and 90) received in a session file: arrival time (UTC),
    reader, prog, transponder, the reader's clock, tempo, redundancy, battery, code, and
    "repeated" for a progressive seen before or "recovered" for one that fills a gap.
    --csv: the same as CSV with a header row. --gaps: one line per run of progressives
    that never arrived, "missing A..B (K passings)" or "missing A (1 passing)", with
    "  reader N" after it when the file holds passings of several readers.
    In a session of several links (readers), progressives are counted per link:
    passing lines have "  [NAME]" after the arrival time, gap lines "  [NAME]" before
    any "  reader N", and --csv rows a first column "link".
    Exit status: 1 when --gaps found a gap, 0 otherwise; 2 for a bad file.
)text";

// Ends with the heading that CommandList's lines follow.
constexpr std::string_view kStatusUsage = R"text(
Exit status 2: bad arguments or input, a link that cannot be opened, or standard output
that cannot be written (a full disk); a one-line reason goes to standard error and nothing
is printed for it on standard output.

Commands and the fields of their dialogs, with defaults:
)text";

// Help and version are plain options: RunOrvek tests them itself instead of letting Qt print and
// exit.
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Displays help on commandline options."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Displays version information."));

// Declared ahead so kCommands can name them before their definitions.
int RunDecode(std::span<const std::string> args, ToolStreams& io);
int RunEncode(std::span<const std::string> args, ToolStreams& io);
int RunExport(std::span<const std::string> args, ToolStreams& io);

// Pairs a command word with the function that gets the words after it.
struct ToolCommand {
    std::string_view name;
    int (*run)(std::span<const std::string> args, ToolStreams& io);
};

// Every command word, in the order --help describes them.
constexpr std::array<ToolCommand, 6> kCommands{{{"decode", RunDecode},
                                                {"encode", RunEncode},
                                                {"send", RunSend},
                                                {"monitor", RunMonitor},
                                                {"export", RunExport},
                                                {"passings", RunPassings}}};

// "decode, encode, ... or passings".
QString CommandWords()
{
    QString words;
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        // Each word after the first is preceded by ", ", the last by " or ", e.g. "decode, encode,
        // send, monitor, export or passings".
        if (i > 0) words += i + 1 == kCommands.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        words += QString::fromLatin1(kCommands[i].name.data(), static_cast<qsizetype>(kCommands[i].name.size()));
    }
    return words;
}

// The words before the command word; everything from the command word on is its own.
void DescribeTopLevel(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Works with ZTB/ZTK transponder readers through the same frame code as the console."));
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 CommandWords() + QStringLiteral(", as below; help prints this text."),
                                 QStringLiteral("command [arguments]"));
    // Everything from the first positional word on stays positional, so a command's own options
    // such as --tcp are not refused as unknown top-level options.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

// Qt's help for the top-level words only; RunOrvek appends the command usage after it.
std::string Help()
{
    QCommandLineParser parser;
    DescribeTopLevel(parser);
    return parser.helpText().toStdString();
}

std::string CommandList()
{
    std::ostringstream list;
    // One line per catalogue command: its caption, "(--at)" for the set-clock command, then each
    // dialog field as NAME=default.
    for (const Command& command : Catalogue()) {
        list << "  " << command.caption;
        if (command.kind == CommandKind::SetClock) list << "  (--at)";
        if (command.dialog != nullptr) {
            for (const DialogField& field : command.dialog->fields) {
                list << "  " << field.name << '=' << field.defaultValue;
            }
        }
        list << '\n';
    }
    return list.str();
}

int Fail(ToolStreams& io, std::string_view command, std::string_view reason)
{
    io.err << "orvek " << command << ": " << reason << '\n';
    return kExitBadInput;
}

int RunDecode(std::span<const std::string> args, ToolStreams& io)
{
    static constexpr std::array<OptionRule, 4> kOptions{
        {{"--tcp", false}, {"--markup", false}, {"--log", false}, {"--fields", false}}};
    auto parsed = ParseArguments(args, kOptions);
    if (const auto* error = std::get_if<std::string>(&parsed)) return Fail(io, "decode", *error);
    const ParsedArguments& options = std::get<ParsedArguments>(parsed);
    if (!options.positional.empty()) return Fail(io, "decode", "unexpected argument '" + options.positional[0] + "'");
    if (options.Has("--markup") && options.Has("--log"))
        return Fail(io, "decode", "--markup and --log exclude each other");

    // --tcp switches input from hexadecimal bytes to envelope text.
    const TrafficKind kind = options.Has("--tcp") ? TrafficKind::TcpEnvelopes : TrafficKind::SerialHex;
    const FrameStyle style = options.Has("--log")      ? FrameStyle::Log
                             : options.Has("--markup") ? FrameStyle::Markup
                                                       : FrameStyle::Plain;
    // NowTimeStamp is passed as a function, so a log time stamp is read when a frame completes
    // rather than once at start.
    TrafficDecoder decoder(kind, style, NowTimeStamp);
    decoder.ShowFields(options.Has("--fields"));
    std::vector<char> buffer(4096);
    std::vector<std::string> lines;
    for (;;) {
        // A read of 0 means end of input; that round calls Finish instead of Feed so an incomplete
        // frame is counted as dropped.
        const std::size_t count = io.read(buffer.data(), buffer.size());
        std::optional<std::string> error =
            count > 0 ? decoder.Feed(std::string_view(buffer.data(), count), lines) : decoder.Finish(lines);
        // Lines of each read are printed and flushed before the next read, so output follows a
        // live pipe; lines made before an error are still printed.
        for (const std::string& line : lines) io.out << line << '\n';
        io.out.flush();
        lines.clear();
        if (error) return Fail(io, "decode", *error);
        if (count == 0) break;
    }
    // The note goes to standard error and leaves the status at 0.
    if (decoder.DroppedAtEnd() > 0) {
        io.err << "orvek decode: note: " << decoder.DroppedAtEnd()
               << (kind == TrafficKind::SerialHex ? " bytes of an incomplete frame"
                                                  : " characters of an unclosed envelope")
               << " at the end of input dropped\n";
    }
    return kExitOk;
}

int RunEncode(std::span<const std::string> args, ToolStreams& io)
{
    static constexpr std::array<OptionRule, 3> kOptions{{{"--id", true}, {"--at", true}, {"--envelope", false}}};
    auto parsed = ParseArguments(args, kOptions);
    if (const auto* error = std::get_if<std::string>(&parsed)) return Fail(io, "encode", *error);
    const ParsedArguments& options = std::get<ParsedArguments>(parsed);

    auto request = ParseCommandRequest(options.positional);
    if (const auto* error = std::get_if<std::string>(&request)) return Fail(io, "encode", *error);
    const CommandRequest& command = std::get<CommandRequest>(request);

    // Value-initialised for commands that are not SetClock, which leave it unused.
    LocalDateTime clock{};
    if (const std::optional<std::string> at = options.Value("--at")) {
        // --at with another command is refused rather than ignored.
        if (command.command->kind != CommandKind::SetClock) return Fail(io, "encode", "--at applies to command 3 only");
        const std::optional<LocalDateTime> parsedAt = ParseLocalDateTime(*at);
        if (!parsedAt)
            return Fail(io, "encode", "bad --at \"" + *at + "\": expected a date and time as \"YYYY-MM-DD hh:mm:ss\"");
        clock = *parsedAt;
    } else if (command.command->kind == CommandKind::SetClock) {
        clock = CurrentLocalDateTime();
    }

    auto message = BuildRequestMessage(command, clock);
    if (const auto* error = std::get_if<std::string>(&message)) return Fail(io, "encode", *error);
    const auto readerId = ParseReaderId(options.Value("--id").value_or("1"));
    if (const auto* error = std::get_if<std::string>(&readerId)) return Fail(io, "encode", *error);
    const SentFrame frame = BuildFrame(std::get<std::vector<std::uint8_t>>(message), std::get<std::uint8_t>(readerId));
    // Either the envelope text or the hex dump; the stream's state is checked afterwards by
    // RunOrvek.
    io.out << (options.Has("--envelope") ? EncodeEnvelope(frame.bytes) : HexDump(frame.bytes)) << '\n';
    return kExitOk;
}

int RunExport(std::span<const std::string> args, ToolStreams& io)
{
    static constexpr std::array<OptionRule, 4> kOptions{
        {{"--format", true}, {"--only", true}, {"--replies", false}, {"--find", true}}};
    // Frames read per ReadFrames call; output is written and cleared after each slice, so it never
    // holds more than one slice's text and the header.
    static constexpr std::size_t kSlice = 4096;
    auto parsed = ParseArguments(args, kOptions);
    if (const auto* error = std::get_if<std::string>(&parsed)) return Fail(io, "export", *error);
    const ParsedArguments& options = std::get<ParsedArguments>(parsed);
    if (options.positional.size() != 1) return Fail(io, "export", "give one session file");
    const std::string format = options.Value("--format").value_or("text");
    if (format != "text" && format != "csv" && format != "markup")
        return Fail(io, "export", "bad --format '" + format + "': expected text, csv or markup");
    const auto criteria = ExportFilterCriteria(options);
    if (const auto* error = std::get_if<std::string>(&criteria)) return Fail(io, "export", *error);
    LogFilter filter(std::get<LogFilterCriteria>(criteria));

    const std::string& path = options.positional[0];
    Result<SessionReader> reader = SessionReader::Open(path);
    if (!reader) return Fail(io, "export", Describe(reader.error(), path));
    // markup maps to Text here but never reaches ExportHeader or AppendExport.
    const ExportFormat exportFormat = format == "csv" ? ExportFormat::Csv : ExportFormat::Text;
    // A session of one link is printed as it always was; of several, each frame line names its link.
    const bool nameLinks = reader->links().size() > 1;
    // The header waits in out and is written with the first slice; markup has none.
    std::string out = format == "markup" ? std::string() : ExportHeader(exportFormat, nameLinks);
    const auto write = [&](const StoredFrame& frame) {
        // The filter applies to every format, markup included.
        if (!ShowsStoredFrame(filter, frame)) return;
        const StoredLink* link = reader->link(frame.linkId);
        // A link id the file does not name gives an empty name, so that frame prints without a
        // prefix.
        const std::string linkName = nameLinks && link ? LinkLabel(*link) : std::string();
        if (format != "markup") {
            if (nameLinks)
                AppendExport(exportFormat, frame, linkName, out);
            else
                AppendExport(exportFormat, frame, out);
        } else if (frame.direction == Direction::Received) {
            // As monitor prints the lines of several links.
            if (!linkName.empty()) out += '[' + linkName + "] ";
            // Stored bytes become a ReceivedFrame again so the line matches decode --markup; that
            // style yields exactly one line.
            out += FrameLines(ToReceivedFrame(frame.bytes), FrameStyle::Markup, {}).front();
            out += '\n';
        }
    };
    for (;;) {
        // write is called for each frame of the slice; the value is how many were read, 0 at end
        // of file.
        Result<std::size_t> read = reader->ReadFrames(kSlice, write);
        io.out << out;
        out.clear();
        // Output that cannot be written (a full disk) is said by RunOrvek.
        if (!io.out) break;
        // Frames read before a read error are still written before the command fails.
        if (!read) {
            io.out.flush();
            return Fail(io, "export", Describe(read.error(), path));
        }
        if (read.value() == 0) break;
    }
    io.out.flush();
    return kExitOk;
}

}  // namespace

int RunOrvek(std::span<const std::string> args, ToolStreams& io)
{
    // Searched among all words, so "orvek send --help" also prints the full text, before any
    // parsing.
    const bool helpAsked =
        std::any_of(args.begin(), args.end(), [](const std::string& word) { return word == "--help" || word == "-h"; });
    if (helpAsked || (!args.empty() && args[0] == "help")) {
        io.out << Help() << kUsage << kLinkUsage << kStatusUsage << CommandList();
        return kExitOk;
    }
    QCommandLineParser parser;
    DescribeTopLevel(parser);
    QStringList words{QStringLiteral("orvek")};
    for (const std::string& arg : args) words.append(QString::fromStdString(arg));
    if (!parser.parse(words)) {
        QString error = parser.errorText();
        // Qt's error text ends with a period, dropped so the hint can follow after a semicolon.
        if (error.endsWith(QLatin1Char('.'))) error.chop(1);
        io.err << "orvek: " << error.toStdString() << "; orvek --help lists the options\n";
        return kExitBadInput;
    }
    if (parser.isSet(kVersion)) {
        io.out << "orvek " << ORVEK_VERSION << '\n';
        return kExitOk;
    }
    if (parser.positionalArguments().isEmpty()) {
        io.err << "orvek: no command given; orvek --help lists them\n";
        return kExitBadInput;
    }
    // The words after the command word, exactly as given.
    const std::span<const std::string> rest = args.subspan(args.size() - parser.positionalArguments().size() + 1);
    // Positionals run from the command word to the end, so their count locates it: args {"decode",
    // "--tcp"} give 2 positionals, command at index 0 and rest {"--tcp"}.
    const std::string& command = args[args.size() - parser.positionalArguments().size()];
    const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&command](const ToolCommand& known) { return known.name == command; });
    if (found == kCommands.end()) {
        io.err << "orvek: unknown command '" << command << "'; orvek --help lists them\n";
        return kExitBadInput;
    }
    // Commands write through io; flushing here brings out a write failure that buffering could
    // still hide.
    const int status = found->run(rest, io);
    io.out.flush();
    // A failed write is reported only when the command has not already failed with its own reason.
    if (!io.out && status != kExitBadInput) {
        io.err << "orvek " << command << ": standard output could not be written (is the disk full?)\n";
        return kExitBadInput;
    }
    return status;
}

}  // namespace orvek
