/*
 * Counts the log's frames incrementally, from where the last count stopped, into totals by
 * direction and into a ring of per-second counts. A one-second timer redraws the label. Each ring
 * slot records which second it holds, so a stale slot is reset before it is reused and is ignored
 * by the rate. A log with fewer frames than already counted is taken as cleared, and every total
 * starts again.
 */
#include "console/log/TrafficCounters.h"

#include "console/log/TrafficLogModel.h"

#include <QDateTime>
#include <QTimer>

#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

constexpr auto kRefreshInterval = 1s;
constexpr std::int64_t kMsecsPerSecond = 1000;

}  // namespace

TrafficCounters::TrafficCounters(const TrafficLogModel* log, QWidget* parent)
    : QLabel(parent), m_log(log), m_timer(new QTimer(this))
{
    setObjectName("trafficCounters");
    setToolTip(QStringLiteral("Frame ricevuti, inviati, non inviati (nessun collegamento), con checksum errato; "
                              "frame al secondo negli ultimi %1 s; tempo dall'ultimo frame")
                   .arg(kRateSeconds));
    // -1 marks a slot that holds no second yet, so it falls outside any rate window.
    m_secondOf.fill(-1);
    connect(log, &TrafficLogModel::countsChanged, this, &TrafficCounters::countNewFrames);
    m_timer->setInterval(kRefreshInterval);
    connect(m_timer, &QTimer::timeout, this, &TrafficCounters::refresh);
    m_timer->start();
    refresh();
}

void TrafficCounters::countNewFrames()
{
    const std::size_t count = m_log->frameCount();
    if (count < m_counted) {
        // The log was cleared.
        m_counted = 0;
        m_received = m_sent = m_notSent = m_mismatches = 0;
        m_lastMsecs = -1;
        m_perSecond.fill(0);
        m_secondOf.fill(-1);
        refresh();
    }
    for (; m_counted < count; ++m_counted) {
        const std::uint8_t frameClass = m_log->frameClass(m_counted);
        // Not-sent frames count only as not sent: they take no part in mismatches, the rate or the
        // time of the last frame.
        if (frameClass & frame_class::kNotSent) {
            ++m_notSent;
            continue;
        }
        if (frameClass & frame_class::kSent)
            ++m_sent;
        else
            ++m_received;
        if (frameClass & frame_class::kChecksumMismatch) ++m_mismatches;
        m_lastMsecs = m_log->frameMsecs(m_counted);
        const std::int64_t second = m_lastMsecs / kMsecsPerSecond;
        // With seven slots, a frame 1000 ms into second 12 goes to slot 5; a later frame in second
        // 19 lands there too and resets it first.
        const auto slot = static_cast<std::size_t>(second % static_cast<std::int64_t>(m_perSecond.size()));
        if (m_secondOf[slot] != second) {
            m_secondOf[slot] = second;
            m_perSecond[slot] = 0;
        }
        ++m_perSecond[slot];
    }
}

double TrafficCounters::framesPerSecond(std::int64_t nowMsecs) const
{
    const std::int64_t current = nowMsecs / kMsecsPerSecond;
    std::uint64_t frames = 0;
    for (std::size_t slot = 0; slot < m_perSecond.size(); ++slot) {
        // Only whole seconds before now are counted: at second 20 the sum covers seconds 15 to 19
        // and is divided by 5, and the second under way is left out.
        if (m_secondOf[slot] >= current - kRateSeconds && m_secondOf[slot] < current) frames += m_perSecond[slot];
    }
    return static_cast<double>(frames) / kRateSeconds;
}

QString TrafficCounters::text(std::int64_t nowMsecs) const
{
    QString since = QStringLiteral("—");
    if (m_lastMsecs >= 0)
        since = QString::number(static_cast<double>(std::max<std::int64_t>(0, nowMsecs - m_lastMsecs)) / 1000.0, 'f', 1) +
                QStringLiteral(" s fa");
    return QStringLiteral("Ricevuti %1 · Inviati %2 · Non inviati %3 · CK errati %4 · %5 frame/s · Ultimo %6")
        .arg(m_received)
        .arg(m_sent)
        .arg(m_notSent)
        .arg(m_mismatches)
        .arg(framesPerSecond(nowMsecs), 0, 'f', 1)
        .arg(since);
}

void TrafficCounters::refresh() { setText(text(QDateTime::currentMSecsSinceEpoch())); }

}  // namespace orvek
