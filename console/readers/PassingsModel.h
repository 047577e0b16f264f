#pragma once

#include "console/readers/NamedReader.h"
#include "monitoring/PassingLog.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace orvek {

// The "Transiti" table: one row per passing received, one marked row per gap found and one per
// damaged passing report (checksum wrong, shown as it came), over the compact records of a
// PassingLog; cell texts are made when a row is drawn. Rows are kept as 4-byte entries of an
// order array (a record's index, or a gap's or damaged report's with its flag bit set), so
// sorting moves only those. Added passings are queued and inserted once per event-loop turn.
// With more than one reader a last column, "Lettore", names the reader of each row.
class PassingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // ReaderName only with more than one reader.
    enum Column {
        Received,
        Reader,
        Progressive,
        Transponder,
        ReaderClock,
        Tempo,
        Redundancy,
        Battery,
        Code,
        Note,
        ReaderName
    };
    // The columns with one reader.
    static constexpr int kColumnCount = Note + 1;
    enum Role { RowKindRole = Qt::UserRole + 1 };
    enum class RowKind { Passing, Repeated, Recovered, Gap, Damaged };

    explicit PassingsModel(QObject* parent = nullptr);

    // The readers watched; more than one adds the "Lettore" column.
    void setReaders(const std::vector<NamedReader>& readers);
    const std::vector<NamedReader>& readers() const { return m_readers; }
    bool namesReaders() const { return m_readers.size() > 1; }
    // The name of the reader on link; its number for a link not among the readers.
    QString readerName(std::uint16_t link) const;

    // Takes the frame, come by link, when it is a passing report; gives back whether it was.
    bool addFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs, std::uint16_t link = 0);
    void clear();
    // Inserts the queued rows now (done by itself at the next event-loop turn).
    void flush();

    const PassingLog& log() const { return m_log; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After rows were inserted: the counts of the summary may have changed.
    void summaryChanged();

private:
    static constexpr std::uint32_t kGapBit = 0x8000'0000u;
    static constexpr std::uint32_t kDamagedBit = 0x4000'0000u;
    static constexpr std::uint32_t kIndexMask = kDamagedBit - 1;

    void sortOrder();
    QString cellText(std::uint32_t entry, int column) const;
    QString gapText(const ProgressGap& gap) const;
    RowKind rowKind(std::uint32_t entry) const;
    // The passing or damaged report of an entry that is no gap.
    const PassingRecord& recordOf(std::uint32_t entry) const;
    std::uint16_t linkOf(std::uint32_t entry) const;

    PassingLog m_log;
    std::vector<NamedReader> m_readers{NamedReader{}};
    std::vector<std::uint32_t> m_order;  // shown rows; the queued ones follow
    std::size_t m_shownRows = 0;
    std::size_t m_queuedGaps = 0;  // gaps of m_log already in m_order
    bool m_flushQueued = false;
    int m_sortColumn = -1;  // -1: arrival order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QLocale m_locale;
    QString m_dateFormat;
};

// "mancano 18–20 (3)", "manca 18 (1)"
QString GapNote(const ProgressGap& gap);

}  // namespace orvek
