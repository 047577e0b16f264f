/*
 * Draws one quantity of the status samples as a line plot, with a caption of the last, lowest and
 * highest value and time labels at both ends. StatusPlot keeps running statistics and a time span,
 * updated by add or rebuilt by showSamples. It reads the owner's sample and link-down vectors
 * through pointers, so those vectors must outlive the plot or be replaced through showSamples. At
 * each paint the samples are reduced to one column per pixel of the plot area and drawn by
 * DrawPlotColumns, which maps values to rows with PlotRow.
 */
#include "console/readers/StatusPlot.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvek {

namespace {

// Pixels kept above the plot for the caption, on its left for the value labels and below it for
// the time labels.
constexpr int kCaptionHeight = 18;
constexpr int kAxisLabelWidth = 44;
constexpr int kTimeLabelHeight = 14;

const QColor kLineColour(0, 90, 200);
const QColor kGridColour(220, 220, 220);

}  // namespace

int PlotRow(double value, const QRect& area, ValueRange range)
{
    const double span = range.highest - range.lowest;
    // A zero or negative span has no scale, so every value goes to the middle row.
    if (span <= 0) return area.top() + area.height() / 2;
    const double share = std::clamp((value - range.lowest) / span, 0.0, 1.0);
    // Clamped to 0..1, so values outside the range sit on the edges. With area top 18 and height
    // 100, bottom is 117: lowest gives row 117, highest gives 117 - 99 = 18, and the midpoint
    // gives lround(49.5) = 50, row 67.
    return area.bottom() - static_cast<int>(std::lround(share * (area.height() - 1)));
}

QPen PlotPen(const QColor& colour)
{
    // One pixel wide whatever the transform, both end pixels drawn: a line of zero length
    // (a column of equal values) still shows.
    QPen pen(colour, 0);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawPlotColumns(QPainter& painter, const std::vector<PlotColumn>& columns, const QRect& area, ValueRange range)
{
    const PlotColumn* previous = nullptr;
    int previousX = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const PlotColumn& column = columns[i];
        // Empty columns are skipped, and the next filled column joins back to the last filled one
        // across the gap unless its joinsPrevious is false.
        if (!column.filled) continue;
        // Column i is drawn at pixel i from the left edge.
        const int x = area.left() + static_cast<int>(i);
        if (previous && column.joinsPrevious)
            painter.drawLine(previousX, PlotRow(previous->last, area, range), x, PlotRow(column.first, area, range));
        painter.drawLine(x, PlotRow(column.lowest, area, range), x, PlotRow(column.highest, area, range));
        previous = &column;
        previousX = x;
    }
}

void QuantityStats::Add(double value)
{
    // The first value sets last, lowest and highest together, so the zero defaults never enter the
    // range.
    if (!any) {
        *this = {true, value, value, value};
        return;
    }
    last = value;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
}

StatusPlot::StatusPlot(const QString& title, const QString& unit, StatusQuantity quantity,
                       const std::vector<StatusSample>& samples, const std::vector<std::int64_t>& linkDownsMs,
                       QWidget* parent)
    : QWidget(parent),
      m_title(title),
      m_unit(unit),
      m_quantity(quantity),
      m_samples(&samples),
      m_linkDownsMs(&linkDownsMs)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void StatusPlot::add(const StatusSample& sample)
{
    count(sample);
    update();
}

void StatusPlot::count(const StatusSample& sample)
{
    const std::optional<double> value = QuantityOf(sample, m_quantity);
    // A sample without this quantity changes neither the statistics nor the time span.
    if (!value) return;
    // The first counted sample starts the span; min and max then keep it right even when samples
    // come out of time order.
    if (!m_stats.any) m_firstMs = sample.receivedMs;
    m_firstMs = std::min(m_firstMs, sample.receivedMs);
    m_lastMs = std::max(m_lastMs, sample.receivedMs);
    m_stats.Add(*value);
}

void StatusPlot::clear()
{
    // Resets only the statistics; the owner's vectors are still referenced.
    m_stats = {};
    m_firstMs = m_lastMs = 0;
    update();
}

void StatusPlot::showSamples(const std::vector<StatusSample>& samples, const std::vector<std::int64_t>& linkDownsMs)
{
    m_samples = &samples;
    m_linkDownsMs = &linkDownsMs;
    // Rebuilt from scratch over the new samples, so the statistics describe only the reader now
    // shown.
    m_stats = {};
    m_firstMs = m_lastMs = 0;
    for (const StatusSample& sample : samples) count(sample);
    update();
}

QString StatusPlot::valueText(double value) const
{
    // One decimal for SupplyVoltage and ClockDrift, none for the others: 12.36 gives "12.4" and
    // 37.6 gives "38", each followed by the unit.
    const int decimals = m_quantity == StatusQuantity::SupplyVoltage || m_quantity == StatusQuantity::ClockDrift ? 1 : 0;
    return QString::number(value, 'f', decimals) + m_unit;
}

QString StatusPlot::caption() const
{
    // Until a value has been counted, the caption shows a dash.
    if (!m_stats.any) return m_title + ": -";
    return QString("%1: %2   (min %3, max %4)")
        .arg(m_title, valueText(m_stats.last), valueText(m_stats.lowest), valueText(m_stats.highest));
}

QRect StatusPlot::plotArea() const
{
    // Also keeps 4 px free on the right.
    return rect().adjusted(kAxisLabelWidth, kCaptionHeight, -4, -kTimeLabelHeight);
}

QSize StatusPlot::sizeHint() const { return {260, 130}; }

void StatusPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawText(QRect(4, 0, width() - 8, kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter, caption());
    const QRect area = plotArea();
    // A widget too small for a plot area draws only the caption.
    if (area.width() <= 0 || area.height() <= 0) return;
    painter.setPen(kGridColour);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    if (!m_stats.any) return;

    // A little room above and below, so a flat line does not sit on the frame.
    const double margin = std::max((m_stats.highest - m_stats.lowest) * 0.05, 0.5);
    const ValueRange range{m_stats.lowest - margin, m_stats.highest + margin};
    painter.setPen(palette().color(QPalette::Text));
    const QRect labels(0, area.top(), kAxisLabelWidth - 4, area.height());
    // The labels show the measured extremes, not the widened range.
    painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, valueText(m_stats.highest));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignBottom, valueText(m_stats.lowest));
    const QRect times(area.left(), area.bottom() + 1, area.width(), kTimeLabelHeight);
    painter.drawText(times, Qt::AlignLeft | Qt::AlignVCenter,
                     QDateTime::fromMSecsSinceEpoch(m_firstMs).toString("hh:mm:ss"));
    painter.drawText(times, Qt::AlignRight | Qt::AlignVCenter,
                     QDateTime::fromMSecsSinceEpoch(m_lastMs).toString("hh:mm:ss"));

    painter.setPen(PlotPen(kLineColour));
    // Clipping keeps the line and its square caps inside the frame.
    painter.setClipRect(area);
    // Reduced to area.width() columns between the first and last time again at every paint;
    // nothing is cached.
    DrawPlotColumns(painter, DecimateColumns(*m_samples, m_quantity, m_firstMs, m_lastMs, area.width(), *m_linkDownsMs),
                    area, range);
}

}  // namespace orvek
