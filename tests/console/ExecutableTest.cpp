/*
 * Runs the built console program in a child process, with the display variables removed, and
 * checks that --version, -v, --help and -h exit with 0 and print the expected text. The version
 * output is compared exactly, and the help output only for a few key lines.
 */
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace orvek {
namespace {

// Time limit for the child to finish. It is generous because it only matters when the program
// hangs.
constexpr int kGenerousMs = 20000;

struct ConsoleRun {
    int status;
    std::string out;
    std::string err;
};

// Without any display: --help and --version must not need one.
ConsoleRun RunConsole(const QStringList& args)
{
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    console.setProcessEnvironment(environment);
    // ORVEK_CONSOLE_PATH and ORVEK_VERSION are string macros the test is built with.
    console.start(QStringLiteral(ORVEK_CONSOLE_PATH), args);
    // A timeout returns status -1 with empty output, so every check on that run fails.
    if (!console.waitForFinished(kGenerousMs)) return {-1, {}, {}};
    return {console.exitCode(), console.readAllStandardOutput().toStdString(),
            console.readAllStandardError().toStdString()};
}

TEST(ConsoleExecutable, VersionAndHelpAnswerWithoutAWindow)
{
    for (const char* option : {"--version", "-v"}) {
        const ConsoleRun run = RunConsole({QLatin1String(option)});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.out, "orvek-console " ORVEK_VERSION "\n") << option;
        EXPECT_EQ(run.err, "") << option;
    }
    for (const char* option : {"--help", "-h"}) {
        const ConsoleRun run = RunConsole({QLatin1String(option)});
        EXPECT_EQ(run.status, 0) << option;
        for (const char* line : {"Usage: ", "ORVEK Reader Console", "-h, --help", "-v, --version"}) {
            EXPECT_NE(run.out.find(line), std::string::npos) << option << ": " << line;
        }
    }
}

}  // namespace
}  // namespace orvek
