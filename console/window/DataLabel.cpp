/*
 * Paints a caption-and-value read-out by hand: the caption in blue at the left, a bold colon just
 * after the caption's drawn width, and the data text at a fixed offset. setDataText stores the
 * text and schedules a repaint; no child widgets are laid out.
 */
#include "console/window/DataLabel.h"

#include <QPainter>

namespace orvek {

namespace {

// The fixed x of the data text. It does not move with the caption's width.
constexpr int kDataTextOffset = 42;

}  // namespace

DataLabel::DataLabel(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

void DataLabel::setDataText(const QString& text)
{
    m_dataText = text;
    update();
}

void DataLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    // Measured with the caption's normal font, before the bold font is set, so the colon sits
    // right after the caption as it was drawn.
    const int separatorLeft = painter.fontMetrics().horizontalAdvance(m_caption);

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area.adjusted(separatorLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ":");
    painter.drawText(area.adjusted(kDataTextOffset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_dataText);
}

}  // namespace orvek
