/*
 * Keeps a SearchMatches current with the log by testing frames in queued slices of at most kSlice
 * each, one per event-loop turn, rescheduling after each slice until every logged frame has been
 * tested. New frames and a reset of the log schedule more slices, and new criteria replace the
 * matches and start over. Around a reset the workers stop before the bytes can go, and the matches
 * restart when the log now holds fewer frames than were tested.
 */
#include "console/log/LogSearch.h"

#include "console/log/TrafficLogModel.h"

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
    connect(log, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_matches.stopWorkers(); });
    connect(log, &QAbstractItemModel::modelReset, this, [this] {
        if (m_log->frameCount() < m_matches.tested()) restart();
        scheduleSlice();
    });
}

LogSearch::~LogSearch() = default;

void LogSearch::setCriteria(std::uint8_t classes, const std::string& text, std::optional<std::uint16_t> link)
{
    const LogFilterCriteria criteria{classes, text, true, link};
    if (criteria == m_matches.criteria()) return;
    m_matches = SearchMatches(criteria);
    restart();
    scheduleSlice();
}

bool LogSearch::caughtUp() const { return m_matches.tested() >= m_log->frameCount(); }

void LogSearch::restart()
{
    m_matches.restart();
    emit progressed();
}

void LogSearch::scheduleSlice()
{
    // m_sliceQueued keeps at most one slice queued, however many frames arrive before it runs.
    if (m_sliceQueued || !active() || caughtUp()) return;
    m_sliceQueued = true;
    QMetaObject::invokeMethod(this, &LogSearch::testSlice, Qt::QueuedConnection);
}

void LogSearch::testSlice()
{
    m_sliceQueued = false;
    if (!active() || caughtUp()) return;
    m_matches.testFor(m_log->frames(), kSlice);
    emit progressed();
    scheduleSlice();
}

LogSearch::Answer LogSearch::next(std::int64_t from, bool forward) const
{
    return m_matches.next(from, forward, m_log->frameCount());
}

}  // namespace orvek
