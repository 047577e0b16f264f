#include "cli/PassingsCommand.h"

#include "cli/Arguments.h"
#include "cli/FrameText.h"
#include "cli/OrvekCommandLine.h"
#include "monitoring/PassingCsv.h"
#include "monitoring/PassingLog.h"
#include "session/SessionReader.h"

#include <array>
#include <cstdio>
#include <set>
#include <vector>

namespace orvek {

namespace {

constexpr std::size_t kSlice = 4096;
constexpr int kExitGapsFound = 1;

int Fail(ToolStreams& io, const std::string& reason)
{
    io.err << "orvek passings: " << reason << '\n';
    return kExitBadInput;
}

// linkName: the link's name in brackets after the time, for a session of several links.
std::string PassingLine(const PassingRecord& record, const std::string& linkName)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "  reader %d  prog %d  transponder %d  clock %s  tempo %d  redundancy %d  battery %d  code %d",
                  record.readerId, static_cast<std::int32_t>(record.progressive),
                  static_cast<std::int32_t>(record.transponder), ReaderClockText(record.clock).c_str(),
                  static_cast<std::int32_t>(record.tempo), record.redundancy, record.battery, record.code);
    std::string line = UtcTimeText(record.receivedMs);
    if (!linkName.empty()) line += "  [" + linkName + ']';
    line += text;
    if (record.mark != PassingMark::Normal) line += "  " + std::string(MarkName(record.mark));
    return line;
}

std::string GapLine(const ProgressGap& gap)
{
    if (gap.Count() == 1) return "missing " + std::to_string(gap.first) + " (1 passing)";
    return "missing " + std::to_string(gap.first) + ".." + std::to_string(gap.last) + " (" +
           std::to_string(gap.Count()) + " passings)";
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The passings of each link apart (progressives are counted per reader of a link), and the
// order they came in across links.
struct LinkPassings {
    std::vector<std::string> names;    // empty names for a session of one link
    std::vector<PassingLog> logs;      // in the order of the session's links
    std::vector<std::size_t> arrival;  // for each passing in order, the index of its link
};

}  // namespace

int RunPassings(std::span<const std::string> args, ToolStreams& io)
{
    static constexpr std::array<OptionRule, 2> kOptions{{{"--csv", false}, {"--gaps", false}}};
    auto parsed = ParseArguments(args, kOptions);
    if (const auto* error = std::get_if<std::string>(&parsed)) return Fail(io, *error);
    const ParsedArguments& options = std::get<ParsedArguments>(parsed);
    if (options.positional.size() != 1) return Fail(io, "give one session file");
    if (options.Has("--csv") && options.Has("--gaps")) return Fail(io, "--csv and --gaps exclude each other");

    const std::string& path = options.positional[0];
    Result<SessionReader> reader = SessionReader::Open(path);
    if (!reader) return Fail(io, Describe(reader.error(), path));
    const std::vector<StoredLink>& links = reader->links();
    LinkPassings passings;
    passings.logs.resize(links.size());
    for (const StoredLink& link : links) passings.names.push_back(links.size() > 1 ? LinkLabel(link) : std::string());
    const auto take = [&](const StoredFrame& frame) {
        if (frame.direction != Direction::Received) return;
        // The reader hands out only frames of its links, which it holds in id order.
        const StoredLink* link = reader->link(frame.linkId);
        const auto index = static_cast<std::size_t>(link - links.data());
        PassingLog& log = passings.logs[index];
        const std::size_t before = log.Records().size();
        log.Add(frame.bytes, frame.timeMs);
        if (log.Records().size() > before) passings.arrival.push_back(index);
    };
    for (;;) {
        Result<std::size_t> read = reader->ReadFrames(kSlice, take);
        if (!read) return Fail(io, Describe(read.error(), path));
        if (read.value() == 0) break;
    }

    if (options.Has("--gaps")) {
        bool found = false;
        for (std::size_t index = 0; index < links.size(); ++index) {
            const PassingLog& log = passings.logs[index];
            const std::vector<ProgressGap> gaps = log.Progress().MissingRanges();
            std::set<std::uint8_t> readers;
            for (const PassingRecord& record : log.Records()) readers.insert(record.readerId);
            for (const ProgressGap& gap : gaps) {
                io.out << GapLine(gap);
                if (!passings.names[index].empty()) io.out << "  [" << passings.names[index] << ']';
                if (readers.size() > 1) io.out << "  reader " << static_cast<int>(gap.readerId);
                io.out << '\n';
            }
            found = found || !gaps.empty();
        }
        io.out.flush();
        return found ? kExitGapsFound : kExitOk;
    }
    // A session of several links gets a first column naming the link.
    const bool csv = options.Has("--csv");
    const bool severalLinks = links.size() > 1;
    if (csv) io.out << (severalLinks ? "link," : "") << PassingCsvHeader() << '\n';
    std::vector<std::size_t> next(links.size(), 0);
    for (const std::size_t index : passings.arrival) {
        const PassingRecord& record = passings.logs[index].Records()[next[index]++];
        if (!csv)
            io.out << PassingLine(record, passings.names[index]) << '\n';
        else if (severalLinks)
            io.out << CsvField(passings.names[index]) << ',' << PassingCsvRow(record) << '\n';
        else
            io.out << PassingCsvRow(record) << '\n';
    }
    io.out.flush();
    return kExitOk;
}

}  // namespace orvek
