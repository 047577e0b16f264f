/*
 * Shows the traffic log as a flat Qt list model built on parallel per-frame vectors: bytes with
 * cumulative end offsets, times, kinds, first rows and collapse bits. A received frame takes two
 * rows, its frame line and a decoded child line, unless collapsed. Other frames take one row.
 * m_firstRow rises with the frame index, so frameOfRow() finds a row's frame by binary search.
 * append() adds rows to m_rowCount and queues one flush() per event-loop turn to announce them.
 * Line text is built in data() only when a view asks for it.
 */
#include "console/TrafficLogModel.h"

#include "console/Markup.h"
#include "decoding/DecodeFrame.h"
#include "protocol/LogLines.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace orvek {

namespace {

// Code, reader ID and payload: everything between the start byte and the checksum field.
std::uint32_t SumOf(std::span<const std::uint8_t> frame)
{
    // Frames of 7 bytes or fewer sum to 0. A 12-byte frame sums the 5 bytes starting at index 1.
    return frame.size() > 7 ? FrameSum(frame, 1, frame.size() - 7) : 0;
}

// Swapping with an empty vector gives the memory back, which clear() on the vector alone would
// keep.
template <typename T>
void Release(std::vector<T>& values)
{
    std::vector<T>().swap(values);
}

}  // namespace

// The short date format is read once here; timeStamp() reuses it for every line.
TrafficLogModel::TrafficLogModel(QObject* parent)
    : QAbstractListModel(parent), m_locale(QLocale::system()), m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat))
{
}

TrafficLogModel::~TrafficLogModel() = default;

void TrafficLogModel::appendSent(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, bool taken)
{
    append(msecsSinceEpoch, frame, taken ? Kind::Sent : Kind::NotSent);
}

void TrafficLogModel::appendReceived(std::int64_t msecsSinceEpoch, const ReceivedFrame& frame)
{
    append(msecsSinceEpoch, frame.bytes, Kind::Received);
}

void TrafficLogModel::append(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, Kind kind)
{
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
    // The end is cumulative, so frameBytes() finds a frame's start at the previous frame's end.
    m_frameEnd.push_back(m_bytes.size());
    m_msecs.push_back(msecsSinceEpoch);
    m_kinds.push_back(kind);
    // The first row counts queued rows as well, which keeps m_firstRow ascending for frameOfRow().
    m_firstRow.push_back(m_rowCount);
    m_collapsed.push_back(false);
    // Received frames arrive expanded, so they take their decoded line as a second row.
    m_rowCount += kind == Kind::Received ? 2 : 1;
    // However many frames arrive in one turn, only one flush() is queued.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TrafficLogModel::flush, Qt::QueuedConnection);
    }
}

void TrafficLogModel::flush()
{
    m_flushQueued = false;
    // Also called directly, so it returns quietly when there is nothing new to announce.
    if (m_insertedRows == m_rowCount) return;
    // Announces only the queued range: with 10 rows inserted and m_rowCount at 13, rows 10 to 12.
    beginInsertRows({}, m_insertedRows, m_rowCount - 1);
    m_insertedRows = m_rowCount;
    endInsertRows();
}

void TrafficLogModel::clear()
{
    if (m_kinds.empty()) return;
    beginResetModel();
    Release(m_bytes);
    Release(m_frameEnd);
    Release(m_msecs);
    Release(m_kinds);
    Release(m_firstRow);
    Release(m_collapsed);
    m_rowCount = 0;
    m_insertedRows = 0;
    endResetModel();
}

std::size_t TrafficLogModel::frameCount() const { return m_kinds.size(); }

void TrafficLogModel::setExpanded(int row, bool expanded)
{
    // Only rows the views already know are accepted.
    if (row < 0 || row >= m_insertedRows) return;
    const std::size_t frame = frameOfRow(row);
    // Nothing happens for sent frames or when the frame is already in the requested state.
    if (m_kinds[frame] != Kind::Received || m_collapsed[frame] == !expanded) return;
    const int childRow = m_firstRow[frame] + 1;
    const int change = expanded ? 1 : -1;
    if (expanded)
        beginInsertRows({}, childRow, childRow);
    else
        beginRemoveRows({}, childRow, childRow);
    m_collapsed[frame] = !expanded;
    // Every later frame's first row moves by one, so this takes time proportional to the frames
    // after this one.
    for (std::size_t later = frame + 1; later < m_firstRow.size(); ++later) m_firstRow[later] += change;
    m_rowCount += change;
    // Both counts move together, so any queued range keeps its size for the next flush().
    m_insertedRows += change;
    if (expanded)
        endInsertRows();
    else
        endRemoveRows();
}

void TrafficLogModel::setAllExpanded(bool expanded)
{
    if (m_kinds.empty()) return;
    beginResetModel();
    int row = 0;
    // Rebuilds the row map from scratch. For Sent, Received, Sent, expanding gives first rows 0,
    // 1, 3 and 4 rows; collapsing gives 0, 1, 2 and 3 rows.
    for (std::size_t frame = 0; frame < m_kinds.size(); ++frame) {
        m_collapsed[frame] = !expanded;
        m_firstRow[frame] = row;
        row += m_kinds[frame] == Kind::Received && expanded ? 2 : 1;
    }
    m_rowCount = row;
    // The reset reports every row, so queued rows count as inserted too.
    m_insertedRows = row;
    endResetModel();
}

// Views see only the rows announced by flush() or by a reset.
int TrafficLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_insertedRows; }

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(lineText(row));
        case PlainTextRole:
            return MarkupPlainText(QString::fromStdString(lineText(row)));
        case LevelRole:
            // 0 on a frame line, 1 on a decoded child line.
            return row - m_firstRow[frameOfRow(row)];
        case HasChildRole: {
            const std::size_t frame = frameOfRow(row);
            return m_kinds[frame] == Kind::Received && row == m_firstRow[frame];
        }
        case ExpandedRole: {
            const std::size_t frame = frameOfRow(row);
            return m_kinds[frame] == Kind::Received && !m_collapsed[frame];
        }
        default:
            return {};
    }
}

std::size_t TrafficLogModel::frameOfRow(int row) const
{
    // upper_bound finds the first frame starting after row; the frame before it owns the row. With
    // first rows 0, 1, 3, row 2 lands on index 2, so frame 1. The row must be at least 0.
    const auto after = std::upper_bound(m_firstRow.begin(), m_firstRow.end(), row);
    return static_cast<std::size_t>(after - m_firstRow.begin()) - 1;
}

int TrafficLogModel::firstRowOfFrame(std::size_t frame) const { return m_firstRow[frame]; }

std::span<const std::uint8_t> TrafficLogModel::frameBytes(std::size_t frame) const
{
    const std::uint64_t begin = frame == 0 ? 0 : m_frameEnd[frame - 1];
    return std::span<const std::uint8_t>(m_bytes).subspan(begin, m_frameEnd[frame] - begin);
}

std::string TrafficLogModel::timeStamp(std::int64_t msecsSinceEpoch) const
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    // The date follows the user's locale, while the time always has milliseconds.
    const QString text =
        m_locale.toString(when.date(), m_dateFormat) + u' ' + when.time().toString(QStringLiteral("hh:mm:ss.zzz"));
    return text.toStdString();
}

std::string TrafficLogModel::lineText(int row) const
{
    const std::size_t frame = frameOfRow(row);
    const std::span<const std::uint8_t> bytes = frameBytes(frame);
    const std::uint32_t sum = SumOf(bytes);
    switch (m_kinds[frame]) {
        case Kind::Sent:
            return SentFrameLine(timeStamp(m_msecs[frame]), bytes, sum);
        case Kind::NotSent:
            return NotSentFrameLine(timeStamp(m_msecs[frame]), bytes, sum);
        case Kind::Received:
            break;
    }
    // Only received frames get here; their first row is the frame line and their other row is the
    // decoded child.
    const std::uint32_t checksumField = ChecksumField(bytes);
    if (row == m_firstRow[frame]) return ReceivedFrameLine(timeStamp(m_msecs[frame]), bytes, sum, checksumField);
    return DecodedChildLine(DecodeFrame(bytes).line, sum, checksumField);
}

}  // namespace orvek
