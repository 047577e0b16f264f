#pragma once

#include "monitoring/StatusSample.h"
#include "protocol/Frame.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace orvek {

class StatusPlot;

// "Stato lettore": plots of what the status reports carry and of the reader's clock drift,
// each with its last, lowest and highest value; the health line of the link; and a button that
// sets the reader's clock once a drift is known, saying which drift it corrects and asking
// before it does.
class ReaderStatusView : public QWidget {
    Q_OBJECT
public:
    // Recorded: the reports of a saved session, with no link to watch and no clock to set.
    enum class Source : std::uint8_t { Link, Recorded };

    explicit ReaderStatusView(Source source = Source::Link, QWidget* parent = nullptr);

    // Every received frame: status reports feed the plots, all count for the checksum tally.
    void addFrame(const ReceivedFrame& frame, std::int64_t receivedMs);
    void linkChanged(bool up, std::int64_t atMs);
    void setLostPassings(quint64 count);
    void clear();

    const std::vector<StatusSample>& samples() const { return m_samples; }
    const StatusPlot* plot(StatusQuantity quantity) const;
    QString healthText(std::int64_t nowMs) const;

signals:
    void setClockRequested();

private:
    void refreshHealth();
    void confirmSetClock();

    const Source m_source;
    std::vector<StatusSample> m_samples;
    std::vector<std::int64_t> m_linkDownsMs;  // the plots break their lines there
    std::array<StatusPlot*, 6> m_plots{};
    QLabel* m_health;
    QPushButton* m_setClock;
    QTimer* m_healthTimer;

    std::optional<std::int64_t> m_linkUpSinceMs;
    int m_linkUps = 0;
    std::optional<std::int64_t> m_lastStatusMs;
    quint64 m_checksumMismatches = 0;
    quint64 m_lostPassings = 0;
    std::int64_t m_lastDriftMs = 0;
};

}  // namespace orvek
