#pragma once

#include "console/readers/RepeatCommandDialog.h"
#include "protocol/Frame.h"

#include <QObject>

#include <cstdint>
#include <vector>

class QMenu;
class QTabWidget;
class QWidget;

namespace orvek {

class CommandRepeater;
class PassingsView;
class ReaderStatusView;

// The views that watch the reader beside the traffic log: "Transiti" and "Stato lettore" as
// tabs, and "Ripeti comando…" in the tools menu. The window feeds it received frames and link
// changes and sends what it asks for.
class ReaderMonitor : public QObject {
    Q_OBJECT
public:
    // askParameters: how the window asks a command's parameters, for "Ripeti comando…".
    ReaderMonitor(QTabWidget* tabs, QMenu* toolsMenu, QWidget* window,
                  RepeatCommandDialog::AskParameters askParameters);

    void frameReceived(const ReceivedFrame& frame, std::int64_t receivedMs);
    void linkChanged(bool up);
    // The window is closing: a repeated command stops.
    void windowClosing();

    PassingsView* passingsView() const { return m_passings; }
    ReaderStatusView* statusView() const { return m_status; }
    CommandRepeater* repeater() const { return m_repeater; }
    RepeatCommandDialog* repeatDialog();

signals:
    void sendRequested(const std::vector<std::uint8_t>& message);
    void setClockRequested();

private:
    QWidget* m_window;
    RepeatCommandDialog::AskParameters m_askParameters;
    PassingsView* m_passings;
    ReaderStatusView* m_status;
    CommandRepeater* m_repeater;
    RepeatCommandDialog* m_repeatDialog = nullptr;
    bool m_linkUp = false;
};

}  // namespace orvek
