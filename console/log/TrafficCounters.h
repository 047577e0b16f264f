#pragma once

#include <QLabel>

#include <array>
#include <cstdint>

class QTimer;

namespace orvek {

class TrafficLogModel;

// The traffic counters of the status bar: frames received, sent and not sent, checksum mismatches,
// frames a second over the last few seconds and the time since the last frame. Counts the
// log's new frames once per insertion and redraws once a second, so lines at the serial
// line's rate cost it next to nothing; a cleared log starts it from zero.
class TrafficCounters : public QLabel {
    Q_OBJECT
public:
    static constexpr int kRateSeconds = 5;

    explicit TrafficCounters(const TrafficLogModel* log, QWidget* parent = nullptr);

    std::uint64_t received() const { return m_received; }
    std::uint64_t sent() const { return m_sent; }
    std::uint64_t notSent() const { return m_notSent; }
    std::uint64_t mismatches() const { return m_mismatches; }
    // Frames a second over the kRateSeconds whole seconds before nowMsecs.
    double framesPerSecond(std::int64_t nowMsecs) const;

    // The panel's text at nowMsecs.
    QString text(std::int64_t nowMsecs) const;
    void refresh();

private:
    void countNewFrames();

    const TrafficLogModel* m_log;
    QTimer* m_timer;
    std::size_t m_counted = 0;  // frames of the log counted so far
    std::uint64_t m_received = 0;
    std::uint64_t m_sent = 0;
    std::uint64_t m_notSent = 0;
    std::uint64_t m_mismatches = 0;
    std::int64_t m_lastMsecs = -1;
    // Frames per second of time, by second modulo the ring's size.
    std::array<std::uint32_t, kRateSeconds + 2> m_perSecond{};
    std::array<std::int64_t, kRateSeconds + 2> m_secondOf{};
};

}  // namespace orvek
