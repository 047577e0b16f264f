/*
 * A table model of reader passings, gaps in their progressive numbers and damaged reports, all
 * held in m_log. m_order lists the rows as 32-bit entries: a plain record index, or an index into
 * the gaps or the damaged reports tagged with kGapBit or kDamagedBit. addFrame appends entries and
 * queues flush on a zero timer, so a burst of frames becomes one row insertion or one resort, and
 * only the first m_shownRows entries are rows. sort and flush both call sortOrder, which orders
 * the shown entries by numeric keys. A reader-name column exists only while more than one reader
 * is set.
 */
#include "console/readers/PassingsModel.h"

#include <QColor>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <map>
#include <tuple>

namespace orvek {

namespace {

const QColor kGapBackground(255, 200, 200);
const QColor kRepeatedBackground(225, 225, 225);
const QColor kRecoveredBackground(210, 245, 210);
const QColor kLowBatteryBackground(Qt::red);
const QColor kDamagedBackground(235, 235, 235);
const QColor kDamagedText(180, 0, 0);

}  // namespace

QString GapNote(const ProgressGap& gap)
{
    // The numbers are cast to std::int32_t so they print as signed; a gap from 5 to 7 reads
    // "mancano 5–7" followed by gap.Count() in brackets.
    if (gap.Count() == 1) return QString("manca %1 (1)").arg(static_cast<std::int32_t>(gap.first));
    return QString("mancano %1–%2 (%3)")
        .arg(static_cast<std::int32_t>(gap.first))
        .arg(static_cast<std::int32_t>(gap.last))
        .arg(gap.Count());
}

PassingsModel::PassingsModel(QObject* parent)
    : QAbstractTableModel(parent), m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat))
{
}

void PassingsModel::setReaders(const std::vector<NamedReader>& readers)
{
    // columnCount() depends on namesReaders(), so the begin call must run before m_readers changes
    // and the end call after; going from one reader to two inserts the ReaderName column, and two
    // to one removes it.
    const bool named = namesReaders();
    const bool willName = readers.size() > 1;
    if (willName && !named) beginInsertColumns({}, ReaderName, ReaderName);
    if (!willName && named) beginRemoveColumns({}, ReaderName, ReaderName);
    m_readers = readers;
    if (willName && !named) endInsertColumns();
    if (!willName && named) endRemoveColumns();
    // When names were already shown only their texts change: the column is repainted, and it is
    // resorted when sorted by name, since ranks follow the names.
    if (willName && named && m_shownRows > 0) {
        emit dataChanged(index(0, ReaderName), index(static_cast<int>(m_shownRows) - 1, ReaderName));
        if (m_sortColumn == ReaderName) sort(m_sortColumn, m_sortOrder);
    }
    emit summaryChanged();
}

QString PassingsModel::readerName(std::uint16_t link) const { return ReaderNameOf(m_readers, link); }

bool PassingsModel::addFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs, std::uint16_t link)
{
    const std::size_t damagedBefore = m_log.Damaged().size();
    // A frame that Add rejects leaves the rows untouched.
    if (!m_log.Add(frame, receivedMs, link)) return false;
    // A new damaged report shows as growth of Damaged, and damagedBefore is its index.
    if (m_log.Damaged().size() > damagedBefore) {
        m_order.push_back(static_cast<std::uint32_t>(damagedBefore) | kDamagedBit);
    } else {
        // A gap found with this passing comes first, as it lies before it.
        for (; m_queuedGaps < m_log.Gaps().size(); ++m_queuedGaps)
            m_order.push_back(static_cast<std::uint32_t>(m_queuedGaps) | kGapBit);
        // The passing just added is the last record in Records.
        m_order.push_back(static_cast<std::uint32_t>(m_log.Records().size() - 1));
    }
    // Fifty frames handled in one pass of the event loop queue a single flush.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &PassingsModel::flush);
    }
    return true;
}

void PassingsModel::flush()
{
    m_flushQueued = false;
    // When nothing was added since the last flush, no signals are sent.
    if (m_order.size() == m_shownRows) return;
    if (m_sortColumn < 0) {
        // Unsorted rows are in arrival order, so the queued entries are plain appended rows.
        beginInsertRows({}, static_cast<int>(m_shownRows), static_cast<int>(m_order.size()) - 1);
        m_shownRows = m_order.size();
        endInsertRows();
    } else {
        // Sorted by a column: the new rows go to their places, all at once.
        emit layoutAboutToBeChanged();
        // m_shownRows grows before sortOrder, so the new entries fall inside the range it sorts.
        m_shownRows = m_order.size();
        sortOrder();
        emit layoutChanged();
    }
    emit summaryChanged();
}

void PassingsModel::clear()
{
    beginResetModel();
    m_log.Clear();
    m_order.clear();
    // shrink_to_fit frees the memory a long log held.
    m_order.shrink_to_fit();
    m_shownRows = 0;
    // Restarting at zero lets the next gap found get an entry from the cleared log's first gap.
    m_queuedGaps = 0;
    endResetModel();
    emit summaryChanged();
}

int PassingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shownRows);
}

int PassingsModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    // ReaderName is the last column, so it is counted only while readers are named.
    return namesReaders() ? ReaderName + 1 : kColumnCount;
}

QVariant PassingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // One header per column up to ReaderName; section is bounded by the current columnCount().
    static const char* const kHeaders[ReaderName + 1] = {"Ricevuto", "ID",      "Prog", "Transp.ID", "Data/ora lettore",
                                                         "Tempo",    "Ridond.", "Batt", "Tipo",      "Nota",
                                                         "Lettore"};
    return section >= 0 && section < columnCount() ? QString(kHeaders[section]) : QVariant();
}

PassingsModel::RowKind PassingsModel::rowKind(std::uint32_t entry) const
{
    // addFrame sets at most one tag per entry, so the order of these checks only matters for
    // untagged entries, which are record indexes.
    if (entry & kGapBit) return RowKind::Gap;
    if (entry & kDamagedBit) return RowKind::Damaged;
    switch (m_log.Records()[entry].mark) {
        case PassingMark::Repeated:
            return RowKind::Repeated;
        case PassingMark::Recovered:
            return RowKind::Recovered;
        case PassingMark::Normal:
            break;
    }
    return RowKind::Passing;
}

const PassingRecord& PassingsModel::recordOf(std::uint32_t entry) const
{
    // A record entry has no tag bits, so it indexes Records unmasked.
    return entry & kDamagedBit ? m_log.Damaged()[entry & kIndexMask].record : m_log.Records()[entry];
}

std::uint16_t PassingsModel::linkOf(std::uint32_t entry) const
{
    if (entry & kGapBit) return m_log.Gaps()[entry & kIndexMask].gap.link;
    if (entry & kDamagedBit) return m_log.Damaged()[entry & kIndexMask].link;
    return m_log.LinkOf(entry);
}

QVariant PassingsModel::data(const QModelIndex& index, int role) const
{
    // Entries queued but not yet flushed lie past m_shownRows and are not yet rows.
    if (!index.isValid() || index.row() >= static_cast<int>(m_shownRows) || index.column() >= columnCount()) return {};
    const std::uint32_t entry = m_order[static_cast<std::size_t>(index.row())];
    const RowKind kind = rowKind(entry);
    switch (role) {
        case Qt::DisplayRole:
            return cellText(entry, index.column());
        case Qt::ToolTipRole:
            if (kind == RowKind::Damaged)
                return "Checksum errato: i valori sono come arrivati, forse alterati; non conta come transito";
            // Only the Received cell of a passing gets the full date and time as its tooltip.
            if (kind == RowKind::Gap || index.column() != Received) return {};
            return QDateTime::fromMSecsSinceEpoch(recordOf(entry).receivedMs).toString(m_dateFormat + " hh:mm:ss.zzz");
        case RowKindRole:
            return static_cast<int>(kind);
        case Qt::BackgroundRole:
            // The red battery cell is shown only on plain passings; a repeated or recovered row
            // keeps its row colour even with low battery.
            if (kind == RowKind::Passing && index.column() == Battery && m_log.Records()[entry].LowBattery())
                return kLowBatteryBackground;
            if (kind == RowKind::Gap) return kGapBackground;
            if (kind == RowKind::Repeated) return kRepeatedBackground;
            if (kind == RowKind::Recovered) return kRecoveredBackground;
            if (kind == RowKind::Damaged) return kDamagedBackground;
            return {};
        case Qt::ForegroundRole:
            if (kind == RowKind::Passing && index.column() == Battery && m_log.Records()[entry].LowBattery())
                return QColor(Qt::white);
            if (kind == RowKind::Damaged) return kDamagedText;
            return {};
        case Qt::TextAlignmentRole:
            // Text columns keep the default alignment and number columns align right.
            return index.column() == Note || index.column() == Received || index.column() == ReaderClock ||
                           index.column() == ReaderName
                       ? QVariant()
                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

QString PassingsModel::cellText(std::uint32_t entry, int column) const
{
    // Every kind of row, gaps included, names its reader through the entry's link.
    if (column == ReaderName) return readerName(linkOf(entry));
    if (entry & kGapBit) {
        const ProgressGap& gap = m_log.Gaps()[entry & kIndexMask].gap;
        switch (column) {
            case Received:  // the row's widest cell, so the gap reads at a glance
            case Note:
                return GapNote(gap);
            case Reader:
                return QString::number(gap.readerId);
            case Progressive:
                // One missing progressive reads as one number, several as a range.
                return gap.Count() == 1 ? QString::number(static_cast<std::int32_t>(gap.first))
                                        : QString("%1–%2")
                                              .arg(static_cast<std::int32_t>(gap.first))
                                              .arg(static_cast<std::int32_t>(gap.last));
            default:
                return {};
        }
    }
    const PassingRecord& record = recordOf(entry);
    switch (column) {
        case Received:
            return QDateTime::fromMSecsSinceEpoch(record.receivedMs).toString("hh:mm:ss.zzz");
        case Reader:
            return QString::number(record.readerId);
        case Progressive:
            return QString::number(static_cast<std::int32_t>(record.progressive));
        case Transponder:
            return QString::number(static_cast<std::int32_t>(record.transponder));
        case ReaderClock:
            // Each clock field is padded to at least two digits: 5 prints as "05".
            return QString::asprintf("%02d-%02d-%02d %02d.%02d.%02d", record.clock.year, record.clock.month,
                                     record.clock.day, record.clock.hour, record.clock.minute, record.clock.second);
        case Tempo:
            return QString::number(static_cast<std::int32_t>(record.tempo));
        case Redundancy:
            return QString::number(record.redundancy);
        case Battery:
            return QString::number(record.battery);
        case Code:
            return QString::number(record.code);
        case Note:
            // A damaged report is marked as such whatever its own mark says.
            if (entry & kDamagedBit) return "danneggiato";
            if (record.mark == PassingMark::Repeated) return "ripetuto";
            if (record.mark == PassingMark::Recovered) return "recuperato";
            return {};
        default:
            return {};
    }
}

void PassingsModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    // Received ascending is the arrival order, which new rows keep by being appended.
    m_sortColumn = column == Received && order == Qt::AscendingOrder ? -1 : column;
    m_sortOrder = order;
    sortOrder();
    emit layoutChanged();
}

void PassingsModel::sortOrder()
{
    // Entries past m_shownRows stay where they are, in arrival order, until flush shows them.
    const auto shownEnd = m_order.begin() + static_cast<std::ptrdiff_t>(m_shownRows);
    const auto& gaps = m_log.Gaps();
    const auto& damaged = m_log.Damaged();
    // A gap sorts as the passing it precedes, just before it, but by its own reader and first
    // progressive; a damaged report by its own values, where it arrived. Every key is a number,
    // compared without making any text.
    enum Arrival { DamagedFirst, GapNext, PassingLast };
    // Readers sort by name: each link's place among the names.
    std::vector<std::pair<QString, std::uint16_t>> names;
    if (m_sortColumn == ReaderName) {
        // A link appears once per damaged report, so the list can hold duplicates; the sort puts
        // equal names in link order.
        for (const auto& [link, tally] : m_log.Links()) names.emplace_back(readerName(link), link);
        for (const DamagedPassing& report : damaged) names.emplace_back(readerName(report.link), report.link);
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            const int order = QString::localeAwareCompare(a.first, b.first);
            return order != 0 ? order < 0 : a.second < b.second;
        });
    }
    std::map<std::uint16_t, std::int64_t> readerRanks;
    // try_emplace keeps only a link's first place, so ranks count distinct links: "Arrivo" on link
    // 3 and "Partenza" on link 1 give ranks 0 and 1.
    for (const auto& [name, link] : names) readerRanks.try_emplace(link, static_cast<std::int64_t>(readerRanks.size()));
    const auto key = [&](std::uint32_t entry) {
        const std::uint32_t index = entry & kIndexMask;
        const bool isGap = entry & kGapBit;
        const bool isDamaged = entry & kDamagedBit;
        // atRecord is the record an entry arrived before, or a passing's own index, and is the
        // tie-breaker after the column value.
        const std::uint32_t atRecord = isGap       ? gaps[index].beforeRecord
                                       : isDamaged ? damaged[index].beforeRecord
                                                   : index;
        // Among entries at the same record, damaged reports come first, then gaps, then the
        // passing itself.
        const Arrival arrival = isGap ? GapNext : isDamaged ? DamagedFirst : PassingLast;
        // A gap has no record of its own, so columns it does not set, Received among them, take
        // the values of the passing it precedes.
        const PassingRecord& record = isGap ? m_log.Records()[atRecord] : recordOf(entry);
        std::int64_t value = 0;
        switch (m_sortColumn) {
            case Reader:
                value = isGap ? gaps[index].gap.readerId : record.readerId;
                break;
            case Progressive:
                value = isGap ? gaps[index].gap.first : record.progressive;
                break;
            case Transponder:
                value = static_cast<std::int32_t>(record.transponder);
                break;
            case ReaderClock:
                // A reader clock with no civil time sorts as zero.
                value = record.clock.CivilSeconds().value_or(0);
                break;
            case Tempo:
                value = static_cast<std::int32_t>(record.tempo);
                break;
            case Redundancy:
                value = record.redundancy;
                break;
            case Battery:
                value = record.battery;
                break;
            case Code:
                value = record.code;
                break;
            case Note:
                // Gaps and damaged reports sort as 3 and 4, after the marks' enum values.
                value = isGap ? 3 : isDamaged ? 4 : static_cast<int>(record.mark);
                break;
            case Received:
                value = record.receivedMs;
                break;
            case ReaderName:
                value = readerRanks[linkOf(entry)];
                break;
            default:  // arrival order
                break;
        }
        // The key ends with the entry's own index and kind, so no two entries tie and the unstable
        // std::sort still yields one order; with no column the value is always zero, leaving
        // arrival order.
        return std::tuple(value, atRecord, arrival, index);
    };
    // Descending swaps the arguments, which also reverses the arrival tie-breakers.
    if (m_sortOrder == Qt::AscendingOrder)
        std::sort(m_order.begin(), shownEnd, [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    else
        std::sort(m_order.begin(), shownEnd, [&](std::uint32_t a, std::uint32_t b) { return key(b) < key(a); });
}

}  // namespace orvek
