#pragma once

#include "console/readers/NamedReader.h"

#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QLabel;
class QTableView;
class QStandardItemModel;

namespace orvek {

class PassingsModel;

// "Transiti": the passings of every reader in one table with its gap and repeat marks, a
// summary line per reader, the passings per transponder, and export to CSV. With more than one
// reader a "Lettore" column, after "Ricevuto", names each row's reader.
class PassingsView : public QWidget {
    Q_OBJECT
public:
    explicit PassingsView(QWidget* parent = nullptr);

    // The readers watched, in the order their summary lines take; one reader on link 0 until
    // told otherwise.
    void setReaders(const std::vector<NamedReader>& readers);
    // Takes the frame, come by link, when it is a passing report (80 or 90).
    void addFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs, std::uint16_t link = 0);
    void clear();

    PassingsModel* model() const { return m_model; }
    // One reader: "Transiti: …   Transponder: …"; several: a line per reader led by its name,
    // then the transponders.
    QString summaryText() const;
    // Writes every passing to path as CSV, with the "reader_name" column when there is more than
    // one reader; the error text, empty when it went well.
    QString exportCsv(const QString& path) const;

signals:
    // For each reader after the summary changed: the passings missing from the readers on link.
    void missingCountChanged(quint64 count, std::uint16_t link);

private:
    void refreshSummary();
    void chooseExportFile();
    void fitReaderColumn();

    PassingsModel* m_model;
    QTableView* m_table;
    QLabel* m_summary;
    QStandardItemModel* m_transponders;
    QTableView* m_transponderTable;
};

}  // namespace orvek
