/*
 * Tests the passings table model and its view by feeding them encoded passing frames and reading
 * back cells, roles and the log's counts. Frames queue in addFrame, and rows appear only after
 * flush, so every test calls flush before reading. From the progressives in arrival order, the
 * model adds gap rows for skipped numbers and marks repeats and damaged frames, keeping a separate
 * numbering per link. The view adds a summary line, a CSV export and a missing-count signal on top
 * of the model.
 */
#include "console/readers/PassingsModel.h"
#include "console/readers/PassingsView.h"
#include "tests/monitoring/ReportFrames.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using test::PassingFields;
using test::PassingFrame;

// Builds one encoded passing frame; apart from progressive, battery and reader ID every field
// keeps its PassingFields default, so all frames here share one transponder and the summaries
// count it as 1.
std::vector<std::uint8_t> Passing(std::uint32_t progressive, std::uint8_t battery = 0, std::uint8_t reader = 1)
{
    PassingFields fields;
    fields.progressive = progressive;
    fields.battery = battery;
    fields.readerId = reader;
    return PassingFrame(fields);
}

// Display text of one cell, read through data() with the default role.
QString Cell(const PassingsModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// Collects a column's display texts from top to bottom, in the model's current row order, so after
// a sort it reflects the sorted order.
QStringList Column(const PassingsModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) texts.append(Cell(model, row, column));
    return texts;
}

TEST(PassingsModel, GapAndRepeatRowsInArrivalOrder)
{
    PassingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Trace: 16 and 17 are consecutive; 21 skips 18–20, so a gap row of 3 goes before it; the
    // second 17 is below the highest seen and becomes a repeat, not a gap; 22 continues from 21,
    // and 24 skips 23, giving a gap of 1.
    for (const std::uint32_t progressive : {16u, 17u, 21u, 17u, 22u, 24u}) model.addFrame(Passing(progressive), 1000);
    // A status frame is taken in but adds no row.
    model.addFrame(test::StatusFrame({}), 1000);  // not a passing
    EXPECT_EQ(model.rowCount(), 0) << "rows wait for the event-loop turn";
    model.flush();

    EXPECT_EQ(Column(model, PassingsModel::Progressive),
              (QStringList{"16", "17", "18–20", "21", "17", "22", "23", "24"}));
    EXPECT_EQ(Column(model, PassingsModel::Note),
              (QStringList{"", "", "mancano 18–20 (3)", "", "ripetuto", "", "manca 23 (1)", ""}));
    // A gap row's text also fills the Received column, not only Note.
    EXPECT_EQ(Cell(model, 2, PassingsModel::Received), "mancano 18–20 (3)");
    using Kind = PassingsModel::RowKind;
    EXPECT_EQ(model.data(model.index(2, 0), PassingsModel::RowKindRole).toInt(), static_cast<int>(Kind::Gap));
    EXPECT_EQ(model.data(model.index(4, 0), PassingsModel::RowKindRole).toInt(), static_cast<int>(Kind::Repeated));
    EXPECT_TRUE(model.data(model.index(2, PassingsModel::Note), Qt::BackgroundRole).isValid());
    // The missing count sums gap sizes, 3 + 1 = 4, not the number of gap rows.
    EXPECT_EQ(model.log().Progress().MissingCount(), 4u);
}

TEST(PassingsModel, DamagedReportIsAMarkedRowThatCountsForNothing)
{
    PassingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addFrame(Passing(1), 0);
    std::vector<std::uint8_t> damaged = Passing(2);
    damaged[10] ^= 0x80;  // the progressive's bit 23 flipped: the checksum no longer matches
    // addFrame returns true for the damaged frame as well: it is accepted and shown, not dropped.
    EXPECT_TRUE(model.addFrame(damaged, 0));
    model.addFrame(Passing(2), 0);
    model.addFrame(Passing(3), 0);
    model.flush();

    // The damaged row shows the flipped value, 2 + 2^23 = 8388610, yet opens no gap after 1 and
    // does not turn the later 2 into a repeat; only the three good frames become records.
    EXPECT_EQ(Column(model, PassingsModel::Progressive), (QStringList{"1", "8388610", "2", "3"}));
    EXPECT_EQ(Column(model, PassingsModel::Note), (QStringList{"", "danneggiato", "", ""}));
    EXPECT_EQ(model.data(model.index(1, 0), PassingsModel::RowKindRole).toInt(),
              static_cast<int>(PassingsModel::RowKind::Damaged));
    EXPECT_TRUE(model.data(model.index(1, PassingsModel::Transponder), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(1, PassingsModel::Transponder), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(model.log().Progress().MissingCount(), 0u);
    EXPECT_EQ(model.log().RepeatedCount(), 0u);
    EXPECT_EQ(model.log().Records().size(), 3u);

    model.sort(PassingsModel::Progressive, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, PassingsModel::Progressive), (QStringList{"8388610", "3", "2", "1"}));
    // All four frames arrived at time 0, so sorting ascending by Received gives back arrival order
    // here.
    model.sort(PassingsModel::Received, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, PassingsModel::Progressive), (QStringList{"1", "8388610", "2", "3"}));
}

TEST(PassingsModel, LowBatteryMarksItsCellOnly)
{
    PassingsModel model;
    // Battery value 1 paints only that row's Battery cell red; value 2 and every other cell in the
    // row get no background.
    model.addFrame(Passing(1, 1), 0);
    model.addFrame(Passing(2, 2), 0);
    model.flush();
    EXPECT_EQ(model.data(model.index(0, PassingsModel::Battery), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model.data(model.index(0, PassingsModel::Progressive), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(1, PassingsModel::Battery), Qt::BackgroundRole).isValid());
}

TEST(PassingsModel, SortsByNumbersAndKeepsNewRowsInPlace)
{
    PassingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Progressives 9, 10 and 100 on reader 1 open gap 11–99; 5 comes from reader 2, whose
    // numbering is separate, so no gap is made between 100 and 5.
    for (const std::uint32_t progressive : {9u, 10u, 100u}) model.addFrame(Passing(progressive), 0);
    model.addFrame(Passing(5, 0, 2), 0);
    model.flush();
    // Sorting compares numbers, not text, so 100 comes before 10 and 9; a gap row sorts by its
    // first number, placing 11–99 between 100 and 10.
    model.sort(PassingsModel::Progressive, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, PassingsModel::Progressive), (QStringList{"100", "11–99", "10", "9", "5"}));

    // Rows added after a sort go straight into their sorted place: 50 lands after 100, and its gap
    // 6–49 from reader 2's 5 sorts by 6, between 9 and 5.
    model.addFrame(Passing(50, 0, 2), 0);
    model.flush();
    EXPECT_EQ(Column(model, PassingsModel::Progressive), (QStringList{"100", "50", "11–99", "10", "9", "6–49", "5"}));

    // With all receive times equal, ascending Received gives arrival order, with each gap row just
    // before the passing that revealed it.
    model.sort(PassingsModel::Received, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, PassingsModel::Progressive), (QStringList{"9", "10", "11–99", "100", "5", "6–49", "50"}));
}

TEST(PassingsModel, ClearEmptiesTableAndCounts)
{
    PassingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addFrame(Passing(1), 0);
    model.addFrame(Passing(3), 0);
    model.flush();
    // clear empties the rows and resets the log, so 7 afterwards opens no gap from the old highest
    // value, 3.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.log().Progress().MissingCount(), 0u);
    model.addFrame(Passing(7), 0);
    model.flush();
    EXPECT_EQ(Column(model, PassingsModel::Progressive), QStringList{"7"});
}

TEST(PassingsView, SummaryAndCsvExport)
{
    PassingsView view;
    // Receive times are epoch milliseconds one second apart; the CSV writes them as UTC ISO text
    // with milliseconds.
    view.addFrame(Passing(1), 1'797'089'400'000);
    view.addFrame(Passing(4), 1'797'089'401'000);
    view.addFrame(Passing(1), 1'797'089'402'000);
    view.model()->flush();
    // From 1, 4, 1: three passings, the second 1 a repeat, 2 and 3 missing as one gap, and a
    // single transponder.
    EXPECT_EQ(view.summaryText(), "Transiti: 3   Ripetuti: 1   Mancanti: 2 (buchi: 1)   Transponder: 1");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("transiti.csv");
    // exportCsv returns an empty string on success and an error text otherwise.
    EXPECT_EQ(view.exportCsv(path), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "received,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark");
    EXPECT_EQ(lines[2], "2026-12-12T15:30:01.000Z,1,4,123456,2026-12-12 15:30:00,5000,3,0,80,");
    // A repeated passing carries "repeated" in the last column, mark.
    EXPECT_TRUE(lines[3].endsWith(",repeated"));

    // A folder that does not exist makes the write fail, and the returned message starts with
    // "Impossibile scrivere".
    EXPECT_TRUE(view.exportCsv(dir.filePath("no/such/folder/x.csv")).startsWith("Impossibile scrivere"));
}

// Two readers, both with reader ID 1, on links 0 and 4, their progressives interleaved.
const std::vector<NamedReader> kTwoReaders{{0, "Partenza"}, {4, "Arrivo, lato A"}};

// Feeds seven passings that alternate between links 0 and 4, one second apart, starting one second
// after the base time, then flushes; link 0 gets 10, 11, 14 and link 4 gets 200, 201, 201, 202.
void FeedTwoReaders(PassingsModel& model)
{
    const std::pair<std::uint16_t, std::uint32_t> passings[] = {{0, 10}, {4, 200}, {0, 11}, {4, 201},
                                                                {0, 14}, {4, 201}, {4, 202}};
    std::int64_t receivedMs = 1'797'089'400'000;
    for (const auto& [link, progressive] : passings) model.addFrame(Passing(progressive), receivedMs += 1000, link);
    model.flush();
}

TEST(PassingsModel, ReaderColumnNamesEachRowsReaderWhenThereAreSeveral)
{
    PassingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Before any readers are set only the base columns exist; setting two readers adds ReaderName
    // as the last column.
    EXPECT_EQ(model.columnCount(), PassingsModel::kColumnCount);
    model.setReaders(kTwoReaders);
    ASSERT_EQ(model.columnCount(), PassingsModel::ReaderName + 1);
    EXPECT_EQ(model.headerData(PassingsModel::ReaderName, Qt::Horizontal).toString(), "Lettore");
    FeedTwoReaders(model);

    // No gap between the two readers' progressives: only 12–13 of the first is missing.
    EXPECT_EQ(Column(model, PassingsModel::Progressive),
              (QStringList{"10", "200", "11", "201", "12–13", "14", "201", "202"}));
    EXPECT_EQ(Column(model, PassingsModel::ReaderName),
              (QStringList{"Partenza", "Arrivo, lato A", "Partenza", "Arrivo, lato A", "Partenza", "Partenza",
                           "Arrivo, lato A", "Arrivo, lato A"}));
    EXPECT_EQ(Column(model, PassingsModel::Note),
              (QStringList{"", "", "", "", "mancano 12–13 (2)", "", "ripetuto", ""}));

    // Ascending by name puts "Arrivo, lato A" before "Partenza", and each reader's rows keep their
    // arrival order.
    model.sort(PassingsModel::ReaderName, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, PassingsModel::Progressive),
              (QStringList{"200", "201", "201", "202", "10", "11", "12–13", "14"}));
    model.sort(PassingsModel::Received, Qt::AscendingOrder);

    // With a single reader the ReaderName column goes away again, and its header returns an
    // invalid value.
    model.setReaders({{0, "Partenza"}});
    EXPECT_EQ(model.columnCount(), PassingsModel::kColumnCount);
    EXPECT_FALSE(model.headerData(PassingsModel::ReaderName, Qt::Horizontal).isValid());
}

TEST(PassingsView, SummaryLinePerReaderAndCsvWithTheReadersName)
{
    PassingsView view;
    view.setReaders(kTwoReaders);
    FeedTwoReaders(*view.model());
    // With several readers the summary has one line per reader, labelled by its name, then one
    // transponder line covering all of them.
    EXPECT_EQ(view.summaryText(),
              "Partenza: Transiti: 3   Ripetuti: 0   Mancanti: 2 (buchi: 1)\n"
              "Arrivo, lato A: Transiti: 4   Ripetuti: 1   Mancanti: 0 (buchi: 0)\n"
              "Transponder: 1");
    const QHeaderView* header = view.findChild<QTableView*>("passingsTable")->horizontalHeader();
    // The view shows ReaderName right after Received on screen, although it is the last column in
    // the model.
    EXPECT_EQ(header->visualIndex(PassingsModel::ReaderName), header->visualIndex(PassingsModel::Received) + 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("transiti.csv");
    EXPECT_EQ(view.exportCsv(path), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "received,reader_name,reader,prog,transponder,reader_clock,tempo,redundancy,battery,code,mark");
    EXPECT_EQ(lines[1], "2026-12-12T15:30:01.000Z,Partenza,1,10,123456,2026-12-12 15:30:00,5000,3,0,80,");
    EXPECT_TRUE(lines[2].startsWith("2026-12-12T15:30:02.000Z,\"Arrivo, lato A\",1,200,")) << lines[2].toStdString();
}

TEST(PassingsView, TellsEachReadersMissingPassings)
{
    PassingsView view;
    view.setReaders(kTwoReaders);
    // missingCountChanged carries a missing count and the link it belongs to.
    QSignalSpy missing(&view, &PassingsView::missingCountChanged);
    FeedTwoReaders(*view.model());
    // One emission per reader at the flush: 2 for link 0 and 0 for link 4.
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0][0].value<quint64>(), 2u);
    EXPECT_EQ(missing[0][1].value<std::uint16_t>(), 0);
    EXPECT_EQ(missing[1][0].value<quint64>(), 0u);
    EXPECT_EQ(missing[1][1].value<std::uint16_t>(), 4);
}

}  // namespace
}  // namespace orvek
