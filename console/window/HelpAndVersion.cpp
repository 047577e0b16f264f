/*
 * Handles -h/--help and -v/--version before any window exists. It parses the raw arguments with a
 * parser that knows only these two options, prints the answer to standard output and returns 0, or
 * returns nullopt so the program goes on. The preprocessor check stops the build when the version
 * macro is not defined.
 */
#include "console/window/HelpAndVersion.h"

#include "console/window/AboutBox.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <iostream>

#ifndef ORVEK_VERSION
#error "ORVEK_VERSION must name the program's four-part version"
#endif

namespace orvek {

std::optional<int> AnswerHelpOrVersion(int argc, char** argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("%1: tests and configures ZTB/ZTK race-timing transponder\n"
                       "readers over TCP or a serial port. It takes no arguments of its own;\n"
                       "its settings are kept per user (~/.config/Orvek/Pontivo.conf on Linux).")
            .arg(kProgramName));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    // Arguments are converted with the local 8-bit encoding, as the platform passed them. The
    // first word is the program name, which the parser does not treat as an option.
    QStringList words;
    for (int i = 0; i < argc; ++i) words.append(QString::fromLocal8Bit(argv[i]));
    // Other options are left to QApplication, so a parse error here is not the console's.
    parser.parse(words);
    // Help is checked first, so it wins when both options are given.
    if (parser.isSet(help)) {
        // The usage line names the program as it was started.
        const QCoreApplication application(argc, argv);
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        // The macro is pasted as a literal, so the output is exactly the version the build was
        // given.
        std::cout << "orvek-console " << ORVEK_VERSION << '\n';
        return 0;
    }
    // Reached for every other command line, including one whose options this parser did not
    // recognise; parse's result is not consulted.
    return std::nullopt;
}

}  // namespace orvek
