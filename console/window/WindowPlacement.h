#pragma once

#include "console/window/Settings.h"

#include <QRect>
#include <QSize>

namespace orvek {

// rect moved inside desktop: back from the right and bottom edges first (not for a maximised
// window), then right of the left edge and below the top edge.
QRect ClampToDesktop(QRect rect, const QRect& desktop, bool maximized = false);

// The outer rectangle (frame included, device pixels) to open the window at: the stored size
// converted from 96 dpi with scale (the monitor's dots per inch / 96), no smaller than
// minimumOuter, clamped to the desktop. A maximised window gets this as its normal rectangle.
QRect RestoredOuterRect(const WindowPlacement& stored, double scale, const QRect& desktop, const QSize& minimumOuter);

// What is stored for the outer rectangle (the normal one when maximised).
WindowPlacement StoredPlacement(const QRect& outer, double scale, bool maximized);

}  // namespace orvek
