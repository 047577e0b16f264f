#pragma once

#include "session/Result.h"
#include "session/Schema.h"
#include "session/Sqlite.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

// Writes one new session file. Frames go into the open batch (one transaction); Commit ends
// it. Callers commit at least every kCommitInterval, so that a program that is killed loses
// no more than that and its file always opens. The file is written in WAL mode; when the
// writer closes (Close, or going without it) it is made one self-contained file again:
// checkpointed, back in rollback-journal mode, nothing beside it, so that it can be read
// from a read-only folder without writing anything.
class SessionWriter {
public:
    static constexpr std::chrono::milliseconds kCommitInterval{250};

    // A new file at path; an existing file is never overwritten, and a file that could not be
    // made a session is removed.
    static Result<SessionWriter> Create(const std::string& path);

    SessionWriter(SessionWriter&&) = default;
    SessionWriter& operator=(SessionWriter&&) = delete;
    // Closes without committing the open batch.
    ~SessionWriter();

    Status Append(const StoredFrame& frame);
    // Sets a session fact (see fact::); written with the batch.
    Status SetFact(std::string_view key, std::string_view value);
    // Ends the open batch, if any. Fails when the file was removed or renamed meanwhile.
    Status Commit();
    // Commits the open batch and closes the file; the writer takes nothing more. A reader that
    // has the file open at that moment keeps it in WAL mode (still whole): not a failure.
    Status Close();

    // Frames appended, the open batch included.
    std::int64_t frameCount() const { return m_frameCount; }

private:
    SessionWriter(sqlite::Connection connection, sqlite::Statement insertFrame, sqlite::Statement setFact);
    Status BeginBatch();
    void LeaveWalMode();

    sqlite::Connection m_connection;
    sqlite::Statement m_insertFrame;
    sqlite::Statement m_setFact;
    bool m_batchOpen = false;
    std::int64_t m_frameCount = 0;
};

}  // namespace orvek
