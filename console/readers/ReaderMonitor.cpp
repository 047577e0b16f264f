/*
 * Builds the "Transiti" and "Stato lettore" tabs and the "Ripeti comando…" action, then passes
 * each frame and link change from the window, tagged with its link, to the passings view, the
 * status view and the command repeater. It relays their requests to send a message or set a clock
 * as its own signals. A reader's figures combine the passings log with the drift the status view
 * keeps. When either source reports a change, refreshFigures compares every reader with the
 * figures last told and emits figuresChanged only for those that differ. The repeat dialog is
 * built on first use and then kept in step with the readers and the current reader.
 */
#include "console/readers/ReaderMonitor.h"

#include "console/readers/CommandRepeater.h"
#include "console/readers/PassingsModel.h"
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
    // The first trigger builds the dialog through repeatDialog(); later triggers show the same
    // dialog again.
    connect(repeat, &QAction::triggered, this, [this] {
        repeatDialog()->show();
        repeatDialog()->raise();
    });
    // The lost passings counted by "Transiti" appear in the health line of "Stato lettore".
    connect(m_passings, &PassingsView::missingCountChanged, m_status, &ReaderStatusView::setLostPassings);
    // A change in either source re-checks every reader, because the signals here carry no link.
    connect(m_passings->model(), &PassingsModel::summaryChanged, this, &ReaderMonitor::refreshFigures);
    connect(m_status, &ReaderStatusView::clockDriftChanged, this, &ReaderMonitor::refreshFigures);
    connect(m_status, &ReaderStatusView::setClockRequested, this, &ReaderMonitor::setClockRequested);
    connect(m_repeater, &CommandRepeater::sendRequested, this, &ReaderMonitor::sendRequested);
}

RepeatCommandDialog* ReaderMonitor::repeatDialog()
{
    if (!m_repeatDialog) {
        // The dialog missed the earlier setReaders and setCurrentReader calls, so it is given the
        // stored readers and current reader as it is built.
        m_repeatDialog = new RepeatCommandDialog(*m_repeater, m_askParameters, m_window);
        m_repeatDialog->setReaders(m_readers);
        m_repeatDialog->setCurrentReader(m_currentReader);
    }
    return m_repeatDialog;
}

void ReaderMonitor::setReaders(const std::vector<NamedReader>& readers)
{
    // Kept for a dialog built later and for refreshFigures, which walks these readers.
    m_readers = readers;
    m_passings->setReaders(readers);
    m_status->setReaders(readers);
    if (m_repeatDialog) m_repeatDialog->setReaders(readers);
}

void ReaderMonitor::setCurrentReader(std::uint16_t link)
{
    m_currentReader = link;
    m_status->showReader(link);
    if (m_repeatDialog) m_repeatDialog->setCurrentReader(link);
}

void ReaderMonitor::frameReceived(std::uint16_t link, const ReceivedFrame& frame, std::int64_t receivedMs)
{
    m_passings->addFrame(frame.bytes, receivedMs, link);
    m_status->addFrame(frame, receivedMs, link);
    m_repeater->frameReceived(frame.bytes, link);
}

void ReaderMonitor::linkChanged(std::uint16_t link, bool up)
{
    // The TCP link reports Closed again while reconnecting; only real changes count.
    bool& linkUp = m_linksUp[link];
    if (up == linkUp) return;
    linkUp = up;
    m_status->linkChanged(up, QDateTime::currentMSecsSinceEpoch(), link);
    m_repeater->setLinkUp(up, link);
}

ReaderFigures ReaderMonitor::figures(std::uint16_t link) const
{
    const PassingLog& log = m_passings->model()->log();
    ReaderFigures figures;
    if (const auto tally = log.Links().find(link); tally != log.Links().end())
        figures.passings = tally->second.passings;
    figures.lostPassings = log.Progress().MissingCount(link);
    if (const std::optional<std::int64_t> driftMs = m_status->clockDriftMs(link))
        figures.clockDriftSeconds = static_cast<double>(*driftMs) / 1000.0;
    return figures;
}

void ReaderMonitor::refreshFigures()
{
    for (const NamedReader& reader : m_readers) {
        const ReaderFigures now = figures(reader.link);
        // A reader not told yet compares against default figures, so zero passings, zero lost and
        // no drift emit nothing.
        ReaderFigures& told = m_toldFigures[reader.link];
        if (told == now) continue;
        told = now;
        emit figuresChanged(reader.link);
    }
}

void ReaderMonitor::windowClosing()
{
    // The repeat stops first, so closing the dialog does not leave a command repeating.
    m_repeater->stop(CommandRepeater::StopReason::WindowClosed);
    if (m_repeatDialog) m_repeatDialog->close();
}

}  // namespace orvek
