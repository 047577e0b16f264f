/*
 * Draws the traffic log model as a flat list of fixed-height rows, with decoded lines indented one
 * step under their frame line and a branch indicator beside each frame line that has one. The
 * vertical scroll bar counts pixels while the whole content height fits in an int, and rows beyond
 * that (m_pixelUnits). contentTop turns either unit into a 64-bit pixel offset, and rowAt,
 * rowRect, scrollTo and painting all work through it. m_contentWidth grows as wider lines are
 * painted and sets the horizontal range. Folding goes to the model's setExpanded and
 * setAllExpanded, with the view moving the cursor and keeping the top frame in place.
 */
#include "console/log/TrafficLogView.h"

#include "console/log/MarkupDelegate.h"
#include "console/log/TrafficLogModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace orvek {

TrafficLogView::TrafficLogView(QWidget* parent) : QAbstractItemView(parent)
{
    setObjectName(QStringLiteral("TRV_rx"));
    // The delegate's parent is the view; TrafficLogPanel casts itemDelegate() to MarkupDelegate.
    setItemDelegate(new MarkupDelegate(this));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    // New rows move the vertical scroll bar many times a second; a bar that paints all of
    // itself spares the widgets behind it a repaint each time. Bars that fade over the
    // content do not.
    if (!style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
        horizontalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

// With no model there are 0 rows, so rows() can be called before setModel.
int TrafficLogView::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int TrafficLogView::level(int row) const
{
    // Level 0 is a frame line, 1 the decoded line under it.
    return model()->index(row, 0, rootIndex()).data(TrafficLogModel::LevelRole).toInt();
}

qint64 TrafficLogView::contentTop() const
{
    const qint64 value = verticalScrollBar()->value();
    // In row units the bar's value is a row number, so row 100 becomes 100 * kRowHeight pixels.
    return m_pixelUnits ? value : value * kRowHeight;
}

int TrafficLogView::rowAt(int y) const
{
    const qint64 contentY = contentTop() + y;
    // Points above the content give -1.
    if (contentY < 0) return -1;
    // Clamped to the int range, because a log in row units can run past it in pixels.
    return static_cast<int>(std::min<qint64>(contentY / kRowHeight, std::numeric_limits<int>::max()));
}

QRect TrafficLogView::rowRect(int row) const
{
    const qint64 top = qint64{row} * kRowHeight - contentTop();
    // Frame lines start one kIndentation in, which leaves room for the expander on their left;
    // decoded lines start two steps in.
    const int left = (level(row) + 1) * kIndentation - horizontalScrollBar()->value();
    // Clamping to [-kRowHeight, viewport height] keeps rows far off screen from overflowing int.
    // The width is at least m_contentWidth, so a selected row fills out to the widest line.
    const int y = static_cast<int>(std::clamp<qint64>(top, -kRowHeight, viewport()->height()));
    return {left, y, std::max(viewport()->width() - left, m_contentWidth), kRowHeight};
}

// At least 1, so paging never stalls in a viewport shorter than a row.
int TrafficLogView::fullRowsInView() const { return std::max(1, viewport()->height() / kRowHeight); }

QRect TrafficLogView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rows()) return {};
    return rowRect(index.row());
}

void TrafficLogView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid()) return;
    QScrollBar* bar = verticalScrollBar();
    // Works in the bar's units: in pixel units a row starts at row * kRowHeight and is kRowHeight
    // tall, and a page is the viewport height; in row units a row is 1 tall and a page is
    // fullRowsInView().
    const qint64 unit = m_pixelUnits ? 1 : kRowHeight;
    const qint64 rowTop = qint64{index.row()} * kRowHeight / unit;
    const qint64 rowSize = kRowHeight / unit;
    const qint64 page = m_pixelUnits ? viewport()->height() : fullRowsInView();
    qint64 value = bar->value();
    switch (hint) {
        case EnsureVisible:
            // EnsureVisible scrolls only when needed: up to the row's top when it is above the
            // view, or down until its bottom meets the viewport's bottom when it is below.
            if (rowTop < value)
                value = rowTop;
            else if (rowTop + rowSize > value + page)
                value = rowTop + rowSize - page;
            break;
        case PositionAtTop:
            value = rowTop;
            break;
        case PositionAtBottom:
            value = rowTop + rowSize - page;
            break;
        case PositionAtCenter:
            // In row units, row 500 with a 20-row page gives 500 + (1 - 20) / 2 = 491, so the row
            // is the tenth from the top.
            value = rowTop + (rowSize - page) / 2;
            break;
    }
    // Clamped to the bar's range, so rows near either end stop at the edge.
    bar->setValue(static_cast<int>(std::clamp<qint64>(value, bar->minimum(), bar->maximum())));
}

QModelIndex TrafficLogView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    // When the view is scrolled, rowAt returns a real row for a negative y, so the explicit y < 0
    // test keeps points above the viewport out.
    if (point.y() < 0 || row < 0 || row >= rows()) return {};
    return model()->index(row, 0, rootIndex());
}

void TrafficLogView::reset()
{
    QAbstractItemView::reset();
    // A reset drops the measured width and scrolls back to the origin.
    m_contentWidth = 0;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // Lay out now rather than at the next turn, so that a clear costs one repaint, not two.
    doItemsLayout();
}

QRect TrafficLogView::expanderRect(int row) const
{
    const QRect rect = rowRect(row);
    // The same kIndentation-wide square, left of the row's text, where paintEvent draws the branch
    // indicator.
    return {rect.left() - kIndentation, rect.top(), kIndentation, kRowHeight};
}

bool TrafficLogView::setExpanded(int row, bool expanded)
{
    const QModelIndex index = model()->index(row, 0, rootIndex());
    // Subtracting the level maps a decoded line at row r to its frame line at r - 1; a frame line
    // maps to itself.
    const int frameRow = row - index.data(TrafficLogModel::LevelRole).toInt();
    const QModelIndex frameLine = model()->index(frameRow, 0, rootIndex());
    // Returns false when there is nothing to change, so keyPressEvent can let the key fall through
    // to scrolling or the base class.
    if (!frameLine.data(TrafficLogModel::HasChildRole).toBool()) return false;
    if (frameLine.data(TrafficLogModel::ExpandedRole).toBool() == expanded) return false;
    // The decoded line goes away under the cursor: its frame line takes the cursor.
    if (row != frameRow) setCurrentIndex(frameLine);
    static_cast<TrafficLogModel*>(model())->setExpanded(frameRow, expanded);
    return true;
}

void TrafficLogView::expandAll() { setAllExpanded(true); }

void TrafficLogView::collapseAll() { setAllExpanded(false); }

void TrafficLogView::setAllExpanded(bool expanded)
{
    auto* log = static_cast<TrafficLogModel*>(model());
    if (rows() == 0) return;
    const int topRow = std::clamp(rowAt(0), 0, rows() - 1);
    const std::size_t topFrame = log->frameOfRow(topRow);
    // How many pixels of the top row are scrolled above the viewport; it is added back after the
    // reset.
    const qint64 topShift = contentTop() - qint64{topRow} * kRowHeight;
    const QModelIndex current = currentIndex();
    const bool hadCurrent = current.isValid();
    const std::size_t currentFrame = hadCurrent ? log->frameOfRow(current.row()) : 0;
    const int horizontal = horizontalScrollBar()->value();
    // The model's reset reaches reset() here, which zeroes m_contentWidth and both scroll values,
    // so the width and horizontal position are saved and put back.
    const int contentWidth = m_contentWidth;
    log->setAllExpanded(expanded);
    m_contentWidth = contentWidth;
    // Ranges must match the new row count before setValue, or the values would be clamped to the
    // old range.
    updateScrollRanges();
    if (hadCurrent) {
        // The cursor goes to the first line of the same frame, or of the next frame shown when it
        // has gone.
        selectionModel()->setCurrentIndex(log->index(log->firstRowOfFrame(currentFrame)),
                                          QItemSelectionModel::ClearAndSelect);
    }
    // If the top frame now starts at row 40 and the shift was 5 pixels, the top becomes 40 *
    // kRowHeight + 5; in row units the division drops the shift.
    const qint64 top = qint64{log->firstRowOfFrame(topFrame)} * kRowHeight + topShift;
    verticalScrollBar()->setValue(static_cast<int>(m_pixelUnits ? top : top / kRowHeight));
    horizontalScrollBar()->setValue(horizontal);
}

QModelIndex TrafficLogView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rows();
    if (count == 0) return {};
    // -1 without a cursor, so MoveDown lands on row 0 and MoveUp is clamped to row 0.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    qint64 target = current;
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious:
            target = current - 1;
            break;
        case MoveDown:
        case MoveNext:
            target = current + 1;
            break;
        case MovePageUp:
            // qint64 keeps current ± a page from overflowing int before the clamp.
            target = qint64{current} - fullRowsInView();
            break;
        case MovePageDown:
            target = qint64{current} + fullRowsInView();
            break;
        case MoveHome:
            target = 0;
            break;
        case MoveEnd:
            target = count - 1;
            break;
        case MoveLeft:
        case MoveRight:
            // Left and Right never move the cursor; keyPressEvent uses them to fold lines or
            // scroll sideways.
            return currentIndex();
    }
    // Paging past either end stops on the first or last row.
    return model()->index(static_cast<int>(std::clamp<qint64>(target, 0, count - 1)), 0, rootIndex());
}

int TrafficLogView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int TrafficLogView::verticalOffset() const
{
    return static_cast<int>(std::min<qint64>(contentTop(), std::numeric_limits<int>::max()));
}

// No row is ever hidden here; filtering happens in the model.
bool TrafficLogView::isIndexHidden(const QModelIndex&) const { return false; }

void TrafficLogView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int count = rows();
    const int first = std::max(0, rowAt(rect.top()));
    // A rectangle wholly past the last row leaves first > last and an empty selection, which is
    // still passed on, so a Clear command still clears.
    const int last = std::min(count - 1, rowAt(rect.bottom()));
    QItemSelection selection;
    if (first <= last) selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion TrafficLogView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    // Only the visible part of each range counts, and each band spans the whole viewport width.
    const int firstInView = std::max(0, rowAt(0));
    const int lastInView = rowAt(viewport()->height());
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), firstInView);
        const int last = std::min(range.bottom(), lastInView);
        if (first > last) continue;
        const int top = static_cast<int>(qint64{first} * kRowHeight - contentTop());
        region += QRect(0, top, viewport()->width(), (last - first + 1) * kRowHeight);
    }
    return region;
}

void TrafficLogView::updateGeometries()
{
    updateScrollRanges();
    QAbstractItemView::updateGeometries();
}

void TrafficLogView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // Repaints only when the first new row is at or above the viewport's bottom row; rows added
    // below the view only change the scroll bar.
    updateScrollRanges();
    if (start <= rowAt(viewport()->height())) viewport()->update();
}

void TrafficLogView::updateScrollRanges()
{
    const qint64 count = rows();
    // Pixel units hold only while count * kRowHeight fits in an int; past about INT_MAX /
    // kRowHeight rows the bar switches to row units.
    const bool pixelUnits =
        verticalScrollMode() == ScrollPerPixel && count * kRowHeight <= std::numeric_limits<int>::max();
    QScrollBar* vertical = verticalScrollBar();
    // Read before m_pixelUnits changes, since contentTop interprets the bar's value in the old
    // units.
    const qint64 top = contentTop();
    m_pixelUnits = pixelUnits;
    if (pixelUnits) {
        vertical->setRange(0, static_cast<int>(std::max<qint64>(0, count * kRowHeight - viewport()->height())));
        vertical->setPageStep(viewport()->height());
        vertical->setSingleStep(kRowHeight);
    } else {
        // In row units the maximum leaves the last full page of rows in view.
        vertical->setRange(0, static_cast<int>(std::max<qint64>(0, count - fullRowsInView())));
        vertical->setPageStep(fullRowsInView());
        vertical->setSingleStep(1);
    }
    // Only a change of units moves the value; new rows at the end leave it where it is.
    vertical->setValue(static_cast<int>(pixelUnits ? top : top / kRowHeight));

    QScrollBar* horizontal = horizontalScrollBar();
    // The horizontal range comes from the widest line painted so far.
    horizontal->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(kIndentation);
}

void TrafficLogView::paintEvent(QPaintEvent* event)
{
    const int count = rows();
    if (count == 0) return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State baseState = option.state;
    // Only rows meeting the dirty rectangle are drawn.
    const int first = std::max(0, rowAt(event->rect().top()));
    const int last = std::min(count - 1, rowAt(event->rect().bottom()));
    const QModelIndex current = currentIndex();
    const int widthBefore = m_contentWidth;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = rowRect(row);
        // The state is reset for each row so that selection and focus do not carry over to the
        // next one.
        option.state = baseState;
        if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        // The focus mark is drawn only while the view has focus; focusInEvent and focusOutEvent
        // repaint so that it appears and disappears.
        if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
        if (index.data(TrafficLogModel::HasChildRole).toBool()) {
            QStyleOption branch;
            branch.initFrom(this);
            branch.rect = QRect(option.rect.left() - kIndentation, option.rect.top(), kIndentation, kRowHeight);
            branch.state = QStyle::State_Item | QStyle::State_Children;
            if (index.data(TrafficLogModel::ExpandedRole).toBool()) branch.state |= QStyle::State_Open;
            style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
        }
        itemDelegate()->paint(&painter, option, index);
        // Adding the scroll value undoes the shift in rowRect, giving the line's right edge in
        // content coordinates.
        const int lineWidth =
            option.rect.left() + horizontalScrollBar()->value() + itemDelegate()->sizeHint(option, index).width();
        m_contentWidth = std::max(m_contentWidth, lineWidth);
    }
    // The width only grows, until reset() zeroes it; the horizontal range is redone only when a
    // wider line appears.
    if (m_contentWidth != widthBefore) updateScrollRanges();
}

void TrafficLogView::keyPressEvent(QKeyEvent* event)
{
    // Copy puts the current line's plain text on the clipboard and is consumed even when there is
    // no current row.
    if (event->matches(QKeySequence::Copy)) {
        if (currentIndex().isValid())
            QGuiApplication::clipboard()->setText(currentIndex().data(TrafficLogModel::PlainTextRole).toString());
        event->accept();
        return;
    }
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const bool collapseKey = event->key() == Qt::Key_Left || event->key() == Qt::Key_Minus;
    const bool expandKey = event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus;
    // Left or Minus folds and Right or Plus unfolds the current frame; when that changes nothing,
    // Left and Right scroll sideways below and Plus and Minus go to the base class.
    if (current >= 0 && (collapseKey || expandKey) && setExpanded(current, expandKey)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QScrollBar::SliderSingleStepSub
                                                                          : QScrollBar::SliderSingleStepAdd);
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TrafficLogView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left click inside the expander square folds or unfolds the frame instead of moving the
    // selection.
    if (event->button() == Qt::LeftButton && index.isValid() && index.data(TrafficLogModel::HasChildRole).toBool() &&
        expanderRect(index.row()).contains(event->position().toPoint())) {
        setExpanded(index.row(), !index.data(TrafficLogModel::ExpandedRole).toBool());
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void TrafficLogView::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    viewport()->update();
}

void TrafficLogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

// Rows are drawn from contentTop, so scrolling repaints the viewport instead of moving its pixels.
void TrafficLogView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace orvek
