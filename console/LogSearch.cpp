/*
 * Finds matching frames for the find bar in the background. A FilterScan tests the log's frames in
 * slices of about 20 ms, each slice posted to the event loop, and every match is appended to
 * m_matches in frame order. New frames schedule more slices. A reset stops the scan's workers
 * first and, when the log then holds fewer frames than were tested, starts the scan over. next
 * answers from the matches known so far and returns Pending when the answer could depend on frames
 * not yet tested.
 */
#include "console/LogSearch.h"

#include "console/TrafficLogModel.h"

#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// One slice keeps the event loop waiting at most this long.
constexpr auto kSlice = 20ms;

}  // namespace

LogSearch::LogSearch(const TrafficLogModel* log, QObject* parent) : QObject(parent), m_log(log)
{
    connect(log, &TrafficLogModel::countsChanged, this, &LogSearch::scheduleSlice);
    // The workers read the log's bytes, which a reset may free.
    connect(log, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_scan.stopWorkers(); });
    connect(log, &QAbstractItemModel::modelReset, this, [this] {
        if (m_log->frameCount() < m_scan.tested()) restart();
        scheduleSlice();
    });
}

LogSearch::~LogSearch() = default;

void LogSearch::setCriteria(std::uint8_t classes, const std::string& text)
{
    const LogFilterCriteria criteria{classes, text, true};
    // Unchanged criteria keep the scan and the matches already found.
    if (criteria == m_scan.criteria()) return;
    m_scan = FilterScan(criteria);
    restart();
    scheduleSlice();
}

bool LogSearch::caughtUp() const { return m_scan.tested() >= m_log->frameCount(); }

void LogSearch::restart()
{
    m_scan.restart();
    m_matches.clear();
    emit progressed();
}

void LogSearch::scheduleSlice()
{
    if (m_sliceQueued || !active() || caughtUp()) return;
    // The flag keeps at most one slice queued, however many signals arrive.
    m_sliceQueued = true;
    QMetaObject::invokeMethod(this, &LogSearch::testSlice, Qt::QueuedConnection);
}

void LogSearch::testSlice()
{
    m_sliceQueued = false;
    if (!active() || caughtUp()) return;
    m_scan.testFor(m_log->frames(), kSlice, [this](std::uint32_t frame) { m_matches.append(frame, 1); });
    emit progressed();
    scheduleSlice();
}

LogSearch::Answer LogSearch::next(std::int64_t from, bool forward) const
{
    using Outcome = Answer::Outcome;
    const auto tested = static_cast<std::int64_t>(m_scan.tested());
    if (forward) {
        // Matches are known for every frame tested.
        const std::size_t position =
            m_matches.lowerBound(static_cast<std::uint32_t>(std::max<std::int64_t>(from + 1, 0)));
        if (position < m_matches.size()) return {Outcome::Found, m_matches.frameAt(position)};
        if (!caughtUp()) return {Outcome::Pending};
        if (m_matches.size() == 0) return {Outcome::NotFound};
        return {Outcome::Wrapped, m_matches.frameAt(0)};
    }
    // Going back from beyond the tested frames, the matches between them and from are not known
    // yet.
    if (from > tested) return {Outcome::Pending};
    // The match before lowerBound(from) is the last one below from: with matches 2, 5, 9 and from
    // 5 it is 2.
    const std::size_t position = m_matches.lowerBound(static_cast<std::uint32_t>(std::max<std::int64_t>(from, 0)));
    if (position > 0) return {Outcome::Found, m_matches.frameAt(position - 1)};
    if (!caughtUp()) return {Outcome::Pending};
    if (m_matches.size() == 0) return {Outcome::NotFound};
    return {Outcome::Wrapped, m_matches.frameAt(m_matches.size() - 1)};
}

}  // namespace orvek
