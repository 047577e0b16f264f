#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace orvek {

// Controls kept at their design places in an area: when the area grows past its design size,
// a control anchored to the right or bottom edge moves with it, and one anchored to both
// opposite edges stretches.
class DesignAnchors {
public:
    explicit DesignAnchors(QSize designSize) : m_designSize(designSize) {}

    // Puts widget at design at once.
    void add(QWidget* widget, const QRect& design, Qt::Edges anchors);
    // Places every control for an area of that size.
    void place(QSize area) const;

private:
    struct AnchoredControl {
        QWidget* widget;
        QRect design;
        Qt::Edges anchors;
    };

    QSize m_designSize;
    std::vector<AnchoredControl> m_controls;
};

}  // namespace orvek
