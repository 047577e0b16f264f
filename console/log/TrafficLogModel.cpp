/*
 * Serves the traffic log to its view as a flat list model over a FrameStore. Each shown frame is
 * one row, and an expanded received frame has a second row with its decoded line. Appending stores
 * a frame, pairs it with its link's other frames, and tests it against the filter if the filter
 * has caught up. It also schedules a flush that announces new rows at most once per
 * kInsertInterval. m_shown maps rows to frames, and m_insertedRows is how many of those rows the
 * view has been told of. Line text is built as markup on demand from the stored bytes.
 */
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
#include <string_view>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// One slice of filtering keeps the event loop waiting at most this long.
constexpr auto kFilterSlice = 20ms;

// Code, reader ID and payload: everything between the start byte and the checksum field.
std::uint32_t SumOf(std::span<const std::uint8_t> frame)
{
    // Frames of seven bytes or fewer give 0 without calling FrameSum.
    return frame.size() > 7 ? FrameSum(frame, 1, frame.size() - 7) : 0;
}

// The reader's name in bold and in its colour, then the blank before the frame's direction. A
// '<' in the name could open a tag: it shows as '‹'.
std::string ReaderRun(const ReaderLabel& reader)
{
    QString name = reader.name;
    name.replace(u'<', u'‹');
    // An invalid colour, as from QColor(), gives the name in bold only.
    const QString run = reader.colour.isValid()
                            ? QStringLiteral("<FONT color=\"%1\"><B>%2</B></FONT> ").arg(reader.colour.name(), name)
                            : QStringLiteral("<B>%1</B> ").arg(name);
    return run.toStdString();
}

}  // namespace

TrafficLogModel::TrafficLogModel(QObject* parent)
    : QAbstractListModel(parent), m_locale(QLocale::system()), m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat))
{
}

TrafficLogModel::~TrafficLogModel() = default;

void TrafficLogModel::appendSent(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, bool taken,
                                 std::uint16_t link)
{
    append(msecsSinceEpoch, frame, taken ? FrameDirection::Sent : FrameDirection::NotSent, link);
}

void TrafficLogModel::appendReceived(std::int64_t msecsSinceEpoch, const ReceivedFrame& frame, std::uint16_t link)
{
    append(msecsSinceEpoch, frame.bytes, FrameDirection::Received, link);
}

void TrafficLogModel::setReaders(std::vector<ReaderLabel> readers)
{
    // Unchanged readers cost nothing. Otherwise each reader's run is built once here, and every
    // inserted row is announced as changed, since any frame line may carry a name.
    if (readers == m_readers) return;
    m_readers = std::move(readers);
    m_readerRuns.clear();
    for (const ReaderLabel& reader : m_readers) m_readerRuns.push_back(ReaderRun(reader));
    if (m_insertedRows > 0) emit dataChanged(index(0), index(m_insertedRows - 1), {Qt::DisplayRole, PlainTextRole});
    emit readersChanged();
}

ReaderLabel TrafficLogModel::readerOfLink(std::uint16_t link) const
{
    // A link with no label gets a default name counting from 1, so link 0 is "Lettore 1", with no
    // colour.
    if (link < m_readers.size()) return m_readers[link];
    return {QStringLiteral("Lettore %1").arg(link + 1), QColor()};
}

void TrafficLogModel::setLink(LinkKind link)
{
    // m_linkRuns holds (first frame, link kind) pairs in frame order. A change with no frames
    // since the last entry overwrites that entry rather than adding an empty run.
    if (!m_linkRuns.empty() && m_linkRuns.back().second == link) return;
    if (!m_linkRuns.empty() && m_linkRuns.back().first == m_store.size())
        m_linkRuns.back().second = link;
    else
        m_linkRuns.emplace_back(m_store.size(), link);
}

QColor ReaderColour(std::size_t number)
{
    static const QColor kColours[] = {QColor(139, 0, 139), QColor(210, 105, 30), QColor(0, 139, 139),
                                      QColor(178, 34, 34), QColor(85, 107, 47),  QColor(75, 0, 130),
                                      QColor(160, 82, 45), QColor(47, 79, 79)};
    // The colours repeat every eight numbers.
    return kColours[number % std::size(kColours)];
}

void TrafficLogModel::appendStored(const StoredFrame& frame)
{
    // Indexed by the stored direction's value, so this order follows that enum, while
    // storedFrame's table maps back from Kind.
    static constexpr FrameDirection kDirections[] = {FrameDirection::Received, FrameDirection::Sent,
                                                     FrameDirection::NotSent};
    setLink(frame.link);
    // A session's links count from kFirstLinkId; the log's from 0.
    const auto link = static_cast<std::uint16_t>(std::clamp<std::int64_t>(frame.linkId - kFirstLinkId, 0, FrameStore::kLastLink));
    append(frame.timeMs, frame.bytes, kDirections[static_cast<std::size_t>(frame.direction)], link);
}

StoredFrame TrafficLogModel::storedFrame(std::size_t frame) const
{
    static constexpr Direction kDirections[] = {Direction::Sent, Direction::NotSent, Direction::Received};
    // upper_bound finds the first run starting after the frame, and the run before it holds the
    // frame's link kind; a frame before every run is taken as TCP.
    const auto run = std::upper_bound(m_linkRuns.begin(), m_linkRuns.end(), frame,
                                      [](std::size_t at, const auto& entry) { return at < entry.first; });
    const LinkKind link = run == m_linkRuns.begin() ? LinkKind::Tcp : std::prev(run)->second;
    return {m_store.msecs(frame), kDirections[static_cast<std::size_t>(frameKind(frame))], link, frameBytes(frame)};
}

void TrafficLogModel::append(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame,
                             FrameDirection direction, std::uint16_t link)
{
    const std::uint32_t number = m_store.append(msecsSinceEpoch, frame, ClassifyFrame(direction, frame), link);
    // The pairing uses the link as the store kept it for this frame number.
    const std::uint16_t storedLink = m_store.link(number);
    if (storedLink >= m_pairings.size()) m_pairings.resize(storedLink + 1u);
    FramePairing& pairing = m_pairings[storedLink];
    // A sent frame is paired by its second byte, so a one-byte sent frame is not paired.
    if (direction == FrameDirection::Sent && frame.size() > 1) pairing.AddSent(number, msecsSinceEpoch, frame[1]);
    if (direction == FrameDirection::Received) pairing.AddReceived(number, msecsSinceEpoch, frame);
    // A new frame is tested at once only when the filter has tested every earlier frame; otherwise
    // the filter's slices reach it in order.
    if (m_scan.tested() == number)
        m_scan.testHere(m_store, m_store.size(), [this](std::uint32_t shown) { show(shown); });
    if (!m_flushQueued) {
        m_flushQueued = true;
        // Flushes are spaced by kInsertInterval. With an interval of 100 ms and 30 ms since the
        // last flush, the flush is timed 70 ms later; a first flush, or one after the interval, is
        // queued at once.
        const auto since =
            std::chrono::milliseconds(m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kInsertInterval.count());
        if (since >= kInsertInterval)
            QMetaObject::invokeMethod(this, &TrafficLogModel::flush, Qt::QueuedConnection);
        else
            QTimer::singleShot(kInsertInterval - since, this, &TrafficLogModel::flush);
    }
}

void TrafficLogModel::flush()
{
    m_flushQueued = false;
    m_sinceFlush.start();
    const int rows = m_shown.rowCount();
    // Frames that a filter hides change the counts all the same.
    const bool newFrames = m_announcedFrames != m_store.size();
    m_announcedFrames = m_store.size();
    // Only the rows past those already announced are inserted, in one block.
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
    // An empty log needs no reset.
    if (m_store.size() == 0) return;
    beginResetModel();
    m_scan.restart();  // its workers stop before the bytes they read go
    m_store.clear();
    m_pairings.clear();
    m_shown.clear();
    // The link stays what it is for the frames still to come.
    if (!m_linkRuns.empty()) m_linkRuns = {{0, m_linkRuns.back().second}};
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
    // Only received frames have a child row, and a request that matches the current state does
    // nothing.
    if (frameKind(frame) != Kind::Received || m_store.collapsed(frame) == !expanded) return;
    const int childRow = firstRowOfFrame(frame) + 1;
    const int change = expanded ? 1 : -1;
    if (expanded)
        beginInsertRows({}, childRow, childRow);
    else
        beginRemoveRows({}, childRow, childRow);
    m_store.setCollapsed(frame, !expanded);
    // The frame's entry now spans two rows when expanded and one when collapsed.
    m_shown.setRows(m_shown.lowerBound(static_cast<std::uint32_t>(frame)), expanded ? 2 : 1);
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
    // Every received frame's flag is set, shown or not, so frames the filter shows later come in
    // the same state.
    for (std::size_t frame = 0; frame < m_store.size(); ++frame)
        m_store.setCollapsed(frame, frameKind(frame) == Kind::Received && !expanded);
    // rowsOf without reading each frame's record again.
    const int receivedRows = expanded ? 2 : 1;
    m_shown.recount([&](std::size_t frame) { return frameKind(frame) == Kind::Received ? receivedRows : 1; });
    // Frames the filter has not reached yet are counted when it does.
    m_insertedRows = m_shown.rowCount();
    endResetModel();
}

void TrafficLogModel::setFilter(const LogFilterCriteria& criteria)
{
    // The same criteria keep the current scan and rows.
    if (criteria == m_scan.criteria()) return;
    beginResetModel();
    // A fresh scan starts at frame 0 with the shown index empty, inside a reset so that the view
    // drops all its rows.
    m_scan = FilterScan(criteria);
    m_shown.clear();
    // Showing every frame takes no testing: the index is whole at once.
    if (criteria.showsEverything()) m_scan.finish(m_store, [this](std::uint32_t frame) { show(frame); });
    m_insertedRows = m_shown.rowCount();
    endResetModel();
    emit countsChanged();
    // At most one slice is kept queued.
    if (filtering() && !m_sliceQueued) {
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &TrafficLogModel::filterSlice, Qt::QueuedConnection);
    }
}

void TrafficLogModel::filterSlice()
{
    m_sliceQueued = false;
    if (!filtering()) return;
    m_scan.testFor(m_store, kFilterSlice, [this](std::uint32_t frame) { show(frame); });
    // Each slice flushes so that the frames it showed reach the view as it goes, and it reports
    // progress against the frames stored now.
    flush();
    emit filterProgress(m_scan.tested(), m_store.size());
    if (filtering()) {
        m_sliceQueued = true;
        QMetaObject::invokeMethod(this, &TrafficLogModel::filterSlice, Qt::QueuedConnection);
    }
}

void TrafficLogModel::finishFiltering()
{
    // Tests every frame still untested in one go, without slices.
    m_scan.finish(m_store, [this](std::uint32_t frame) { show(frame); });
    flush();
    emit filterProgress(m_scan.tested(), m_store.size());
}

std::size_t TrafficLogModel::shownFrameCount() const { return m_shown.size(); }

TrafficLogModel::Kind TrafficLogModel::frameKind(std::size_t frame) const
{
    const std::uint8_t frameClass = m_store.frameClass(frame);
    // Sent is checked before NotSent, and a frame with neither bit counts as received.
    if (frameClass & frame_class::kSent) return Kind::Sent;
    if (frameClass & frame_class::kNotSent) return Kind::NotSent;
    return Kind::Received;
}

FramePairing::Pairing TrafficLogModel::pairing(std::size_t frame, std::int64_t nowMsecs) const
{
    const std::uint16_t link = m_store.link(frame);
    // A link with no pairing yet gives an empty Pairing.
    if (link >= m_pairings.size()) return {};
    return m_pairings[link].Find(static_cast<std::uint32_t>(frame), nowMsecs);
}

std::size_t TrafficLogModel::frameOfRow(int row) const { return m_shown.frameAt(m_shown.positionOfRow(row)); }

int TrafficLogModel::firstRowOfFrame(std::size_t frame) const
{
    // For a frame that is not shown, this gives the row of the next shown frame, held to the last
    // inserted row. With rows 0–9 inserted and the next shown frame at row 12, it gives 9.
    if (m_insertedRows == 0) return 0;
    int row = m_insertedRows - 1;
    const std::size_t position = m_shown.lowerBound(static_cast<std::uint32_t>(frame));
    if (position < m_shown.size()) row = std::min(row, m_shown.firstRowOf(position));
    return row;
}

std::optional<int> TrafficLogModel::rowOfFrame(std::size_t frame) const
{
    if (frame >= m_store.size()) return std::nullopt;
    const std::size_t position = m_shown.lowerBound(static_cast<std::uint32_t>(frame));
    // lowerBound lands on the frame only if the frame is shown; a shown frame whose row is not yet
    // inserted also gives nullopt.
    if (position == m_shown.size() || m_shown.frameAt(position) != frame) return std::nullopt;
    const int row = m_shown.firstRowOf(position);
    if (row >= m_insertedRows) return std::nullopt;
    return row;
}

std::size_t TrafficLogModel::memoryBytes() const { return m_store.memoryBytes() + m_shown.memoryBytes(); }

int TrafficLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_insertedRows; }

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes that are out of range, from another model, or with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int row = index.row();
    const std::size_t position = m_shown.positionOfRow(row);
    const std::size_t frame = m_shown.frameAt(position);
    // level is 0 for the frame's own line and 1 for its decoded child line.
    const int level = row - m_shown.firstRowOf(position);
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(lineText(frame, level));
        case PlainTextRole:
            // The same line without its tags.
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
    if (level == 0) return frameLine(frame);
    const std::span<const std::uint8_t> bytes = m_store.bytes(frame);
    // The child line holds the decoded frame with the computed sum and the frame's checksum field.
    return DecodedChildLine(DecodeFrame(bytes).line, SumOf(bytes), ChecksumField(bytes));
}

std::string TrafficLogModel::frameLine(std::size_t frame) const
{
    const std::span<const std::uint8_t> bytes = m_store.bytes(frame);
    const std::uint32_t sum = SumOf(bytes);
    const std::string time = timeStamp(m_store.msecs(frame));
    std::string line;
    switch (frameKind(frame)) {
        case Kind::Sent:
            line = SentFrameLine(time, bytes, sum);
            break;
        case Kind::NotSent:
            line = NotSentFrameLine(time, bytes, sum);
            break;
        case Kind::Received:
            line = ReceivedFrameLine(time, bytes, sum, ChecksumField(bytes));
            break;
    }
    if (!namesReaders()) return line;
    // The name goes between the time stamp's run and the direction's.
    static constexpr std::string_view kAfterTimeStamp = "</B></FONT> ";
    // A line without that marker is returned without a name.
    const std::size_t at = line.find(kAfterTimeStamp);
    if (at == std::string::npos) return line;
    const std::uint16_t link = m_store.link(frame);
    // A link with no cached run gets one built from reader(frame).
    line.insert(at + kAfterTimeStamp.size(),
                link < m_readerRuns.size() ? m_readerRuns[link] : ReaderRun(reader(frame)));
    return line;
}

}  // namespace orvek
