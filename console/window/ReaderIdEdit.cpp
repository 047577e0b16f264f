/*
 * The reader ID field takes up to three digits, and clampToLargest cuts any number above 250 to
 * 250 before focus leaves.
 */
#include "console/window/ReaderIdEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace orvek {

ReaderIdEdit::ReaderIdEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(3);
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this));
}

void ReaderIdEdit::clampToLargest()
{
    bool isNumber = false;
    const int value = text().toInt(&isNumber);
    // Empty text fails toInt and is left empty; e.g. "999" becomes "250".
    if (isNumber && value > kLargestReaderId) setText(QString::number(kLargestReaderId));
}

void ReaderIdEdit::focusOutEvent(QFocusEvent* event)
{
    clampToLargest();
    QLineEdit::focusOutEvent(event);
}

}  // namespace orvek
