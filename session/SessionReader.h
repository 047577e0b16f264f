#pragma once

#include "session/Result.h"
#include "session/Schema.h"
#include "session/Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvek {

// Reads a session file, which may come from anywhere: a file that is not a session of a
// schema this program knows is refused when it is opened, and a damaged row stops the
// reading with an error. Frames are read in order, a slice at a time. A file of version 1 is
// read as a session of one link, the one its facts link and address name.
class SessionReader {
public:
    using Fact = std::pair<std::string, std::string>;
    using FrameVisitor = std::function<void(const StoredFrame&)>;

    // The facts kept are limited, so that a hostile file cannot make them huge.
    static constexpr std::size_t kFactLimit = 64;
    static constexpr std::size_t kFactTextLimit = 1024;

    static Result<SessionReader> Open(const std::string& path);

    const std::vector<Fact>& facts() const { return m_facts; }
    std::optional<std::string> fact(std::string_view key) const;

    std::int64_t schemaVersion() const { return m_schemaVersion; }
    // In id order; names and addresses are limited to kFactTextLimit.
    const std::vector<StoredLink>& links() const { return m_links; }
    // The link of that id; nullptr when the session has none.
    const StoredLink* link(std::int64_t id) const;

    // The largest frame id: the number of frames, unless rows were deleted; for progress.
    std::int64_t lastFrameId() const { return m_lastFrameId; }

    // Hands the next frames, up to maxFrames, to visit (their bytes live until it returns);
    // gives back how many, 0 at the end.
    Result<std::size_t> ReadFrames(std::size_t maxFrames, const FrameVisitor& visit);

    std::int64_t framesRead() const { return m_framesRead; }

private:
    SessionReader(sqlite::Connection connection, sqlite::Statement frames);
    // The frame's link, as its row at column `column` of m_frames names it.
    const StoredLink* linkOfRow(int column) const;

    sqlite::Connection m_connection;
    sqlite::Statement m_frames;
    std::int64_t m_schemaVersion = kSchemaVersion;
    std::vector<Fact> m_facts;
    std::vector<StoredLink> m_links;
    std::int64_t m_lastFrameId = 0;
    std::int64_t m_framesRead = 0;
    bool m_done = false;
};

}  // namespace orvek
