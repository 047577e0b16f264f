/*
 * Opens a saved session file as a read-only window and fills its views from it in time slices.
 * Open reads the file through SessionReader and returns either the window or the refusal text. The
 * constructor builds the traffic log, passings and reader status tabs, the menus and the status
 * bar, then starts a zero-interval timer that calls loadSlice until the reader returns no more
 * frames or fails. Each received frame goes to all three views with its link number; once loading
 * ends, the facts replace the loading text and export is enabled.
 */
#include "console/sessions/SessionWindow.h"

#include "console/log/FindBar.h"
#include "console/log/LogExportDialog.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogPanel.h"
#include "console/log/TrafficLogView.h"
#include "console/readers/PassingsView.h"
#include "console/readers/ReaderStatusView.h"
#include "console/sessions/SessionErrorText.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvek {

namespace {

// Frames asked of the reader per call. loadSlice repeats calls until kSliceTime has passed, so
// this only bounds how far one slice can overrun.
constexpr std::size_t kFramesPerRead = 2048;

// Turns a stored ISO UTC time into local day/month/year time. An absent fact gives an empty
// string, and a text that does not parse is shown as stored.
QString LocalTime(const std::optional<std::string>& isoUtc)
{
    if (!isoUtc) return {};
    const QDateTime when = QDateTime::fromString(QString::fromStdString(*isoUtc), Qt::ISODateWithMs);
    return when.isValid() ? when.toLocalTime().toString("dd/MM/yyyy HH:mm:ss") : QString::fromStdString(*isoUtc);
}

// "incompleta: N frame non registrati" from fact::kSkipped ("N frames from ... to ...").
QString SkippedText(const std::optional<std::string>& skipped)
{
    if (!skipped) return {};
    bool isNumber = false;
    // Only the first space-separated word is read as the count, so a fact starting "120 frames"
    // gives 120. A first word that is not a number leaves the plain "incompleta".
    const qlonglong count = QString::fromStdString(*skipped).section(' ', 0, 0).toLongLong(&isNumber);
    return isNumber ? QString("incompleta: %1 frame non registrati").arg(count) : QString("incompleta");
}

}  // namespace

// On failure the text comes from SessionReadErrorText. On success the caller gets a new window
// that deletes itself when closed.
std::variant<SessionWindow*, QString> SessionWindow::Open(const QString& path, QWidget* parent)
{
    Result<SessionReader> reader = SessionReader::Open(path.toStdString());
    if (!reader) return SessionReadErrorText(reader.error(), path);
    return new SessionWindow(path, std::move(reader.value()), parent);
}

SessionWindow::SessionWindow(const QString& path, SessionReader reader, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_path(path),
      m_reader(std::move(reader)),
      m_model(new TrafficLogModel(this)),
      m_view(new TrafficLogView),
      m_passings(new PassingsView),
      m_status(new ReaderStatusView(ReaderStatusView::Source::Recorded)),
      m_statusBar(new QStatusBar(this)),
      m_factsLabel(new QLabel(this)),
      m_progress(new QProgressBar(this)),
      m_sliceTimer(new QTimer(this))
{
    setObjectName("sessionWindow");
    // Because the window is deleted on close, a pointer returned by Open must not be used after
    // the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<std::string> link = m_reader->fact(fact::kLink);
    const std::optional<std::string> address = m_reader->fact(fact::kAddress);
    // A missing link kind shows "?" and a missing address shows nothing. A missing start time
    // shows an empty string through LocalTime.
    setWindowTitle(QString("Sessione %1 - %2 %3 - %4")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(link.value_or("?")).toUpper(),
                            QString::fromStdString(address.value_or("")), LocalTime(m_reader->fact(fact::kStarted))));

    m_view->setObjectName("sessionLog");
    m_view->setModel(m_model);
    auto* expandAllItem = new QAction("Espandi tutto", m_view);
    auto* collapseAllItem = new QAction("Comprimi tutto", m_view);
    m_view->addActions({expandAllItem, collapseAllItem});
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(expandAllItem, &QAction::triggered, m_view, &TrafficLogView::expandAll);
    connect(collapseAllItem, &QAction::triggered, m_view, &TrafficLogView::collapseAll);

    auto* trafficPage = new QWidget;
    auto* trafficLayout = new QVBoxLayout(trafficPage);
    trafficLayout->setContentsMargins(0, 0, 0, 0);
    trafficLayout->setSpacing(0);
    // trafficPage has no parent until addTab below takes it; the panel places its widgets through
    // trafficLayout.
    m_logPanel = new TrafficLogPanel(m_model, m_view, trafficLayout, this);

    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu("&File");
    m_exportAction = fileMenu->addAction("Esporta log…", this, &SessionWindow::exportLog);
    m_exportAction->setObjectName("exportAction");
    // Export stays off until loadSlice finishes, so the model is never exported half loaded.
    m_exportAction->setEnabled(false);
    m_exportAction->setToolTip("Disponibile quando la sessione è caricata per intero");
    fileMenu->addAction("Chiudi", this, &QWidget::close);
    QMenu* viewMenu = menuBar->addMenu("&Visualizza");
    m_logPanel->addActionsTo(viewMenu);

    connect(m_passings, &PassingsView::missingCountChanged, m_status, &ReaderStatusView::setLostPassings);
    // The reader names are set before any frame is loaded, so they are in place when the first
    // rows arrive.
    showReaders();

    // The bar counts thousandths of frames read against the last frame id, as computed in
    // loadSlice.
    m_progress->setRange(0, 1000);
    m_progress->setMaximumWidth(240);
    m_statusBar->addWidget(m_factsLabel, 1);
    m_statusBar->addPermanentWidget(m_logPanel->findBar()->progress());
    m_statusBar->addPermanentWidget(m_logPanel->findBar()->countLabel());
    m_statusBar->addPermanentWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    // Tabs at the bottom, as in the main window.
    auto* tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    tabs->setDocumentMode(true);
    tabs->addTab(trafficPage, "Traffico");
    tabs->addTab(m_passings, "Transiti");
    tabs->addTab(m_status, "Stato lettore");
    layout->addWidget(tabs, 1);
    layout->addWidget(m_statusBar);
    resize(1000, 700);

    m_factsLabel->setText("Caricamento…");
    // A zero-interval timer calls loadSlice whenever the event loop has handled pending events, so
    // the window paints and answers input between slices.
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &SessionWindow::loadSlice);
    m_sliceTimer->start();
}

void SessionWindow::showReaders()
{
    // A session of one link reads as it always did; of several, every view names the readers.
    const std::vector<StoredLink>& links = m_reader->links();
    // A session with fewer than two links leaves the views without reader names.
    if (links.size() < 2) return;
    std::vector<ReaderLabel> labels;
    std::vector<NamedReader> names;
    for (const StoredLink& link : links) {
        // Link ids count from kFirstLinkId, so the first link is number 0. labels is indexed by
        // that number and grows for gaps, leaving empty labels there; ids kFirstLinkId and
        // kFirstLinkId+2 give three labels.
        const auto number = static_cast<std::size_t>(link.id - kFirstLinkId);
        const QString name = QString::fromStdString(link.name);
        if (labels.size() <= number) labels.resize(number + 1);
        labels[number] = {name, ReaderColour(number)};
        names.push_back({static_cast<std::uint16_t>(number), name});
    }
    m_model->setReaders(labels);
    m_passings->setReaders(names);
    m_status->setReaders(names);
}

// Loading is under way exactly while the slice timer runs; loadSlice stops the timer when done.
bool SessionWindow::isLoading() const { return m_sliceTimer->isActive(); }

void SessionWindow::loadSlice()
{
    QElapsedTimer slice;
    slice.start();
    // Received frames also go to passings and status, tagged with the link the model assigned to
    // the row just appended.
    const auto append = [this](const StoredFrame& frame) {
        m_model->appendStored(frame);
        if (frame.direction != Direction::Received) return;
        const auto link = static_cast<std::uint16_t>(m_model->frameLink(m_model->frameCount() - 1));
        m_passings->addFrame(frame.bytes, frame.timeMs, link);
        m_status->addFrame(ToReceivedFrame(frame.bytes), frame.timeMs, link);
    };
    bool done = false;
    // Batches are read until the slice time passes or the reader reports zero frames or an error.
    // At least one batch is read per call.
    while (!done && slice.elapsed() < kSliceTime.count()) {
        Result<std::size_t> read = m_reader->ReadFrames(kFramesPerRead, append);
        // The error is kept for the facts text and ends loading. Frames read before the error stay
        // in the views.
        if (!read) m_loadError = SessionReadErrorText(read.error(), m_path);
        done = !read || read.value() == 0;
    }
    // The divisor is at least 1, so an empty session does not divide by zero. For example, 500 of
    // 2000 frames read gives 250, and the value is capped at 1000.
    const std::int64_t last = std::max<std::int64_t>(m_reader->lastFrameId(), 1);
    m_progress->setValue(static_cast<int>(std::min<std::int64_t>(m_reader->framesRead() * 1000 / last, 1000)));
    // While not done, the timer stays active and calls again on the next idle turn.
    if (!done) return;
    m_sliceTimer->stop();
    m_progress->hide();
    m_factsLabel->setText(factsText());
    m_exportAction->setEnabled(true);
    m_exportAction->setToolTip({});
    emit loaded();
}

QString SessionWindow::factsText() const
{
    QStringList parts;
    // The count is of frames actually read, so a load stopped by an error shows how many got in.
    parts << QString("%1 frame").arg(m_reader->framesRead());
    if (const auto firmware = m_reader->fact(fact::kFirmware)) parts << QString::fromStdString(*firmware);
    parts << QString("inizio %1").arg(LocalTime(m_reader->fact(fact::kStarted)));
    // A session without an end fact is shown as not closed.
    if (const auto ended = m_reader->fact(fact::kEnded))
        parts << QString("fine %1").arg(LocalTime(ended));
    else
        parts << "non chiusa";
    if (const QString skipped = SkippedText(m_reader->fact(fact::kSkipped)); !skipped.isEmpty()) parts << skipped;
    if (const auto program = m_reader->fact(fact::kProgram)) parts << QString::fromStdString(*program);
    QString text = parts.join("  -  ");
    // Any load error is put in front of the facts.
    if (!m_loadError.isEmpty()) text = m_loadError + "  " + text;
    return text;
}

// The suggested export name is the session file's name without its last extension.
void SessionWindow::exportLog() { ExportLogInteractively(*m_model, QFileInfo(m_path).completeBaseName(), this); }

}  // namespace orvek
