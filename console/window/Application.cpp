/*
 * Application object that installs Qt's Italian translations and turns exceptions thrown from
 * event handlers into an error box instead of ending the program. notify wraps each event
 * delivery, and ShowEscapedError shows the box modally.
 */
#include "console/window/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <exception>

namespace orvek {

ConsoleApplication::ConsoleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(kApplicationTitle);
    // The window speaks Italian whatever the system's language; Qt's own buttons and dialogs too.
    auto* translator = new QTranslator(this);
    // If the translation file is not found, Qt's own texts stay in their default language and
    // nothing is reported.
    if (translator->load(QLocale(QLocale::Italian, QLocale::Italy), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

bool ConsoleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // what() is read as local 8-bit text.
        ShowEscapedError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // An exception not derived from std::exception shows a box with no text.
        ShowEscapedError(QString());
    }
    // After an exception, the event counts as not handled.
    return false;
}

void ConsoleApplication::ShowEscapedError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText("OK");
    // exec runs a nested event loop until OK is pressed, so other events keep being delivered
    // meanwhile.
    box.exec();
}

}  // namespace orvek
