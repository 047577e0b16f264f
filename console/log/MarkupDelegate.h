#pragma once

#include <QStyledItemDelegate>

namespace orvek {

// Paints a log line's markup runs straight with QPainter: bold runs in a bold font, colours
// as pens, backgrounds as filled rectangles. A selected line is drawn in the selection
// colours, black on silver while its view does not have the focus. Search matches are marked
// as the line is painted, from the same runs; nothing is kept per line.
class MarkupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Text to mark in every line painted, letters in either case; empty for none.
    void setHighlight(const QString& text) { m_highlight = text; }
    const QString& highlight() const { return m_highlight; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The width of the line's text; the height of one line of the font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString m_highlight;
};

}  // namespace orvek
