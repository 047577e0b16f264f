// The views beside the log at scale: heap per passing with 1,000,000 passings in the
// "Transiti" model (target: at most 64 bytes each), and the time to draw a status plot of
// 100,000 status reports (target: at most 50 ms), beside a plain line through every sample.
#include "bench/PeakMemory.h"
#include "bench/ReaderFrames.h"
#include "console/readers/PassingsModel.h"
#include "console/readers/StatusPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace orvek {
namespace {

constexpr std::size_t kPassings = 1'000'000;
constexpr double kPassingBudgetBytes = 64;
constexpr std::size_t kStatusReports = 100'000;
constexpr double kPlotBudgetMs = 50;
constexpr int kPlotRuns = 20;
constexpr QSize kPlotSize(800, 240);
constexpr std::int64_t kFirstMs = 1'797'089'400'000;

using bench::EndFrame;
using bench::HeapInUse;
using bench::PutBigEndian;

// A passing report with a plain-sum checksum; one progressive in 50 is skipped, so the table
// holds gap rows too.
std::vector<std::uint8_t> PassingFrame(std::uint32_t progressive)
{
    // The clock bytes come from the progressive read as seconds: progressive 3725 gives hour 1,
    // minute 2, second 5.
    std::vector<std::uint8_t> frame{0x00, 80, 1, 26, 12, 12, static_cast<std::uint8_t>(progressive / 3600 % 24),
                                    static_cast<std::uint8_t>(progressive / 60 % 60),
                                    static_cast<std::uint8_t>(progressive % 60)};
    PutBigEndian(frame, progressive);
    // Transponder IDs cycle through 300 values from 100000; the third byte of the tail is 1 on
    // every twentieth progressive and 0 otherwise.
    PutBigEndian(frame, 100000 + progressive % 300);
    PutBigEndian(frame, progressive * 10);
    frame.insert(frame.end(), {0, 3, static_cast<std::uint8_t>(progressive % 20 == 0), 0, 0});
    EndFrame(frame);
    return frame;
}

void MeasurePassings()
{
    const double before = HeapInUse();
    auto* model = new PassingsModel;
    // The loop counts frames in i, not progressives, so exactly kPassings frames are added even
    // though some progressives are skipped.
    std::uint32_t progressive = 1;
    for (std::size_t i = 0; i < kPassings; ++i, ++progressive) {
        // At i = 49 the progressive reaches 50 and becomes 51, and at i = 98 it goes from 100 to
        // 101, so no multiple of 50 is ever sent and the last progressive ends above kPassings.
        if (progressive % 50 == 0) ++progressive;
        model->addFrame(PassingFrame(progressive), kFirstMs + static_cast<std::int64_t>(i) * 100);
        // This flushes at i = 0, 4096, 8192 and so on; the flush after the loop also takes in
        // frames added after the last multiple, before rowCount is read.
        if (i % 4096 == 0) model->flush();
    }
    model->flush();
    // The baseline is taken before the model is created, so the object itself counts; the growth
    // is divided by frames sent, not by rows shown.
    const double perPassing = (HeapInUse() - before) / kPassings;
    std::printf("Transiti: %zu passings, %d rows (gap rows included): %.1f bytes per passing (target <= %.0f) %s\n",
                kPassings, model->rowCount(), perPassing, kPassingBudgetBytes,
                perPassing <= kPassingBudgetBytes ? "OK" : "OVER");
    delete model;
}

// The vector is taken by value so sorting leaves the caller's order alone; with 20 times this
// returns the upper middle value, index 10.
double MedianMs(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void MeasurePlot()
{
    std::vector<StatusSample> samples(kStatusReports);
    // A fixed seed gives the same samples on every run.
    std::mt19937 random(5);
    for (std::size_t i = 0; i < kStatusReports; ++i) {
        samples[i].receivedMs = kFirstMs + static_cast<std::int64_t>(i) * 5000;
        // The supply is 120 to 130 tenths of a volt, which fits the 12.0 to 13.0 range the plain
        // line uses below.
        samples[i].supplyTenthsOfVolt = static_cast<std::uint8_t>(120 + random() % 11);
    }
    const std::vector<std::int64_t> noLinkDowns;
    StatusPlot plot("Alimentazione", "V", StatusQuantity::SupplyVoltage, samples, noLinkDowns);
    plot.resize(kPlotSize);
    for (const StatusSample& sample : samples) plot.add(sample);
    QImage image(kPlotSize, QImage::Format_RGB32);

    std::vector<double> plotMs;
    for (int run = 0; run < kPlotRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        plot.render(&image);
        plotMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    // The same samples as one line through every point, without the reduction per column.
    const QRect area = plot.plotArea();
    std::vector<double> plainMs;
    for (int run = 0; run < kPlotRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The fill and the painter setup are inside the timed span, so each plain draw starts from
        // a blank image.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(PlotPen(Qt::blue));
        QPolygon line;
        line.reserve(static_cast<int>(samples.size()));
        for (const StatusSample& sample : samples) {
            // ColumnOf spreads the samples' times from the first to the last over the plot area's
            // width.
            const int x = area.left() + ColumnOf(sample.receivedMs, samples.front().receivedMs,
                                                 samples.back().receivedMs, area.width());
            line.append(QPoint(x, PlotRow(sample.supplyTenthsOfVolt / 10.0, area, {12.0, 13.0})));
        }
        painter.drawPolyline(line);
        painter.end();
        plainMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double median = MedianMs(plotMs);
    std::printf("Stato lettore: plot of %zu status reports, %dx%d px: median %.2f ms, worst %.2f ms of %d draws "
                "(target <= %.0f ms) %s; a plain line through every sample: median %.2f ms\n",
                kStatusReports, kPlotSize.width(), kPlotSize.height(), median,
                *std::max_element(plotMs.begin(), plotMs.end()), kPlotRuns, kPlotBudgetMs,
                median <= kPlotBudgetMs ? "OK" : "OVER", MedianMs(plainMs));
}

}  // namespace
}  // namespace orvek

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The passings are measured first and their model is deleted before the plot's samples are
    // allocated, so neither figure counts the other's heap.
    orvek::MeasurePassings();
    orvek::MeasurePlot();
    return 0;
}
