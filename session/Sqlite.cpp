/*
 * Wraps the SQLite C API and turns its result codes into SessionError kinds. A Connection owns the
 * sqlite3 handle, and a Statement owns one prepared statement plus a plain copy of that handle for
 * error text, so a statement must not outlive its connection. Step resets the statement at the end
 * of its rows and on errors, so the next Step starts the query over. Read-only opens restrict what
 * the file's schema may run, and a file whose header says WAL with no -wal beside it is opened as
 * immutable.
 */
#include "session/Sqlite.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace orvek::sqlite {

namespace {

// Header byte 19 (the read version) is 2 in WAL mode.
bool HeaderSaysWal(const std::string& path)
{
    // A file shorter than 20 bytes, or one that cannot be read, fails the read and counts as not
    // WAL.
    std::array<char, 20> header{};
    std::ifstream file(path, std::ios::binary);
    return file.read(header.data(), header.size()) && header[19] == 2;
}

bool HasWalFile(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path + "-wal", ignored);
}

// "file:" URI of path with immutable=1; every byte that is not plainly safe is %-escaped, so any
// file name (not UTF-8, with '?' or '#') comes through.
std::string ImmutableUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // isalnum is given the byte as unsigned char, since a negative char would be undefined; in
        // the default C locale only ASCII letters and digits pass.
        if (std::isalnum(byte) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            // High nibble, then low: byte 0x23 becomes %23.
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    // immutable=1 makes SQLite read without locks or a -shm file, which lets a WAL-mode file with
    // no -wal beside it open from a read-only folder.
    return uri + "?immutable=1";
}

}  // namespace

SessionError ErrorOf(int code, std::string detail)
{
    using Kind = SessionError::Kind;
    // Extended result codes keep the primary code in the low byte, so codes such as
    // SQLITE_IOERR_READ map by their primary code.
    switch (code & 0xFF) {
        case SQLITE_NOTADB:
            return {Kind::NotASession, std::move(detail)};
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_RANGE:
            return {Kind::Damaged, std::move(detail)};
        case SQLITE_FULL:
            return {Kind::DiskFull, std::move(detail)};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Kind::Locked, std::move(detail)};
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return {Kind::CannotOpen, std::move(detail)};
        case SQLITE_READONLY:
            return {Kind::CannotWrite, std::move(detail)};
        default:
            return {Kind::Io, std::move(detail)};
    }
}

void Statement::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

Statement& Statement::Bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_statement.get(), index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end before Step; the explicit
    // length means no terminating zero is needed.
    sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindBlob(int index, std::span<const std::uint8_t> bytes)
{
    // A zero-length blob must stay a blob, not become NULL.
    static constexpr std::uint8_t kNothing = 0;
    sqlite3_bind_blob64(m_statement.get(), index, bytes.empty() ? &kNothing : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

Result<bool> Statement::Step()
{
    const int code = sqlite3_step(m_statement.get());
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) {
        // Reset at the end as on error, so the statement can run again and its bindings are
        // cleared.
        Reset();
        return false;
    }
    SessionError error = ErrorOf(code, sqlite3_errmsg(m_db));
    Reset();
    return error;
}

// Steps until done and discards any rows, for statements that return none.
Status Statement::Run()
{
    Result<bool> step = Step();
    while (step.ok() && step.value()) step = Step();
    if (!step) return step.error();
    return Done{};
}

void Statement::Reset()
{
    sqlite3_reset(m_statement.get());
    // Every parameter becomes NULL, so a Run that leaves one unbound writes NULL, which the NOT
    // NULL columns refuse.
    sqlite3_clear_bindings(m_statement.get());
}

std::int64_t Statement::Int64(int column) const { return sqlite3_column_int64(m_statement.get(), column); }

std::string_view Statement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    // A NULL column gives an empty view.
    if (!text) return {};
    // The length comes from column_bytes, called after column_text, so embedded zero bytes are
    // kept.
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column))};
}

std::span<const std::uint8_t> Statement::Blob(int column) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement.get(), column));
    // A NULL or zero-length blob gives a null pointer, and so an empty span.
    if (!bytes) return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column))};
}

bool Statement::IsInteger(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_INTEGER; }
bool Statement::IsText(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_TEXT; }
bool Statement::IsBlob(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_BLOB; }
bool Statement::IsNull(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL; }

void Connection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Result<Connection> Connection::Open(const std::string& path, Mode mode)
{
    const bool readOnly = mode == Mode::ReadOnly;
    // Only when the header says WAL and no -wal file exists: such a file would otherwise need a
    // -shm file made beside it.
    const bool immutable = readOnly && HeaderSaysWal(path) && !HasWalFile(path);
    // Extended result codes are asked for only on writable opens; ErrorOf masks to the low byte
    // either way.
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
    if (immutable) flags |= SQLITE_OPEN_URI;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(immutable ? ImmutableUri(path).c_str() : path.c_str(), &db,
                                     flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the check, so a handle SQLite returns along with an error is still closed.
    Connection connection(db);
    if (code != SQLITE_OK) return ErrorOf(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (readOnly) {
        // TRUSTED_SCHEMA off keeps functions with side effects out of the views and triggers the
        // file defines; DEFENSIVE refuses statements that could corrupt the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    // Never wait for another program's lock: the window must not stall behind it.
    sqlite3_busy_timeout(db, 0);
    return connection;
}

Status Connection::Execute(const char* sql)
{
    // sqlite3_exec runs each statement in the text in turn, so kCreateSchema goes through in one
    // call.
    const int code = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return LastError(code);
    return Done{};
}

Result<Statement> Connection::Prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    // PERSISTENT because these statements are kept and reused, as the reader's frames query and
    // the writer's four statements are.
    const int code = sqlite3_prepare_v3(m_db.get(), sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) return LastError(code);
    return Statement(m_db.get(), statement);
}

Result<std::int64_t> Connection::QueryInt64(const char* sql)
{
    Result<Statement> statement = Prepare(sql);
    if (!statement) return statement.error();
    Result<bool> row = statement->Step();
    if (!row) return row.error();
    // No row gives 0, and so does a NULL value, through column_int64.
    const std::int64_t value = row.value() ? statement->Int64(0) : 0;
    statement->Reset();
    return value;
}

std::int64_t Connection::LastInsertRowId() const { return sqlite3_last_insert_rowid(m_db.get()); }

bool Connection::FileHasMoved()
{
    int moved = 0;
    // A failed file control counts as not moved.
    return sqlite3_file_control(m_db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

SessionError Connection::LastError(int code) const { return ErrorOf(code, sqlite3_errmsg(m_db.get())); }

}  // namespace orvek::sqlite
