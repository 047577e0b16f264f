#include "console/readers/ReaderStatusView.h"

#include "console/readers/StatusPlot.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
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
    return QLocale(QLocale::Italian).toString(static_cast<double>(std::abs(ms)) / 1000.0, 'f', 1) + " s";
}

std::int64_t LocalOffsetSeconds(std::int64_t msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).offsetFromUtc();
}

}  // namespace

ReaderStatusView::ReaderStatusView(Source source, QWidget* parent)
    : QWidget(parent),
      m_source(source),
      m_health(new QLabel),
      m_setClock(new QPushButton("(3) Imposta orario")),
      m_healthTimer(new QTimer(this))
{
    setObjectName("readerStatusView");
    m_health->setObjectName("healthLine");
    m_health->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Beside the clock button the line may not fit the page: it wraps rather than lose its end.
    m_health->setWordWrap(true);
    m_setClock->setObjectName("setClockButton");
    m_setClock->setToolTip("(3) Imposta orario: l'orologio del lettore sull'ora del PC");
    m_setClock->setVisible(false);
    connect(m_setClock, &QPushButton::clicked, this, &ReaderStatusView::confirmSetClock);

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (std::size_t i = 0; i < kPlots.size(); ++i) {
        const PlotDefinition& definition = kPlots[i];
        m_plots[i] = new StatusPlot(definition.title, definition.unit, definition.quantity, m_samples,
                                   m_linkDownsMs);
        m_plots[i]->setObjectName(QString("statusPlot%1").arg(i));
        grid->addWidget(m_plots[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }

    auto* top = new QHBoxLayout;
    top->addWidget(m_health, 1);
    top->addWidget(m_setClock);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addLayout(grid, 1);

    m_healthTimer->setInterval(kHealthRefresh);
    connect(m_healthTimer, &QTimer::timeout, this, &ReaderStatusView::refreshHealth);
    m_healthTimer->start();
    refreshHealth();
}

const StatusPlot* ReaderStatusView::plot(StatusQuantity quantity) const
{
    for (const StatusPlot* plot : m_plots)
        if (plot->quantity() == quantity) return plot;
    return nullptr;
}

void ReaderStatusView::addFrame(const ReceivedFrame& frame, std::int64_t receivedMs)
{
    if (!frame.ChecksumMatches()) ++m_checksumMismatches;
    const std::optional<StatusSample> sample = StatusFromFrame(frame.bytes, receivedMs, LocalOffsetSeconds(receivedMs));
    if (sample) {
        m_samples.push_back(*sample);
        m_lastStatusMs = receivedMs;
        for (StatusPlot* plot : m_plots) plot->add(*sample);
        if (sample->clockDriftMs) {
            m_lastDriftMs = *sample->clockDriftMs;
            m_setClock->setText(QString("Correggi deriva di %1%2").arg(m_lastDriftMs < 0 ? "-" : "+", SecondsText(m_lastDriftMs)));
            m_setClock->setVisible(m_source == Source::Link);
        }
    }
    // The health line follows on its timer: a flood of frames must not relayout it each time.
}

void ReaderStatusView::linkChanged(bool up, std::int64_t atMs)
{
    if (up) {
        m_linkUpSinceMs = atMs;
        ++m_linkUps;
    } else if (m_linkUpSinceMs) {
        m_linkUpSinceMs.reset();
        m_linkDownsMs.push_back(atMs);
        for (StatusPlot* plot : m_plots) plot->update();
    }
    refreshHealth();
}

void ReaderStatusView::setLostPassings(quint64 count)
{
    m_lostPassings = count;
    refreshHealth();
}

void ReaderStatusView::clear()
{
    m_samples.clear();
    m_linkDownsMs.clear();
    for (StatusPlot* plot : m_plots) plot->clear();
    m_lastStatusMs.reset();
    m_checksumMismatches = 0;
    m_setClock->setVisible(false);
    refreshHealth();
}

QString ReaderStatusView::healthText(std::int64_t nowMs) const
{
    if (m_source == Source::Recorded) {
        const QString status =
            m_lastStatusMs
                ? QString("ultimo stato alle %1").arg(QDateTime::fromMSecsSinceEpoch(*m_lastStatusMs).toString("hh:mm:ss"))
                : QString("nessuno stato registrato");
        return QString("Sessione registrata   %1   checksum errati: %2   transiti persi: %3")
            .arg(status)
            .arg(m_checksumMismatches)
            .arg(m_lostPassings);
    }
    const QString link =
        m_linkUpSinceMs
            ? QString("Collegamento attivo dalle %1")
                  .arg(QDateTime::fromMSecsSinceEpoch(*m_linkUpSinceMs).toString("hh:mm:ss"))
            : QString("Collegamento assente");
    const QString status = m_lastStatusMs ? QString("ultimo stato %1 s fa").arg((nowMs - *m_lastStatusMs) / 1000)
                                          : QString("nessuno stato ricevuto");
    return QString("%1   riconnessioni: %2   %3   checksum errati: %4   transiti persi: %5")
        .arg(link)
        .arg(std::max(m_linkUps - 1, 0))
        .arg(status)
        .arg(m_checksumMismatches)
        .arg(m_lostPassings);
}

void ReaderStatusView::confirmSetClock()
{
    QMessageBox box(QMessageBox::Question, "Imposta orario", "Impostare l'orologio del lettore sull'ora del PC?",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(QString("Il lettore è %1 di %2: il comando (3) lo corregge.")
                               .arg(m_lastDriftMs < 0 ? "indietro" : "avanti", SecondsText(m_lastDriftMs)));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes) emit setClockRequested();
}

void ReaderStatusView::refreshHealth() { m_health->setText(healthText(QDateTime::currentMSecsSinceEpoch())); }

}  // namespace orvek
