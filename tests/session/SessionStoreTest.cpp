#include "session/SessionReader.h"
#include "session/SessionWriter.h"
#include "tests/session/SessionFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvek {
namespace {

using test::FrameRow;
using test::TempFolder;
using Kind = SessionError::Kind;

std::vector<FrameRow> ReadAll(SessionReader& reader, std::size_t slice, std::optional<SessionError>* failure = nullptr)
{
    std::vector<FrameRow> rows;
    const auto keep = [&rows](const StoredFrame& frame) {
        rows.push_back({frame.timeMs, frame.direction, frame.link, {frame.bytes.begin(), frame.bytes.end()}});
    };
    for (;;) {
        Result<std::size_t> read = reader.ReadFrames(slice, keep);
        if (!read) {
            if (failure) *failure = read.error();
            break;
        }
        if (read.value() == 0) break;
    }
    return rows;
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    std::string verdict = sqlite3_step(statement) == SQLITE_ROW
                              ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                              : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return verdict;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SessionStore, FramesAndFactsComeBackInOrderWhateverTheSlice)
{
    TempFolder folder;
    const std::string path = folder.file("session.orvek");
    const std::vector<FrameRow> rows = test::SampleFrames(2500);
    test::WriteSession(path, rows);

    for (const std::size_t slice : {1u, 7u, 1000u, 100000u}) {
        Result<SessionReader> reader = SessionReader::Open(path);
        ASSERT_TRUE(reader) << Describe(reader.error(), path);
        EXPECT_EQ(reader->lastFrameId(), 2500);
        EXPECT_EQ(reader->fact(fact::kAddress), "127.0.0.1:4140");
        EXPECT_EQ(reader->fact(fact::kFirmware), std::nullopt);
        std::optional<SessionError> failure;
        EXPECT_EQ(ReadAll(*reader, slice, &failure), rows) << "slice " << slice;
        EXPECT_FALSE(failure.has_value());
        EXPECT_EQ(reader->framesRead(), 2500);
    }
}

TEST(SessionStore, FileIsOpenForAnyoneWithTheDocumentedSchema)
{
    TempFolder folder;
    const std::string path = folder.file("s");
    test::WriteSession(path, test::SampleFrames(3));
    test::ExecuteSql(path,
                     "CREATE TABLE answer AS SELECT (SELECT group_concat(direction || '/' || link || '/' || length(bytes)) "
                     "FROM frames ORDER BY id) AS frames, (SELECT value FROM session WHERE key = 'link') AS link, "
                     "(SELECT journal_mode FROM pragma_journal_mode) AS journal");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT frames, link, journal FROM answer", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                 "sent/serial/13,received/tcp/14,received/tcp/15");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "tcp");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// A writer killed without closing loses only the batch it had not committed.
TEST(SessionStore, KilledWriterLeavesEveryCommittedBatch)
{
    TempFolder folder;
    const std::string path = folder.file("killed");
    const std::vector<FrameRow> rows = test::SampleFrames(300);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Result<SessionWriter> writer = SessionWriter::Create(path);
        for (std::size_t i = 0; writer && i < rows.size(); ++i) {
            (void)writer->Append({rows[i].timeMs, rows[i].direction, rows[i].link, rows[i].bytes});
            if (i == 199) (void)writer->Commit();
        }
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    EXPECT_EQ(ReadAll(*reader, 64), std::vector<FrameRow>(rows.begin(), rows.begin() + 200));
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

struct RefusedCase {
    const char* name;
    std::function<void(const std::string& path, TempFolder& folder)> make;
    Kind kind;
};

void MakeSession(const std::string& path, TempFolder&) { test::WriteSession(path, test::SampleFrames(4000)); }

const RefusedCase kRefused[] = {
    {"no_file", [](const std::string&, TempFolder&) {}, Kind::CannotOpen},
    {"folder", [](const std::string& path, TempFolder&) { std::filesystem::create_directory(path); },
     Kind::CannotOpen},
    {"empty_file", [](const std::string& path, TempFolder&) { WriteBytes(path, ""); }, Kind::NotASession},
    {"text", [](const std::string& path, TempFolder&) { WriteBytes(path, std::string(5000, 'x')); },
     Kind::NotASession},
    {"sqlite_header_then_noise",
     [](const std::string& path, TempFolder&) { WriteBytes(path, std::string("SQLite format 3\0", 16) + std::string(8192, '\x5A')); },
     Kind::NotASession},
    {"other_database",
     [](const std::string& path, TempFolder&) { test::ExecuteSql(path, "CREATE TABLE frames(x); PRAGMA user_version = 1"); },
     Kind::NotASession},
    {"newer_version",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         test::ExecuteSql(path, "PRAGMA user_version = 2");
     },
     Kind::NewerVersion},
    {"column_renamed",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         test::ExecuteSql(path, "ALTER TABLE frames RENAME COLUMN bytes TO data");
     },
     Kind::NotASession},
    {"session_table_dropped",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         test::ExecuteSql(path, "DROP TABLE session");
     },
     Kind::NotASession},
    {"truncated",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     },
     Kind::Damaged},
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheKindOfWhatWasFound)
{
    TempFolder folder;
    const std::string path = folder.file("candidate");
    GetParam().make(path, folder);
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().kind, GetParam().kind) << Describe(reader.error(), path);
    EXPECT_EQ(Describe(reader.error(), path).find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, Refused, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionStore, DamagedRowStopsTheReadingAfterTheGoodOnes)
{
    struct Case {
        const char* name;
        const char* update;
    };
    const Case cases[] = {
        {"direction", "UPDATE frames SET direction = 'sideways' WHERE id = 5"},
        {"link", "UPDATE frames SET link = 'ethernet' WHERE id = 5"},
        {"short_bytes", "UPDATE frames SET bytes = x'000102' WHERE id = 5"},
        {"text_bytes", "UPDATE frames SET bytes = 'not bytes at all' WHERE id = 5"},
        {"huge_bytes", "UPDATE frames SET bytes = zeroblob(100000) WHERE id = 5"},
        {"time_text", "UPDATE frames SET time_ms = 'noon' WHERE id = 5"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("damaged");
        const std::vector<FrameRow> rows = test::SampleFrames(9);
        test::WriteSession(path, rows);
        test::ExecuteSql(path, std::string("PRAGMA ignore_check_constraints = 1; ") + c.update);
        Result<SessionReader> reader = SessionReader::Open(path);
        ASSERT_TRUE(reader) << c.name;
        std::optional<SessionError> failure;
        EXPECT_EQ(ReadAll(*reader, 3, &failure), std::vector<FrameRow>(rows.begin(), rows.begin() + 4)) << c.name;
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->kind, Kind::Damaged) << c.name;
        EXPECT_NE(failure->detail.find("frame 5"), std::string::npos) << c.name;
    }
}

TEST(SessionWriter, NeverWritesOverAFileOrIntoAMissingFolder)
{
    TempFolder folder;
    WriteBytes(folder.file("taken"), "keep me");
    Result<SessionWriter> over = SessionWriter::Create(folder.file("taken"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::Exists);
    EXPECT_EQ(std::filesystem::file_size(folder.file("taken")), 7u);

    Result<SessionWriter> nowhere = SessionWriter::Create(folder.file("taken") + "/session");
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().kind, Kind::CannotOpen);
}

TEST(SessionWriter, FileRemovedWhileWritingIsFoundAtTheNextCommit)
{
    TempFolder folder;
    const std::string path = folder.file("gone");
    Result<SessionWriter> writer = SessionWriter::Create(path);
    ASSERT_TRUE(writer);
    const FrameRow row = test::SampleFrames(1)[0];
    ASSERT_TRUE(writer->Append({row.timeMs, row.direction, row.link, row.bytes}));
    ASSERT_TRUE(writer->Commit());
    std::filesystem::remove(path);
    (void)writer->Append({row.timeMs, row.direction, row.link, row.bytes});
    Status committed = writer->Commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().kind, Kind::FileGone);
}

TEST(SessionWriter, FileHeldByAnotherProgramIsReportedNotWaitedFor)
{
    TempFolder folder;
    const std::string path = folder.file("held");
    Result<SessionWriter> writer = SessionWriter::Create(path);
    ASSERT_TRUE(writer);
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const FrameRow row = test::SampleFrames(1)[0];
    Status appended = writer->Append({row.timeMs, row.direction, row.link, row.bytes});
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().kind, Kind::Locked);

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(writer->Append({row.timeMs, row.direction, row.link, row.bytes}));
    EXPECT_TRUE(writer->Commit());
}

// The file size limit stands in for a full disk: the writes past it fail the same way.
TEST(SessionWriter, FullDiskFailsTheBatchAndKeepsTheCommittedOnes)
{
    TempFolder folder;
    const std::string path = folder.file("full");
    const std::vector<FrameRow> rows = test::SampleFrames(5000);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Result<SessionWriter> writer = SessionWriter::Create(path);
        std::int64_t committed = 0;
        Kind kind = Kind::CannotOpen;
        for (std::size_t i = 0; writer && i < rows.size(); ++i) {
            Status step = writer->Append({rows[i].timeMs, rows[i].direction, rows[i].link, rows[i].bytes});
            if (step && i % 50 == 49) {
                step = writer->Commit();
                if (step) committed = static_cast<std::int64_t>(i) + 1;
            }
            if (!step) {
                kind = step.error().kind;
                break;
            }
        }
        const std::int64_t report[2] = {committed, static_cast<std::int64_t>(kind)};
        (void)!write(pipeEnds[1], report, sizeof report);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::int64_t report[2] = {};
    ASSERT_EQ(read(pipeEnds[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);

    ASSERT_GT(report[0], 0);
    ASSERT_LT(report[0], 5000);
    EXPECT_TRUE(report[1] == static_cast<std::int64_t>(Kind::DiskFull) || report[1] == static_cast<std::int64_t>(Kind::Io))
        << report[1];
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    EXPECT_EQ(ReadAll(*reader, 500), std::vector<FrameRow>(rows.begin(), rows.begin() + report[0]));
}

}  // namespace
}  // namespace orvek
