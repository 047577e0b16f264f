/*
 * Keeps one ReaderStatus per link and shows the one for m_shown in six plots, a health line and
 * the set-clock button. Frames, link changes and lost passings always update their link's entry;
 * they reach the plots and the button at once only when that link is shown. showReader points
 * every plot at another entry's samples and link-down times. The plots hold references into the
 * map's entries, so entries are created on first use and never erased. The health line is rebuilt
 * each second by a timer, and at once on link changes, lost-passing counts and a change of reader.
 */
#include "console/readers/ReaderStatusView.h"

#include "console/readers/StatusPlot.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdlib>

namespace orvek {

namespace {

using namespace std::chrono_literals;

constexpr auto kHealthRefresh = 1s;

struct PlotDefinition {
    StatusQuantity quantity;
    const char* title;
    const char* unit;
};

// The order sets the grid place of each plot: entry i goes to row i/2, column i%2, so the clock
// drift (entry 5) sits at row 2, column 1.
constexpr std::array<PlotDefinition, 6> kPlots{{
    {StatusQuantity::InternalTemperature, "Temp. interna", "°"},
    {StatusQuantity::ExternalTemperature, "Temp. esterna", "°"},
    {StatusQuantity::SupplyVoltage, "Alimentazione", "V"},
    {StatusQuantity::Humidity, "Umidità", ""},
    {StatusQuantity::Disturbance, "Disturbo", ""},
    {StatusQuantity::ClockDrift, "Deriva orologio", " s"},
}};

// "6,8 s" for 6,800 ms either way.
QString SecondsText(std::int64_t ms)
{
    // Only the size is printed: -6800 ms gives "6,8 s", with an Italian decimal comma. Callers add
    // the sign.
    return QLocale(QLocale::Italian).toString(static_cast<double>(std::abs(ms)) / 1000.0, 'f', 1) + " s";
}

std::int64_t LocalOffsetSeconds(std::int64_t msSinceEpoch)
{
    // The offset is taken at the frame's own moment, so a report across a daylight-saving change
    // uses the offset in force then.
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).offsetFromUtc();
}

}  // namespace

ReaderStatusView::ReaderStatusView(Source source, QWidget* parent)
    : QWidget(parent),
      m_source(source),
      m_readerChoice(new QComboBox),
      m_health(new QLabel),
      m_setClock(new QPushButton("(3) Imposta orario")),
      m_healthTimer(new QTimer(this))
{
    setObjectName("readerStatusView");
    m_readerChoice->setObjectName("statusReader");
    m_readerChoice->setVisible(false);
    m_readerChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_readerChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the choice gives index -1, which is ignored.
        if (index >= 0) showReader(static_cast<std::uint16_t>(m_readerChoice->itemData(index).toUInt()));
    });
    m_health->setObjectName("healthLine");
    m_health->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Beside the clock button the line may not fit the page: it wraps rather than lose its end.
    m_health->setWordWrap(true);
    m_setClock->setObjectName("setClockButton");
    m_setClock->setToolTip("(3) Imposta orario: l'orologio del lettore sull'ora del PC");
    m_setClock->setVisible(false);
    connect(m_setClock, &QPushButton::clicked, this, &ReaderStatusView::confirmSetClock);

    // operator[] creates the entry for link 0, so the plots have vectors to refer to from the
    // start.
    const ReaderStatus& first = m_readers[m_shown];
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (std::size_t i = 0; i < kPlots.size(); ++i) {
        const PlotDefinition& definition = kPlots[i];
        m_plots[i] =
            new StatusPlot(definition.title, definition.unit, definition.quantity, first.samples, first.linkDownsMs);
        m_plots[i]->setObjectName(QString("statusPlot%1").arg(i));
        grid->addWidget(m_plots[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }

    auto* top = new QHBoxLayout;
    top->addWidget(m_readerChoice);
    top->addWidget(m_health, 1);
    top->addWidget(m_setClock);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addLayout(grid, 1);

    m_healthTimer->setInterval(kHealthRefresh);
    connect(m_healthTimer, &QTimer::timeout, this, &ReaderStatusView::refreshHealth);
    m_healthTimer->start();
    // Fills the line at once instead of after the first tick.
    refreshHealth();
}

void ReaderStatusView::setReaders(const std::vector<NamedReader>& readers)
{
    const std::uint16_t keep = m_shown;
    {
        // Rebuilding the choice would fire currentIndexChanged and switch readers part-way
        // through; the blocker holds that back until showReader below.
        const QSignalBlocker blocker(m_readerChoice);
        m_readerChoice->clear();
        for (const NamedReader& reader : readers) m_readerChoice->addItem(reader.name, reader.link);
    }
    m_readerChoice->setVisible(readers.size() > 1);
    const bool kept = m_readerChoice->findData(keep) >= 0;
    // For example, with link 2 shown and new readers {0, 1}, link 0 is shown. An empty list keeps
    // the reader shown.
    showReader(kept || readers.empty() ? keep : readers.front().link);
}

void ReaderStatusView::showReader(std::uint16_t link)
{
    {
        const QSignalBlocker blocker(m_readerChoice);
        // Runs before the early return, because setReaders has just rebuilt the choice and it must
        // select the shown link again. An absent link gives -1, which selects nothing.
        m_readerChoice->setCurrentIndex(m_readerChoice->findData(link));
    }
    if (link == m_shown) return;
    m_shown = link;
    // operator[] creates an empty entry for a link with no frames yet.
    const ReaderStatus& reader = m_readers[link];
    for (StatusPlot* plot : m_plots) plot->showSamples(reader.samples, reader.linkDownsMs);
    refreshSetClock();
    refreshHealth();
}

// at() does not throw here, because the constructor and showReader create the entry for every link
// that m_shown takes.
const ReaderStatusView::ReaderStatus& ReaderStatusView::shown() const { return m_readers.at(m_shown); }

const StatusPlot* ReaderStatusView::plot(StatusQuantity quantity) const
{
    for (const StatusPlot* plot : m_plots)
        if (plot->quantity() == quantity) return plot;
    return nullptr;
}

std::optional<std::int64_t> ReaderStatusView::clockDriftMs(std::uint16_t link) const
{
    const auto reader = m_readers.find(link);
    return reader == m_readers.end() ? std::nullopt : reader->second.lastDriftMs;
}

void ReaderStatusView::addFrame(const ReceivedFrame& frame, std::int64_t receivedMs, std::uint16_t link)
{
    ReaderStatus& reader = m_readers[link];
    // Every frame counts toward the checksum tally, including frames that are not status reports.
    if (!frame.ChecksumMatches()) ++reader.checksumMismatches;
    const std::optional<StatusSample> sample = StatusFromFrame(frame.bytes, receivedMs, LocalOffsetSeconds(receivedMs));
    // Frames that give no status sample stop here; they do not reach the plots.
    if (!sample) return;
    reader.samples.push_back(*sample);
    reader.lastStatusMs = receivedMs;
    if (link == m_shown)
        for (StatusPlot* plot : m_plots) plot->add(*sample);
    // Only samples that carry a drift replace lastDriftMs; other samples keep the last known
    // drift.
    if (sample->clockDriftMs) {
        reader.lastDriftMs = sample->clockDriftMs;
        if (link == m_shown) refreshSetClock();
        emit clockDriftChanged(link);
    }
    // The health line follows on its timer: a flood of frames must not relayout it each time.
}

void ReaderStatusView::linkChanged(bool up, std::int64_t atMs, std::uint16_t link)
{
    ReaderStatus& reader = m_readers[link];
    if (up) {
        // Each up counts, including the first; healthText subtracts that first one when it shows
        // reconnections.
        reader.linkUpSinceMs = atMs;
        ++reader.linkUps;
    } else if (reader.linkUpSinceMs) {
        reader.linkUpSinceMs.reset();
        reader.linkDownsMs.push_back(atMs);
        if (link == m_shown)
            for (StatusPlot* plot : m_plots) plot->update();
    }
    if (link == m_shown) refreshHealth();
}

void ReaderStatusView::setLostPassings(quint64 count, std::uint16_t link)
{
    m_readers[link].lostPassings = count;
    if (link == m_shown) refreshHealth();
}

void ReaderStatusView::clear()
{
    // Entries stay, because the plots point into them. Link state, the up count and lost passings
    // are kept; only the recorded data is reset.
    for (auto& [link, reader] : m_readers) {
        reader.samples.clear();
        reader.linkDownsMs.clear();
        reader.lastStatusMs.reset();
        reader.checksumMismatches = 0;
        reader.lastDriftMs.reset();
    }
    for (StatusPlot* plot : m_plots) plot->clear();
    refreshSetClock();
    refreshHealth();
}

QString ReaderStatusView::healthText(std::int64_t nowMs) const
{
    const ReaderStatus& reader = shown();
    const QString drift = reader.lastDriftMs
                              ? QString("   deriva orologio: %1%2")
                                    .arg(*reader.lastDriftMs < 0 ? "-" : "+", SecondsText(*reader.lastDriftMs))
                              : QString();
    // A recorded session has no link, so its line shows when the last report came instead of how
    // old it is.
    if (m_source == Source::Recorded) {
        const QString status = reader.lastStatusMs
                                   ? QString("ultimo stato alle %1")
                                         .arg(QDateTime::fromMSecsSinceEpoch(*reader.lastStatusMs).toString("hh:mm:ss"))
                                   : QString("nessuno stato registrato");
        return QString("Sessione registrata   %1   checksum errati: %2   transiti persi: %3%4")
            .arg(status)
            .arg(reader.checksumMismatches)
            .arg(reader.lostPassings)
            .arg(drift);
    }
    const QString link = reader.linkUpSinceMs
                             ? QString("Collegamento attivo dalle %1")
                                   .arg(QDateTime::fromMSecsSinceEpoch(*reader.linkUpSinceMs).toString("hh:mm:ss"))
                             : QString("Collegamento assente");
    const QString status = reader.lastStatusMs
                               ? QString("ultimo stato %1 s fa").arg((nowMs - *reader.lastStatusMs) / 1000)
                               : QString("nessuno stato ricevuto");
    return QString("%1   riconnessioni: %2   %3   checksum errati: %4   transiti persi: %5%6")
        .arg(link)
        .arg(std::max(reader.linkUps - 1, 0))
        .arg(status)
        .arg(reader.checksumMismatches)
        .arg(reader.lostPassings)
        .arg(drift);
}

void ReaderStatusView::refreshSetClock()
{
    const std::optional<std::int64_t> drift = shown().lastDriftMs;
    if (drift) m_setClock->setText(QString("Correggi deriva di %1%2").arg(*drift < 0 ? "-" : "+", SecondsText(*drift)));
    // The text is kept even when the button is hidden; the button appears only with a known drift
    // on a live link.
    m_setClock->setVisible(drift && m_source == Source::Link);
}

void ReaderStatusView::confirmSetClock()
{
    const std::optional<std::int64_t> drift = shown().lastDriftMs;
    if (!drift) return;
    // Taken before the box runs its event loop, so the request goes to the reader the operator was
    // asked about even if the shown reader changes meanwhile.
    const std::uint16_t link = m_shown;
    QMessageBox box(QMessageBox::Question, "Imposta orario", "Impostare l'orologio del lettore sull'ora del PC?",
                    QMessageBox::Yes | QMessageBox::No, this);
    // The reader is named only when the choice lists more than one.
    const QString reader = m_readerChoice->count() > 1 ? QString("«%1»").arg(m_readerChoice->currentText()) : QString();
    box.setInformativeText(
        QString("Il lettore %1è %2 di %3: il comando (3) lo corregge.")
            .arg(reader.isEmpty() ? QString() : reader + " ", *drift < 0 ? "indietro" : "avanti", SecondsText(*drift)));
    // No is the default, so pressing Enter does not set the clock.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes) emit setClockRequested(link);
}

void ReaderStatusView::refreshHealth() { m_health->setText(healthText(QDateTime::currentMSecsSinceEpoch())); }

}  // namespace orvek
