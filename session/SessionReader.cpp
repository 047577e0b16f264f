/*
 * Opens a session file read-only and checks all of it before any frame is handed out: first the
 * header's application id and user version, then each table's kind, columns and row-id key, then
 * the largest frame id, the facts and the links, all inside Open. Only when every check passes
 * does Open build the reader around the connection and a frames statement prepared in id order.
 * ReadFrames steps that one statement, so each call carries on where the last stopped. A damaged
 * row or a failed step sets m_done, after which calls return 0 without stepping.
 */
#include "session/SessionReader.h"

#include <algorithm>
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

// Order matters: CheckColumns compares position by position, so each array lists the columns in
// the order the writer's CREATE TABLE declares them.
constexpr std::array kLinksColumns{Column{"id", "INTEGER", true},           Column{"name", "TEXT", false},
                                   Column{"kind", "TEXT", false},           Column{"address", "TEXT", false},
                                   Column{"first_frame", "INTEGER", false}, Column{"last_frame", "INTEGER", false}};
constexpr std::array kFramesColumns{Column{"id", "INTEGER", true}, Column{"time_ms", "INTEGER", false},
                                    Column{"direction", "TEXT", false}, Column{"link", "INTEGER", false},
                                    Column{"bytes", "BLOB", false}};
// Version 1: frames.link is the link's kind.
constexpr std::array kFramesColumnsV1{Column{"id", "INTEGER", true}, Column{"time_ms", "INTEGER", false},
                                      Column{"direction", "TEXT", false}, Column{"link", "TEXT", false},
                                      Column{"bytes", "BLOB", false}};
constexpr std::array kSessionColumns{Column{"key", "TEXT", true}, Column{"value", "TEXT", false}};

// Only a plain table is read: a view (which can run any query, endless ones too) or a virtual
// table (whose module decides what a read costs) is refused before anything reads through it.
Status CheckIsTable(sqlite::Connection& connection, std::string_view table)
{
    // COLLATE NOCASE because SQLite matches table names without regard to case, so a view named
    // FRAMES would still answer queries on frames.
    Result<sqlite::Statement> entry = connection.Prepare(
        "SELECT type, rootpage FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE");
    if (!entry) return entry.error();
    entry->Bind(1, table);
    Result<bool> row = entry->Step();
    if (!row) return row.error();
    const std::string name(table);
    // No row: neither a table nor a view has this name.
    if (!row.value()) return SessionError{Kind::NotASession, "no table " + name};
    const bool view = entry->Text(0) == "view";
    // A virtual table's schema row has rootpage 0, as it has no b-tree of its own; a view has 0
    // too, but the type check catches it first.
    const bool virtualTable = entry->Int64(1) <= 0;
    // Both answers are already taken into flags, since Reset drops the row that Text and Int64
    // read from.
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
    // table_xinfo, unlike table_info, also lists hidden and generated columns, with hidden
    // nonzero, so any such column fails the match below.
    Result<sqlite::Statement> info = connection.Prepare("SELECT name, type, pk, hidden FROM pragma_table_xinfo(?)");
    if (!info) return info.error();
    info->Bind(1, table);
    // Built once: a wrong column, one too many and one too few all return this same error.
    const SessionError otherColumns{Kind::NotASession, "table " + std::string(table) + " has other columns"};
    std::size_t count = 0;
    for (Result<bool> row = info->Step(); row.ok() && row.value(); row = info->Step()) {
        // count >= N comes first so expected is never indexed past its end; pk is nonzero for each
        // key column. Example: a version 2 frames table with an extra sixth column makes that row
        // fail here with count 5.
        if (count >= N || info->Text(0) != expected[count].name || info->Text(1) != expected[count].type ||
            (info->Int64(2) != 0) != expected[count].primaryKey || info->Int64(3) != 0) {
            info->Reset();
            return otherColumns;
        }
        ++count;
    }
    // Fewer rows than expected, including none at all for a table that has no columns to report.
    if (count != N) return otherColumns;
    return Done{};
}

// The table's id must be the row id, so that reading in order and finding the largest id walk
// the table's own tree: a primary key of its own (an index, or WITHOUT ROWID) has one.
Status CheckKeyedByRowId(sqlite::Connection& connection, std::string_view table)
{
    // An INTEGER PRIMARY KEY aliases the row id and gets no index; any other primary key,
    // including that of a WITHOUT ROWID table, shows up in index_list with origin 'pk'.
    Result<sqlite::Statement> keyIndexes =
        connection.Prepare("SELECT count(*) FROM pragma_index_list(?) WHERE origin = 'pk'");
    if (!keyIndexes) return keyIndexes.error();
    keyIndexes->Bind(1, table);
    Result<bool> row = keyIndexes->Step();
    if (!row) return row.error();
    // count(*) yields a row even for no matches; row.value() is checked only so that an empty
    // result counts as no key index.
    const bool ownKey = row.value() && keyIndexes->Int64(0) != 0;
    keyIndexes->Reset();
    if (ownKey) return SessionError{Kind::NotASession, std::string(table) + ".id is not the row id"};
    return Done{};
}

// Every table of the schema: plain tables with the documented columns, keyed by their row id.
Status CheckTables(sqlite::Connection& connection, std::int64_t version)
{
    // Version 1 has no links table and keeps the kind as text in frames.link, so its frames table
    // is matched against the V1 column list.
    const bool linked = version >= 2;
    if (linked) {
        if (Status checked = CheckIsTable(connection, "links"); !checked) return checked;
        if (Status checked = CheckColumns(connection, "links", kLinksColumns); !checked) return checked;
        if (Status checked = CheckKeyedByRowId(connection, "links"); !checked) return checked;
    }
    // Both are confirmed plain tables before CheckColumns or any later query reads through them.
    for (const std::string_view table : {"frames", "session"}) {
        if (Status checked = CheckIsTable(connection, table); !checked) return checked;
    }
    const auto& framesColumns = linked ? kFramesColumns : kFramesColumnsV1;
    if (Status checked = CheckColumns(connection, "frames", framesColumns); !checked) return checked;
    if (Status checked = CheckColumns(connection, "session", kSessionColumns); !checked) return checked;
    // session is not checked here: its key TEXT PRIMARY KEY has an index of its own and would fail
    // this check.
    return CheckKeyedByRowId(connection, "frames");
}

// Cuts by byte count: a 3000-byte value keeps its first 1024 bytes.
std::string Clipped(std::string_view text)
{
    return std::string(text.substr(0, SessionReader::kFactTextLimit));
}

// A frame id column: an integer, or NULL for none; anything else is damage.
std::optional<std::optional<std::int64_t>> FrameIdAt(const sqlite::Statement& row, int column)
{
    // Outer empty means damage, inner empty means NULL, a link with no frame yet; IsInteger checks
    // the stored type, so a REAL or a TEXT '5' counts as damage.
    if (row.IsNull(column)) return std::optional<std::int64_t>();
    if (!row.IsInteger(column)) return std::nullopt;
    return std::optional<std::int64_t>(row.Int64(column));
}

// The links of a version 2 file, in id order.
Result<std::vector<StoredLink>> ReadLinks(sqlite::Connection& connection)
{
    // One row beyond the limit is asked for, so that a file with too many links is seen while the
    // query still stops soon.
    Result<sqlite::Statement> rows =
        connection.Prepare("SELECT id, name, kind, address, first_frame, last_frame FROM links ORDER BY id LIMIT " +
                           std::to_string(kLinkLimit + 1));
    if (!rows) return rows.error();
    std::vector<StoredLink> links;
    Result<bool> row = rows->Step();
    for (; row.ok() && row.value(); row = rows->Step()) {
        // links already holds kLinkLimit, so this row is one too many.
        if (links.size() == kLinkLimit) {
            rows->Reset();
            return SessionError{Kind::NotASession, "more than " + std::to_string(kLinkLimit) + " links"};
        }
        const std::int64_t id = rows->Int64(0);
        const std::optional<LinkKind> kind = LinkFromText(rows->Text(2));
        const auto first = FrameIdAt(*rows, 4);
        const auto last = FrameIdAt(*rows, 5);
        // Name and address must be stored as TEXT, and first_frame and last_frame must be both set
        // or both NULL, as the writer only ever sets them together.
        if (!rows->IsText(1) || !kind || !rows->IsText(3) || !first || !last ||
            first->has_value() != last->has_value()) {
            rows->Reset();
            return SessionError{Kind::Damaged, "link " + std::to_string(id) + " is not a link that was recorded"};
        }
        // Clipped copies the text: the views from Text are gone once the next Step runs.
        links.push_back({id, Clipped(rows->Text(1)), *kind, Clipped(rows->Text(3)), *first, *last});
    }
    if (!row) return row.error();
    return links;
}

// The one link of a version 1 file: its facts' link and address, named by its address, holding
// every frame.
Result<StoredLink> LinkOfVersion1(sqlite::Connection& connection, const std::optional<std::string>& kind,
                                  const std::optional<std::string>& address)
{
    // The id keeps its default kFirstLinkId, the id ReadFrames then gives every frame of a version
    // 1 file.
    StoredLink link;
    link.address = address.value_or("");
    link.name = link.address;
    // A missing or unknown link fact falls back to Tcp; each frame's own kind still comes from its
    // frames.link text.
    link.kind = LinkFromText(kind.value_or("")).value_or(LinkKind::Tcp);
    // Asked first because min and max of an empty table are NULL, which QueryInt64 reads as 0;
    // with no frames, firstFrame and lastFrame stay empty.
    Result<std::int64_t> any = connection.QueryInt64("SELECT EXISTS(SELECT 1 FROM frames)");
    if (!any) return any.error();
    if (any.value() == 0) return link;
    Result<std::int64_t> first = connection.QueryInt64("SELECT min(id) FROM frames");
    if (!first) return first.error();
    Result<std::int64_t> last = connection.QueryInt64("SELECT max(id) FROM frames");
    if (!last) return last.error();
    link.firstFrame = first.value();
    link.lastFrame = last.value();
    return link;
}

}  // namespace

SessionReader::SessionReader(sqlite::Connection connection, sqlite::Statement frames)
    : m_connection(std::move(connection)), m_frames(std::move(frames))
{
}

Result<SessionReader> SessionReader::Open(const std::string& path)
{
    std::error_code fileError;
    // The error_code overloads report false instead of throwing, so a path that cannot be
    // inspected ends here too.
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
    // A newer schema has its own kind, apart from a file that is not a session; user_version 3
    // reports "schema 3; this program reads up to schema 2".
    if (version.value() > kSchemaVersion)
        return SessionError{Kind::NewerVersion, "schema " + std::to_string(version.value()) +
                                                    "; this program reads up to schema " +
                                                    std::to_string(kSchemaVersion)};
    // 0, what SQLite reports when user_version was never set, ends here.
    if (version.value() < kOldestSchemaVersion)
        return SessionError{Kind::NotASession, "schema " + std::to_string(version.value())};
    if (Status checked = CheckTables(*connection, version.value()); !checked) return checked.error();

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

    std::vector<StoredLink> links;
    if (version.value() >= 2) {
        Result<std::vector<StoredLink>> read = ReadLinks(*connection);
        if (!read) return read.error();
        links = std::move(read.value());
    } else {
        // Looks only in the facts kept above, so a link or address fact past the first kFactLimit
        // keys is not seen.
        const auto factOf = [&factList](std::string_view key) -> std::optional<std::string> {
            for (const auto& [name, value] : factList)
                if (name == key) return value;
            return std::nullopt;
        };
        Result<StoredLink> only = LinkOfVersion1(*connection, factOf(fact::kLink), factOf(fact::kAddress));
        if (!only) return only.error();
        links.push_back(std::move(only.value()));
    }

    // Prepared after every check and kept in the reader: ReadFrames steps it and never starts it
    // over.
    Result<sqlite::Statement> frames =
        connection->Prepare("SELECT id, time_ms, direction, link, bytes FROM frames ORDER BY id");
    if (!frames) return frames.error();

    // Moving the connection keeps its sqlite3 handle, which the statement holds; m_frames is
    // declared after m_connection, so it is finalized first.
    SessionReader reader(std::move(connection.value()), std::move(frames.value()));
    reader.m_schemaVersion = version.value();
    reader.m_facts = std::move(factList);
    reader.m_links = std::move(links);
    reader.m_lastFrameId = lastId.value();
    return reader;
}

const StoredLink* SessionReader::link(std::int64_t id) const
{
    // Binary search by id, which needs m_links sorted: ReadLinks orders by id and version 1 has
    // one link. Ids need not be contiguous: with ids 1, 2 and 5, id 5 is found at index 2.
    const auto found = std::ranges::lower_bound(m_links, id, {}, &StoredLink::id);
    return found != m_links.end() && found->id == id ? &*found : nullptr;
}

const StoredLink* SessionReader::linkOfRow(int column) const
{
    // Version 1 gives every frame its one link, whatever text frames.link holds.
    if (m_schemaVersion < 2) return m_links.data();
    // A column that is not an integer, or an id with no link row, gives nullptr and so a damaged
    // frame.
    return m_frames.IsInteger(column) ? link(m_frames.Int64(column)) : nullptr;
}

std::optional<std::string> SessionReader::fact(std::string_view key) const
{
    // A linear search over at most kFactLimit pairs.
    for (const auto& [name, value] : m_facts) {
        if (name == key) return value;
    }
    return std::nullopt;
}

Result<std::size_t> SessionReader::ReadFrames(std::size_t maxFrames, const FrameVisitor& visit)
{
    std::size_t count = 0;
    // Once m_done is set, a later call returns 0 at once without stepping.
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
        // Read only for the error text below.
        const std::int64_t id = m_frames.Int64(0);
        const std::optional<Direction> direction = DirectionFromText(m_frames.Text(2));
        // A frame of no link cannot be told apart from a frame of another reader: damaged too.
        const StoredLink* link = linkOfRow(3);
        // Version 1 stores each frame's kind with it.
        std::optional<LinkKind> kind;
        // Version 1 reads the kind from each frame's text; version 2 takes it from the link row,
        // so a frame whose link is missing has no kind either.
        if (m_schemaVersion < 2)
            kind = LinkFromText(m_frames.Text(3));
        else if (link)
            kind = link->kind;
        // The span points into SQLite's row and holds only until the next Step or Reset, so visit
        // must copy what it keeps.
        const std::span<const std::uint8_t> bytes = m_frames.Blob(4);
        // IsBlob rules out NULL and TEXT; the length must be 9 to 4096 bytes inclusive, so an
        // 8-byte blob is damage.
        const bool bytesFit = m_frames.IsBlob(4) && bytes.size() >= kStoredFrameMinimum &&
                              bytes.size() <= kStoredFrameLimit;
        // Any failed check stops the whole read, not just this row; the time must be stored as an
        // integer within years 1 to 9999.
        if (!m_frames.IsInteger(1) || !IsStoredTime(m_frames.Int64(1)) || !direction || !link || !kind || !bytesFit) {
            m_done = true;
            // Reset releases the row; m_done keeps the statement from being stepped again.
            m_frames.Reset();
            return SessionError{Kind::Damaged, "frame " + std::to_string(id) + " is not a frame that was logged"};
        }
        // link->id rather than the column, so a version 1 frame reports kFirstLinkId.
        visit(StoredFrame{m_frames.Int64(1), *direction, *kind, bytes, link->id});
        ++count;
        // m_framesRead counts across calls; count counts only this call.
        ++m_framesRead;
    }
    return count;
}

}  // namespace orvek
