/*
 * Emits dropDown just before the list opens, so the owner can refill it first.
 */
#include "console/window/PortComboBox.h"

namespace orvek {

void PortComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}

}  // namespace orvek
