#include "console/readers/PassingsView.h"

#include "console/readers/PassingsModel.h"
#include "monitoring/PassingCsv.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace orvek {

namespace {

struct WidestText {
    int column;
    const char* text;
};

// The widest text each column shows in practice: a gap's note in the first column of its row
// (the note column then only repeats it), progressives and times of a day's race.
constexpr WidestText kPassingsWidestTexts[] = {
    {PassingsModel::Received, "mancano 1000–1099 (100)"},
    {PassingsModel::Reader, "255"},
    {PassingsModel::Progressive, "1000–1099"},
    {PassingsModel::Transponder, "9999999"},
    {PassingsModel::ReaderClock, "26-12-12 15.30.00"},
    {PassingsModel::Tempo, "99999999"},
    {PassingsModel::Redundancy, "65535"},
    {PassingsModel::Battery, "255"},
    {PassingsModel::Code, "90"},
    {PassingsModel::Note, "recuperato"},
};
constexpr WidestText kTransponderWidestTexts[] = {
    {0, "9999999"}, {1, "99999"}, {2, "00:00:00"}, {3, "00:00:00"}};

// Sizes each column to its widest text or its header, whichever is wider; only the column the
// table is sorted by makes room for the sort mark. Again whenever the sort column changes.
void FitColumns(QTableView& table, std::span<const WidestText> texts)
{
    const auto fit = [&table, texts] {
        const QStyle* style = table.style();
        const QHeaderView* header = table.horizontalHeader();
        const int padding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 4;
        const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int sortMark = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + headerMargin;
        for (const WidestText& widest : texts) {
            const int cell = table.fontMetrics().horizontalAdvance(QString::fromUtf8(widest.text)) + padding;
            const QString caption = table.model()->headerData(widest.column, Qt::Horizontal).toString();
            int heading = header->fontMetrics().horizontalAdvance(caption) + 2 * headerMargin + padding;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == widest.column) heading += sortMark;
            table.setColumnWidth(widest.column, std::max(cell, heading));
        }
    };
    fit();
    QObject::connect(table.horizontalHeader(), &QHeaderView::sortIndicatorChanged, &table, fit);
}

}  // namespace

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
    m_table->sortByColumn(PassingsModel::Received, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    FitColumns(*m_table, kPassingsWidestTexts);

    m_summary->setObjectName("passingsSummary");
    m_transponders->setHorizontalHeaderLabels({"Transp.ID", "Transiti", "Primo", "Ultimo"});
    m_transponderTable->setObjectName("transponderTable");
    m_transponderTable->setModel(m_transponders);
    m_transponderTable->setSortingEnabled(true);
    m_transponderTable->verticalHeader()->setVisible(false);
    m_transponderTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_transponderTable->verticalHeader()->setDefaultSectionSize(m_table->verticalHeader()->defaultSectionSize());
    FitColumns(*m_transponderTable, kTransponderWidestTexts);

    auto* exportButton = new QPushButton("Esporta CSV…");
    exportButton->setObjectName("exportPassings");
    connect(exportButton, &QPushButton::clicked, this, &PassingsView::chooseExportFile);

    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(exportButton);
    // The passings take the page's whole width, which their ten columns need; the tally of
    // the transponders goes under them.
    auto* tables = new QSplitter(Qt::Vertical);
    tables->setObjectName("passingsSplitter");
    tables->setChildrenCollapsible(false);
    tables->addWidget(m_table);
    tables->addWidget(m_transponderTable);
    tables->setStretchFactor(0, 3);
    tables->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(tables, 1);

    connect(m_model, &PassingsModel::summaryChanged, this, &PassingsView::refreshSummary);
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
    m_transponders->setRowCount(static_cast<int>(tallies.size()));
    const auto timeText = [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("hh:mm:ss"); };
    int row = 0;
    for (const auto& [transponder, tally] : tallies) {
        auto* id = new QStandardItem;
        id->setData(static_cast<std::int32_t>(transponder), Qt::DisplayRole);
        auto* count = new QStandardItem;
        count->setData(static_cast<qulonglong>(tally.passings), Qt::DisplayRole);
        m_transponders->setItem(row, 0, id);
        m_transponders->setItem(row, 1, count);
        m_transponders->setItem(row, 2, new QStandardItem(timeText(tally.firstReceivedMs)));
        m_transponders->setItem(row, 3, new QStandardItem(timeText(tally.lastReceivedMs)));
        ++row;
    }
    emit missingCountChanged(m_model->log().Progress().MissingCount());
}

QString PassingsView::exportCsv(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QString("Impossibile scrivere \"%1\": %2").arg(path, file.errorString());
    file.write(QByteArray::fromStdString(PassingCsvHeader() + "\n"));
    for (const PassingRecord& record : m_model->log().Records())
        file.write(QByteArray::fromStdString(PassingCsvRow(record) + "\n"));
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
