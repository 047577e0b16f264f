#pragma once

#include "cli/FrameLink.h"
#include "session/SessionWriter.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvek {

// The session file of `orvek send --record` and `orvek monitor --record`: the frames the
// command printed (and sent), committed every SessionWriter::kCommitInterval while the
// command's event loop runs.
class SessionRecording {
public:
    // A new file at path (never one that exists) holding the links of targets, each named by
    // its address, with ids 1, 2, ... in their order; the first link's facts.
    static std::variant<std::unique_ptr<SessionRecording>, std::string> Start(const std::string& path,
                                                                              std::span<const LinkTarget> targets);

    // linkId: the id of a link of targets.
    void Record(std::int64_t linkId, Direction direction, std::span<const std::uint8_t> bytes);

    // The end time and the last batch written, the file closed; the first failure of the run,
    // if any.
    std::optional<std::string> Finish();

private:
    SessionRecording(std::string path, SessionWriter writer, std::vector<LinkKind> links);
    void Check(const Status& status);

    std::string m_path;
    SessionWriter m_writer;
    std::vector<LinkKind> m_links;  // by id - 1
    QTimer m_commitTimer;
    std::optional<std::string> m_error;
};

}  // namespace orvek
