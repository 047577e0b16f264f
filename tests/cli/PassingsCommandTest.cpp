/*
 * Writes small session files with SessionWriter, each holding one sent frame followed by received
 * passing frames, and checks what the passings command prints from them. It covers gap lists with
 * exit status 1 when any gap exists, and every passing as text or CSV with repeats marked. It also
 * covers status 2 with a single message for damaged files, files that are not sessions and bad
 * arguments, and it reads file names that are not UTF-8 as given.
 */
#include "session/SessionWriter.h"
#include "tests/cli/ToolRun.h"
#include "tests/monitoring/ReportFrames.h"
#include "tests/session/SessionFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace orvek::test {
namespace {

// A session holding the received passings of progressives, in order, and one sent frame.
std::string SessionOf(const TempFolder& folder, const std::vector<std::pair<std::uint8_t, std::uint32_t>>& passings)
{
    // The name is fixed, so each session needs its own folder; the gaps test makes a new
    // TempFolder for every case.
    const std::string path = folder.file("session.orvek");
    auto writer = SessionWriter::Create(path);
    EXPECT_TRUE(writer.ok());
    EXPECT_TRUE(writer->AddLink("127.0.0.1:4140", LinkKind::Tcp, "127.0.0.1:4140").ok());
    std::int64_t timeMs = 1'797'089'400'000;
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& [reader, progressive] : passings) {
        // Only the reader and progressive are set; transponder, clock and the other printed fields
        // come from the PassingFields defaults, which the expected text relies on.
        PassingFields fields;
        fields.readerId = reader;
        fields.progressive = progressive;
        frames.push_back(PassingFrame(fields));
    }
    const std::vector<std::uint8_t> sent{0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A};
    EXPECT_TRUE(writer->Append({timeMs, Direction::Sent, LinkKind::Tcp, sent}).ok());
    // The sent frame keeps timeMs, and each received frame is stamped 100 ms after the previous
    // one, so the two passings below show .100Z and .200Z.
    for (const auto& frame : frames) EXPECT_TRUE(writer->Append({timeMs += 100, Direction::Received, LinkKind::Tcp, frame}).ok());
    EXPECT_TRUE(writer->Commit().ok());
    return path;
}

struct GapsCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> passings;
    std::string out;
    int status;
};

TEST(PassingsCommand, GapsOneLineEachAndTheExitStatusSaysWhetherAnyWasFound)
{
    // Gaps are found per reader between the progressives seen: 17, 21, 22, 24 gives 18..20 (3) and
    // 23 (1). A repeat, or a late arrival as in 1, 3, 2, is not a gap.
    const std::vector<GapsCase> cases = {
        {"none", {{1, 1}, {1, 2}, {1, 3}, {1, 2}}, "", 0},
        {"one gap of three and one of one", {{1, 17}, {1, 21}, {1, 22}, {1, 24}},
         "missing 18..20 (3 passings)\nmissing 23 (1 passing)\n", 1},
        {"filled by a resend", {{1, 1}, {1, 3}, {1, 2}}, "", 0},
        {"two readers", {{1, 1}, {2, 10}, {1, 3}, {2, 12}},
         "missing 2 (1 passing)  reader 1\nmissing 11 (1 passing)  reader 2\n", 1},
    };
    for (const GapsCase& c : cases) {
        const TempFolder folder;
        const ToolRun run = RunTool({"passings", SessionOf(folder, c.passings), "--gaps"});
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
    }
}

TEST(PassingsCommand, EveryPassingAsTextOrCsv)
{
    const TempFolder folder;
    // The same progressive arrives twice; the second is marked repeated, which also fills the CSV
    // mark column.
    const std::string path = SessionOf(folder, {{1, 5}, {1, 5}});
    const ToolRun text = RunTool({"passings", path});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              "2026-12-12T15:30:00.100Z  reader 1  prog 5  transponder 123456  clock 2026-12-12 15:30:00  tempo 5000  "
              "redundancy 3  battery 0  code 80\n"
              "2026-12-12T15:30:00.200Z  reader 1  prog 5  transponder 123456  clock 2026-12-12 15:30:00  tempo 5000  "
              "redundancy 3  battery 0  code 80  repeated\n");
    const ToolRun csv = RunTool({"passings", "--csv", path});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out,
              "received,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark\n"
              "2026-12-12T15:30:00.100Z,1,5,123456,2026-12-12 15:30:00,5000,3,0,80,\n"
              "2026-12-12T15:30:00.200Z,1,5,123456,2026-12-12 15:30:00,5000,3,0,80,repeated\n");
}

// A stamp no clock gives is a damaged row, refused before anything writes it as a date.
TEST(PassingsCommand, StampOutOfRangeIsADamagedFile)
{
    const TempFolder folder;
    const std::string path = SessionOf(folder, {{1, 5}, {1, 6}});
    // INT64_MIN is written as a subtraction because SQLite would read 9223372036854775808 as a
    // real number, not an integer.
    ExecuteSql(path, "UPDATE frames SET time_ms = -9223372036854775807 - 1 WHERE id = 3");
    for (const char* command : {"passings", "export"}) {
        const ToolRun run = RunTool({command, path});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, "orvek " + std::string(command) + ": " + path +
                               ": the session file is damaged (frame 3 is not a frame that was logged)\n");
    }
}

// File names are bytes, as the system gives them: one that is not UTF-8 is found.
TEST(PassingsCommand, FileNameThatIsNotUtf8IsRead)
{
    const TempFolder folder;
    const std::string path = folder.file("tappa-\xE8\xFF.orvek");
    std::filesystem::rename(SessionOf(folder, {{1, 5}, {1, 7}}), path);
    const ToolRun gaps = RunTool({"passings", "--gaps", path});
    EXPECT_EQ(gaps.out, "missing 6 (1 passing)\n");
    EXPECT_EQ(gaps.err, "");
    const ToolRun exported = RunTool({"export", "--format", "csv", path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // A header plus three frames (the sent one and two passings) makes 4 lines.
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 4);
}

TEST(PassingsCommand, BadFilesAndArgumentsExitTwo)
{
    const TempFolder folder;
    const std::string text = folder.file("notes.txt");
    std::ofstream(text) << "not a session\n";
    // An absent file, a file that is not a session, no file at all, --csv together with --gaps,
    // and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"passings", folder.file("absent.orvek")},
        {"passings", text, "--gaps"},
        {"passings"},
        {"passings", text, "--csv", "--gaps"},
        {"passings", text, "--fast"},
    };
    for (const auto& args : cases) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_TRUE(run.err.starts_with("orvek passings: ")) << run.err;
    }
}

}  // namespace
}  // namespace orvek::test
