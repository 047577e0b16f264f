// The window's placement across restarts under a real window manager (Xvfb and openbox), where
// the frame is added by the manager after the window is shown.
#include "console/window/Main.h"
#include "console/window/WindowPlacement.h"
#include "tests/support/TempSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Rectangles in failure messages.
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace orvek {
namespace {

// A child process, killed and reaped at the end of the scope.
class ChildProcess {
public:
    // keepFd: a descriptor the child keeps as descriptor 3.
    ChildProcess(const std::vector<std::string>& arguments, int keepFd = -1)
    {
        m_pid = ::fork();
        if (m_pid != 0) return;
        if (keepFd >= 0) ::dup2(keepFd, 3);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ~ChildProcess()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

private:
    pid_t m_pid = -1;
};

// Xvfb on a display it picks itself, and openbox on it, ready when the constructor returns.
class WindowManagerDisplay {
public:
    WindowManagerDisplay()
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
            pipeFds[1]);
        ::close(pipeFds[1]);
        std::string number;
        char digit = 0;
        while (::read(pipeFds[0], &digit, 1) == 1 && digit != '\n') number += digit;
        ::close(pipeFds[0]);
        if (number.empty()) return;
        m_display = ":" + number;
        const QString started = m_folder.filePath("started");
        qputenv("DISPLAY", QByteArray::fromStdString(m_display));
        m_manager = std::make_unique<ChildProcess>(
            std::vector<std::string>{"openbox", "--startup", "touch " + started.toStdString()});
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(started) && waited.elapsed() < 10'000) ::usleep(20'000);
        m_ready = QFile::exists(started);
    }

    bool ready() const { return m_ready; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_manager;
    std::string m_display;
    bool m_ready = false;
};

// The outer rectangle once the manager has framed the window and stopped moving it.
QRect SettledOuterRect(const TForm1& window)
{
    QRect last;
    QElapsedTimer unchanged;
    unchanged.start();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5'000) {
        QTest::qWait(50);
        const QRect outer = window.frameGeometry();
        if (outer != last || outer == window.geometry()) {
            last = outer;
            unchanged.restart();
        } else if (unchanged.elapsed() >= 500) {
            break;
        }
    }
    return last;
}

TEST(WindowManagerTest, FourRestartsOpenTheWindowWhereItWasLeftWithTheSameSize)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        GTEST_SKIP() << "Xvfb and openbox are needed";
    const WindowManagerDisplay display;
    ASSERT_TRUE(display.ready());
    qputenv("QT_QPA_PLATFORM", "xcb");
    test::UsePrivateSettingsLocation();
    int argc = 1;
    char name[] = "test_window_manager";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);

    QRect left;
    {
        TForm1 window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SettledOuterRect(window);
        window.move(130, 70);
        window.resize(1100, 820);
        left = SettledOuterRect(window);
        ASSERT_EQ(left.topLeft(), QPoint(130, 70));
        ASSERT_NE(left.size(), window.size());
        window.close();
    }
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        TForm1 window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The window is placed again until it stands there; a loaded manager may take a while.
        SettledOuterRect(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == left; }, 5'000))
            << "outer " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        EXPECT_EQ(window.clientArea()->size(), window.size() - QSize(0, window.clientArea()->y()));
        // The smallest size counts the frame and the menu bar. Under load the manager may report
        // the frame late (outer == inside for a moment): wait for it rather than read it then.
        const auto outerMinimum = [&] {
            return window.minimumHeight() + window.frameGeometry().height() - window.height();
        };
        const int expectedMinimum = TForm1::kMinimumOuterSize.height() + window.clientArea()->y();
        EXPECT_TRUE(QTest::qWaitFor([&] { return outerMinimum() == expectedMinimum; }, 5'000))
            << "minimum " << window.minimumHeight() << ", outer " << window.frameGeometry().height() << ", inside "
            << window.height() << ", expected outer minimum " << expectedMinimum;
        window.close();
    }
    // Maximised, it comes back maximised and keeps the normal rectangle it was given.
    Settings().setPlacement(StoredPlacement(left, 1.0, true));
    {
        TForm1 window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
        SettledOuterRect(window);
        window.close();
    }
    EXPECT_EQ(Settings().placement(), StoredPlacement(left, 1.0, true));
    // Back from maximised, it stands where it was left, with the same size.
    {
        TForm1 window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
        SettledOuterRect(window);
        window.showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }));
        EXPECT_EQ(SettledOuterRect(window), left);
        window.close();
    }
    application.reset();
}

}  // namespace
}  // namespace orvek
