#pragma once

#include "monitoring/ColumnDecimation.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QColor;
class QPainter;
class QPen;

namespace orvek {

// The span of values a plot shows, bottom to top.
struct ValueRange {
    double lowest = 0;
    double highest = 0;
};

// The pixel row of a value inside area (lowest at the bottom edge); a flat range sits in the
// middle.
int PlotRow(double value, const QRect& area, ValueRange range);

// The pen of a plot's line (and of a plain drawing held against it).
QPen PlotPen(const QColor& colour);

// Draws reduced columns into area, column i at x = area.left() + i: a vertical line from the
// lowest to the highest value and, unless the link went down between them, a line joining the
// previous filled column's last value to this one's first. Gives the pixels of a line through every sample placed in its column.
void DrawPlotColumns(QPainter& painter, const std::vector<PlotColumn>& columns, const QRect& area, ValueRange range);

// Last, lowest and highest value of one quantity, kept as samples come.
struct QuantityStats {
    bool any = false;
    double last = 0;
    double lowest = 0;
    double highest = 0;

    void Add(double value);
};

// One quantity of the status reports over time, with its last, lowest and highest value.
// Reads the samples and the times the link went down that its owner keeps (of one reader at a
// time); reduces them per pixel column at each paint.
class StatusPlot : public QWidget {
    Q_OBJECT
public:
    StatusPlot(const QString& title, const QString& unit, StatusQuantity quantity,
               const std::vector<StatusSample>& samples, const std::vector<std::int64_t>& linkDownsMs,
               QWidget* parent = nullptr);

    StatusQuantity quantity() const { return m_quantity; }
    const QuantityStats& stats() const { return m_stats; }
    // The line above the plot: title, last, lowest and highest.
    QString caption() const;

    // A sample just appended to the samples shown.
    void add(const StatusSample& sample);
    void clear();
    // Shows other samples, those of another reader, which the owner keeps as well.
    void showSamples(const std::vector<StatusSample>& samples, const std::vector<std::int64_t>& linkDownsMs);
    // The plot's area inside the widget.
    QRect plotArea() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes the sample into the last, lowest and highest values and the time span.
    void count(const StatusSample& sample);
    QString valueText(double value) const;

    QString m_title;
    QString m_unit;
    StatusQuantity m_quantity;
    const std::vector<StatusSample>* m_samples;
    const std::vector<std::int64_t>* m_linkDownsMs;
    QuantityStats m_stats;
    std::int64_t m_firstMs = 0;
    std::int64_t m_lastMs = 0;
};

}  // namespace orvek
