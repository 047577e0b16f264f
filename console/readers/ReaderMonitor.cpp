#include "console/readers/ReaderMonitor.h"

#include "console/readers/CommandRepeater.h"
#include "console/readers/PassingsView.h"
#include "console/readers/ReaderStatusView.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QTabWidget>

#include <utility>

namespace orvek {

ReaderMonitor::ReaderMonitor(QTabWidget* tabs, QMenu* toolsMenu, QWidget* window,
                             RepeatCommandDialog::AskParameters askParameters)
    : QObject(window),
      m_window(window),
      m_askParameters(std::move(askParameters)),
      m_passings(new PassingsView),
      m_status(new ReaderStatusView),
      m_repeater(new CommandRepeater(this))
{
    tabs->addTab(m_passings, "Transiti");
    tabs->addTab(m_status, "Stato lettore");
    QAction* repeat = toolsMenu->addAction("Ripeti comando…");
    repeat->setObjectName("repeatCommandAction");
    connect(repeat, &QAction::triggered, this, [this] {
        repeatDialog()->show();
        repeatDialog()->raise();
    });
    connect(m_passings, &PassingsView::missingCountChanged, m_status, &ReaderStatusView::setLostPassings);
    connect(m_status, &ReaderStatusView::setClockRequested, this, &ReaderMonitor::setClockRequested);
    connect(m_repeater, &CommandRepeater::sendRequested, this, &ReaderMonitor::sendRequested);
}

RepeatCommandDialog* ReaderMonitor::repeatDialog()
{
    if (!m_repeatDialog) m_repeatDialog = new RepeatCommandDialog(*m_repeater, m_askParameters, m_window);
    return m_repeatDialog;
}

void ReaderMonitor::frameReceived(const ReceivedFrame& frame, std::int64_t receivedMs)
{
    m_passings->addFrame(frame.bytes, receivedMs);
    m_status->addFrame(frame, receivedMs);
    m_repeater->frameReceived(frame.bytes);
}

void ReaderMonitor::linkChanged(bool up)
{
    // The TCP link reports Closed again while reconnecting; only real changes count.
    if (up == m_linkUp) return;
    m_linkUp = up;
    m_status->linkChanged(up, QDateTime::currentMSecsSinceEpoch());
    m_repeater->setLinkUp(up);
}

void ReaderMonitor::windowClosing()
{
    m_repeater->stop(CommandRepeater::StopReason::WindowClosed);
    if (m_repeatDialog) m_repeatDialog->close();
}

}  // namespace orvek
