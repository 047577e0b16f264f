/*
 * Shows the passings decoded from received frames: a sortable table over PassingsModel, a summary
 * line of counts and a small per-transponder table beside it. Frames reach the model through
 * addFrame. Each summaryChanged from the model rebuilds the summary text and the transponder table
 * and re-emits the missing count. The CSV export writes the header and then one row per record of
 * the model's log.
 */
#include "console/PassingsView.h"

#include "console/PassingsModel.h"
#include "monitoring/PassingCsv.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace orvek {

// The tables and the label are made without a parent; the layouts at the end reparent them to this
// widget.
PassingsView::PassingsView(QWidget* parent)
    : QWidget(parent),
      m_model(new PassingsModel(this)),
      m_table(new QTableView),
      m_summary(new QLabel),
      m_transponders(new QStandardItemModel(0, 4, this)),
      m_transponderTable(new QTableView)
{
    setObjectName("passingsView");
    m_table->setObjectName("passingsTable");
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // Sorting starts on the reception time, oldest first.
    m_table->sortByColumn(PassingsModel::Received, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    // Rows are fixed at the font's height plus 4 pixels; the transponder table copies the same
    // height.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // These are initial pixel widths by column; the last section stretches to fill the rest.
    static constexpr std::pair<int, int> kWidths[] = {
        {PassingsModel::Received, 95}, {PassingsModel::Reader, 30},      {PassingsModel::Progressive, 70},
        {PassingsModel::Transponder, 75}, {PassingsModel::ReaderClock, 130}, {PassingsModel::Tempo, 70},
        {PassingsModel::Redundancy, 50}, {PassingsModel::Battery, 35},    {PassingsModel::Code, 35},
    };
    for (const auto& [column, width] : kWidths) m_table->setColumnWidth(column, width);

    m_summary->setObjectName("passingsSummary");
    // Four columns: transponder, passings, and first and last reception time.
    m_transponders->setHorizontalHeaderLabels({"Transp.ID", "Transiti", "Primo", "Ultimo"});
    m_transponderTable->setObjectName("transponderTable");
    m_transponderTable->setModel(m_transponders);
    m_transponderTable->setSortingEnabled(true);
    m_transponderTable->verticalHeader()->setVisible(false);
    m_transponderTable->horizontalHeader()->setStretchLastSection(true);
    // The table is read-only because its rows are rebuilt from the log on every summary change.
    m_transponderTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_transponderTable->verticalHeader()->setDefaultSectionSize(m_table->verticalHeader()->defaultSectionSize());
    m_transponderTable->setMaximumWidth(260);
    for (const int column : {0, 1}) m_transponderTable->setColumnWidth(column, 65);

    auto* exportButton = new QPushButton("Esporta CSV…");
    exportButton->setObjectName("exportPassings");
    connect(exportButton, &QPushButton::clicked, this, &PassingsView::chooseExportFile);

    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(exportButton);
    auto* tables = new QHBoxLayout;
    tables->addWidget(m_table, 1);
    tables->addWidget(m_transponderTable);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addLayout(tables, 1);

    connect(m_model, &PassingsModel::summaryChanged, this, &PassingsView::refreshSummary);
    // The summary and transponder table are filled once at construction, before any summaryChanged
    // arrives.
    refreshSummary();
}

void PassingsView::addFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs)
{
    m_model->addFrame(frame, receivedMs);
}

void PassingsView::clear() { m_model->clear(); }

QString PassingsView::summaryText() const
{
    const PassingLog& log = m_model->log();
    return QString("Transiti: %1   Ripetuti: %2   Mancanti: %3 (buchi: %4)   Transponder: %5")
        .arg(log.Records().size())
        .arg(log.RepeatedCount())
        .arg(log.Progress().MissingCount())
        .arg(log.Gaps().size())
        .arg(log.Transponders().size());
}

void PassingsView::refreshSummary()
{
    m_summary->setText(summaryText());
    // Transponders are few (a race's field), so their table is rebuilt whole.
    const auto& tallies = m_model->log().Transponders();
    // Setting the row count first sizes the table to the current tallies and drops the rows of a
    // larger earlier set; setItem then replaces each cell.
    m_transponders->setRowCount(static_cast<int>(tallies.size()));
    // Reception times are milliseconds since the epoch, shown as local hh:mm:ss.
    const auto timeText = [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("hh:mm:ss"); };
    int row = 0;
    for (const auto& [transponder, tally] : tallies) {
        auto* id = new QStandardItem;
        // Numbers are stored as display data rather than as text, so sorting compares them as
        // numbers, e.g. 9 before 10.
        id->setData(static_cast<std::int32_t>(transponder), Qt::DisplayRole);
        auto* count = new QStandardItem;
        count->setData(static_cast<qulonglong>(tally.passings), Qt::DisplayRole);
        m_transponders->setItem(row, 0, id);
        m_transponders->setItem(row, 1, count);
        m_transponders->setItem(row, 2, new QStandardItem(timeText(tally.firstReceivedMs)));
        m_transponders->setItem(row, 3, new QStandardItem(timeText(tally.lastReceivedMs)));
        ++row;
    }
    // The signal is emitted on every refresh, even when the count is unchanged.
    emit missingCountChanged(m_model->log().Progress().MissingCount());
}

// Returns an empty string on success, otherwise an Italian message with the path and Qt's error
// text.
QString PassingsView::exportCsv(const QString& path) const
{
    QFile file(path);
    // Text mode writes each "\n" as the platform's line ending, and Truncate drops any earlier
    // content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QString("Impossibile scrivere \"%1\": %2").arg(path, file.errorString());
    file.write(QByteArray::fromStdString(PassingCsvHeader() + "\n"));
    for (const PassingRecord& record : m_model->log().Records())
        file.write(QByteArray::fromStdString(PassingCsvRow(record) + "\n"));
    // Write errors show up when the buffered data is flushed; the file closes when it goes out of
    // scope.
    if (!file.flush()) return QString("Impossibile scrivere \"%1\": %2").arg(path, file.errorString());
    return {};
}

void PassingsView::chooseExportFile()
{
    const QString path = QFileDialog::getSaveFileName(this, "Esporta transiti", "transiti.csv", "CSV (*.csv)");
    if (path.isEmpty()) return;
    if (const QString error = exportCsv(path); !error.isEmpty())
        QMessageBox::critical(this, "Errore", error);
}

}  // namespace orvek
