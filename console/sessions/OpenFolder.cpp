/*
 * Opens a folder in the desktop's file manager, creating the folder first. When no program opens
 * it, a non-modal information box shows the folder's path as text that can be selected and copied.
 */
#include "console/sessions/OpenFolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace orvek {

void OpenFolder(const QString& folder, QWidget* parent)
{
    QDir().mkpath(folder);
    // openUrl returns false when no program takes the folder's URL, the only case that reaches the
    // box.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
    auto* box = new QMessageBox(QMessageBox::Information, "Cartella sessioni",
                                QString("Non c'è un programma per aprire le cartelle (nessun file manager "
                                        "installato).\nLe sessioni sono nella cartella:\n%1")
                                    .arg(QDir::toNativeSeparators(folder)),
                                QMessageBox::Ok, parent);
    box->setObjectName("sessionFolderBox");
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Shown with open() rather than exec(), so the function returns at once; the box deletes
    // itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText("OK");
    box->open();
}

}  // namespace orvek
