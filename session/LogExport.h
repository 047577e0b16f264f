#pragma once

#include "session/Schema.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

// The log written out for people and spreadsheets; the console and `orvek export` share it.
//   Text: the lines of each frame as the log shows them, tags removed, the decoded line
//   indented under its frame line, time stamps in full ISO 8601 local time.
//   Csv: one row per frame (time, direction, link, code, reader ID, hex dump, checksum
//   verdict, decoded line), ';'-separated, every field quoted, UTF-8 with a byte-order mark,
//   CR LF rows: what a spreadsheet set to Italian (or any locale with a decimal comma) opens
//   in columns.
enum class ExportFormat : std::uint8_t { Text, Csv };

// What comes before the first frame: the CSV header row (after the byte-order mark); for a log
// of several readers, with a "reader" column after "time".
std::string ExportHeader(ExportFormat format, bool namesReaders = false);

// Appends the lines of one frame.
void AppendExport(ExportFormat format, const StoredFrame& frame, std::string& out);
// The same, for a log of several readers: in Text, the frame line names its reader,
// "<time> [<readerName>] Ricevuto: ..." (nothing when readerName is empty); in Csv, the name is
// in the "reader" column of the header that names readers.
void AppendExport(ExportFormat format, const StoredFrame& frame, std::string_view readerName, std::string& out);

// "2026-03-01T10:05:07.042+01:00": local time with its offset from UTC; "invalid time" outside
// IsStoredTime.
std::string IsoLocalTime(std::int64_t msecsSinceEpoch);

}  // namespace orvek
