/*
 * Checks the reader status plots and the view that holds them. A decimated drawing of a quantity
 * must match, pixel for pixel, a line drawn from each sample to the next, and plot rows must span
 * the area. The view turns received status frames into plots, captions, a clock-drift button and a
 * health line. The view is fed through addFrame, linkChanged and setLostPassings with explicit
 * receipt times, so every expected text follows from the times given. With several readers, each
 * reader's reports are kept apart, and only the reader chosen in the combo box is plotted and
 * offered a clock correction.
 */
#include "console/readers/ReaderStatusView.h"
#include "console/readers/StatusPlot.h"
#include "tests/monitoring/ReportFrames.h"
#include "tests/support/MessageBoxAnswer.h"

#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>

namespace orvek {
namespace {

// Plot area covering x 10..309 and y 5..124, because QRect's right() and bottom() are inclusive.
// It is offset from the image corner, and the comparison scans the whole image, so strokes past
// any edge of the area count as well.
constexpr QRect kArea(10, 5, 300, 120);

QImage Blank()
{
    // Width right() + 11 = 320 and height bottom() + 6 = 130 leave margins of 10 pixels on the
    // right and 5 below, the same as on the left and above.
    QImage image(kArea.right() + 11, kArea.bottom() + 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The plain drawing: a line from every sample to the next, each sample in its pixel column.
QImage PlainDrawing(const std::vector<StatusSample>& samples, std::int64_t fromMs, std::int64_t toMs, ValueRange range)
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setPen(PlotPen(Qt::black));
    // The first sample has no predecessor, so value_or draws a zero-length line at its own point.
    // QuantityOf's result is dereferenced, so every sample passed in must carry a humidity value.
    std::optional<QPoint> previous;
    for (const StatusSample& sample : samples) {
        const QPoint point(kArea.left() + ColumnOf(sample.receivedMs, fromMs, toMs, kArea.width()),
                           PlotRow(*QuantityOf(sample, StatusQuantity::Humidity), kArea, range));
        painter.drawLine(previous.value_or(point), point);
        previous = point;
    }
    return image;
}

QImage DecimatedDrawing(const std::vector<StatusSample>& samples, std::int64_t fromMs, std::int64_t toMs,
                        ValueRange range)
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setPen(PlotPen(Qt::black));
    // DecimateColumns is given the column count kArea.width(), and DrawPlotColumns strokes its
    // result. The test below requires this pair to give exactly PlainDrawing's image.
    DrawPlotColumns(painter, DecimateColumns(samples, StatusQuantity::Humidity, fromMs, toMs, kArea.width()), kArea,
                    range);
    return image;
}

struct SeriesCase {
    const char* name;
    int count;
    // value and time build sample i. value also receives the case's generator, which only the
    // noise case uses.
    std::function<std::uint8_t(int index, std::mt19937& random)> value;
    std::function<std::int64_t(int index)> time;
};

TEST(StatusPlot, DecimatedDrawingEqualsThePlainOne)
{
    // Case one puts about 333 samples into each of the 300 columns (100000 samples, 5 s apart).
    // Case two hides a single 250 among values between 10 and 90, so a column that lost its
    // extreme would show. Case three leaves most columns empty. Case four jumps 4,000,000 ms after
    // sample 1500, leaving a wide run of columns with no sample.
    const std::vector<SeriesCase> cases = {
        {"noise, many samples per column", 100000,
         [](int, std::mt19937& random) { return static_cast<std::uint8_t>(random() % 100); },
         [](int i) { return std::int64_t{i} * 5000; }},
        {"slow wave with a one-sample spike", 20000,
         [](int i, std::mt19937&) {
             return static_cast<std::uint8_t>(i == 7777 ? 250 : 50 + 40 * std::sin(i / 900.0));
         },
         [](int i) { return std::int64_t{i} * 5000; }},
        {"fewer samples than columns", 40,
         [](int i, std::mt19937&) { return static_cast<std::uint8_t>(i * 6 % 90); },
         [](int i) { return std::int64_t{i} * 5000; }},
        {"silence in the middle", 3000,
         [](int i, std::mt19937&) { return static_cast<std::uint8_t>(i % 37); },
         [](int i) { return std::int64_t{i} * 1000 + (i > 1500 ? 4'000'000 : 0); }},
    };
    for (const SeriesCase& c : cases) {
        // Re-seeded for each case, so each case's noise is the same on every run.
        std::mt19937 random(7);
        std::vector<StatusSample> samples(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            samples[static_cast<std::size_t>(i)].receivedMs = c.time(i);
            samples[static_cast<std::size_t>(i)].humidity = c.value(i, random);
        }
        // 0..255 covers every uint8_t value, so no sample falls outside the range.
        const ValueRange range{0, 255};
        // The span runs from the first sample to the last, so the samples cover the whole span
        // given to ColumnOf.
        const std::int64_t fromMs = samples.front().receivedMs;
        const std::int64_t toMs = samples.back().receivedMs;
        const QImage plain = PlainDrawing(samples, fromMs, toMs, range);
        const QImage decimated = DecimatedDrawing(samples, fromMs, toMs, range);
        int differing = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) differing += plain.pixel(x, y) != decimated.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST(StatusPlot, RowsSpanTheAreaAndAFlatRangeSitsInTheMiddle)
{
    // With range {0, 10}, 0 maps to the bottom row (124) and 10 to the top row (5). 99 lies above
    // the range and stays on the top row. A range with equal ends has no scale, so 3 sits at 5 +
    // 120 / 2 = 65.
    EXPECT_EQ(PlotRow(0, kArea, {0, 10}), kArea.bottom());
    EXPECT_EQ(PlotRow(10, kArea, {0, 10}), kArea.top());
    EXPECT_EQ(PlotRow(99, kArea, {0, 10}), kArea.top());
    EXPECT_EQ(PlotRow(3, kArea, {3, 3}), kArea.top() + kArea.height() / 2);
}

TEST(ReaderStatusView, PlotsDriftAndShowsTheSetClockButton)
{
    ReaderStatusView view;
    // Before any status frame there is no drift, and the button is hidden.
    EXPECT_FALSE(view.findChild<QWidget*>("setClockButton")->isVisibleTo(&view));
    const std::vector<std::uint8_t> bytes = test::StatusFrame({});
    const ReceivedFrame frame = ToReceivedFrame(bytes);
    // The reader's clock 26-12-12 15:30:07 local; the frame arrives at 15:30:00 local.
    const std::int64_t receivedLocalMs = 1'797'089'400'000;
    // Turns the local wall-clock time into epoch milliseconds by subtracting the zone's UTC
    // offset, so the expected 7 s drift holds in any time zone.
    const std::int64_t receivedMs =
        receivedLocalMs - QDateTime::fromMSecsSinceEpoch(receivedLocalMs).offsetFromUtc() * std::int64_t{1000};
    view.addFrame(frame, receivedMs);

    const StatusPlot* drift = view.plot(StatusQuantity::ClockDrift);
    ASSERT_NE(drift, nullptr);
    // With a single sample, last, min and max are all 7.
    EXPECT_NEAR(drift->stats().last, 7.0, 1e-9);
    EXPECT_EQ(drift->caption(), "Deriva orologio: 7.0 s   (min 7.0 s, max 7.0 s)");
    // The same frame also fills the supply plot, whose caption uses the same last/min/max layout.
    EXPECT_EQ(view.plot(StatusQuantity::SupplyVoltage)->caption(), "Alimentazione: 12.6V   (min 12.6V, max 12.6V)");
    auto* setClock = view.findChild<QPushButton*>("setClockButton");
    EXPECT_TRUE(setClock->isVisibleTo(&view));
    // The button text carries a sign and a decimal comma, while the captions use a decimal point.
    EXPECT_EQ(setClock->text(), "Correggi deriva di +7,0 s");

    // The button asks first and sends only on yes.
    QSignalSpy requests(&view, &ReaderStatusView::setClockRequested);
    // No comes first, then Yes. Each click shows exactly one question, and only the Yes emits
    // setClockRequested, hence a single request.
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        const test::MessageBoxAnswer answer(button);
        setClock->click();
        ASSERT_EQ(answer.texts().size(), 1);
        EXPECT_EQ(answer.texts()[0], "Impostare l'orologio del lettore sull'ora del PC?");
    }
    EXPECT_EQ(requests.size(), 1);
}

TEST(ReaderStatusView, HealthLineCountsLinkChecksumsAndLosses)
{
    ReaderStatusView view;
    const std::int64_t t0 = 1'797'089'400'000;
    // With no link change and no frame, the line reports no link, zero reconnections and no status
    // received.
    EXPECT_TRUE(view.healthText(t0).startsWith("Collegamento assente   riconnessioni: 0   nessuno stato ricevuto"));
    // Up, down, up: only the second connection counts as a reconnection, hence 1.
    view.linkChanged(true, t0);
    view.linkChanged(false, t0 + 1000);
    view.linkChanged(true, t0 + 2000);
    ReceivedFrame bad = ToReceivedFrame(test::StatusFrame({}));
    // Flipping one bit of the checksum field makes the frame count as a bad checksum.
    bad.checksumField ^= 1;
    view.addFrame(bad, t0 + 3000);
    view.setLostPassings(5);
    // At t0 + 8000 the link has been up since t0 + 2000, shown as local hh:mm:ss. The last status
    // is 5 s old, measured from the frame added at t0 + 3000 even though its checksum failed.
    const QString text = view.healthText(t0 + 8000);
    EXPECT_TRUE(text.contains("Collegamento attivo dalle " + QDateTime::fromMSecsSinceEpoch(t0 + 2000).toString("hh:mm:ss")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("riconnessioni: 1   ultimo stato 5 s fa   checksum errati: 1   transiti persi: 5"))
        << text.toStdString();
}

// Samples every second for 10 s, the link down for 20 s, then 10 s more: no line crosses the
// outage, and the samples on each side are still joined.
TEST(ReaderStatusView, PlotsBreakTheLineWhereTheLinkWasDown)
{
    ReaderStatusView view;
    view.resize(800, 600);
    // Shown and sized so that grab() renders the plot at a real size.
    view.show();
    const ReceivedFrame frame = ToReceivedFrame(test::StatusFrame({}));
    const std::int64_t t0 = 1'797'089'400'000;
    view.linkChanged(true, t0);
    for (int second = 0; second <= 10; ++second) view.addFrame(frame, t0 + second * 1000);
    view.linkChanged(false, t0 + 10'500);
    view.linkChanged(true, t0 + 30'000);
    for (int second = 30; second <= 40; ++second) view.addFrame(frame, t0 + second * 1000);

    auto* plot = view.findChild<StatusPlot*>("statusPlot3");
    ASSERT_EQ(plot->quantity(), StatusQuantity::Humidity);
    const QImage image = plot->grab().toImage();
    const QRect area = plot->plotArea();
    // Scans only the rows strictly inside the area, so the area's border is not taken for the
    // line, and looks for the exact plot colour.
    const auto lineInColumn = [&](double share) {
        const int x = area.left() + static_cast<int>(share * (area.width() - 1));
        for (int y = area.top() + 1; y < area.bottom(); ++y)
            if (image.pixelColor(x, y) == QColor(0, 90, 200)) return true;
        return false;
    };
    // On a 40 s span, shares 0.1 and 0.2 fall in the first run of samples and 0.8 and 0.9 in the
    // second. Shares 0.3 to 0.7 fall between 10.5 s and 30 s, while the link was down.
    for (const double share : {0.1, 0.2, 0.8, 0.9}) EXPECT_TRUE(lineInColumn(share)) << share;
    for (const double share : {0.3, 0.5, 0.7}) EXPECT_FALSE(lineInColumn(share)) << share;
}

// Two readers' reports kept apart: the choice shows one reader's plots, drift and health line
// at a time, and setting the clock goes to the reader shown.
TEST(ReaderStatusView, ReaderChoiceSwitchesPlotsHealthAndClock)
{
    ReaderStatusView view;
    auto* choice = view.findChild<QComboBox*>("statusReader");
    ASSERT_NE(choice, nullptr);
    // With fewer than two readers the combo box stays hidden.
    EXPECT_FALSE(choice->isVisibleTo(&view)) << "one reader: no choice";
    // The readers are links 0 and 3, and the first reader listed is shown.
    view.setReaders({{0, "Partenza"}, {3, "Arrivo"}});
    EXPECT_TRUE(choice->isVisibleTo(&view));
    EXPECT_EQ(choice->currentText(), "Partenza");

    const std::int64_t t0 = 1'797'089'400'000;
    // Local UTC offset in milliseconds, subtracted below so that each frame's receipt time is t0
    // on the local clock.
    const std::int64_t localMs = QDateTime::fromMSecsSinceEpoch(t0).offsetFromUtc() * std::int64_t{1000};
    test::StatusFields start;
    start.supply = 120;  // the reader's clock 7 s ahead of the arrival
    test::StatusFields finish;
    finish.supply = 131;
    finish.clock = {26, 12, 12, 15, 29, 57};  // 3 s behind
    // The third argument is the reader's link, and each report goes to that reader's own plots and
    // drift.
    view.addFrame(ToReceivedFrame(test::StatusFrame(start)), t0 - localMs, 0);
    view.addFrame(ToReceivedFrame(test::StatusFrame(finish)), t0 - localMs, 3);
    // A passing frame with a bad checksum on link 3 raises that reader's checksum count but adds
    // no sample, since reader 3 later shows one sample.
    ReceivedFrame bad = ToReceivedFrame(test::PassingFrame({}));
    bad.checksumField ^= 1;
    view.addFrame(bad, t0 - localMs, 3);
    // Only reader 3's link comes up, so reader 0's health line still reports no link.
    view.linkChanged(true, t0, 3);
    view.setLostPassings(4, 3);
    view.setLostPassings(1, 0);
    EXPECT_EQ(view.clockDriftMs(0), 7000);
    EXPECT_EQ(view.clockDriftMs(3), -3000);
    // A link that never reported has no drift.
    EXPECT_FALSE(view.clockDriftMs(1));

    const auto supply = [&] { return view.plot(StatusQuantity::SupplyVoltage)->caption(); };
    auto* setClock = view.findChild<QPushButton*>("setClockButton");
    EXPECT_EQ(supply(), "Alimentazione: 12.0V   (min 12.0V, max 12.0V)");
    EXPECT_EQ(setClock->text(), "Correggi deriva di +7,0 s");
    // These health lines are reader 0's: no link, no bad checksum, one lost passing and its own
    // drift.
    EXPECT_TRUE(view.healthText(t0).startsWith("Collegamento assente   riconnessioni: 0"))
        << view.healthText(t0).toStdString();
    EXPECT_TRUE(view.healthText(t0).endsWith("checksum errati: 0   transiti persi: 1   deriva orologio: +7,0 s"))
        << view.healthText(t0).toStdString();

    // Index 1 of the choice is link 3.
    choice->setCurrentIndex(1);
    EXPECT_EQ(view.shownReader(), 3);
    EXPECT_EQ(view.samples().size(), 1u);
    EXPECT_EQ(supply(), "Alimentazione: 13.1V   (min 13.1V, max 13.1V)");
    EXPECT_EQ(setClock->text(), "Correggi deriva di -3,0 s");
    EXPECT_TRUE(view.healthText(t0).startsWith("Collegamento attivo dalle")) << view.healthText(t0).toStdString();
    EXPECT_TRUE(view.healthText(t0).endsWith("checksum errati: 1   transiti persi: 4   deriva orologio: -3,0 s"))
        << view.healthText(t0).toStdString();
    // A report of the reader not shown leaves the plots alone.
    view.addFrame(ToReceivedFrame(test::StatusFrame(start)), t0 - localMs + 5000, 0);
    EXPECT_EQ(supply(), "Alimentazione: 13.1V   (min 13.1V, max 13.1V)");

    QSignalSpy requests(&view, &ReaderStatusView::setClockRequested);
    {
        const test::MessageBoxAnswer yes(QMessageBox::Yes);
        setClock->click();
    }
    ASSERT_EQ(requests.size(), 1);
    // The request carries the link of the reader shown, not the first one listed.
    EXPECT_EQ(requests[0][0].value<std::uint16_t>(), 3);

    view.showReader(0);
    EXPECT_EQ(choice->currentText(), "Partenza");
    EXPECT_EQ(supply(), "Alimentazione: 12.0V   (min 12.0V, max 12.0V)");
    // Reader 0 now has the two reports sent to it, one of them added while reader 3 was shown.
    EXPECT_EQ(view.samples().size(), 2u);

    view.setReaders({{3, "Arrivo"}});
    EXPECT_FALSE(choice->isVisibleTo(&view));
    // When the shown reader leaves the list, the first remaining reader is shown, which here is
    // reader 3 itself.
    EXPECT_EQ(view.shownReader(), 3) << "the reader shown left the list: the first one is shown";
}

}  // namespace
}  // namespace orvek
