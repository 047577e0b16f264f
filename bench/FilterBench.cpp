// Filters over a traffic log of N frames (10,000,000 unless ORVEK_BENCH_FRAMES says otherwise):
// the log's own filter index beside QSortFilterProxyModel over the same model with the same
// filters (a class of frames; a transponder ID in the frame's text, both lines of a frame kept
// together), each the fastest of three runs. Prints time, heap per frame of the log, the
// longest wait of the event loop, the paint time of one filtered screen at 1,000 frames and at
// N, the wait while every frame is shown again, and the time F3 takes to find nothing in N
// frames.
#include "bench/PeakMemory.h"
#include "bench/ReaderFrames.h"
#include "console/log/LogSearch.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvek {
namespace {

constexpr std::int64_t kFirstFrameMsecs = 1'780'000'000'000;
constexpr int kScreenRows = 50;
constexpr int kPaints = 20;
constexpr std::int64_t kProxyTextFrames = 100'000;
const std::string kTransponder = "100123";

using bench::EndFrame;
using bench::HeapInUse;
using bench::PutBigEndian;

// Passings from 977 transponders and a status report every fourth frame; every hundredth
// frame a command (5) sent, the next its reply.
void FillModel(TrafficLogModel& model, std::int64_t frames)
{
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        const std::int64_t msecs = kFirstFrameMsecs + i * 3;
        if (n % 100 == 98) {
            std::vector<std::uint8_t> sent{0x00, 0x05, 0x01};
            EndFrame(sent, true);
            model.appendSent(msecs, sent, true);
            continue;
        }
        std::vector<std::uint8_t> bytes;
        const auto seconds = static_cast<std::uint8_t>(n % 60);
        if (n % 100 == 99) {
            bytes = {0x00, 0x85, 1, 26, 12, 11, 3, 10, 20, seconds, 0, 0, 0, 0};
        } else if (n % 4 == 0) {
            bytes = {0x00, 0x51, 1, 26, 12, 11, 10, 20, seconds};
            PutBigEndian(bytes, n);
            bytes.insert(bytes.end(), {3, 41, 0, 18, 126, 0, 31, 1});
        } else {
            bytes = {0x00, 0x50, 1, 26, 12, 11, 10, 20, seconds};
            PutBigEndian(bytes, n);
            PutBigEndian(bytes, 100'000 + n % 977);
            PutBigEndian(bytes, n * 37);
            bytes.insert(bytes.end(), {0, 3, 0, 0, 0});
        }
        ReceivedFrame frame;
        EndFrame(bytes);
        frame.bytes = std::move(bytes);
        model.appendReceived(msecs, frame);
    }
    model.flush();
}

// The usual way with a proxy: each row asks the model for its frame and its lines, and a
// row passes when its frame's class is chosen and, with text, when either line holds it.
class FrameProxy : public QSortFilterProxyModel {
public:
    explicit FrameProxy(TrafficLogModel& log) : m_log(log) {}

    void filterBy(std::uint8_t classes, const QString& text)
    {
        m_classes = classes;
        m_text = text;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        const auto frame = index.data(TrafficLogModel::FrameRole).toULongLong();
        if ((m_log.frameClass(frame) & m_classes) == 0) return false;
        if (m_text.isEmpty()) return true;
        const int first = row - index.data(TrafficLogModel::LevelRole).toInt();
        for (const int line : {first, first + 1}) {
            if (line >= sourceModel()->rowCount()) break;
            const QModelIndex lineIndex = sourceModel()->index(line, 0, parent);
            if (lineIndex.data(TrafficLogModel::FrameRole).toULongLong() != frame) break;
            if (lineIndex.data(TrafficLogModel::PlainTextRole).toString().contains(m_text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    TrafficLogModel& m_log;
    std::uint8_t m_classes = frame_class::kAll;
    QString m_text;
};

struct Run {
    double seconds = 0;
    double longestWaitMs = 0;
    double heapPerFrame = 0;
    std::size_t shown = 0;
};

// The log's own filter, in slices on the event loop as the window runs it.
Run OwnFilter(TrafficLogModel& model, const LogFilterCriteria& criteria)
{
    model.setFilter({});
    const double heapBefore = HeapInUse();
    Run run;
    QElapsedTimer clock;
    QElapsedTimer wait;
    clock.start();
    wait.start();
    model.setFilter(criteria);
    while (model.filtering()) {
        QCoreApplication::processEvents();
        run.longestWaitMs = std::max(run.longestWaitMs, wait.nsecsElapsed() / 1e6);
        wait.restart();
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.heapPerFrame = (HeapInUse() - heapBefore) / static_cast<double>(model.frameCount());
    run.shown = model.shownFrameCount();
    return run;
}

Run ProxyFilter(TrafficLogModel& model, std::uint8_t classes, const QString& text)
{
    const double heapBefore = HeapInUse();
    Run run;
    QElapsedTimer clock;
    clock.start();
    auto proxy = std::make_unique<FrameProxy>(model);
    proxy->setSourceModel(&model);
    proxy->filterBy(classes, text);
    const int rows = proxy->rowCount();  // the proxy maps its rows when first asked
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.longestWaitMs = run.seconds * 1e3;
    run.heapPerFrame = (HeapInUse() - heapBefore) / static_cast<double>(model.frameCount());
    std::size_t shown = 0;
    for (int row = 0; row < rows; ++row) shown += proxy->index(row, 0).data(TrafficLogModel::LevelRole).toInt() == 0;
    run.shown = shown;
    return run;
}

// One filtered screen at the end of the log, painted kPaints times: milliseconds a paint.
double PaintMs(TrafficLogModel& model)
{
    TrafficLogView view;
    view.setModel(&model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, kScreenRows * TrafficLogView::kRowHeight + 2 * view.frameWidth() +
                          view.horizontalScrollBar()->sizeHint().height());
    view.show();
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QImage image(1000, 1000, QImage::Format_RGB32);
    view.render(&image);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kPaints; ++i) view.render(&image);
    return clock.nsecsElapsed() / 1e6 / kPaints;
}

// This machine is shared: a run now and then takes several times as long. Each filter runs
// kRepeats times, the fastest time is kept, and the longest event-loop wait of all of them.
constexpr int kRepeats = 3;

template <typename Filter>
Run Fastest(Filter filter)
{
    Run best = filter();
    for (int i = 1; i < kRepeats; ++i) {
        const Run run = filter();
        const double longestWait = std::max(best.longestWaitMs, run.longestWaitMs);
        if (run.seconds < best.seconds) best = run;
        best.longestWaitMs = longestWait;
    }
    return best;
}

void Print(const char* what, const Run& run)
{
    std::printf("%-40s %9.3f s  %8.2f B/frame  longest wait %9.1f ms  %zu frames shown\n", what, run.seconds,
                run.heapPerFrame, run.longestWaitMs, run.shown);
}

int Main(std::int64_t frames)
{
    const LogFilterCriteria kind{frame_class::kReply, "", false};
    const LogFilterCriteria text{frame_class::kAll, kTransponder, true};

    // The paint comparison uses a filter that fills the screen at both sizes.
    const LogFilterCriteria passings{frame_class::kPassing, "", false};
    TrafficLogModel small;
    FillModel(small, 1'000);
    small.setFilter(passings);
    small.finishFiltering();
    const double paintSmall = PaintMs(small);

    TrafficLogModel model;
    QElapsedTimer fill;
    fill.start();
    FillModel(model, frames);
    std::printf("log of %lld frames filled in %.1f s, %.1f B/frame held\n", static_cast<long long>(frames),
                fill.nsecsElapsed() / 1e9, static_cast<double>(model.memoryBytes()) / static_cast<double>(frames));

    const Run ownKind = Fastest([&] { return OwnFilter(model, kind); });
    Print("own index, kind (replies)", ownKind);
    const Run ownText = Fastest([&] { return OwnFilter(model, text); });
    Print(("own index, text \"" + kTransponder + "\"").c_str(), ownText);
    OwnFilter(model, passings);
    const double paintLarge = PaintMs(model);
    // "Tutti i frame": every frame back in the index at once, the event loop waiting meanwhile.
    QElapsedTimer showAll;
    showAll.start();
    model.setFilter({});
    std::printf("every frame shown again: %.1f ms\n", showAll.nsecsElapsed() / 1e6);
    // F3 with a text that no frame holds: the workers test every frame while the event loop
    // runs, and F3 answers "non trovato" once they have; after that F3 is a lookup.
    {
        LogSearch search(&model);
        QElapsedTimer find;
        find.start();
        search.setCriteria(frame_class::kAll, "no such text");
        double longestTurnMs = 0;
        while (!search.caughtUp()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurnMs = std::max(longestTurnMs, turn.nsecsElapsed() / 1e6);
        }
        const double searchSeconds = find.nsecsElapsed() / 1e9;
        find.start();
        const bool found = search.next(-1, true).outcome != LogSearch::Answer::Outcome::NotFound;
        std::printf("find (F3) over every frame, no match: answered after %.3f s, the window waiting at most %.1f ms "
                    "at a time; F3 again: %.3f ms%s\n",
                    searchSeconds, longestTurnMs, find.nsecsElapsed() / 1e6, found ? " (found?)" : "");
    }

    const Run proxyKind = Fastest([&] { return ProxyFilter(model, frame_class::kReply, {}); });
    Print("QSortFilterProxyModel, kind (replies)", proxyKind);
    // The proxy's text filter takes about 100 us a line, hours over N frames: it is timed over
    // the first kProxyTextFrames frames of the same log and scaled to N.
    Run proxyText;
    {
        TrafficLogModel part;
        const std::int64_t partFrames = std::min<std::int64_t>(frames, kProxyTextFrames);
        FillModel(part, partFrames);
        proxyText = Fastest([&] { return ProxyFilter(part, frame_class::kAll, QString::fromStdString(kTransponder)); });
        const double scale = static_cast<double>(frames) / static_cast<double>(partFrames);
        std::printf("QSortFilterProxyModel, text: %.3f s over %lld frames, scaled by %.0f\n", proxyText.seconds,
                    static_cast<long long>(partFrames), scale);
        proxyText.seconds *= scale;
        proxyText.longestWaitMs *= scale;
        proxyText.shown = static_cast<std::size_t>(static_cast<double>(proxyText.shown) * scale);
    }
    Print(("QSortFilterProxyModel, text \"" + kTransponder + "\" (scaled)").c_str(), proxyText);

    std::printf("paint of a filtered screen: %.3f ms at 1000 frames, %.3f ms at %lld frames\n", paintSmall, paintLarge,
                static_cast<long long>(frames));
    std::printf("speed-up: kind %.1fx, text %.1fx; heap per frame: kind %.1fx, text %.1fx leaner\n",
                proxyKind.seconds / ownKind.seconds, proxyText.seconds / ownText.seconds,
                proxyKind.heapPerFrame / std::max(ownKind.heapPerFrame, 1e-3),
                proxyText.heapPerFrame / std::max(ownText.heapPerFrame, 1e-3));
    std::printf("filter over %lld frames: kind %.3f s, text %.3f s; QSortFilterProxyModel: kind %.3f s, text %.3f s\n",
                static_cast<long long>(frames), ownKind.seconds, ownText.seconds, proxyKind.seconds, proxyText.seconds);
    return ownKind.shown == proxyKind.shown ? 0 : 1;
}

}  // namespace
}  // namespace orvek

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = false;
    const qlonglong frames = qEnvironmentVariableIntValue("ORVEK_BENCH_FRAMES", &ok);
    return orvek::Main(ok && frames > 0 ? frames : 10'000'000);
}
