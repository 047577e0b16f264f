/*
 * Starts the console. A help or version request is answered and its status returned. Otherwise the
 * main form is shown and the event loop runs, and any exception that escapes is reported through
 * ShowEscapedError.
 */
#include "console/window/Application.h"
#include "console/window/HelpAndVersion.h"
#include "console/window/Main.h"

#include <exception>

int main(int argc, char** argv)
{
    if (const std::optional<int> status = orvek::AnswerHelpOrVersion(argc, argv)) return *status;
    orvek::ConsoleApplication application(argc, argv);
    try {
        orvek::TForm1 form;
        form.show();
        application.exec();
    } catch (const std::exception& error) {
        orvek::ConsoleApplication::ShowEscapedError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        orvek::ConsoleApplication::ShowEscapedError(QString());
    }
    return 0;
}
