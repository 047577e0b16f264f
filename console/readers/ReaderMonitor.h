#pragma once

#include "console/readers/NamedReader.h"
#include "console/readers/RepeatCommandDialog.h"
#include "protocol/Frame.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QMenu;
class QTabWidget;
class QWidget;

namespace orvek {

class CommandRepeater;
class PassingsView;
class ReaderStatusView;

// What the list of readers shows of one reader.
struct ReaderFigures {
    std::uint64_t passings = 0;               // repeats included, as "Transiti" counts them
    std::uint64_t lostPassings = 0;           // missing still
    std::optional<double> clockDriftSeconds;  // the reader's clock less the PC's

    bool operator==(const ReaderFigures&) const = default;
};

// The views that watch the readers beside the traffic log: "Transiti" and "Stato lettore" as
// tabs, and "Ripeti comando…" in the tools menu. The window names the readers by the id of
// their link, feeds it each link's received frames and changes, and sends what it asks for
// where it asks. Until setReaders() it watches one reader on link 0.
class ReaderMonitor : public QObject {
    Q_OBJECT
public:
    // askParameters: how the window asks a command's parameters, for "Ripeti comando…".
    ReaderMonitor(QTabWidget* tabs, QMenu* toolsMenu, QWidget* window,
                  RepeatCommandDialog::AskParameters askParameters);

    // The readers watched, in the order the views list them. With more than one, "Transiti"
    // names each row's reader and "Stato lettore" offers a choice of reader.
    void setReaders(const std::vector<NamedReader>& readers);
    // The reader the window works with: "Stato lettore" shows it, a repeat goes to it.
    void setCurrentReader(std::uint16_t link);

    void frameReceived(std::uint16_t link, const ReceivedFrame& frame, std::int64_t receivedMs);
    void linkChanged(std::uint16_t link, bool up);
    // The window is closing: a repeated command stops.
    void windowClosing();

    ReaderFigures figures(std::uint16_t link) const;

    PassingsView* passingsView() const { return m_passings; }
    ReaderStatusView* statusView() const { return m_status; }
    CommandRepeater* repeater() const { return m_repeater; }
    RepeatCommandDialog* repeatDialog();

signals:
    // Send message to the reader on link.
    void sendRequested(const std::vector<std::uint8_t>& message, std::uint16_t link);
    // The operator confirmed setting the clock of the reader on link.
    void setClockRequested(std::uint16_t link);
    // The reader's figures() changed.
    void figuresChanged(std::uint16_t link);

private:
    // Emits figuresChanged for each reader whose figures differ from those last told.
    void refreshFigures();

    QWidget* m_window;
    RepeatCommandDialog::AskParameters m_askParameters;
    PassingsView* m_passings;
    ReaderStatusView* m_status;
    CommandRepeater* m_repeater;
    RepeatCommandDialog* m_repeatDialog = nullptr;
    std::vector<NamedReader> m_readers{NamedReader{}};
    std::uint16_t m_currentReader = 0;
    std::map<std::uint16_t, bool> m_linksUp;
    std::map<std::uint16_t, ReaderFigures> m_toldFigures;
};

}  // namespace orvek
