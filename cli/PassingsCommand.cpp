#include "cli/PassingsCommand.h"

#include "cli/Arguments.h"
#include "cli/OrvekCommandLine.h"
#include "monitoring/PassingCsv.h"
#include "monitoring/PassingLog.h"
#include "session/SessionReader.h"

#include <array>
#include <cstdio>
#include <set>

namespace orvek {

namespace {

constexpr std::size_t kSlice = 4096;
constexpr int kExitGapsFound = 1;

int Fail(ToolStreams& io, const std::string& reason)
{
    io.err << "orvek passings: " << reason << '\n';
    return kExitBadInput;
}

std::string PassingLine(const PassingRecord& record)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "  reader %d  prog %d  transponder %d  clock %s  tempo %d  redundancy %d  battery %d  code %d",
                  record.readerId, static_cast<std::int32_t>(record.progressive),
                  static_cast<std::int32_t>(record.transponder), ReaderClockText(record.clock).c_str(),
                  static_cast<std::int32_t>(record.tempo), record.redundancy, record.battery, record.code);
    std::string line = UtcTimeText(record.receivedMs) + text;
    if (record.mark != PassingMark::Normal) line += "  " + std::string(MarkName(record.mark));
    return line;
}

std::string GapLine(const ProgressGap& gap)
{
    if (gap.Count() == 1) return "missing " + std::to_string(gap.first) + " (1 passing)";
    return "missing " + std::to_string(gap.first) + ".." + std::to_string(gap.last) + " (" +
           std::to_string(gap.Count()) + " passings)";
}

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
    PassingLog passings;
    const auto take = [&](const StoredFrame& frame) {
        if (frame.direction == Direction::Received) passings.Add(frame.bytes, frame.timeMs);
    };
    for (;;) {
        Result<std::size_t> read = reader->ReadFrames(kSlice, take);
        if (!read) return Fail(io, Describe(read.error(), path));
        if (read.value() == 0) break;
    }

    if (options.Has("--gaps")) {
        const std::vector<ProgressGap> gaps = passings.Progress().MissingRanges();
        std::set<std::uint8_t> readers;
        for (const PassingRecord& record : passings.Records()) readers.insert(record.readerId);
        for (const ProgressGap& gap : gaps) {
            io.out << GapLine(gap);
            if (readers.size() > 1) io.out << "  reader " << static_cast<int>(gap.readerId);
            io.out << '\n';
        }
        io.out.flush();
        return gaps.empty() ? kExitOk : kExitGapsFound;
    }
    const bool csv = options.Has("--csv");
    if (csv) io.out << PassingCsvHeader() << '\n';
    for (const PassingRecord& record : passings.Records())
        io.out << (csv ? PassingCsvRow(record) : PassingLine(record)) << '\n';
    io.out.flush();
    return kExitOk;
}

}  // namespace orvek
