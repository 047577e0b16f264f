/*
 * Helpers shared by the session tests: a temporary folder removed together with its contents,
 * generated frame rows and links, a writer of whole sessions, and raw SQL run on a file.
 * WriteSession adds, through AddSampleLinks, only the links its rows name, in id order, before it
 * appends any frame, so the ids the writer assigns have to match those of SampleLinks.
 */
#include "tests/session/SessionFiles.h"

#include "session/SessionWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace orvek::test {

TempFolder::TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern lives in a writable
    // string; a failure throws rather than leaving the path empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvek-session-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing when removal fails or the folder
    // is already gone.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<FrameRow> SampleFrames(std::size_t count)
{
    static constexpr Direction kDirections[] = {Direction::Sent, Direction::Received, Direction::Received,
                                                Direction::NotSent};
    std::vector<FrameRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> bytes{0x00, 0x50, 0x01};
        // Between the fixed head 00 50 01 and a fixed six-byte tail ending in CR LF sit 4 to 16
        // bytes that vary with i, so frames run from 13 bytes (i = 0) to 25 and the pattern of
        // lengths repeats every 13 rows.
        for (std::size_t k = 0; k < 4 + i % 13; ++k) bytes.push_back(static_cast<std::uint8_t>(i * 7 + k));
        bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0x23, 0x0D, 0x0A});
        // Every fifth row, starting with the first, is serial on link 2; the others are TCP on the
        // first link; stamps step by 37 ms.
        const bool serial = i % 5 == 0;
        rows.push_back({1'765'000'000'000 + static_cast<std::int64_t>(i) * 37, kDirections[i % 4],
                        serial ? LinkKind::Serial : LinkKind::Tcp, std::move(bytes),
                        serial ? kSampleSerialLink : kFirstLinkId});
    }
    return rows;
}

std::vector<StoredLink> SampleLinks()
{
    return {{kFirstLinkId, "127.0.0.1:4140", LinkKind::Tcp, "127.0.0.1:4140", {}, {}},
            {kSampleSerialLink, "partenza", LinkKind::Serial, "/dev/ttyUSB0", {}, {}}};
}

void AddSampleLinks(SessionWriter& writer, std::int64_t count)
{
    for (const StoredLink& link : SampleLinks()) {
        // SampleLinks is in id order, so stopping at the first id above count adds links 1 to
        // count; the check throws when the writer assigns a link any id other than its place in
        // that list.
        if (link.id > count) break;
        Result<std::int64_t> added = writer.AddLink(link.name, link.kind, link.address);
        if (!added || added.value() != link.id) throw std::runtime_error("link not added");
    }
}

void WriteSession(const std::string& path, const std::vector<FrameRow>& rows)
{
    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (!writer) throw std::runtime_error(Describe(writer.error(), path));
    if (!writer->SetFact(fact::kLink, "tcp") || !writer->SetFact(fact::kAddress, "127.0.0.1:4140"))
        throw std::runtime_error("facts not written");
    // The first link is added even when rows is empty, and the serial link only when some row
    // names it.
    std::int64_t links = kFirstLinkId;
    for (const FrameRow& row : rows) links = std::max(links, row.linkId);
    AddSampleLinks(*writer, links);
    for (const FrameRow& row : rows) {
        if (!writer->Append(row.stored())) throw std::runtime_error("frame not written");
    }
    // The writer is only committed, never closed; it is destroyed at the end of this function, and
    // the store tests use that as a session dropped without Close.
    if (!writer->Commit()) throw std::runtime_error("not committed");
}

std::string DataFile(const std::string& name) { return std::string(ORVEK_SESSION_DATA) + "/" + name; }

void ExecuteSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    int code = sqlite3_open(path.c_str(), &db);
    // sqlite3_open creates the file when it is missing, so this also builds new databases;
    // sqlite3_exec runs each statement of sql in turn.
    if (code == SQLITE_OK) code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // The message belongs to the connection, so it is read before closing; close runs even after a
    // failed open.
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (code != SQLITE_OK) throw std::runtime_error(sql + ": " + message);
}

}  // namespace orvek::test
