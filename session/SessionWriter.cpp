/*
 * Creates a new session file, writes links, frames and facts into it in batches, and makes it one
 * rollback-journal file again when done. Create makes the schema in one transaction and prepares
 * the four statements the writer reuses. AddLink, Append and SetFact each open a batch on demand
 * through BeginBatch; Commit first writes each changed link's first and last frame ids, then
 * commits. m_links follows the open batch and m_committedLinks what the file holds, so a failed
 * commit returns to the last committed state and WriteLinkFrames skips links the batch left alone.
 */
#include "session/SessionWriter.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace orvek {

namespace {

// WAL and synchronous are set before BEGIN, since journal_mode cannot change inside a transaction;
// tables, application id and version then commit together, so a file has the whole schema or none
// of it.
constexpr const char* kCreateSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
BEGIN;
CREATE TABLE links(id INTEGER PRIMARY KEY, name TEXT NOT NULL,
                   kind TEXT NOT NULL CHECK(kind IN ('tcp', 'serial')), address TEXT NOT NULL,
                   first_frame INTEGER, last_frame INTEGER);
CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,
                    direction TEXT NOT NULL CHECK(direction IN ('received', 'sent', 'not_sent')),
                    link INTEGER NOT NULL REFERENCES links(id), bytes BLOB NOT NULL);
CREATE TABLE session(key TEXT PRIMARY KEY, value TEXT);
PRAGMA application_id = 1330796107;
PRAGMA user_version = 2;
COMMIT;
)";
// Ties the literals in kCreateSchema to the constants: changing either constant without the SQL
// text stops the build.
static_assert(kApplicationId == 1330796107 && kSchemaVersion == 2, "kCreateSchema writes both");

// The file that Create made and the side files SQLite made beside it, once its connection is closed.
void RemoveFailedSession(const std::string& path)
{
    // Errors are ignored: a side file that was never made is no failure.
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

SessionWriter::SessionWriter(sqlite::Connection connection, Statements statements)
    : m_connection(std::move(connection)), m_statements(std::move(statements))
{
}

Result<SessionWriter> SessionWriter::Create(const std::string& path)
{
    std::error_code error;
    // An error while checking refuses too, so a path that cannot be inspected is never opened to
    // be created.
    if (std::filesystem::exists(path, error) || error) return SessionError{SessionError::Kind::Exists, {}};
    // The lambda scopes the connection: on failure it is closed on return, before
    // RemoveFailedSession deletes the files.
    Result<SessionWriter> writer = [&path]() -> Result<SessionWriter> {
        Result<sqlite::Connection> connection = sqlite::Connection::Open(path, sqlite::Connection::Mode::Create);
        if (!connection) return connection.error();
        if (Status created = connection->Execute(kCreateSchema); !created) return created.error();
        Statements statements;
        // Each pointer receives its prepared statement; a failure stops here and the file is
        // removed.
        for (const auto& [statement, sql] :
             {std::pair{&statements.insertLink, "INSERT INTO links(id, name, kind, address) VALUES(?, ?, ?, ?)"},
              std::pair{&statements.insertFrame,
                        "INSERT INTO frames(time_ms, direction, link, bytes) VALUES(?, ?, ?, ?)"},
              std::pair{&statements.updateLink, "UPDATE links SET first_frame = ?, last_frame = ? WHERE id = ?"},
              std::pair{&statements.setFact, "INSERT OR REPLACE INTO session(key, value) VALUES(?, ?)"}}) {
            Result<sqlite::Statement> prepared = connection->Prepare(sql);
            if (!prepared) return prepared.error();
            *statement = std::move(prepared.value());
        }
        return SessionWriter(std::move(connection.value()), std::move(statements));
    }();
    if (!writer) RemoveFailedSession(path);
    return writer;
}

SessionWriter::~SessionWriter()
{
    // After Close the connection has been reset, and nothing is rolled back or switched out of WAL
    // again.
    if (!m_connection.isOpen()) return;
    // The open batch is dropped; only committed batches stay in the file.
    if (m_batchOpen) (void)m_connection.Execute("ROLLBACK");
    LeaveWalMode();
}

Status SessionWriter::BeginBatch()
{
    // Many writes share one transaction; only the first write after a commit begins it.
    if (m_batchOpen) return Done{};
    // IMMEDIATE: a file held by another program is found here, not halfway through a batch.
    if (Status begun = m_connection.Execute("BEGIN IMMEDIATE"); !begun) return begun;
    m_batchOpen = true;
    return Done{};
}

Result<std::int64_t> SessionWriter::AddLink(std::string_view name, LinkKind kind, std::string_view address)
{
    // Checked before any SQL, so a link past the limit never reaches the file.
    if (m_links.size() >= kLinkLimit)
        return SessionError{SessionError::Kind::Io, "a session holds at most " + std::to_string(kLinkLimit) + " links"};
    if (Status begun = BeginBatch(); !begun) return begun.error();
    // Ids follow the count: after 2 links the next is 3, which keeps Append's check that a link id
    // lies in 1 to m_links.size().
    const auto id = static_cast<std::int64_t>(m_links.size()) + 1;
    Status inserted = m_statements.insertLink.Bind(1, id).Bind(2, name).Bind(3, ToText(kind)).Bind(4, address).Run();
    if (!inserted) return inserted.error();
    // Its frame ids stay 0, and its row's first_frame and last_frame stay NULL, until a frame of
    // it is appended.
    m_links.emplace_back();
    return id;
}

Status SessionWriter::Append(const StoredFrame& frame)
{
    // Every id comes from AddLink: a frame of no link would be a damaged row to every reader.
    if (frame.linkId < 1 || frame.linkId > static_cast<std::int64_t>(m_links.size()))
        return SessionError{SessionError::Kind::Io,
                            "frame of link " + std::to_string(frame.linkId) + ", which the session does not have"};
    if (Status begun = BeginBatch(); !begun) return begun;
    Status inserted = m_statements.insertFrame.Bind(1, frame.timeMs)
                          .Bind(2, ToText(frame.direction))
                          .Bind(3, frame.linkId)
                          .BindBlob(4, frame.bytes)
                          .Run();
    if (!inserted) return inserted;
    ++m_frameCount;
    LinkFrames& link = m_links[static_cast<std::size_t>(frame.linkId - 1)];
    // frames.id aliases the row id, so this is the new frame's id.
    link.last = m_connection.LastInsertRowId();
    // Row ids SQLite assigns start at 1, so 0 never names a real frame.
    if (link.first == 0) link.first = link.last;
    return inserted;
}

Status SessionWriter::SetFact(std::string_view key, std::string_view value)
{
    if (Status begun = BeginBatch(); !begun) return begun;
    return m_statements.setFact.Bind(1, key).Bind(2, value).Run();
}

// Once a batch, not once a frame: only the links whose frames the batch holds.
Status SessionWriter::WriteLinkFrames()
{
    for (std::size_t index = 0; index < m_links.size(); ++index) {
        const LinkFrames& link = m_links[index];
        // A link unchanged since the last commit needs no update; a link added in this batch has
        // no committed entry and goes on to the next test.
        if (index < m_committedLinks.size() && link == m_committedLinks[index]) continue;
        // A link with no frames keeps NULL first_frame and last_frame.
        if (link.first == 0) continue;
        // Index 1 is link id 2: if the batch gave it frames 40 and 41, row 2 gets its first frame
        // and last_frame 41.
        Status updated = m_statements.updateLink.Bind(1, link.first)
                             .Bind(2, link.last)
                             .Bind(3, static_cast<std::int64_t>(index) + 1)
                             .Run();
        if (!updated) return updated;
    }
    return Done{};
}

Status SessionWriter::Commit()
{
    // Checked even with no open batch, so a removed or renamed file is reported on every commit.
    if (m_connection.FileHasMoved()) return SessionError{SessionError::Kind::FileGone, {}};
    if (!m_batchOpen) return Done{};
    // The link updates join the frames' transaction, so first_frame and last_frame never name
    // frames the file lacks.
    Status committed = WriteLinkFrames();
    if (committed) committed = m_connection.Execute("COMMIT");
    // Cleared either way, so the next write begins a fresh transaction.
    m_batchOpen = false;
    if (!committed) {
        // A failed COMMIT may leave the transaction open; the batch is lost either way, and with
        // it the links it added and the frames it gave the others.
        (void)m_connection.Execute("ROLLBACK");
        // Back to what the file holds, so the next commit writes the first and last frames again.
        m_links = m_committedLinks;
        return committed;
    }
    m_committedLinks = m_links;
    return committed;
}

Status SessionWriter::Close()
{
    // Commit's error is returned, but the file is closed regardless.
    Status committed = Commit();
    LeaveWalMode();
    // Statements first, so the connection they were prepared on closes with none left.
    m_statements = {};
    m_connection = {};
    return committed;
}

void SessionWriter::LeaveWalMode()
{
    // Checkpoints and removes the -wal and -shm files; busy while a reader has the file open.
    (void)m_connection.Execute("PRAGMA journal_mode = DELETE");
}

}  // namespace orvek
