/*
 * Builds the passings page: a PassingsModel in a sortable table, a summary label, a
 * per-transponder tally table under it in a vertical splitter, and a CSV export button. Frames go
 * through addFrame straight to the model. The model's summaryChanged signal drives refreshSummary,
 * which rewrites the label, rebuilds the tally and emits missingCountChanged once per reader.
 * Column widths come from sample widest texts, not from the data, and are recomputed whenever a
 * table's sort column changes, since only the sorted column reserves room for the sort mark.
 * setReaders may add the reader-name column, which is then moved beside the received time and
 * sized to the widest reader name.
 */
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
#include <map>
#include <span>

namespace orvek {

namespace {

// Pairs a column with a sample text whose width that column must fit; the text is UTF-8 and
// converted only when measured.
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
// The tally's columns in the order of its header labels: identifier, passing count, first and last
// time.
constexpr WidestText kTransponderWidestTexts[] = {
    {0, "9999999"}, {1, "99999"}, {2, "00:00:00"}, {3, "00:00:00"}};

// The width that shows the column's widest text or its header, whichever is wider; only the
// column the table is sorted by makes room for the sort mark.
int FittedWidth(const QTableView& table, int column, const QString& widest)
{
    const QStyle* style = table.style();
    const QHeaderView* header = table.horizontalHeader();
    // Cell padding is the focus frame margin plus one on each side, plus four; for example, a
    // margin of 2 gives 2*(2+1)+4 = 10 pixels.
    const int padding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 4;
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The sort mark plus one more header margin, added to the heading only when this column holds
    // the sort indicator.
    const int sortMark = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + headerMargin;
    const int cell = table.fontMetrics().horizontalAdvance(widest) + padding;
    // The caption is read from the model, so the table must have its model set before its columns
    // are fitted.
    const QString caption = table.model()->headerData(column, Qt::Horizontal).toString();
    int heading = header->fontMetrics().horizontalAdvance(caption) + 2 * headerMargin + padding;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column) heading += sortMark;
    return std::max(cell, heading);
}

// Sizes each column to fit; again whenever the sort column changes.
void FitColumns(QTableView& table, std::span<const WidestText> texts)
{
    // Captures the table by reference and the span by value; the spans passed in view the static
    // arrays above, so they outlive the connection.
    const auto fit = [&table, texts] {
        for (const WidestText& widest : texts)
            table.setColumnWidth(widest.column, FittedWidth(table, widest.column, QString::fromUtf8(widest.text)));
    };
    fit();
    // The table is the connection's context, so the refit stops when the table is destroyed; every
    // listed column is refitted because the mark may leave one column and land on another.
    QObject::connect(table.horizontalHeader(), &QHeaderView::sortIndicatorChanged, &table, fit);
}

}  // namespace

// The tables and the label are created without a parent and become owned once they are placed in
// the splitter and the layouts below.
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
    // Set before FitColumns, so the Received column's first width already includes the sort mark.
    m_table->sortByColumn(PassingsModel::Received, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // Fixed rows of one text line plus four pixels, never resized to their contents.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last visible column takes any leftover width.
    m_table->horizontalHeader()->setStretchLastSection(true);
    FitColumns(*m_table, kPassingsWidestTexts);

    m_summary->setObjectName("passingsSummary");
    m_transponders->setHorizontalHeaderLabels({"Transp.ID", "Transiti", "Primo", "Ultimo"});
    m_transponderTable->setObjectName("transponderTable");
    m_transponderTable->setModel(m_transponders);
    m_transponderTable->setSortingEnabled(true);
    m_transponderTable->verticalHeader()->setVisible(false);
    m_transponderTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Same row height as the passings table.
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
    // Extra height is shared three to one between the passings and the tally.
    tables->setStretchFactor(0, 3);
    tables->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(tables, 1);

    connect(m_model, &PassingsModel::summaryChanged, this, &PassingsView::refreshSummary);
    // The reader-name column is not in kPassingsWidestTexts, so this handler refits it on sort
    // changes.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &PassingsView::fitReaderColumn);
    // Fills the label and the tally once for the empty log.
    refreshSummary();
}

void PassingsView::setReaders(const std::vector<NamedReader>& readers)
{
    // Remembered so the name column is moved only when it first appears, not on every call.
    const bool named = m_model->namesReaders();
    m_model->setReaders(readers);
    // Beside the time, where the eye starts reading a row.
    QHeaderView* header = m_table->horizontalHeader();
    // For example, when Received is still first, the name column goes from the end to visual index
    // 1.
    if (m_model->namesReaders() && !named)
        header->moveSection(header->visualIndex(PassingsModel::ReaderName),
                            header->visualIndex(PassingsModel::Received) + 1);
    // Refitted on every call, since the names may change while the column stays.
    fitReaderColumn();
}

void PassingsView::fitReaderColumn()
{
    // Without the name column there is nothing to size.
    if (!m_model->namesReaders()) return;
    QString widest;
    // Keeps the name with the widest advance in the view's font, which is not always the longest
    // string.
    for (const NamedReader& reader : m_model->readers())
        if (fontMetrics().horizontalAdvance(reader.name) > fontMetrics().horizontalAdvance(widest))
            widest = reader.name;
    m_table->setColumnWidth(PassingsModel::ReaderName, FittedWidth(*m_table, PassingsModel::ReaderName, widest));
}

void PassingsView::addFrame(std::span<const std::uint8_t> frame, std::int64_t receivedMs, std::uint16_t link)
{
    // The model's answer, whether the frame was a passing report, is dropped here.
    m_model->addFrame(frame, receivedMs, link);
}

void PassingsView::clear() { m_model->clear(); }

QString PassingsView::summaryText() const
{
    const PassingLog& log = m_model->log();
    // Formats one reader's counts, or the whole log's.
    const auto counts = [&](std::uint64_t passings, std::uint64_t repeated, std::uint64_t missing, std::uint64_t gaps) {
        return QString("Transiti: %1   Ripetuti: %2   Mancanti: %3 (buchi: %4)")
            .arg(passings)
            .arg(repeated)
            .arg(missing)
            .arg(gaps);
    };
    const QString transponders = QString("Transponder: %1").arg(log.Transponders().size());
    // With one reader the log-wide totals are that reader's, all on one line, e.g. "Transiti: 12
    // Ripetuti: 1   Mancanti: 3 (buchi: 2)   Transponder: 5".
    if (!m_model->namesReaders()) {
        return counts(log.Records().size(), log.RepeatedCount(), log.Progress().MissingCount(), log.Gaps().size()) +
               "   " + transponders;
    }
    QStringList lines;
    for (const NamedReader& reader : m_model->readers()) {
        const auto tally = log.Links().find(reader.link);
        // A reader not yet among the log's link tallies gets a default-constructed LinkTally.
        const LinkTally counted = tally == log.Links().end() ? LinkTally{} : tally->second;
        lines.append(
            reader.name + ": " +
            counts(counted.passings, counted.repeated, log.Progress().MissingCount(reader.link), counted.gaps));
    }
    // The transponder count covers all readers together, on its own last line.
    lines.append(transponders);
    return lines.join('\n');
}

void PassingsView::refreshSummary()
{
    m_summary->setText(summaryText());
    // Transponders are few (a race's field), so their table is rebuilt whole.
    const auto& tallies = m_model->log().Transponders();
    // Sets the row count to the current number of transponders; every cell of these rows is then
    // replaced by setItem.
    m_transponders->setRowCount(static_cast<int>(tallies.size()));
    // Local wall-clock time of a millisecond timestamp, to the second.
    const auto timeText = [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("hh:mm:ss"); };
    int row = 0;
    for (const auto& [transponder, tally] : tallies) {
        auto* id = new QStandardItem;
        // Stored as numbers rather than text, so sorting these columns compares values.
        id->setData(static_cast<std::int32_t>(transponder), Qt::DisplayRole);
        auto* count = new QStandardItem;
        count->setData(static_cast<qulonglong>(tally.passings), Qt::DisplayRole);
        m_transponders->setItem(row, 0, id);
        m_transponders->setItem(row, 1, count);
        m_transponders->setItem(row, 2, new QStandardItem(timeText(tally.firstReceivedMs)));
        m_transponders->setItem(row, 3, new QStandardItem(timeText(tally.lastReceivedMs)));
        ++row;
    }
    // Emitted for each reader, whether or not its count changed.
    for (const NamedReader& reader : m_model->readers())
        emit missingCountChanged(m_model->log().Progress().MissingCount(reader.link), reader.link);
}

QString PassingsView::exportCsv(const QString& path) const
{
    QFile file(path);
    // Truncate, so a shorter export leaves no tail of an older file; Text, so line ends follow the
    // platform.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QString("Impossibile scrivere \"%1\": %2").arg(path, file.errorString());
    const PassingLog& log = m_model->log();
    const bool named = m_model->namesReaders();
    std::map<std::uint16_t, std::string> names;
    // Each link with a tally is resolved to a name once, not once per row.
    for (const auto& [link, tally] : log.Links()) names[link] = m_model->readerName(link).toStdString();
    file.write(QByteArray::fromStdString((named ? NamedPassingCsvHeader() : PassingCsvHeader()) + "\n"));
    for (std::size_t i = 0; i < log.Records().size(); ++i) {
        const PassingRecord& record = log.Records()[i];
        const std::string row = named ? NamedPassingCsvRow(record, names[log.LinkOf(i)]) : PassingCsvRow(record);
        file.write(QByteArray::fromStdString(row + "\n"));
    }
    // Buffered bytes are written out here, so a write failure is reported with the same message
    // form as a failed open.
    if (!file.flush()) return QString("Impossibile scrivere \"%1\": %2").arg(path, file.errorString());
    return {};
}

void PassingsView::chooseExportFile()
{
    const QString path = QFileDialog::getSaveFileName(this, "Esporta transiti", "transiti.csv", "CSV (*.csv)");
    // A cancelled dialog writes nothing.
    if (path.isEmpty()) return;
    if (const QString error = exportCsv(path); !error.isEmpty())
        QMessageBox::critical(this, "Errore", error);
}

}  // namespace orvek
