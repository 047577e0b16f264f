#pragma once

#include "console/readers/NamedReader.h"
#include "monitoring/StatusSample.h"
#include "protocol/Frame.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace orvek {

class StatusPlot;

// "Stato lettore": plots of what the status reports carry and of the reader's clock drift,
// each with its last, lowest and highest value; the health line of the link; and a button that
// sets the reader's clock once a drift is known, saying which drift it corrects and asking
// before it does. Each reader's reports and link are kept apart; with more than one reader a
// choice above the plots says whose are shown.
class ReaderStatusView : public QWidget {
    Q_OBJECT
public:
    // Recorded: the reports of a saved session, with no link to watch and no clock to set.
    enum class Source : std::uint8_t { Link, Recorded };

    explicit ReaderStatusView(Source source = Source::Link, QWidget* parent = nullptr);

    // The readers watched, in the order of the choice; one reader on link 0 until told
    // otherwise. The reader shown stays when it is still among them, else the first is shown.
    void setReaders(const std::vector<NamedReader>& readers);
    void showReader(std::uint16_t link);
    std::uint16_t shownReader() const { return m_shown; }

    // Every frame received by link: status reports feed the plots, all count for the checksum
    // tally.
    void addFrame(const ReceivedFrame& frame, std::int64_t receivedMs, std::uint16_t link = 0);
    void linkChanged(bool up, std::int64_t atMs, std::uint16_t link = 0);
    void setLostPassings(quint64 count, std::uint16_t link = 0);
    void clear();

    // Of the reader shown.
    const std::vector<StatusSample>& samples() const { return shown().samples; }
    const StatusPlot* plot(StatusQuantity quantity) const;
    QString healthText(std::int64_t nowMs) const;
    // The reader's clock less the PC's at its last status report that had a valid date.
    std::optional<std::int64_t> clockDriftMs(std::uint16_t link) const;

signals:
    // The operator confirmed setting the clock of the reader on link.
    void setClockRequested(std::uint16_t link);
    void clockDriftChanged(std::uint16_t link);

private:
    struct ReaderStatus {
        std::vector<StatusSample> samples;
        std::vector<std::int64_t> linkDownsMs;  // the plots break their lines there
        std::optional<std::int64_t> linkUpSinceMs;
        int linkUps = 0;
        std::optional<std::int64_t> lastStatusMs;
        quint64 checksumMismatches = 0;
        quint64 lostPassings = 0;
        std::optional<std::int64_t> lastDriftMs;
    };

    const ReaderStatus& shown() const;
    void refreshHealth();
    void refreshSetClock();
    void confirmSetClock();

    const Source m_source;
    // Plots point into these: entries are never erased.
    std::map<std::uint16_t, ReaderStatus> m_readers;
    std::uint16_t m_shown = 0;
    QComboBox* m_readerChoice;
    std::array<StatusPlot*, 6> m_plots{};
    QLabel* m_health;
    QPushButton* m_setClock;
    QTimer* m_healthTimer;
};

}  // namespace orvek
