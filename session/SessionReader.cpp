#include "session/SessionReader.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace orvek {

namespace {

using Kind = SessionError::Kind;

struct Column {
    std::string_view name;
    std::string_view type;
    bool primaryKey;
};

constexpr std::array kFramesColumns{Column{"id", "INTEGER", true}, Column{"time_ms", "INTEGER", false},
                                    Column{"direction", "TEXT", false}, Column{"link", "TEXT", false},
                                    Column{"bytes", "BLOB", false}};
constexpr std::array kSessionColumns{Column{"key", "TEXT", true}, Column{"value", "TEXT", false}};

// Only a plain table is read: a view (which can run any query, endless ones too) or a virtual
// table (whose module decides what a read costs) is refused before anything reads through it.
Status CheckIsTable(sqlite::Connection& connection, std::string_view table)
{
    Result<sqlite::Statement> entry = connection.Prepare(
        "SELECT type, rootpage FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE");
    if (!entry) return entry.error();
    entry->Bind(1, table);
    Result<bool> row = entry->Step();
    if (!row) return row.error();
    const std::string name(table);
    if (!row.value()) return SessionError{Kind::NotASession, "no table " + name};
    const bool view = entry->Text(0) == "view";
    const bool virtualTable = entry->Int64(1) <= 0;
    entry->Reset();
    if (view) return SessionError{Kind::NotASession, name + " is a view, not a table"};
    if (virtualTable) return SessionError{Kind::NotASession, name + " is a virtual table, not a table"};
    return Done{};
}

// The table's columns, in order, against the expected names, declared types and primary key;
// a hidden or generated column counts as another column.
template <std::size_t N>
Status CheckColumns(sqlite::Connection& connection, std::string_view table, const std::array<Column, N>& expected)
{
    Result<sqlite::Statement> info = connection.Prepare("SELECT name, type, pk, hidden FROM pragma_table_xinfo(?)");
    if (!info) return info.error();
    info->Bind(1, table);
    const SessionError otherColumns{Kind::NotASession, "table " + std::string(table) + " has other columns"};
    std::size_t count = 0;
    for (Result<bool> row = info->Step(); row.ok() && row.value(); row = info->Step()) {
        if (count >= N || info->Text(0) != expected[count].name || info->Text(1) != expected[count].type ||
            (info->Int64(2) != 0) != expected[count].primaryKey || info->Int64(3) != 0) {
            info->Reset();
            return otherColumns;
        }
        ++count;
    }
    if (count != N) return otherColumns;
    return Done{};
}

// frames.id must be the row id, so that reading in order and finding the largest id walk the
// table's own tree: a primary key of its own (an index, or WITHOUT ROWID) has one.
Status CheckFramesKeyedByRowId(sqlite::Connection& connection)
{
    Result<std::int64_t> keyIndexes =
        connection.QueryInt64("SELECT count(*) FROM pragma_index_list('frames') WHERE origin = 'pk'");
    if (!keyIndexes) return keyIndexes.error();
    if (keyIndexes.value() != 0) return SessionError{Kind::NotASession, "frames.id is not the row id"};
    return Done{};
}

std::string Clipped(std::string_view text)
{
    return std::string(text.substr(0, SessionReader::kFactTextLimit));
}

}  // namespace

SessionReader::SessionReader(sqlite::Connection connection, sqlite::Statement frames)
    : m_connection(std::move(connection)), m_frames(std::move(frames))
{
}

Result<SessionReader> SessionReader::Open(const std::string& path)
{
    std::error_code fileError;
    if (!std::filesystem::exists(path, fileError)) return SessionError{Kind::CannotOpen, "no such file"};
    if (!std::filesystem::is_regular_file(path, fileError)) return SessionError{Kind::CannotOpen, "not a file"};
    Result<sqlite::Connection> connection = sqlite::Connection::Open(path, sqlite::Connection::Mode::ReadOnly);
    if (!connection) return connection.error();

    // The header first: any bytes that are not SQLite fail here.
    Result<std::int64_t> applicationId = connection->QueryInt64("PRAGMA application_id");
    if (!applicationId) return applicationId.error();
    Result<std::int64_t> version = connection->QueryInt64("PRAGMA user_version");
    if (!version) return version.error();
    if (applicationId.value() != kApplicationId)
        return SessionError{Kind::NotASession, "an SQLite database of another kind"};
    if (version.value() > kSchemaVersion)
        return SessionError{Kind::NewerVersion, "schema " + std::to_string(version.value())};
    if (version.value() != kSchemaVersion)
        return SessionError{Kind::NotASession, "schema " + std::to_string(version.value())};
    for (const std::string_view table : {"frames", "session"}) {
        if (Status checked = CheckIsTable(*connection, table); !checked) return checked.error();
    }
    if (Status checked = CheckColumns(*connection, "frames", kFramesColumns); !checked) return checked.error();
    if (Status checked = CheckColumns(*connection, "session", kSessionColumns); !checked) return checked.error();
    if (Status checked = CheckFramesKeyedByRowId(*connection); !checked) return checked.error();

    // The largest id walks the right edge of the table: a file cut short fails here.
    Result<std::int64_t> lastId = connection->QueryInt64("SELECT ifnull(max(id), 0) FROM frames");
    if (!lastId) return lastId.error();

    // BINARY: the file may name a collation for key that this program does not have.
    Result<sqlite::Statement> facts = connection->Prepare(
        "SELECT key, value FROM session ORDER BY key COLLATE BINARY LIMIT " + std::to_string(kFactLimit));
    if (!facts) return facts.error();
    std::vector<Fact> factList;
    Result<bool> row = facts->Step();
    for (; row.ok() && row.value(); row = facts->Step())
        factList.emplace_back(Clipped(facts->Text(0)), Clipped(facts->Text(1)));
    if (!row) return row.error();

    Result<sqlite::Statement> frames =
        connection->Prepare("SELECT id, time_ms, direction, link, bytes FROM frames ORDER BY id");
    if (!frames) return frames.error();

    SessionReader reader(std::move(connection.value()), std::move(frames.value()));
    reader.m_facts = std::move(factList);
    reader.m_lastFrameId = lastId.value();
    return reader;
}

std::optional<std::string> SessionReader::fact(std::string_view key) const
{
    for (const auto& [name, value] : m_facts) {
        if (name == key) return value;
    }
    return std::nullopt;
}

Result<std::size_t> SessionReader::ReadFrames(std::size_t maxFrames, const FrameVisitor& visit)
{
    std::size_t count = 0;
    while (!m_done && count < maxFrames) {
        Result<bool> row = m_frames.Step();
        if (!row) {
            m_done = true;
            return row.error();
        }
        if (!row.value()) {
            m_done = true;
            break;
        }
        const std::int64_t id = m_frames.Int64(0);
        const std::optional<Direction> direction = DirectionFromText(m_frames.Text(2));
        const std::optional<LinkKind> link = LinkFromText(m_frames.Text(3));
        const std::span<const std::uint8_t> bytes = m_frames.Blob(4);
        const bool bytesFit = m_frames.IsBlob(4) && bytes.size() >= kStoredFrameMinimum &&
                              bytes.size() <= kStoredFrameLimit;
        if (!m_frames.IsInteger(1) || !IsStoredTime(m_frames.Int64(1)) || !direction || !link || !bytesFit) {
            m_done = true;
            m_frames.Reset();
            return SessionError{Kind::Damaged, "frame " + std::to_string(id) + " is not a frame that was logged"};
        }
        visit(StoredFrame{m_frames.Int64(1), *direction, *link, bytes});
        ++count;
        ++m_framesRead;
    }
    return count;
}

}  // namespace orvek
