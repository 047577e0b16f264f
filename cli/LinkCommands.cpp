/*
 * Implements the send and monitor commands: options are checked first, then each target gets a
 * FrameLink, an optional session recording starts, and a local QEventLoop runs until a stop
 * condition. send builds one request frame, writes it and waits for its reply, an error reply, the
 * link closing or the wait time-out; monitor prints frames from one or more links until a count, a
 * duration or every link closing. Each received frame is printed through FrameLines and, when
 * recording, stored with its link id and direction.
 */
#include "cli/LinkCommands.h"

#include "cli/Arguments.h"
#include "cli/CommandRequest.h"
#include "cli/FrameLink.h"
#include "cli/FrameText.h"
#include "cli/OrvekCommandLine.h"
#include "cli/SessionRecording.h"
#include "commands/NumberText.h"
#include "protocol/SentFrame.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace orvek {

namespace {

// Connect limit passed to FrameLink::open for every link opened here.
constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr std::chrono::milliseconds kDefaultWait{1000};
constexpr std::uint8_t kErrorReplyCode = 255;
// QTimer counts in int milliseconds (24.8 days); longer waits are made of steps this long.
constexpr std::chrono::milliseconds kLongestTimerStep = std::chrono::hours(24);

// Every argument or link error is reported as "orvek COMMAND: reason" and returns kExitBadInput,
// which the usage text gives as status 2.
int Fail(ToolStreams& io, std::string_view command, std::string_view reason)
{
    io.err << "orvek " << command << ": " << reason << '\n';
    return kExitBadInput;
}

std::variant<LinkTarget, std::string> SerialTarget(const std::string& path)
{
    if (path.empty()) return std::string("--serial needs a device path");
    LinkTarget target;
    target.kind = LinkTarget::Kind::Serial;
    // decodeName turns the path bytes into a QString as Qt decodes local file names, so non-ASCII
    // device paths keep their spelling.
    target.devicePath = QFile::decodeName(QByteArray::fromStdString(path));
    return target;
}

// Exactly one of --tcp and --serial.
std::variant<LinkTarget, std::string> TargetOf(const ParsedArguments& options)
{
    const std::optional<std::string> tcp = options.Value("--tcp");
    const std::optional<std::string> serial = options.Value("--serial");
    // Comparing the two has_value results covers both cases: neither given and both given.
    if (tcp.has_value() == serial.has_value()) return std::string("give one of --tcp HOST[:PORT] and --serial PATH");
    if (tcp) return ParseTcpTarget(*tcp);
    return SerialTarget(*serial);
}

// Every --tcp and --serial, in the order given; one at least.
std::variant<std::vector<LinkTarget>, std::string> TargetsOf(const ParsedArguments& options)
{
    std::vector<LinkTarget> targets;
    // options.given keeps each occurrence in command-line order, so two --tcp values give two
    // links; the first bad target ends the parse with its error.
    for (const auto& [option, value] : options.given) {
        if (option != "--tcp" && option != "--serial") continue;
        auto target = option == "--tcp" ? ParseTcpTarget(value) : SerialTarget(value);
        if (const auto* error = std::get_if<std::string>(&target)) return *error;
        targets.push_back(std::get<LinkTarget>(target));
    }
    if (targets.empty()) return std::string("give --tcp HOST[:PORT] or --serial PATH, once for each link");
    if (targets.size() > kLinkLimit)
        return "at most " + std::to_string(kLinkLimit) + " links, as a session file holds no more";
    return targets;
}

// With linkName, each line starts with "[linkName] ".
void Print(ToolStreams& io, const ReceivedFrame& frame, FrameStyle style, std::string_view linkName = {})
{
    // Only the log style prints a time stamp, read when the frame is printed; other styles skip
    // the clock.
    const std::string timeStamp = style == FrameStyle::Log ? NowTimeStamp() : std::string();
    for (const std::string& line : FrameLines(frame, style, timeStamp)) {
        if (!linkName.empty()) io.out << '[' << linkName << "] ";
        io.out << line << '\n';
    }
    // Flushed after each frame so a reader of a pipe sees frames as they arrive.
    io.out.flush();
}

// The recording asked for with --record FILE; nullptr without it.
std::variant<std::unique_ptr<SessionRecording>, std::string> RecordingOf(const ParsedArguments& options,
                                                                         std::span<const LinkTarget> targets)
{
    const std::optional<std::string> path = options.Value("--record");
    // An empty pointer means no recording; callers test the raw pointer for null.
    if (!path) return std::unique_ptr<SessionRecording>();
    if (path->empty()) return std::string("--record needs a file name");
    return SessionRecording::Start(*path, targets);
}

// The command's exit status, unless the recording failed: then its reason and 2.
int Finished(ToolStreams& io, std::string_view command, SessionRecording* recording, int status)
{
    if (!recording) return status;
    // Finish runs even after the command failed so the file is closed; a recording error replaces
    // the status with kExitBadInput.
    if (const std::optional<std::string> error = recording->Finish()) return Fail(io, command, *error);
    return status;
}

enum class Answer : std::uint8_t { None, Reply, ErrorReply };

Answer AnswerTo(const ReceivedFrame& frame, std::uint8_t code)
{
    const std::vector<std::uint8_t>& bytes = frame.bytes;
    if (bytes.size() < 2) return Answer::None;
    // A reply carries the command code plus 0x80 in byte 1, e.g. command 3 is answered by code
    // 131; the cast keeps the sum modulo 256.
    if (bytes[1] == static_cast<std::uint8_t>(code + 0x80)) return Answer::Reply;
    // An error reply names the command it answers in byte 3; the size check keeps that index in
    // range.
    if (bytes[1] == kErrorReplyCode && bytes.size() > 3 && bytes[3] == code) return Answer::ErrorReply;
    return Answer::None;
}

// Quits loop when duration has passed on the monotonic clock, however long it is.
void QuitAfter(QEventLoop& loop, QTimer& timer, std::chrono::milliseconds duration)
{
    // The deadline is fixed once on steady_clock and each step re-measures what is left, e.g. a
    // 36-hour wait runs as a 24-hour step, then a 12-hour step, then quits.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop, &timer, deadline] {
        // Rounding up makes a remainder under a millisecond count as 1 ms, so the timer restarts
        // instead of quitting early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            loop.quit();
        else
            timer.start(std::min(left, kLongestTimerStep));
    });
    timer.start(std::min(duration, kLongestTimerStep));
}

}  // namespace

// Checks every option and builds the frame before connecting, so bad arguments never open a link;
// then sends once and waits in a local event loop.
int RunSend(std::span<const std::string> args, ToolStreams& io)
{
    static constexpr std::array<OptionRule, 6> kOptions{{{"--tcp", true},
                                                         {"--serial", true},
                                                         {"--id", true},
                                                         {"--wait", true},
                                                         {"--markup", false},
                                                         {"--record", true}}};
    auto parsed = ParseArguments(args, kOptions);
    if (const auto* error = std::get_if<std::string>(&parsed)) return Fail(io, "send", *error);
    const ParsedArguments& options = std::get<ParsedArguments>(parsed);
    auto target = TargetOf(options);
    if (const auto* error = std::get_if<std::string>(&target)) return Fail(io, "send", *error);

    std::chrono::milliseconds wait = kDefaultWait;
    if (const std::optional<std::string> text = options.Value("--wait")) {
        // At most 3600000 ms, one hour; 0 is accepted.
        const std::optional<std::int64_t> milliseconds = ParseInteger(*text, 0, 3600000);
        if (!milliseconds)
            return Fail(io, "send", "bad --wait '" + *text + "': expected milliseconds from 0 to 3600000");
        wait = std::chrono::milliseconds(*milliseconds);
    }
    auto request = ParseCommandRequest(options.positional);
    if (const auto* error = std::get_if<std::string>(&request)) return Fail(io, "send", *error);
    const CommandRequest& command = std::get<CommandRequest>(request);
    // Command 3 sends the local clock read here, before the link is opened.
    auto message = BuildRequestMessage(command, CurrentLocalDateTime());
    if (const auto* error = std::get_if<std::string>(&message)) return Fail(io, "send", *error);
    // Without --id the reader ID text is "1", as in the console.
    const auto readerId = ParseReaderId(options.Value("--id").value_or("1"));
    if (const auto* error = std::get_if<std::string>(&readerId)) return Fail(io, "send", *error);
    const SentFrame frame = BuildFrame(std::get<std::vector<std::uint8_t>>(message), std::get<std::uint8_t>(readerId));
    // Narrowed to the byte that AnswerTo compares reply codes against.
    const auto code = static_cast<std::uint8_t>(command.command->number);

    FrameLink link;
    if (const std::optional<std::string> error = link.open(std::get<LinkTarget>(target), kConnectTimeout)) {
        return Fail(io, "send", *error);
    }
    // The recording starts only after the link is open, so a link that cannot be opened leaves no
    // session file.
    auto recording = RecordingOf(options, std::span(&std::get<LinkTarget>(target), 1));
    if (const auto* error = std::get_if<std::string>(&recording)) return Fail(io, "send", *error);
    SessionRecording* record = std::get<std::unique_ptr<SessionRecording>>(recording).get();
    const FrameStyle style = options.Has("--markup") ? FrameStyle::Markup : FrameStyle::Plain;
    Answer answer = Answer::None;
    bool linkClosed = false;
    QEventLoop loop;
    // Every frame is printed and recorded, those before the reply too; the first answer found is
    // kept and quits the loop.
    QObject::connect(&link, &FrameLink::frameReceived, &loop, [&](const ReceivedFrame& received) {
        Print(io, received, style);
        if (record) record->Record(kFirstLinkId, Direction::Received, received.bytes);
        if (answer == Answer::None) answer = AnswerTo(received, code);
        if (answer != Answer::None) loop.quit();
    });
    QObject::connect(&link, &FrameLink::closed, &loop, [&] {
        linkClosed = true;
        loop.quit();
    });
    // Armed before sending, so the wait counts from the send.
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    const bool taken = link.send(frame.bytes);
    if (record) record->Record(kFirstLinkId, taken ? Direction::Sent : Direction::NotSent, frame.bytes);
    // A frame the link refused is still recorded, as NotSent, before the command fails.
    if (!taken) return Finished(io, "send", record, Fail(io, "send", "the link did not take the frame"));
    // Ends on the reply, the closing or the timer; the first of them decides the status below.
    loop.exec();
    if (answer == Answer::Reply) return Finished(io, "send", record, kExitOk);
    if (answer == Answer::ErrorReply) {
        io.err << "orvek send: the reader answered command " << command.command->number << " with an error reply\n";
        return Finished(io, "send", record, kExitNoReply);
    }
    io.err << "orvek send: no reply to command " << command.command->number
           << (linkClosed ? " before the link closed" : " within " + std::to_string(wait.count()) + " ms") << '\n';
    return Finished(io, "send", record, kExitNoReply);
}

// Only here do --tcp and --serial carry a third rule value; TargetsOf collects each of their
// occurrences.
int RunMonitor(std::span<const std::string> args, ToolStreams& io)
{
    static constexpr std::array<OptionRule, 7> kOptions{{{"--tcp", true, true},
                                                         {"--serial", true, true},
                                                         {"--count", true},
                                                         {"--for", true},
                                                         {"--markup", false},
                                                         {"--log", false},
                                                         {"--record", true}}};
    auto parsed = ParseArguments(args, kOptions);
    if (const auto* error = std::get_if<std::string>(&parsed)) return Fail(io, "monitor", *error);
    const ParsedArguments& options = std::get<ParsedArguments>(parsed);
    if (!options.positional.empty()) return Fail(io, "monitor", "unexpected argument '" + options.positional[0] + "'");
    if (options.Has("--markup") && options.Has("--log")) {
        return Fail(io, "monitor", "--markup and --log exclude each other");
    }
    auto parsedTargets = TargetsOf(options);
    if (const auto* error = std::get_if<std::string>(&parsedTargets)) return Fail(io, "monitor", *error);
    const std::vector<LinkTarget>& targets = std::get<std::vector<LinkTarget>>(parsedTargets);

    std::optional<std::int64_t> count;
    if (const std::optional<std::string> text = options.Value("--count")) {
        count = ParseInteger(*text, 1, INT64_MAX);
        if (!count)
            return Fail(io, "monitor", "bad --count '" + *text + "': expected a whole number of frames, 1 or more");
    }
    std::optional<std::chrono::milliseconds> duration;
    if (const std::optional<std::string> text = options.Value("--for")) {
        // From 0.001 to 31536000 seconds, a year; e.g. 1.5 becomes 1500 ms, and the cast drops
        // fractions of a millisecond.
        const std::optional<double> seconds = ParseDecimal(*text, 0.001, 31536000);
        if (!seconds) return Fail(io, "monitor", "bad --for '" + *text + "': expected seconds, more than 0");
        duration = std::chrono::milliseconds(static_cast<std::int64_t>(*seconds * 1000));
    }
    const FrameStyle style = options.Has("--log")      ? FrameStyle::Log
                             : options.Has("--markup") ? FrameStyle::Markup
                                                       : FrameStyle::Plain;
    // Lines name their link when there are several.
    std::vector<std::string> names;
    // With one link the name stays empty and Print adds no prefix; with several, lines start
    // "[HOST:PORT] " or "[PATH] ".
    for (const LinkTarget& target : targets) names.push_back(targets.size() > 1 ? TargetText(target) : std::string());

    SessionRecording* record = nullptr;
    std::int64_t printed = 0;
    std::size_t linksClosed = 0;
    QEventLoop loop;
    const auto takeFrame = [&](std::size_t index, const ReceivedFrame& received) {
        // Frames of the read that reached the count are not printed: the count is exact.
        if (count && printed >= *count) return;
        Print(io, received, style, names[index]);
        // Recorded link ids are the target index plus one, so the first --tcp or --serial given is
        // link 1.
        if (record) record->Record(static_cast<std::int64_t>(index) + 1, Direction::Received, received.bytes);
        // E.g. with --count 2 the second frame printed quits the loop; frames already queued are
        // then dropped by the check above.
        if (count && ++printed >= *count) loop.quit();
    };
    const auto takeClosing = [&](std::size_t index) {
        // After the count is reached a closing no longer counts, so the status stays 0.
        if (count && printed >= *count) return;
        if (targets.size() > 1) io.err << "orvek monitor: the link " << names[index] << " closed\n";
        // With several links one closing only reports; the loop quits when the closings counted
        // equal the link count.
        if (++linksClosed == targets.size()) loop.quit();
    };

    // A link opened reads while the next ones connect: what it gives meanwhile waits here until
    // every link is open and the recording has started, then goes first, in order.
    bool running = false;
    std::vector<std::pair<std::size_t, std::optional<ReceivedFrame>>> early;  // nothing: the link closed
    std::vector<std::unique_ptr<FrameLink>> links;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        auto& link = links.emplace_back(std::make_unique<FrameLink>());
        // index is captured by value, so each handler tags events with its own link's position.
        QObject::connect(link.get(), &FrameLink::frameReceived, &loop, [&, index](const ReceivedFrame& received) {
            if (running)
                takeFrame(index, received);
            else
                early.emplace_back(index, received);
        });
        QObject::connect(link.get(), &FrameLink::closed, &loop, [&, index] {
            if (running)
                takeClosing(index);
            else
                early.emplace_back(index, std::nullopt);
        });
        // A link that fails to open ends the command; links already opened are destroyed with the
        // vector on return.
        if (const std::optional<std::string> error = link->open(targets[index], kConnectTimeout)) {
            return Fail(io, "monitor", *error);
        }
    }
    // Started after every link is open, naming them all, so no session file is left when a link
    // cannot connect.
    auto recording = RecordingOf(options, targets);
    if (const auto* error = std::get_if<std::string>(&recording)) return Fail(io, "monitor", *error);
    record = std::get<std::unique_ptr<SessionRecording>>(recording).get();
    // From here handlers act at once; the queued events are replayed in arrival order and may
    // already reach the count or close every link.
    running = true;
    for (const auto& [index, received] : early) {
        if (received)
            takeFrame(index, *received);
        else
            takeClosing(index);
    }
    // A quit() issued before exec does not stop a later exec, so a stop met while replaying skips
    // the loop instead.
    const bool stopped = (count && printed >= *count) || linksClosed == targets.size();
    QTimer stopTimer;
    // stopTimer lives in this scope and QuitAfter's handler refers to it, so it must outlast exec.
    if (duration) QuitAfter(loop, stopTimer, *duration);
    if (!stopped) loop.exec();
    // A link still open means --count or --for stopped the loop: status 0; otherwise every link
    // closed and the status is kExitNoReply.
    if (linksClosed < targets.size()) return Finished(io, "monitor", record, kExitOk);
    io.err << "orvek monitor: " << (targets.size() > 1 ? "every link closed" : "the link closed") << '\n';
    return Finished(io, "monitor", record, kExitNoReply);
}

}  // namespace orvek
