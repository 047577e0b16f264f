#include "session/SessionWriter.h"

#include <filesystem>
#include <system_error>

namespace orvek {

namespace {

constexpr const char* kCreateSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
BEGIN;
CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,
                    direction TEXT NOT NULL CHECK(direction IN ('received', 'sent', 'not_sent')),
                    link TEXT NOT NULL CHECK(link IN ('tcp', 'serial')), bytes BLOB NOT NULL);
CREATE TABLE session(key TEXT PRIMARY KEY, value TEXT);
PRAGMA application_id = 1330796107;
PRAGMA user_version = 1;
COMMIT;
)";
static_assert(kApplicationId == 1330796107 && kSchemaVersion == 1, "kCreateSchema writes both");

// The file that Create made and the side files SQLite made beside it, once its connection is closed.
void RemoveFailedSession(const std::string& path)
{
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

SessionWriter::SessionWriter(sqlite::Connection connection, sqlite::Statement insertFrame, sqlite::Statement setFact)
    : m_connection(std::move(connection)), m_insertFrame(std::move(insertFrame)), m_setFact(std::move(setFact))
{
}

Result<SessionWriter> SessionWriter::Create(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::exists(path, error) || error) return SessionError{SessionError::Kind::Exists, {}};
    Result<SessionWriter> writer = [&path]() -> Result<SessionWriter> {
        Result<sqlite::Connection> connection = sqlite::Connection::Open(path, sqlite::Connection::Mode::Create);
        if (!connection) return connection.error();
        if (Status created = connection->Execute(kCreateSchema); !created) return created.error();
        Result<sqlite::Statement> insertFrame =
            connection->Prepare("INSERT INTO frames(time_ms, direction, link, bytes) VALUES(?, ?, ?, ?)");
        if (!insertFrame) return insertFrame.error();
        Result<sqlite::Statement> setFact =
            connection->Prepare("INSERT OR REPLACE INTO session(key, value) VALUES(?, ?)");
        if (!setFact) return setFact.error();
        return SessionWriter(std::move(connection.value()), std::move(insertFrame.value()), std::move(setFact.value()));
    }();
    if (!writer) RemoveFailedSession(path);
    return writer;
}

SessionWriter::~SessionWriter()
{
    if (!m_connection.isOpen()) return;
    if (m_batchOpen) (void)m_connection.Execute("ROLLBACK");
    LeaveWalMode();
}

Status SessionWriter::BeginBatch()
{
    if (m_batchOpen) return Done{};
    // IMMEDIATE: a file held by another program is found here, not halfway through a batch.
    if (Status begun = m_connection.Execute("BEGIN IMMEDIATE"); !begun) return begun;
    m_batchOpen = true;
    return Done{};
}

Status SessionWriter::Append(const StoredFrame& frame)
{
    if (Status begun = BeginBatch(); !begun) return begun;
    Status inserted = m_insertFrame.Bind(1, frame.timeMs)
                          .Bind(2, ToText(frame.direction))
                          .Bind(3, ToText(frame.link))
                          .BindBlob(4, frame.bytes)
                          .Run();
    if (inserted) ++m_frameCount;
    return inserted;
}

Status SessionWriter::SetFact(std::string_view key, std::string_view value)
{
    if (Status begun = BeginBatch(); !begun) return begun;
    return m_setFact.Bind(1, key).Bind(2, value).Run();
}

Status SessionWriter::Commit()
{
    if (m_connection.FileHasMoved()) return SessionError{SessionError::Kind::FileGone, {}};
    if (!m_batchOpen) return Done{};
    Status committed = m_connection.Execute("COMMIT");
    if (!committed) {
        // A failed COMMIT may leave the transaction open; the batch is lost either way.
        (void)m_connection.Execute("ROLLBACK");
    }
    m_batchOpen = false;
    return committed;
}

Status SessionWriter::Close()
{
    Status committed = Commit();
    LeaveWalMode();
    m_insertFrame = {};
    m_setFact = {};
    m_connection = {};
    return committed;
}

void SessionWriter::LeaveWalMode()
{
    // Checkpoints and removes the -wal and -shm files; busy while a reader has the file open.
    (void)m_connection.Execute("PRAGMA journal_mode = DELETE");
}

}  // namespace orvek
