/*
 * Builds the about box from kProgramName and ORVEK_VERSION; the build must define the version, or
 * compilation stops.
 */
#include "console/window/AboutBox.h"

#include <QPushButton>

#ifndef ORVEK_VERSION
#error "ORVEK_VERSION must name the program's four-part version"
#endif

namespace orvek {

AboutBox::AboutBox(QWidget* parent)
    : QMessageBox(QMessageBox::Information, QStringLiteral("Informazioni su %1").arg(kProgramName),
                  QStringLiteral("<b>%1</b><br>Versione %2<br><br>Prova e configura i lettori di transponder "
                                 "ZTB/ZTK per il cronometraggio, via rete TCP o porta seriale.")
                      .arg(kProgramName, ORVEK_VERSION),
                  QMessageBox::Ok, parent)
{
    setObjectName("aboutBox");
    // Rich text lets the bold and line-break tags in the message render.
    setTextFormat(Qt::RichText);
    // The OK button's label is set directly rather than left to the translation.
    button(QMessageBox::Ok)->setText("OK");
}

}  // namespace orvek
