#pragma once

#include <QWidget>

#include <cstdint>
#include <span>

class QLabel;
class QTableView;
class QStandardItemModel;

namespace orvek {

class PassingsModel;

// "Transiti": the passings table with its gap and repeat marks, a summary line, the passings
// per transponder, and export to CSV.
class PassingsView : public QWidget {
    Q_OBJECT
public:
    explicit PassingsView(QWidget* parent = nullptr);

    // Takes the frame when it is a passing report (80 or 90).
    void addFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs);
    void clear();

    PassingsModel* model() const { return m_model; }
    QString summaryText() const;
    // Writes every passing to path as CSV; the error text, empty when it went well.
    QString exportCsv(const QString& path) const;

signals:
    void missingCountChanged(quint64 count);

private:
    void refreshSummary();
    void chooseExportFile();

    PassingsModel* m_model;
    QTableView* m_table;
    QLabel* m_summary;
    QStandardItemModel* m_transponders;
    QTableView* m_transponderTable;
};

}  // namespace orvek
