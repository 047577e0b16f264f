/*
 * Converts a window's outer rectangle between its stored 96-dpi form and device pixels for a
 * monitor's scale, and keeps a restored rectangle on the desktop. StoredPlacement divides the size
 * by scale when saving. RestoredOuterRect multiplies it back, enlarges it to the minimum and
 * clamps it.
 */
#include "console/window/WindowPlacement.h"

#include <cmath>

namespace orvek {

namespace {

// std::lround rounds halfway away from zero, so 150.5 becomes 151.
int Rounded(double length) { return static_cast<int>(std::lround(length)); }

}  // namespace

QRect ClampToDesktop(QRect rect, const QRect& desktop, bool maximized)
{
    if (!maximized) {
        if (rect.right() > desktop.right()) rect.moveRight(desktop.right());
        if (rect.bottom() > desktop.bottom()) rect.moveBottom(desktop.bottom());
    }
    // The left and top checks come after the right and bottom ones, so a rectangle larger than the
    // desktop ends with its top-left corner on it.
    if (rect.left() < desktop.left()) rect.moveLeft(desktop.left());
    if (rect.top() < desktop.top()) rect.moveTop(desktop.top());
    return rect;
}

QRect RestoredOuterRect(const WindowPlacement& stored, double scale, const QRect& desktop, const QSize& minimumOuter)
{
    // Only width and height are scaled, and the position is kept as stored: a stored 800x600 at
    // scale 1.5 opens at 1200x900.
    const QSize size(Rounded((stored.right - stored.left) * scale), Rounded((stored.bottom - stored.top) * scale));
    return ClampToDesktop(QRect(QPoint(stored.left, stored.top), size.expandedTo(minimumOuter)), desktop,
                          stored.maximized);
}

WindowPlacement StoredPlacement(const QRect& outer, double scale, bool maximized)
{
    return {outer.left(), outer.top(), outer.left() + Rounded(outer.width() / scale),
            outer.top() + Rounded(outer.height() / scale), maximized};
}

}  // namespace orvek
