/*
 * Keeps a list of widgets with their design rectangles and anchor edges, and recomputes each
 * rectangle from the difference between the current area and the design size. add puts a widget at
 * its design rectangle at once; place lays every control out again for a given area. A control
 * with neither a right nor a bottom anchor keeps its design rectangle.
 */
#include "console/window/DesignAnchors.h"

#include <QWidget>

namespace orvek {

void DesignAnchors::add(QWidget* widget, const QRect& design, Qt::Edges anchors)
{
    widget->setGeometry(design);
    m_controls.push_back({widget, design, anchors});
}

void DesignAnchors::place(QSize area) const
{
    // Negative when the area is smaller than the design, which moves right- or bottom-anchored
    // controls left or up and shrinks stretched ones. For example, with a design width of 800 and
    // an area of 850, grownWidth is 50, so a control anchored only on the right at x 440 moves to
    // 490.
    const int grownWidth = area.width() - m_designSize.width();
    const int grownHeight = area.height() - m_designSize.height();
    for (const AnchoredControl& control : m_controls) {
        // Starts from the design rectangle on every call, so repeated resizes do not build up
        // offsets.
        QRect placed = control.design;
        if (control.anchors.testFlag(Qt::RightEdge)) {
            if (control.anchors.testFlag(Qt::LeftEdge))
                placed.setWidth(placed.width() + grownWidth);
            else
                placed.translate(grownWidth, 0);
        }
        if (control.anchors.testFlag(Qt::BottomEdge)) {
            if (control.anchors.testFlag(Qt::TopEdge))
                placed.setHeight(placed.height() + grownHeight);
            else
                placed.translate(0, grownHeight);
        }
        control.widget->setGeometry(placed);
    }
}

}  // namespace orvek
