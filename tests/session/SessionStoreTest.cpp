/*
 * Tests the session store end to end: SessionWriter records links and frames into an SQLite file,
 * and SessionReader opens that file, checks its schema and reads the frames back in slices, with
 * every failure carrying a SessionError kind. Files are built with the SessionFiles helpers and
 * then edited with raw SQL, or have pages overwritten, to make damaged or foreign files. The tests
 * of crashes, full disks, read-only mounts and live recording run the writer or reader in a forked
 * child. The child reports through a pipe or its exit status and ends with _exit or SIGKILL, so
 * the TempFolder it inherited is never removed from inside it.
 */
#include "session/SessionReader.h"
#include "session/SessionWriter.h"
#include "tests/session/SessionFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvek {
namespace {

using test::FrameRow;
using test::TempFolder;
using Kind = SessionError::Kind;

// The loop ends when ReadFrames returns 0 or fails; on failure the error is stored in failure when
// one is given, and the rows already delivered are kept.
std::vector<FrameRow> ReadAll(SessionReader& reader, std::size_t slice, std::optional<SessionError>* failure = nullptr)
{
    std::vector<FrameRow> rows;
    // Copies the bytes into an owning FrameRow so the result can be compared with the rows that
    // were written.
    const auto keep = [&rows](const StoredFrame& frame) {
        rows.push_back(
            {frame.timeMs, frame.direction, frame.link, {frame.bytes.begin(), frame.bytes.end()}, frame.linkId});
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

std::int64_t QueryInt64(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    // Gives -1 when the statement yields no row, including when it could not be prepared.
    const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Overwrites page (numbered from 1, 4096 bytes) from its byte `from` to its end with noise.
void OverwritePage(const std::string& path, std::int64_t page, std::size_t from = 0)
{
    constexpr std::size_t kPageSize = 4096;
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    // Page p starts at (p - 1) * 4096, which assumes the files use 4096-byte pages; with from =
    // 100 on page 1, the 100-byte SQLite file header is left intact.
    file.seekp(static_cast<std::streamoff>((page - 1) * kPageSize + from));
    const std::string noise(kPageSize - from, '\x5A');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

// The names in folder: a finished session is one file, and reading adds nothing beside it.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // Sorted, so comparing with an expected list does not depend on directory order.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A writer that has appended rows and committed the first `committed` of them.
Result<SessionWriter> WriterWithOpenBatch(const std::string& path, const std::vector<FrameRow>& rows,
                                          std::size_t committed)
{
    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (writer) test::AddSampleLinks(*writer);
    // The results of Append and Commit are ignored; only a failed Create stops the loop.
    for (std::size_t i = 0; writer && i < rows.size(); ++i) {
        (void)writer->Append(rows[i].stored());
        // Commits once, right after row number committed, so every later row stays in an open
        // batch; with committed 0 nothing is ever committed.
        if (i + 1 == committed) (void)writer->Commit();
    }
    return writer;
}

// What an earlier writer left: the file still in WAL mode, without its -wal file.
void LeaveInWalMode(const std::string& path) { test::ExecuteSql(path, "PRAGMA journal_mode = WAL"); }

TEST(SessionStore, FramesAndFactsComeBackInOrderWhateverTheSlice)
{
    TempFolder folder;
    const std::string path = folder.file("session.orvek");
    const std::vector<FrameRow> rows = test::SampleFrames(2500);
    test::WriteSession(path, rows);

    // Slices of 1, 7, 1000 and 100000 cover one frame per call, a slice that does not divide 2500,
    // and slices larger than the whole session; each slice needs a fresh reader, because reading
    // uses it up.
    for (const std::size_t slice : {1u, 7u, 1000u, 100000u}) {
        Result<SessionReader> reader = SessionReader::Open(path);
        ASSERT_TRUE(reader) << Describe(reader.error(), path);
        // Frame ids start at 1, so 2500 frames end at id 2500.
        EXPECT_EQ(reader->lastFrameId(), 2500);
        EXPECT_EQ(reader->fact(fact::kAddress), "127.0.0.1:4140");
        // WriteSession sets only the link and address facts, so there is no firmware fact.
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
    // The query goes through the plain SQLite API rather than the reader: any client must be able
    // to join frames, links and session by these names, and the answer is kept in a table so it
    // can be read back.
    test::ExecuteSql(
        path,
        "CREATE TABLE answer AS SELECT (SELECT group_concat(direction || '/' || kind || '/' || length(bytes)) "
        "FROM frames JOIN links ON links.id = frames.link ORDER BY frames.id) AS frames, "
        "(SELECT value FROM session WHERE key = 'link') AS link, "
        "(SELECT journal_mode FROM pragma_journal_mode) AS journal");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT frames, link, journal FROM answer", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // SampleFrames(3) gives sent serial, received TCP and received TCP frames of 13, 14 and 15
    // bytes, and direction and kind are stored as these words.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                 "sent/serial/13,received/tcp/14,received/tcp/15");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "tcp");
    // A file that WriteSession committed is in rollback journal mode delete, not WAL.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)), "delete");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// A writer killed without closing loses only the batch it had not committed.
TEST(SessionStore, KilledWriterLeavesEveryCommittedBatch)
{
    TempFolder folder;
    const std::string path = folder.file("killed");
    const std::vector<FrameRow> rows = test::SampleFrames(300);
    // SIGKILL ends the child with no destructor and no close, as a killed recorder would end.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Of the 300 rows, 200 are committed and the last 100 stay in the open batch.
        Result<SessionWriter> writer = WriterWithOpenBatch(path, rows, 200);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    // Exactly the 200 committed rows come back, and integrity_check still passes.
    EXPECT_EQ(ReadAll(*reader, 64), std::vector<FrameRow>(rows.begin(), rows.begin() + 200));
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

// One file that Open must refuse: make builds it at path, and kind is the error Open must report.
struct RefusedCase {
    const char* name;
    std::function<void(const std::string& path, TempFolder& folder)> make;
    Kind kind;
};

// 4000 frames spread the file over many pages, which the cases that overwrite a page rely on.
void MakeSession(const std::string& path, TempFolder&) { test::WriteSession(path, test::SampleFrames(4000)); }

// A session, then sql run on it.
std::function<void(const std::string&, TempFolder&)> EditedSession(const char* sql)
{
    return [sql](const std::string& path, TempFolder& folder) {
        MakeSession(path, folder);
        test::ExecuteSql(path, sql);
    };
}

// Files that are not SQLite or not sessions give CannotOpen or NotASession; a session whose tables
// differ in shape, column, key, table kind, link count or version gives NotASession; link rows
// with values of the wrong type or a broken first and last pair, and truncated or overwritten
// pages, give Damaged.
const RefusedCase kRefused[] = {
    {"no_file", [](const std::string&, TempFolder&) {}, Kind::CannotOpen},
    {"folder", [](const std::string& path, TempFolder&) { std::filesystem::create_directory(path); }, Kind::CannotOpen},
    {"empty_file", [](const std::string& path, TempFolder&) { WriteBytes(path, ""); }, Kind::NotASession},
    {"text", [](const std::string& path, TempFolder&) { WriteBytes(path, std::string(5000, 'x')); }, Kind::NotASession},
    {"sqlite_header_then_noise",
     [](const std::string& path, TempFolder&) {
         // A genuine SQLite magic string followed by noise, so the file can only be refused after
         // its first 16 bytes are looked past.
         WriteBytes(path, std::string("SQLite format 3\0", 16) + std::string(8192, '\x5A'));
     },
     Kind::NotASession},
    {"other_database",
     [](const std::string& path, TempFolder&) {
         // ExecuteSql creates the file: a real database with a frames table and a user_version,
         // yet not a session.
         test::ExecuteSql(path, "CREATE TABLE frames(x); PRAGMA user_version = 1");
     },
     Kind::NotASession},
    {"newer_version", EditedSession("PRAGMA user_version = 3"), Kind::NewerVersion},
    {"version_zero", EditedSession("PRAGMA user_version = 0"), Kind::NotASession},
    {"column_renamed", EditedSession("ALTER TABLE frames RENAME COLUMN bytes TO data"), Kind::NotASession},
    {"session_table_dropped", EditedSession("DROP TABLE session"), Kind::NotASession},
    {"frames_endless_view",
     EditedSession("ALTER TABLE frames RENAME TO stored; CREATE VIEW frames AS WITH RECURSIVE "
                   "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                   "SELECT s.id, s.time_ms, s.direction, s.link, s.bytes FROM n, stored AS s"),
     Kind::NotASession},
    {"session_view", EditedSession("ALTER TABLE session RENAME TO facts; CREATE VIEW session AS SELECT * FROM facts"),
     Kind::NotASession},
    {"frames_virtual_table",
     EditedSession("DROP TABLE frames; CREATE VIRTUAL TABLE frames USING fts4(id INTEGER, time_ms INTEGER, "
                   "direction TEXT, link TEXT, bytes BLOB)"),
     Kind::NotASession},
    {"frames_without_rowid",
     EditedSession("DROP TABLE frames; CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER, "
                   "direction TEXT, link INTEGER, bytes BLOB) WITHOUT ROWID"),
     Kind::NotASession},
    {"frames_id_not_the_key",
     EditedSession("DROP TABLE frames; CREATE TABLE frames(id INTEGER, time_ms INTEGER, "
                   "direction TEXT, link INTEGER, bytes BLOB)"),
     Kind::NotASession},
    {"frames_generated_column",
     EditedSession("DROP TABLE frames; CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER, "
                   "direction TEXT, link INTEGER, bytes BLOB, big AS (zeroblob(900000000)))"),
     Kind::NotASession},
    {"links_dropped", EditedSession("DROP TABLE links"), Kind::NotASession},
    {"links_view", EditedSession("ALTER TABLE links RENAME TO kept; CREATE VIEW links AS SELECT * FROM kept"),
     Kind::NotASession},
    {"links_endless_view",
     EditedSession("ALTER TABLE links RENAME TO kept; CREATE VIEW links AS WITH RECURSIVE "
                   "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                   "SELECT k.id, k.name, k.kind, k.address, k.first_frame, k.last_frame FROM n, kept AS k"),
     Kind::NotASession},
    {"links_virtual_table",
     EditedSession("DROP TABLE links; CREATE VIRTUAL TABLE links USING fts4(id INTEGER, name TEXT, kind TEXT, "
                   "address TEXT, first_frame INTEGER, last_frame INTEGER)"),
     Kind::NotASession},
    {"links_column_missing", EditedSession("ALTER TABLE links DROP COLUMN last_frame"), Kind::NotASession},
    {"links_column_added", EditedSession("ALTER TABLE links ADD COLUMN colour TEXT"), Kind::NotASession},
    {"links_without_rowid",
     EditedSession("DROP TABLE links; CREATE TABLE links(id INTEGER PRIMARY KEY, name TEXT, kind TEXT, "
                   "address TEXT, first_frame INTEGER, last_frame INTEGER) WITHOUT ROWID"),
     Kind::NotASession},
    {"links_more_than_the_limit",
     EditedSession("INSERT INTO links(name, kind, address) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < 300) SELECT 'r' || i, 'tcp', '10.0.0.1:4140' FROM n"),
     Kind::NotASession},
    {"link_kind_unknown",
     EditedSession("PRAGMA ignore_check_constraints = 1; UPDATE links SET kind = 'usb' WHERE id = 2"), Kind::Damaged},
    {"link_name_a_blob", EditedSession("UPDATE links SET name = x'414243' WHERE id = 1"), Kind::Damaged},
    {"link_first_frame_text", EditedSession("UPDATE links SET first_frame = 'one' WHERE id = 1"), Kind::Damaged},
    {"link_first_frame_without_last", EditedSession("UPDATE links SET last_frame = NULL WHERE id = 1"), Kind::Damaged},
    // The columns of version 1 in a file that says it is of version 2.
    {"frames_link_as_text_in_version_2",
     EditedSession("DROP TABLE frames; CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER, "
                   "direction TEXT, link TEXT, bytes BLOB)"),
     Kind::NotASession},
    {"version_1_frames_view",
     [](const std::string& path, TempFolder&) {
         // A version 1 file whose frames is a view; version 1 files need real tables too.
         std::filesystem::copy_file(test::DataFile("v1-session.sqlite"), path);
         test::ExecuteSql(path, "ALTER TABLE frames RENAME TO stored; CREATE VIEW frames AS SELECT * FROM stored");
     },
     Kind::NotASession},
    {"version_1_frames_link_as_integer",
     [](const std::string& path, TempFolder&) {
         // Version 1 stores frames.link as text, so an INTEGER column there is refused, the
         // reverse of the version 2 case.
         std::filesystem::copy_file(test::DataFile("v1-session.sqlite"), path);
         test::ExecuteSql(path,
                          "DROP TABLE frames; CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER, "
                          "direction TEXT, link INTEGER, bytes BLOB)");
     },
     Kind::NotASession},
    {"truncated",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         // Half the file is cut away, leaving an SQLite file with missing pages, reported as
         // Damaged rather than NotASession.
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     },
     Kind::Damaged},
    {"session_pages_overwritten",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         // The root page of the session table is looked up in sqlite_schema before the damage is
         // done.
         OverwritePage(path, QueryInt64(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'session'"));
     },
     Kind::Damaged},
    {"page_one_overwritten_after_its_header",
     [](const std::string& path, TempFolder& folder) {
         MakeSession(path, folder);
         // The file header is kept so the file still opens as SQLite and the damage is met in the
         // rest of page 1.
         OverwritePage(path, 1, 100);
     },
     Kind::Damaged},
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheKindOfWhatWasFound)
{
    TempFolder folder;
    const std::string path = folder.file("candidate");
    // Each case gets a folder of its own, so the folder case can make a directory at path and
    // no_file can leave path absent.
    GetParam().make(path, folder);
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().kind, GetParam().kind) << Describe(reader.error(), path);
    // Every refusal must describe itself on a single line.
    EXPECT_EQ(Describe(reader.error(), path).find('\n'), std::string::npos);
}

// The case names become test names, so each may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Refused, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionStore, DamagedRowStopsTheReadingAfterTheGoodOnes)
{
    struct Case {
        const char* name;
        const char* update;
    };
    // Each case damages frame 5 alone: a wrong direction or link word; a link id given as text, as
    // zero, as unknown or as deleted; bytes that are too short, are text or are too long; a time
    // that is not an integer or lies outside years 1 to 9999 (253402300800000 ms is the start of
    // year 10000); or a single byte.
    const Case cases[] = {
        {"direction", "UPDATE frames SET direction = 'sideways' WHERE id = 5"},
        {"link", "UPDATE frames SET link = 'ethernet' WHERE id = 5"},
        {"link_id_as_text", "UPDATE frames SET link = '1' || 'x' WHERE id = 5"},
        {"short_bytes", "UPDATE frames SET bytes = x'000102' WHERE id = 5"},
        {"text_bytes", "UPDATE frames SET bytes = 'not bytes at all' WHERE id = 5"},
        {"huge_bytes", "UPDATE frames SET bytes = zeroblob(100000) WHERE id = 5"},
        {"time_text", "UPDATE frames SET time_ms = 'noon' WHERE id = 5"},
        {"time_least", "UPDATE frames SET time_ms = -9223372036854775807 - 1 WHERE id = 5"},
        {"time_greatest", "UPDATE frames SET time_ms = 9223372036854775807 WHERE id = 5"},
        {"time_past_year_9999", "UPDATE frames SET time_ms = 253402300800000 WHERE id = 5"},
        {"bytes_one_zero", "UPDATE frames SET bytes = x'00' WHERE id = 5"},
        // A frame of no link of the session cannot be told from a frame of another reader.
        {"link_id_of_no_link", "UPDATE frames SET link = 9 WHERE id = 5"},
        {"link_id_zero", "UPDATE frames SET link = 0 WHERE id = 5"},
        {"link_id_deleted",
         "UPDATE frames SET link = 3 WHERE id = 5; INSERT INTO links VALUES(3, 'x', 'tcp', "
         "'h:1', NULL, NULL); DELETE FROM links WHERE id = 3"},
    };
    // A fresh folder and session for each case keep the damage of one case out of the next.
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("damaged");
        const std::vector<FrameRow> rows = test::SampleFrames(9);
        test::WriteSession(path, rows);
        // With CHECK constraints ignored, the updates can store values the table would otherwise
        // turn down.
        test::ExecuteSql(path, std::string("PRAGMA ignore_check_constraints = 1; ") + c.update);
        Result<SessionReader> reader = SessionReader::Open(path);
        // Open succeeds, because frame values are checked only as the frames are read.
        ASSERT_TRUE(reader) << c.name;
        std::optional<SessionError> failure;
        // With slices of 3, frames 1 to 3 come first; frame 4 is delivered in the second slice
        // before frame 5 fails it, so four rows come back.
        EXPECT_EQ(ReadAll(*reader, 3, &failure), std::vector<FrameRow>(rows.begin(), rows.begin() + 4)) << c.name;
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->kind, Kind::Damaged) << c.name;
        // The error names the damaged row by its id.
        EXPECT_NE(failure->detail.find("frame 5"), std::string::npos) << c.name;
        // The reading has ended: nothing more, no frame read twice, not the same error again.
        Result<std::size_t> again = reader->ReadFrames(100, [](const StoredFrame&) {});
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again.value(), 0u) << c.name;
    }
}

// kEarliestTimeMs and kLatestTimeMs themselves lie inside the range the reader accepts.
TEST(SessionStore, StampsAtTheEdgesOfTheYearsAreRead)
{
    TempFolder folder;
    const std::string path = folder.file("edges");
    std::vector<FrameRow> rows = test::SampleFrames(2);
    rows[0].timeMs = kEarliestTimeMs;
    rows[1].timeMs = kLatestTimeMs;
    test::WriteSession(path, rows);
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader);
    std::optional<SessionError> failure;
    EXPECT_EQ(ReadAll(*reader, 10, &failure), rows);
    EXPECT_FALSE(failure.has_value());
}

// A leaf of frames overwritten: the reading stops there once, with the file called damaged.
TEST(SessionStore, DamagedFramesPageEndsTheReadingOnce)
{
    TempFolder folder;
    const std::string path = folder.file("leaf");
    test::WriteSession(path, test::SampleFrames(4000));
    // dbstat lists the b-tree pages of frames; the first leaf by path is the leftmost one, which
    // holds the lowest ids, so the very first read meets the damage.
    OverwritePage(path, QueryInt64(path,
                                   "SELECT pageno FROM dbstat WHERE name = 'frames' AND pagetype = 'leaf' "
                                   "ORDER BY path LIMIT 1"));
    // Open still succeeds: the schema, links and session pages are intact, and the damage shows up
    // only while frames are read.
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    Result<std::size_t> first = reader->ReadFrames(100, [](const StoredFrame&) {});
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind, Kind::Damaged);
    // After the failure the reader reports that the reading has ended, rather than the same error
    // again.
    Result<std::size_t> second = reader->ReadFrames(100, [](const StoredFrame&) {});
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value(), 0u);
}

// Views, triggers and indexes on expressions that a file adds beside its tables are never run,
// and a collation this program lacks does not stop the facts being read.
TEST(SessionStore, WhatAFileAddsBesideItsTablesIsNotRun)
{
    TempFolder folder;
    const std::string path = folder.file("extras");
    const std::vector<FrameRow> rows = test::SampleFrames(50);
    test::WriteSession(path, rows);
    // Adds an endless view, an index on an expression and a trigger that would read that view, and
    // through writable_schema gives the session key a collation that does not exist; reading must
    // run none of them.
    test::ExecuteSql(path,
                     "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                     "SELECT i FROM n; "
                     "CREATE INDEX by_length ON frames(length(bytes) * 2, time_ms); "
                     "CREATE TRIGGER grow AFTER INSERT ON frames BEGIN SELECT count(*) FROM endless; END; "
                     "PRAGMA writable_schema = ON; "
                     "UPDATE sqlite_schema SET sql = replace(sql, 'key TEXT', 'key TEXT COLLATE unheard_of') "
                     "WHERE name = 'session'");
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    // The facts are read in spite of the unknown collation.
    EXPECT_EQ(reader->fact(fact::kAddress), "127.0.0.1:4140");
    EXPECT_EQ(ReadAll(*reader, 16), rows);
}

TEST(SessionStore, FinishedSessionIsOneFileAndReadingAddsNothing)
{
    TempFolder folder;
    const std::string closed = folder.file("closed");
    const std::string dropped = folder.file("dropped");
    const std::string older = folder.file("older");
    const std::vector<FrameRow> rows = test::SampleFrames(20);
    {
        // closed ends with Close; dropped only commits before its writer is destroyed; older is
        // like dropped and is then left in WAL mode.
        Result<SessionWriter> writer = SessionWriter::Create(closed);
        ASSERT_TRUE(writer);
        test::AddSampleLinks(*writer);
        for (const FrameRow& row : rows) ASSERT_TRUE(writer->Append(row.stored()));
        EXPECT_TRUE(writer->Close());
    }
    test::WriteSession(dropped, rows);
    test::WriteSession(older, rows);
    LeaveInWalMode(older);
    // No -wal, -shm or journal file remains beside any of the three.
    EXPECT_EQ(FilesIn(folder.path()), (std::vector<std::string>{"closed", "dropped", "older"}));
    // Both ways of ending a writer leave the file in delete journal mode.
    EXPECT_EQ(QueryInt64(closed, "SELECT journal_mode = 'delete' FROM pragma_journal_mode"), 1);
    EXPECT_EQ(QueryInt64(dropped, "SELECT journal_mode = 'delete' FROM pragma_journal_mode"), 1);

    for (const std::string& path : {closed, dropped, older}) {
        Result<SessionReader> reader = SessionReader::Open(path);
        ASSERT_TRUE(reader) << Describe(reader.error(), path);
        EXPECT_EQ(ReadAll(*reader, 7), rows) << path;
        // Reading creates no file in the folder, even for the file still marked WAL.
        EXPECT_EQ(FilesIn(folder.path()), (std::vector<std::string>{"closed", "dropped", "older"})) << path;
    }
}

// A read-only bind mount of the folder, in a mount namespace of a child of its own: read-only
// even for root, which file permissions are not.
TEST(SessionStore, SessionIsReadFromAReadOnlyMount)
{
    TempFolder folder;
    const std::vector<FrameRow> rows = test::SampleFrames(30);
    test::WriteSession(folder.file("finished"), rows);
    test::WriteSession(folder.file("older"), rows);
    LeaveInWalMode(folder.file("older"));

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string root = folder.path().string();
        // Every step must succeed in turn: a new mount namespace, / made private recursively so no
        // mount spreads outside it, the folder bind-mounted onto itself, then remounted read-only;
        // without the right to do this the test is skipped.
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount(root.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                             mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        char report = 'S';  // skipped: no right to mount
        if (mounted) {
            // If a probe file can be created the mount is not read-only, and reading under it
            // would prove nothing.
            report = std::ofstream(folder.file("probe")) ? 'W' : 'R';  // the mount must refuse writes
            for (const char* name : {"finished", "older"}) {
                Result<SessionReader> reader = SessionReader::Open(folder.file(name));
                // The first letter of the file that failed, f or o, replaces R; both files must
                // come back whole.
                if (report == 'R' && (!reader || ReadAll(*reader, 8) != rows)) report = name[0];
            }
        }
        (void)!write(pipeEnds[1], &report, 1);
        _exit(0);
    }
    close(pipeEnds[1]);
    char report = 0;
    // The report is read before the child is waited for; the parent checks nothing else from the
    // child's namespace.
    ASSERT_EQ(read(pipeEnds[0], &report, 1), 1);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    if (report == 'S') GTEST_SKIP() << "no right to make a mount namespace";
    EXPECT_EQ(report, 'R') << "W: the mount took a write; f or o: that file was not read";
}

// Another process recording: the reader gets the committed frames, not the open batch, and
// writes nothing (the writer's -wal and -shm are its own).
TEST(SessionStore, SessionBeingRecordedIsReadAsItStands)
{
    TempFolder folder;
    const std::string path = folder.file("live");
    const std::vector<FrameRow> rows = test::SampleFrames(40);
    // ready tells the parent that the child holds its open batch; done tells the child to close.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 25 of the 40 frames are committed; the other 15 stay in the open batch until Close.
        Result<SessionWriter> writer = WriterWithOpenBatch(path, rows, 25);
        char signal = 1;
        (void)!write(ready[1], &signal, 1);
        (void)!read(done[0], &signal, 1);
        if (writer) (void)writer->Close();
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    {
        // The reader is destroyed at the end of this block, before the child is told to close.
        Result<SessionReader> reader = SessionReader::Open(path);
        ASSERT_TRUE(reader) << Describe(reader.error(), path);
        std::optional<SessionError> failure;
        // Another process sees only the 25 committed frames, and the read fails nowhere.
        EXPECT_EQ(ReadAll(*reader, 10, &failure), std::vector<FrameRow>(rows.begin(), rows.begin() + 25));
        EXPECT_FALSE(failure.has_value());
    }
    (void)!write(done[1], &signal, 1);
    waitpid(child, nullptr, 0);
    // Once the writer has closed, its -wal and -shm are gone, and the reader left nothing behind.
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"live"});
    Result<SessionReader> finished = SessionReader::Open(path);
    ASSERT_TRUE(finished);
    // Close committed the open batch, so all 40 frames are there.
    EXPECT_EQ(ReadAll(*finished, 100), rows);
}

TEST(SessionWriter, NeverWritesOverAFileOrIntoAMissingFolder)
{
    TempFolder folder;
    WriteBytes(folder.file("taken"), "keep me");
    // Create on an existing file fails with Exists and leaves its 7 bytes as they were.
    Result<SessionWriter> over = SessionWriter::Create(folder.file("taken"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::Exists);
    EXPECT_EQ(std::filesystem::file_size(folder.file("taken")), 7u);

    // A path below a regular file cannot be created, which gives CannotOpen.
    Result<SessionWriter> nowhere = SessionWriter::Create(folder.file("taken") + "/session");
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().kind, Kind::CannotOpen);
}

TEST(SessionWriter, CountsTheFramesAppended)
{
    TempFolder folder;
    Result<SessionWriter> writer = SessionWriter::Create(folder.file("count"));
    ASSERT_TRUE(writer);
    test::AddSampleLinks(*writer);
    // frameCount stays 0 after the links are added and counts an appended frame before any Commit.
    EXPECT_EQ(writer->frameCount(), 0);
    const FrameRow row = test::SampleFrames(1)[0];
    ASSERT_TRUE(writer->Append(row.stored()));
    EXPECT_EQ(writer->frameCount(), 1);
}

// A file size limit of 0: the file is made, its schema cannot be written.
TEST(SessionWriter, FileWhoseSchemaCannotBeWrittenIsRemoved)
{
    TempFolder folder;
    const std::string path = folder.file("unwritable");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{0, 0};
        // A limit of 0 lets the file be created but never grown.
        setrlimit(RLIMIT_FSIZE, &limit);
        Result<SessionWriter> writer = SessionWriter::Create(path);
        // Exit status 0 means that Create failed, as it must.
        _exit(writer ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer was made";
    // Create removed the file it had made, so the folder is empty.
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{});
}

TEST(SessionWriter, FileRemovedWhileWritingIsFoundAtTheNextCommit)
{
    TempFolder folder;
    const std::string path = folder.file("gone");
    Result<SessionWriter> writer = SessionWriter::Create(path);
    ASSERT_TRUE(writer);
    test::AddSampleLinks(*writer);
    const FrameRow row = test::SampleFrames(1)[0];
    ASSERT_TRUE(writer->Append(row.stored()));
    ASSERT_TRUE(writer->Commit());
    // The file is removed after a successful commit, and the next Commit must notice it.
    std::filesystem::remove(path);
    (void)writer->Append(row.stored());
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
    test::AddSampleLinks(*writer);
    ASSERT_TRUE(writer->Commit());
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    // BEGIN IMMEDIATE takes the write lock on the file, so the writer's next write cannot get it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const FrameRow row = test::SampleFrames(1)[0];
    // Append fails at once with Locked instead of waiting for the lock.
    Status appended = writer->Append(row.stored());
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().kind, Kind::Locked);

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection has committed and closed, the same writer appends and commits
    // again.
    EXPECT_TRUE(writer->Append(row.stored()));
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
        // A 64 KiB file size limit makes the writes fail part way through.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Result<SessionWriter> writer = SessionWriter::Create(path);
        if (writer) test::AddSampleLinks(*writer);
        std::int64_t committed = 0;
        // Stays CannotOpen if Create fails; committed then stays 0, which the parent's check on
        // report[0] rejects.
        Kind kind = Kind::CannotOpen;
        for (std::size_t i = 0; writer && i < rows.size(); ++i) {
            Status step = writer->Append(rows[i].stored());
            // Commits every 50 frames, after rows 50, 100 and so on; committed counts the rows
            // covered by the last Commit that succeeded.
            if (step && i % 50 == 49) {
                step = writer->Commit();
                if (step) committed = static_cast<std::int64_t>(i) + 1;
            }
            if (!step) {
                kind = step.error().kind;
                break;
            }
        }
        // The committed count and the error kind go to the parent as two int64 values in one
        // write.
        const std::int64_t report[2] = {committed, static_cast<std::int64_t>(kind)};
        (void)!write(pipeEnds[1], report, sizeof report);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::int64_t report[2] = {};
    ASSERT_EQ(read(pipeEnds[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);

    // Some batches fit under the limit, while the whole session does not.
    ASSERT_GT(report[0], 0);
    ASSERT_LT(report[0], 5000);
    EXPECT_TRUE(report[1] == static_cast<std::int64_t>(Kind::DiskFull) || report[1] == static_cast<std::int64_t>(Kind::Io))
        << report[1];
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    // Exactly the committed prefix comes back.
    EXPECT_EQ(ReadAll(*reader, 500), std::vector<FrameRow>(rows.begin(), rows.begin() + report[0]));
    // Each link's last frame is the last one committed, not one of the batch that failed.
    for (const StoredLink& link : reader->links()) {
        std::int64_t last = 0;
        // Frame ids are positions in rows plus one, so last ends as the id of the link's last
        // committed frame; rows 0 and 1 give each link at least one.
        for (std::int64_t i = 0; i < report[0]; ++i)
            if (rows[static_cast<std::size_t>(i)].linkId == link.id) last = i + 1;
        EXPECT_EQ(link.lastFrame, last) << link.name;
    }
}

// A file of version 1, written by the program before links: one link, from its facts.
TEST(SessionStore, Version1FileIsReadAsOneLink)
{
    // The reader builds one link from the facts of a file written before links existed.
    Result<SessionReader> reader = SessionReader::Open(test::DataFile("v1-session.sqlite"));
    ASSERT_TRUE(reader) << Describe(reader.error(), "v1-session.sqlite");
    EXPECT_EQ(reader->schemaVersion(), 1);
    EXPECT_EQ(
        reader->links(),
        (std::vector<StoredLink>{{kFirstLinkId, "192.168.1.20:4140", LinkKind::Tcp, "192.168.1.20:4140", 1, 10}}));
    EXPECT_EQ(reader->fact(fact::kFirmware), "ZTB 4.2");
    std::optional<SessionError> failure;
    const std::vector<FrameRow> rows = ReadAll(*reader, 4, &failure);
    EXPECT_FALSE(failure.has_value());
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().direction, Direction::Sent);
    // The ten frames go from Sent to NotSent, and each belongs to the single TCP link.
    EXPECT_EQ(rows.back().direction, Direction::NotSent);
    for (const FrameRow& row : rows) {
        EXPECT_EQ(row.linkId, kFirstLinkId);
        EXPECT_EQ(row.link, LinkKind::Tcp);
    }
}

TEST(SessionStore, Version1FileWithoutFramesHasALinkOfNone)
{
    TempFolder folder;
    const std::string path = folder.file("empty-v1");
    std::filesystem::copy_file(test::DataFile("v1-session.sqlite"), path);
    // With no frames and no link or address facts, the one link has an empty name and address, TCP
    // kind and no first or last frame.
    test::ExecuteSql(path, "DELETE FROM frames; DELETE FROM session WHERE key IN ('link', 'address')");
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    EXPECT_EQ(reader->links(), (std::vector<StoredLink>{{kFirstLinkId, "", LinkKind::Tcp, "", {}, {}}}));
    EXPECT_EQ(ReadAll(*reader, 4), std::vector<FrameRow>{});
}

// Links added as readers come, frames of each interleaved and committed in several batches:
// each frame comes back with its link, and each link knows its first and last frame.
TEST(SessionStore, LinksAndTheirFramesComeBack)
{
    TempFolder folder;
    const std::string path = folder.file("three-links");
    const std::vector<std::uint8_t> bytes = test::SampleFrames(1)[0].bytes;
    std::vector<FrameRow> rows;
    {
        Result<SessionWriter> writer = SessionWriter::Create(path);
        ASSERT_TRUE(writer);
        Result<std::int64_t> finish = writer->AddLink("arrivo", LinkKind::Tcp, "192.168.1.20:4140");
        Result<std::int64_t> start = writer->AddLink("partenza", LinkKind::Serial, "/dev/ttyUSB0");
        ASSERT_TRUE(finish && start);
        // Link ids are given in the order of AddLink, starting at 1.
        EXPECT_EQ(finish.value(), 1);
        EXPECT_EQ(start.value(), 2);
        const auto append = [&](std::int64_t link, LinkKind kind) {
            rows.push_back(
                {1'765'000'000'000 + static_cast<std::int64_t>(rows.size()), Direction::Received, kind, bytes, link});
            ASSERT_TRUE(writer->Append(rows.back().stored()));
        };
        append(1, LinkKind::Tcp);     // frame 1
        append(2, LinkKind::Serial);  // frame 2
        append(1, LinkKind::Tcp);     // frame 3
        ASSERT_TRUE(writer->Commit());
        // A third reader comes up while the session runs; another never sends anything.
        Result<std::int64_t> middle = writer->AddLink("intermedio", LinkKind::Tcp, "192.168.1.21:4140");
        // A link may have an empty name; this one never gets a frame.
        Result<std::int64_t> silent = writer->AddLink("", LinkKind::Serial, "/dev/ttyUSB1");
        ASSERT_TRUE(middle && silent);
        EXPECT_EQ(middle.value(), 3);
        append(3, LinkKind::Tcp);     // frame 4
        append(2, LinkKind::Serial);  // frame 5
        ASSERT_TRUE(writer->Commit());
        // Frame 6 is appended after the last Commit, and Close commits it.
        append(3, LinkKind::Tcp);  // frame 6
        EXPECT_TRUE(writer->Close());
    }
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_TRUE(reader) << Describe(reader.error(), path);
    EXPECT_EQ(reader->schemaVersion(), 2);
    // Each link's first and last frame are ids of its own frames across batches; a link without
    // frames has neither.
    EXPECT_EQ(reader->links(), (std::vector<StoredLink>{
                                   {1, "arrivo", LinkKind::Tcp, "192.168.1.20:4140", 1, 3},
                                   {2, "partenza", LinkKind::Serial, "/dev/ttyUSB0", 2, 5},
                                   {3, "intermedio", LinkKind::Tcp, "192.168.1.21:4140", 4, 6},
                                   {4, "", LinkKind::Serial, "/dev/ttyUSB1", {}, {}},
                               }));
    ASSERT_NE(reader->link(3), nullptr);
    EXPECT_EQ(reader->link(3)->name, "intermedio");
    // link returns null for an id that no link has.
    EXPECT_EQ(reader->link(5), nullptr);
    EXPECT_EQ(ReadAll(*reader, 4), rows);
}

TEST(SessionWriter, FrameOfALinkNotAddedIsRefused)
{
    TempFolder folder;
    Result<SessionWriter> writer = SessionWriter::Create(folder.file("no-link"));
    ASSERT_TRUE(writer);
    FrameRow row = test::SampleFrames(1)[0];
    // No link has been added yet, so the frame on link 2 is refused.
    EXPECT_FALSE(writer->Append(row.stored()));
    ASSERT_TRUE(writer->AddLink("arrivo", LinkKind::Tcp, "h:1"));
    row.linkId = 2;
    // With only link 1 added, link 2 is still refused, and no refused frame is counted.
    EXPECT_FALSE(writer->Append(row.stored()));
    EXPECT_EQ(writer->frameCount(), 0);
}

TEST(SessionStore, NewerVersionIsRefusedWithItsNumber)
{
    TempFolder folder;
    const std::string path = folder.file("newer");
    test::WriteSession(path, test::SampleFrames(3));
    // Version 3 is one above the highest schema this program reads, which is 2.
    test::ExecuteSql(path, "PRAGMA user_version = 3");
    Result<SessionReader> reader = SessionReader::Open(path);
    ASSERT_FALSE(reader);
    // The message gives the name passed to Describe, the file's version and the highest version
    // this program reads.
    EXPECT_EQ(Describe(reader.error(), "newer"),
              "newer: a session of a newer version than this program reads (schema 3; this program reads up to "
              "schema 2)");
}

}  // namespace
}  // namespace orvek
