#pragma once

#include "session/Result.h"
#include "session/Schema.h"
#include "session/Sqlite.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// Writes one new session file. Links are added first, then frames name the link they came
// over. Frames go into the open batch (one transaction); Commit ends it and brings each link's
// first and last frame up to date with it. Callers commit at least every kCommitInterval, so that a program that is
// killed loses no more than that and its file always opens. The file is written in WAL mode; when the writer closes
// (Close, or going without it) it is made one self-contained file again: checkpointed, back in rollback-journal mode,
// nothing beside it, so that it can be read from a read-only folder without writing anything.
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

    // A link of the session, named as the operator knows it; gives its id: 1 for the first,
    // then 2, 3 and so on. At most kLinkLimit links.
    Result<std::int64_t> AddLink(std::string_view name, LinkKind kind, std::string_view address);
    // frame.linkId names a link added before; frame.link is not stored again (the link's kind is).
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
    // A link's first and last frame ids; 0 while it has none.
    struct LinkFrames {
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool operator==(const LinkFrames&) const = default;
    };
    struct Statements {
        sqlite::Statement insertLink;
        sqlite::Statement insertFrame;
        sqlite::Statement updateLink;
        sqlite::Statement setFact;
    };

    SessionWriter(sqlite::Connection connection, Statements statements);
    Status BeginBatch();
    Status WriteLinkFrames();
    void LeaveWalMode();

    sqlite::Connection m_connection;
    Statements m_statements;
    // Indexed by link id - 1: as the open batch leaves them, and as the file holds them.
    std::vector<LinkFrames> m_links;
    std::vector<LinkFrames> m_committedLinks;
    bool m_batchOpen = false;
    std::int64_t m_frameCount = 0;
};

}  // namespace orvek
