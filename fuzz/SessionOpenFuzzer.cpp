/*
 * Checks that opening and reading a session file either refuses with a description or hands out
 * only frames that fit the session. The file bytes come straight from the input or from edits of a
 * real session that SessionWriter builds once per process. They are written to a fixed path in a
 * temporary folder and read through SessionReader in batches. After reading, no -wal or -shm file
 * may lie beside the file.
 */
#include "fuzz/Require.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using orvek::fuzz::Require;

namespace {

// Input: a selector byte, then
//   even selector: the bytes of the file itself;
//   odd selector: edits of a real session file written by SessionWriter: each edit is three
//   bytes (offset high, offset low, value) that set one byte; an edit with offset 0xFFFF cuts
//   the file at value * 256 bytes.
struct Paths {
    // Created once by mkdtemp and kept for the whole process.
    std::string folder;
    // The single path every input is written to in turn.
    std::string file;
};

const Paths& FuzzPaths()
{
    // The lambda runs once per process. mkdtemp fills in the XXXXXX in place through
    // pattern.data().
    static const Paths paths = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvek-fuzz-session-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "temporary folder");
        return Paths{pattern, pattern + "/candidate"};
    }();
    return paths;
}

void RemoveFile(const std::string& path)
{
    // The side files are removed too, so any found after a read were made by that read and not
    // left over from an earlier input.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A small session of every direction and three links (two TCP, one serial), closed; built once.
const std::vector<std::uint8_t>& RealSession()
{
    // The session is written to its own path, read into memory and deleted, so later edits work on
    // a copy of these bytes.
    static const std::vector<std::uint8_t> bytes = [] {
        const std::string path = FuzzPaths().folder + "/real";
        RemoveFile(path);
        {
            orvek::Result<orvek::SessionWriter> writer = orvek::SessionWriter::Create(path);
            Require(writer.ok(), "the real session is written");
            (void)writer->SetFact(orvek::fact::kLink, "tcp");
            (void)writer->SetFact(orvek::fact::kFirmware, "ZTB 4.2");
            // The frames below use link ids 1 to 3 and take Serial for id 2, matching the second
            // link added here.
            for (const auto& [name, kind, address] :
                 {std::tuple{"arrivo", orvek::LinkKind::Tcp, "192.168.1.20:4140"},
                  std::tuple{"partenza", orvek::LinkKind::Serial, "/dev/ttyUSB0"},
                  std::tuple{"intermedio", orvek::LinkKind::Tcp, "192.168.1.21:4140"}})
                Require(writer->AddLink(name, kind, address).ok(), "the real session's links are added");
            // Each of the 300 frames carries 3 to 22 bytes from i % 20 between a fixed 3-byte head
            // and a 6-byte tail, so frames are 12 to 31 bytes long.
            for (int i = 0; i < 300; ++i) {
                std::vector<std::uint8_t> frame{0x00, 0x50, 0x01};
                for (int k = 0; k < 3 + i % 20; ++k) frame.push_back(static_cast<std::uint8_t>(i + k));
                frame.insert(frame.end(), {0x00, 0x00, 0x02, 0x10, 0x0D, 0x0A});
                // Direction cycles through the enum values 0, 1 and 2.
                const auto direction = static_cast<orvek::Direction>(i % 3);
                const std::int64_t linkId = 1 + i % 3;
                const auto kind = linkId == 2 ? orvek::LinkKind::Serial : orvek::LinkKind::Tcp;
                (void)writer->Append({1'700'000'000'000 + i, direction, kind, frame, linkId});
            }
            Require(writer->Commit().ok(), "the real session is committed");
        }
        std::vector<std::uint8_t> file = ReadBytes(path);
        RemoveFile(path);
        return file;
    }();
    return bytes;
}

std::vector<std::uint8_t> EditedSession(const std::uint8_t* edits, std::size_t size)
{
    std::vector<std::uint8_t> file = RealSession();
    // One or two trailing bytes that do not make a full edit are ignored.
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        // The offset is big-endian. 0xFFFF is kept for cutting, so a byte at offset 65535 can
        // never be set.
        const std::size_t offset = std::size_t{edits[i]} << 8 | edits[i + 1];
        // The cut never grows the file. Value 0 empties it, value 3 keeps the first 768 bytes, and
        // edits past the new end are skipped.
        if (offset == 0xFFFF)
            file.resize(std::min(file.size(), std::size_t{edits[i + 2]} * 256));
        else if (offset < file.size())
            file[offset] = edits[i + 2];
    }
    return file;
}

void ReadSession(const std::string& path)
{
    orvek::Result<orvek::SessionReader> reader = orvek::SessionReader::Open(path);
    if (!reader) {
        // A refused file must still yield a non-empty explanation for its path.
        Require(!orvek::Describe(reader.error(), path).empty(), "a refusal says why");
        return;
    }
    Require(reader->facts().size() <= orvek::SessionReader::kFactLimit, "facts are limited");
    Require(reader->links().size() <= orvek::kLinkLimit, "links are limited");
    std::int64_t frames = 0;
    for (;;) {
        // Frames are read in batches of 97. The loop ends on a failed read or a batch that hands
        // out nothing.
        orvek::Result<std::size_t> read = reader->ReadFrames(97, [&](const orvek::StoredFrame& frame) {
            const orvek::StoredLink* link = reader->link(frame.linkId);
            Require(link != nullptr, "a frame handed out is of a link of the session");
            // Schema 1 kept each frame's kind; its one link has the session's.
            Require(reader->schemaVersion() < 2 || link->kind == frame.link, "a frame has its link's kind");
            Require(frame.bytes.size() >= orvek::kStoredFrameMinimum && frame.bytes.size() <= orvek::kStoredFrameLimit,
                    "a frame handed out has a size that was logged");
            Require(orvek::IsStoredTime(frame.timeMs), "a frame handed out has a time that can be written");
            Require(orvek::IsoUtcTime(frame.timeMs).size() == 24, "its time is written in full");
            // Reading the last byte through volatile keeps the access from being dropped, so a
            // wrong buffer size shows up under a memory sanitizer.
            volatile std::uint8_t last = frame.bytes.back();
            (void)last;
            ++frames;
        });
        if (!read || read.value() == 0) break;
    }
    // The reader's own count must equal the frames the callback saw.
    Require(frames == reader->framesRead(), "frames counted as handed out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // An even selector uses the bytes as the file. An odd one applies them as edits to the real
    // session.
    const std::vector<std::uint8_t> file =
        data[0] % 2 == 0 ? std::vector<std::uint8_t>(data + 1, data + size) : EditedSession(data + 1, size - 1);

    const std::string& path = FuzzPaths().file;
    RemoveFile(path);
    // The temporary ofstream is closed at the end of the statement, so the bytes are on disk
    // before ReadSession opens them.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    ReadSession(path);
    // Reading never writes: nothing is left beside the file.
    Require(!std::filesystem::exists(path + "-wal") && !std::filesystem::exists(path + "-shm"),
            "reading leaves no side files");
    return 0;
}
