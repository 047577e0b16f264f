#pragma once

#include "session/Schema.h"
#include "session/SessionWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvek::test {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A frame as stored, owning its bytes.
struct FrameRow {
    std::int64_t timeMs;
    Direction direction;
    LinkKind link;
    std::vector<std::uint8_t> bytes;
    std::int64_t linkId = kFirstLinkId;

    bool operator==(const FrameRow&) const = default;
    StoredFrame stored() const { return {timeMs, direction, link, bytes, linkId}; }
};

// The links of the sample sessions: 1 the reader on TCP, 2 one on a serial port.
inline constexpr std::int64_t kSampleSerialLink = 2;
std::vector<StoredLink> SampleLinks();
// Adds the first count of SampleLinks() to a new session.
void AddSampleLinks(SessionWriter& writer, std::int64_t count = kSampleSerialLink);

// count frames of every direction and both links, each with bytes of its own.
std::vector<FrameRow> SampleFrames(std::size_t count);

// Writes rows to a new session at path, with a few facts and the SampleLinks() up to the last
// one the rows name, and closes it.
void WriteSession(const std::string& path, const std::vector<FrameRow>& rows);

// The path of a file in tests/session/data.
std::string DataFile(const std::string& name);

// Runs sql on the file with the plain SQLite API (to build files that are not quite sessions).
void ExecuteSql(const std::string& path, const std::string& sql);

}  // namespace orvek::test
