/*
 * Checks that orvek export with --only, --replies and --find prints the same frames that the
 * console's TrafficLogModel shows with the matching LogFilterCriteria, over one session of random
 * frames. WriteRandomSession stores that session in a temporary folder. WindowShows replays it
 * into the model, filters it, and renders the frames left with AppendExport as text; each case
 * compares this with the tool's output. Further tests check that csv and markup pick the same
 * frames as text, and that a bad filter gives one error line and status 2.
 */
#include "console/log/TrafficLogModel.h"
#include "session/LogExport.h"
#include "session/SessionReader.h"
#include "tests/cli/ToolRun.h"
#include "tests/session/SessionFiles.h"
#include "tests/trafficlog/RandomLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvek::test {
namespace {

using namespace frame_class;

// A session of every kind of frame, some with bad checksums.
std::string WriteRandomSession(const TempFolder& folder)
{
    const std::string path = folder.file("random.sqlite");
    std::vector<FrameRow> rows;
    // Grows by 41 ms before each row, so the first row is at this value plus 41 and no two rows
    // share a time.
    std::int64_t timeMs = 1'765'000'000'000;
    for (LoggedFrame& frame : RandomLog(31, 3000)) {
        // A frame that is neither received nor sent is stored as NotSent.
        const Direction direction = frame.kind == FrameDirection::Received ? Direction::Received
                                    : frame.kind == FrameDirection::Sent   ? Direction::Sent
                                                                           : Direction::NotSent;
        rows.push_back({timeMs += 41, direction, LinkKind::Tcp, std::move(frame.bytes)});
    }
    WriteSession(path, rows);
    return path;
}

// What the window's log shows of the session with the filter set, written as `orvek export`
// writes a frame: the frames of its first lines in row order, and one line a row.
std::string WindowShows(const std::string& path, const LogFilterCriteria& criteria)
{
    TrafficLogModel model;
    Result<SessionReader> reader = SessionReader::Open(path);
    EXPECT_TRUE(static_cast<bool>(reader));
    if (!reader) return {};
    // Each stored frame is appended to the model in stored order, up to 1'000'000 of them.
    const Result<std::size_t> read =
        reader->ReadFrames(1'000'000, [&model](const StoredFrame& frame) { model.appendStored(frame); });
    EXPECT_TRUE(static_cast<bool>(read));
    // Rows are read only after the filter is set and finishFiltering has run.
    model.setFilter(criteria);
    model.finishFiltering();
    std::string shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // A row whose LevelRole is nonzero is a further line of a frame; skipping it exports each
        // shown frame once, from its first row.
        if (index.data(TrafficLogModel::LevelRole).toInt() != 0) continue;
        const std::size_t frame = index.data(TrafficLogModel::FrameRole).toULongLong();
        AppendExport(ExportFormat::Text, model.storedFrame(frame), shown);
    }
    // Text export writes one line for each model row, further lines included, so the newline count
    // must equal the row count.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), model.rowCount());
    return shown;
}

// window holds a class mask, a search text and a flag; in these cases the flag is true exactly
// when --find is given.
struct FilterCase {
    const char* name;
    std::vector<std::string> options;
    LogFilterCriteria window;  // the same filter set in the window
};

// gtest prints a failing parameter through PrintTo, here by name only.
void PrintTo(const FilterCase& filterCase, std::ostream* out) { *out << filterCase.name; }

class ExportFilterTest : public testing::TestWithParam<FilterCase> {};

// orvek export with a filter prints the frames the window's log shows with that filter.
TEST_P(ExportFilterTest, PrintsWhatTheWindowShows)
{
    TempFolder folder;
    const std::string path = WriteRandomSession(folder);
    std::vector<std::string> args{"export", path};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string shown = WindowShows(path, GetParam().window);
    // Only NoMatch may come out empty; every other case must pick something, so output that was
    // empty on both sides could not pass unnoticed.
    EXPECT_EQ(shown.empty(), std::string_view(GetParam().name) == "NoMatch");
    EXPECT_EQ(run.out, shown);
}

// --only takes kinds separated by commas, joined into one mask; --replies picks the same frames as
// --only replies, and --find alone searches every kind.
const FilterCase kCases[] = {
    {"NoFilter", {}, {}},
    {"Sent", {"--only", "sent"}, {kSent, "", false}},
    {"Replies", {"--only", "replies"}, {kReply, "", false}},
    {"OnlyReplies", {"--replies"}, {kReply, "", false}},
    {"Passings", {"--only", "passings"}, {kPassing, "", false}},
    {"StatusAndOtherReports", {"--only", "status,other-reports"}, {kStatus | kOtherReport, "", false}},
    {"Errors", {"--only", "errors"}, {kErrorReply, "", false}},
    {"BadChecksums", {"--only", "bad-checksums"}, {kChecksumMismatch, "", false}},
    {"NotSent", {"--only", "not-sent"}, {kNotSent, "", false}},
    {"EveryKind",
     {"--only", "sent,replies,passings,status,other-reports,errors,bad-checksums,not-sent"},
     {kAll, "", false}},
    {"TransponderId", {"--find", "7001"}, {kAll, "7001", true}},
    {"TransponderIdAmongPassings", {"--only", "passings", "--find", "5000017"}, {kPassing, "5000017", true}},
    {"LettersInEitherCase", {"--find", "errore"}, {kAll, "errore", true}},
    {"HexAcrossBytes", {"--find", "0d0a"}, {kAll, "0d0a", true}},
    {"RepliesWithText", {"--replies", "--find", "leggi orario"}, {kReply, "leggi orario", true}},
    {"NoMatch", {"--find", "no such text"}, {kAll, "no such text", true}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportFilterTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The same filter in every format: csv and markup print the same frames as text.
TEST(ExportFilter, EveryFormatPrintsTheSameFrames)
{
    TempFolder folder;
    const std::string path = WriteRandomSession(folder);
    // The same --only and --find are used in all three formats, so their line counts must agree as
    // below.
    const ToolRun csv = RunTool({"export", path, "--format", "csv", "--only", "passings", "--find", "7001"});
    const ToolRun text = RunTool({"export", path, "--only", "passings", "--find", "7001"});
    const ToolRun markup = RunTool({"export", path, "--format", "markup", "--only", "passings", "--find", "7001"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto lines = [](const std::string& out) { return std::count(out.begin(), out.end(), '\n'); };
    // At least one frame must match, or the counts would agree at 0 without showing anything.
    EXPECT_GT(lines(markup.out), 0);
    EXPECT_EQ(lines(csv.out), lines(markup.out) + 1);   // the header row
    EXPECT_EQ(lines(text.out), 2 * lines(markup.out));  // a passing's two lines
}

TEST(ExportFilter, BadFilterIsOneLineAndStatus2)
{
    TempFolder folder;
    const std::string path = WriteRandomSession(folder);
    const std::string kinds =
        "expected sent, replies, passings, status, other-reports, errors, bad-checksums or not-sent";
    struct Case {
        std::vector<std::string> options;
        std::string err;
    };
    // Kinds match exactly in lower case, so "Sent" fails, and an empty list or an empty item after
    // a comma is refused; --only with --replies and an empty --find are refused too. Each error
    // must leave standard output empty.
    const std::vector<Case> cases{
        {{"--only", "laps"}, "orvek export: bad --only 'laps': " + kinds + "\n"},
        {{"--only", ""}, "orvek export: bad --only '': " + kinds + "\n"},
        {{"--only", "sent,"}, "orvek export: bad --only 'sent,': " + kinds + "\n"},
        {{"--only", "Sent"}, "orvek export: bad --only 'Sent': " + kinds + "\n"},
        {{"--only", "sent", "--replies"}, "orvek export: give --only or --replies, not both\n"},
        {{"--find", ""}, "orvek export: --find needs a text to look for\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"export", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace orvek::test
