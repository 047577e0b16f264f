#pragma once

#include "session/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orvek::sqlite {

// A prepared statement, reset and reused; finalised when it goes.
class Statement {
public:
    Statement() = default;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::span<const std::uint8_t> bytes);

    // true: a row is ready; false: the statement is done (and reset for the next run).
    Result<bool> Step();
    // Runs the statement to its end (for statements that give no rows).
    Status Run();
    void Reset();

    std::int64_t Int64(int column) const;
    std::string_view Text(int column) const;
    std::span<const std::uint8_t> Blob(int column) const;
    bool IsInteger(int column) const;
    bool IsText(int column) const;
    bool IsBlob(int column) const;
    bool IsNull(int column) const;

private:
    friend class Connection;
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}

    sqlite3* m_db = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

// One database connection; closed when it goes.
class Connection {
public:
    enum class Mode : std::uint8_t { ReadOnly, Create };

    Connection() = default;  // closed

    // ReadOnly never writes beside the file: a file left in WAL mode with no -wal file (so no
    // writer has it open) is read as immutable, since SQLite would otherwise create -wal and
    // -shm files, and could not open it at all from a read-only folder. A file being written
    // (its -wal present) is read through the writer's -wal and -shm, as it stands.
    // ReadOnly connections also distrust the file's schema: no function with side effects
    // runs from it.
    static Result<Connection> Open(const std::string& path, Mode mode);

    bool isOpen() const { return m_db != nullptr; }

    Status Execute(const char* sql);
    Result<Statement> Prepare(std::string_view sql);
    // The first column of the first row of sql, as an integer.
    Result<std::int64_t> QueryInt64(const char* sql);

    // The row id of the last row inserted on this connection.
    std::int64_t LastInsertRowId() const;

    // True when the file was removed or renamed since it was opened.
    bool FileHasMoved();

    // The error of the last call that failed on this connection, with SQLite's text.
    SessionError LastError(int code) const;

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    explicit Connection(sqlite3* db) : m_db(db) {}

    std::unique_ptr<sqlite3, Close> m_db;
};

// The kind of an SQLite result code; detail is SQLite's text for it.
SessionError ErrorOf(int code, std::string detail);

}  // namespace orvek::sqlite
