/*
 * Colours the address field's background by what it holds. Validity is checked on every text
 * change and when editing ends, while showIdle, showConnected and showWrong set a colour from
 * outside. All colouring goes through setBackground, which gives every palette group the same base
 * colour.
 */
#include "console/window/AddressEdit.h"

#include "console/window/Ipv4Address.h"

#include <QColor>
#include <QPalette>

namespace orvek {

namespace {

const QColor kConnected(0, 255, 0);
const QColor kIdle(255, 255, 255);
const QColor kWrong(255, 120, 120);

const QString kHint = QStringLiteral("Indirizzo IPv4: quattro numeri da 0 a 255 separati da punti");

}  // namespace

AddressEdit::AddressEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setBackground(kIdle);
    connect(this, &QLineEdit::textChanged, this, &AddressEdit::showValidity);
    connect(this, &QLineEdit::editingFinished, this, &AddressEdit::showValidity);
}

void AddressEdit::showIdle() { setBackground(kIdle); }

void AddressEdit::showConnected() { setBackground(kConnected); }

void AddressEdit::showWrong()
{
    setBackground(kWrong);
    // The hint stays until showValidity next finds the text right.
    setToolTip(kHint);
}

void AddressEdit::showValidity()
{
    // A disabled field, locked while connected, keeps the colour it was given, such as the lime of
    // showConnected.
    if (!isEnabled()) return;
    const AddressText kind = ClassifyAddress(text());
    // An incomplete address counts as wrong only once the field has lost focus. For example,
    // "192.168." is white while typing and red after leaving the field.
    const bool wrong = kind == AddressText::Wrong || (kind == AddressText::Beginning && !hasFocus());
    setBackground(wrong ? kWrong : kIdle);
    setToolTip(wrong ? kHint : QString());
}

void AddressEdit::setBackground(const QColor& colour)
{
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    // The field is locked while connected; its address must stay readable on the lime.
    palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
    setPalette(palette);
}

}  // namespace orvek
