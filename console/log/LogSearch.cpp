#include "console/log/LogSearch.h"

#include "console/log/TrafficLogModel.h"

#include <QElapsedTimer>

#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// One slice keeps the event loop waiting at most this long.
constexpr auto kSlice = 20ms;
// Fewer new frames than this are tested on the window's thread, as the log's filter does.
constexpr std::size_t kFramesTestedHere = FilterWorkers::kBatch;

}  // namespace

LogSearch::LogSearch(const TrafficLogModel* log, QObject* parent) : QObject(parent), m_log(log)
{
    connect(log, &TrafficLogModel::countsChanged, this, &LogSearch::scheduleSlice);
    // The workers read the log's bytes, which a reset may free.
    connect(log, &QAbstractItemModel::modelAboutToBeReset, this, &LogSearch::stopWorkers);
    connect(log, &QAbstractItemModel::modelReset, this, [this] {
        if (m_log->frameCount() < m_tested) restart();
        scheduleSlice();
    });
}

LogSearch::~LogSearch() = default;

void LogSearch::setCriteria(std::uint8_t classes, const std::string& text)
{
    const LogFilterCriteria criteria{classes, text, true};
    if (criteria == m_criteria) return;
    m_criteria = criteria;
    m_filter = LogFilter(criteria);
    restart();
    scheduleSlice();
}

bool LogSearch::caughtUp() const { return m_tested >= m_log->frameCount(); }

void LogSearch::restart()
{
    stopWorkers();
    m_matches.clear();
    m_tested = 0;
    emit progressed();
}

void LogSearch::stopWorkers()
{
    m_workers.reset();
    m_givenToWorkers = m_tested;
}

void LogSearch::scheduleSlice()
{
    if (m_sliceQueued || !active() || caughtUp()) return;
    m_sliceQueued = true;
    QMetaObject::invokeMethod(this, &LogSearch::testSlice, Qt::QueuedConnection);
}

void LogSearch::testSlice()
{
    m_sliceQueued = false;
    if (!active() || caughtUp()) return;
    const std::size_t count = m_log->frameCount();
    if (!m_workers && count - m_tested < kFramesTestedHere) {
        for (; m_tested < count; ++m_tested) {
            if (m_filter.passes(m_log->frameBytes(m_tested), m_log->frameClass(m_tested)))
                m_matches.append(static_cast<std::uint32_t>(m_tested), 1);
        }
    } else {
        if (!m_workers) {
            m_workers = std::make_unique<FilterWorkers>(m_criteria);
            m_givenToWorkers = m_tested;
        }
        QElapsedTimer clock;
        clock.start();
        const auto sliceLeft = [&] {
            return std::chrono::nanoseconds(kSlice) - std::chrono::nanoseconds(clock.nsecsElapsed());
        };
        while (m_tested < count && sliceLeft() > 0ns) {
            m_workers->feed(m_givenToWorkers, count,
                            [this](std::size_t first, std::size_t end) { return m_log->workerFrames(first, end); });
            auto result = m_workers->takeOldest(sliceLeft());
            if (!result) break;
            for (const std::uint32_t frame : result->passed) m_matches.append(frame, 1);
            m_tested = result->end;
        }
        if (m_tested == count) m_workers.reset();
    }
    emit progressed();
    scheduleSlice();
}

LogSearch::Answer LogSearch::next(std::int64_t from, bool forward) const
{
    using Outcome = Answer::Outcome;
    const auto tested = static_cast<std::int64_t>(m_tested);
    if (forward) {
        // Matches are known for every frame below m_tested.
        const std::size_t position = m_matches.lowerBound(static_cast<std::uint32_t>(std::max<std::int64_t>(from + 1, 0)));
        if (position < m_matches.size()) return {Outcome::Found, m_matches.frameAt(position)};
        if (!caughtUp()) return {Outcome::Pending};
        if (m_matches.size() == 0) return {Outcome::NotFound};
        return {Outcome::Wrapped, m_matches.frameAt(0)};
    }
    if (from > tested) return {Outcome::Pending};
    const std::size_t position = m_matches.lowerBound(static_cast<std::uint32_t>(std::max<std::int64_t>(from, 0)));
    if (position > 0) return {Outcome::Found, m_matches.frameAt(position - 1)};
    if (!caughtUp()) return {Outcome::Pending};
    if (m_matches.size() == 0) return {Outcome::NotFound};
    return {Outcome::Wrapped, m_matches.frameAt(m_matches.size() - 1)};
}

}  // namespace orvek
