/*
 * Entry point of the reader simulator. It parses the options, prints help or the version when
 * asked, and otherwise runs a SimulatorHost in the Qt event loop until SIGINT or SIGTERM arrives.
 * Bad options, a failed pipe or a link that cannot be opened end the program with status 2.
 */
#include "simulator/SimulatorHost.h"
#include "simulator/SimulatorOptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A pipe whose write end the signal handler writes to; a notifier on the read end quits the event
// loop.
int g_stopPipe[2] = {-1, -1};

void RequestStop(int)
{
    // The byte's value is unused: any byte wakes the notifier.
    const char byte = 0;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvek-reader-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEK_VERSION));
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = orvek::ParseSimulatorOptions(args);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "orvek-reader-sim: " << *error << "; orvek-reader-sim --help lists the options\n";
        return 2;
    }
    const orvek::SimulatorOptions& options = std::get<orvek::SimulatorOptions>(parsed);
    if (options.help) {
        std::cout << orvek::SimulatorHelp();
        return 0;
    }
    if (options.version) {
        std::cout << "orvek-reader-sim " << ORVEK_VERSION << '\n';
        return 0;
    }

    // Made before the handlers are installed, so the handler never writes to descriptor -1.
    if (::pipe(g_stopPipe) != 0) {
        std::cerr << "orvek-reader-sim: cannot set up signal handling\n";
        return 2;
    }
    QSocketNotifier stopNotifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // Ignored so that writing to a closed socket or terminal reports an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Lives on main's stack, so the host and its links are destroyed after the event loop returns.
    orvek::SimulatorHost host(options, std::cout, std::cerr);
    if (const std::optional<std::string> error = host.start()) {
        std::cerr << "orvek-reader-sim: " << *error << '\n';
        return 2;
    }
    return application.exec();
}
