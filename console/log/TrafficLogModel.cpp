#include "console/log/TrafficLogModel.h"

#include "console/log/Markup.h"
#include "decoding/DecodeFrame.h"
#include "protocol/LogLines.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// One slice of filtering keeps the event loop waiting at most this long.
constexpr auto kFilterSlice = 20ms;
constexpr std::size_t kFramesBetweenClockReads = 2048;
// Code, reader ID and payload: everything between the start byte and the checksum field.
std::uint32_t SumOf(std::span<const std::uint8_t> frame)
{
    return frame.size() > 7 ? FrameSum(frame, 1, frame.size() - 7) : 0;
}

}  // namespace

TrafficLogModel::TrafficLogModel(QObject* parent)
    : QAbstractListModel(parent), m_locale(QLocale::system()), m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat))
{
}

TrafficLogModel::~TrafficLogModel() = default;

void TrafficLogModel::appendSent(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, bool taken)
{
    append(msecsSinceEpoch, frame, taken ? FrameDirection::Sent : FrameDirection::NotSent);
}

void TrafficLogModel::appendReceived(std::int64_t msecsSinceEpoch, const ReceivedFrame& frame)
{
    append(msecsSinceEpoch, frame.bytes, FrameDirection::Received);
}

void TrafficLogModel::setLink(LinkKind link)
{
    if (!m_linkRuns.empty() && m_linkRuns.back().second == link) return;
    if (!m_linkRuns.empty() && m_linkRuns.back().first == m_store.size())
        m_linkRuns.back().second = link;
    else
        m_linkRuns.emplace_back(m_store.size(), link);
}

void TrafficLogModel::appendStored(const StoredFrame& frame)
{
    static constexpr FrameDirection kDirections[] = {FrameDirection::Received, FrameDirection::Sent,
                                                     FrameDirection::NotSent};
    setLink(frame.link);
    append(frame.timeMs, frame.bytes, kDirections[static_cast<std::size_t>(frame.direction)]);
}

StoredFrame TrafficLogModel::storedFrame(std::size_t frame) const
{
    static constexpr Direction kDirections[] = {Direction::Sent, Direction::NotSent, Direction::Received};
    const auto run = std::upper_bound(m_linkRuns.begin(), m_linkRuns.end(), frame,
                                      [](std::size_t at, const auto& entry) { return at < entry.first; });
    const LinkKind link = run == m_linkRuns.begin() ? LinkKind::Tcp : std::prev(run)->second;
    return {m_store.msecs(frame), kDirections[static_cast<std::size_t>(frameKind(frame))], link, frameBytes(frame)};
}

void TrafficLogModel::append(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame,
                             FrameDirection direction)
{
    const std::uint32_t number = m_store.append(msecsSinceEpoch, frame, ClassifyFrame(direction, frame));
    m_firstRow.push_back(static_cast<std::uint32_t>(m_rowCount));
    m_rowCount += rowsOf(number);
    if (direction == FrameDirection::Sent && frame.size() > 1) m_pairing.AddSent(number, msecsSinceEpoch, frame[1]);
    if (direction == FrameDirection::Received) m_pairing.AddReceived(number, msecsSinceEpoch, frame);
    // A filter that has caught up tests each new frame once, as it comes.
    if (showsEverything() || m_tested == number) testFrames(m_store.size());
    if (!m_flushQueued) {
        m_flushQueued = true;
        const auto since =
            std::chrono::milliseconds(m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kInsertInterval.count());
        if (since >= kInsertInterval)
            QMetaObject::invokeMethod(this, &TrafficLogModel::flush, Qt::QueuedConnection);
        else
            QTimer::singleShot(kInsertInterval - since, this, &TrafficLogModel::flush);
    }
}

void TrafficLogModel::testFrames(std::size_t until)
{
    if (!showsEverything()) {
        for (std::size_t frame = m_tested; frame < until; ++frame) {
            if (m_filter.passes(m_store, frame)) m_index.append(static_cast<std::uint32_t>(frame), rowsOf(frame));
        }
    }
    m_tested = until;
}

void TrafficLogModel::flush()
{
    m_flushQueued = false;
    m_sinceFlush.start();
    const int rows = showsEverything() ? m_rowCount : m_index.rowCount();
    // Frames that a filter hides change the counts all the same.
    const bool newFrames = m_announcedFrames != m_store.size();
    m_announcedFrames = m_store.size();
    if (m_insertedRows != rows) {
        beginInsertRows({}, m_insertedRows, rows - 1);
        m_insertedRows = rows;
        endInsertRows();
    } else if (!newFrames) {
        return;
    }
    emit countsChanged();
}

void TrafficLogModel::clear()
{
    if (m_store.size() == 0) return;
    beginResetModel();
    m_workers.reset();  // before the bytes they read go
    m_store.clear();
    m_firstRow.clear();
    m_pairing.Clear();
    m_index.clear();
    m_tested = 0;
    // The link stays what it is for the frames still to come.
    if (!m_linkRuns.empty()) m_linkRuns = {{0, m_linkRuns.back().second}};
    m_rowCount = 0;
    m_insertedRows = 0;
    m_announcedFrames = 0;
    endResetModel();
    emit countsChanged();
}

std::size_t TrafficLogModel::frameCount() const { return m_store.size(); }

void TrafficLogModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_insertedRows) return;
    const std::size_t frame = frameOfRow(row);
    if (frameKind(frame) != Kind::Received || m_store.collapsed(frame) == !expanded) return;
    const int childRow = firstRowOfFrame(frame) + 1;
    const int change = expanded ? 1 : -1;
    if (expanded)
        beginInsertRows({}, childRow, childRow);
    else
        beginRemoveRows({}, childRow, childRow);
    m_store.setCollapsed(frame, !expanded);
    for (std::size_t later = frame + 1; later < m_firstRow.size(); ++later)
        m_firstRow[later] = static_cast<std::uint32_t>(static_cast<int>(m_firstRow[later]) + change);
    m_rowCount += change;
    if (!showsEverything()) {
        const std::size_t position = m_index.lowerBound(static_cast<std::uint32_t>(frame));
        m_index.setRows(position, expanded ? 2 : 1);
    }
    m_insertedRows += change;
    if (expanded)
        endInsertRows();
    else
        endRemoveRows();
}

void TrafficLogModel::setAllExpanded(bool expanded)
{
    if (m_store.size() == 0) return;
    beginResetModel();
    int row = 0;
    for (std::size_t frame = 0; frame < m_store.size(); ++frame) {
        m_store.setCollapsed(frame, frameKind(frame) == Kind::Received && !expanded);
        m_firstRow[frame] = static_cast<std::uint32_t>(row);
        row += rowsOf(frame);
    }
    m_rowCount = row;
    m_index.recount([this](std::size_t frame) { return rowsOf(frame); });
    // Frames the filter has not reached yet are counted when it does.
    m_insertedRows = showsEverything() ? m_rowCount : m_index.rowCount();
    endResetModel();
}

void TrafficLogModel::setFilter(const LogFilterCriteria& criteria)
{
    if (criteria == m_filter.criteria()) return;
    beginResetModel();
    m_workers.reset();
    m_filter = LogFilter(criteria);
    m_index.clear();
    m_tested = 0;
    testFrames(showsEverything() ? m_store.size() : 0);
    m_insertedRows = showsEverything() ? m_rowCount : 0;
    endResetModel();
    emit countsChanged();
    if (filtering() && !m_sliceQueued) {
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &TrafficLogModel::filterSlice, Qt::QueuedConnection);
    }
}

void TrafficLogModel::filterSlice()
{
    m_sliceQueued = false;
    if (!filtering()) return;
    QElapsedTimer clock;
    clock.start();
    const auto sliceLeft = [&] {
        return std::chrono::nanoseconds(kFilterSlice) - std::chrono::nanoseconds(clock.nsecsElapsed());
    };
    if (searchesText()) {
        if (!m_workers) {
            m_workers = std::make_unique<FilterWorkers>(m_filter.criteria());
            m_givenToWorkers = m_tested;
        }
        while (filtering() && sliceLeft() > 0ns) {
            m_workers->feed(m_givenToWorkers, m_store.size(),
                            [this](std::size_t first, std::size_t end) { return workerFrames(first, end); });
            auto result = m_workers->takeOldest(sliceLeft());
            if (!result) break;
            takeWorkerResult(std::move(*result));
        }
        if (!filtering()) m_workers.reset();
    } else {
        while (m_tested < m_store.size() && sliceLeft() > 0ns)
            testFrames(std::min(m_store.size(), m_tested + kFramesBetweenClockReads));
    }
    flush();
    emit filterProgress(m_tested, m_store.size());
    if (filtering()) {
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &TrafficLogModel::filterSlice, Qt::QueuedConnection);
    }
}

std::vector<FilterWorkers::Frame> TrafficLogModel::workerFrames(std::size_t first, std::size_t end) const
{
    std::vector<FilterWorkers::Frame> frames;
    frames.reserve(end - first);
    for (std::size_t frame = first; frame < end; ++frame) {
        const auto bytes = m_store.bytes(frame);
        frames.push_back({bytes.data(), static_cast<std::uint32_t>(bytes.size()), m_store.frameClass(frame)});
    }
    return frames;
}

void TrafficLogModel::takeWorkerResult(FilterWorkers::Result result)
{
    for (const std::uint32_t frame : result.passed) m_index.append(frame, rowsOf(frame));
    m_tested = result.end;
}

void TrafficLogModel::finishFiltering()
{
    if (m_workers) {
        while (auto result = m_workers->takeOldest(std::chrono::hours(1))) takeWorkerResult(std::move(*result));
        m_workers.reset();
    }
    testFrames(m_store.size());
    flush();
    emit filterProgress(m_tested, m_store.size());
}

std::size_t TrafficLogModel::shownFrameCount() const { return showsEverything() ? m_store.size() : m_index.size(); }

TrafficLogModel::Kind TrafficLogModel::frameKind(std::size_t frame) const
{
    const std::uint8_t frameClass = m_store.frameClass(frame);
    if (frameClass & frame_class::kSent) return Kind::Sent;
    if (frameClass & frame_class::kNotSent) return Kind::NotSent;
    return Kind::Received;
}

std::size_t TrafficLogModel::frameOfRow(int row) const
{
    if (!showsEverything()) return m_index.frameAt(m_index.positionOfRow(row));
    std::size_t low = 0;
    std::size_t high = m_firstRow.size();
    // The last frame whose first row is at or before row.
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (static_cast<int>(m_firstRow[middle]) <= row)
            low = middle;
        else
            high = middle;
    }
    return low;
}

int TrafficLogModel::firstRowOfFrame(std::size_t frame) const
{
    if (m_insertedRows == 0) return 0;
    int row = m_insertedRows - 1;
    if (showsEverything()) {
        if (frame < m_firstRow.size()) row = std::min(row, firstRowOf(frame));
    } else {
        const std::size_t position = m_index.lowerBound(static_cast<std::uint32_t>(frame));
        if (position < m_index.size()) row = std::min(row, m_index.firstRowOf(position));
    }
    return row;
}

std::optional<int> TrafficLogModel::rowOfFrame(std::size_t frame) const
{
    if (frame >= m_store.size()) return std::nullopt;
    std::optional<int> row;
    if (showsEverything()) {
        row = firstRowOf(frame);
    } else {
        const std::size_t position = m_index.lowerBound(static_cast<std::uint32_t>(frame));
        if (position < m_index.size() && m_index.frameAt(position) == frame) row = m_index.firstRowOf(position);
    }
    if (row && *row >= m_insertedRows) return std::nullopt;
    return row;
}

std::size_t TrafficLogModel::memoryBytes() const
{
    return m_store.memoryBytes() + m_firstRow.capacityBytes() + m_index.memoryBytes();
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_insertedRows; }

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int row = index.row();
    std::size_t frame = 0;
    int level = 0;
    if (showsEverything()) {
        frame = frameOfRow(row);
        level = row - firstRowOf(frame);
    } else {
        const std::size_t position = m_index.positionOfRow(row);
        frame = m_index.frameAt(position);
        level = row - m_index.firstRowOf(position);
    }
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(lineText(frame, level));
        case PlainTextRole:
            return MarkupPlainText(QString::fromStdString(lineText(frame, level)));
        case LevelRole:
            return level;
        case HasChildRole:
            return level == 0 && frameKind(frame) == Kind::Received;
        case ExpandedRole:
            return frameKind(frame) == Kind::Received && !m_store.collapsed(frame);
        case FrameRole:
            return static_cast<qulonglong>(frame);
        default:
            return {};
    }
}

std::string TrafficLogModel::timeStamp(std::int64_t msecsSinceEpoch) const
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    const QString text =
        m_locale.toString(when.date(), m_dateFormat) + u' ' + when.time().toString(QStringLiteral("hh:mm:ss.zzz"));
    return text.toStdString();
}

std::string TrafficLogModel::lineText(std::size_t frame, int level) const
{
    const std::span<const std::uint8_t> bytes = m_store.bytes(frame);
    const std::uint32_t sum = SumOf(bytes);
    switch (frameKind(frame)) {
        case Kind::Sent:
            return SentFrameLine(timeStamp(m_store.msecs(frame)), bytes, sum);
        case Kind::NotSent:
            return NotSentFrameLine(timeStamp(m_store.msecs(frame)), bytes, sum);
        case Kind::Received:
            break;
    }
    const std::uint32_t checksumField = ChecksumField(bytes);
    if (level == 0) return ReceivedFrameLine(timeStamp(m_store.msecs(frame)), bytes, sum, checksumField);
    return DecodedChildLine(DecodeFrame(bytes).line, sum, checksumField);
}

}  // namespace orvek
