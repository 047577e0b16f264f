/*
 * Runs orvek-reader-sim as a child process and learns from its standard output where it can be
 * reached. start clears what an earlier run left, launches the program and polls with the event
 * loop running until the wanted announcements appear or the process exits. output() and errors()
 * keep adding what they read, so announced() reparses the whole text on each poll. stop asks the
 * process to end before killing it, while kill ends it at once.
 */
#include "tests/e2e/ReaderSimulator.h"

#include <QRegularExpression>
#include <QTest>

#ifndef ORVEK_SIM_PATH
#error "ORVEK_SIM_PATH must name the orvek-reader-sim executable"
#endif

namespace orvek::test {

ReaderSimulator::~ReaderSimulator() { stop(); }

bool ReaderSimulator::start(const QStringList& args)
{
    // Stopping first lets one object be started again, for example on a saved port after a kill.
    stop();
    m_output.clear();
    m_errors.clear();
    m_failure.clear();
    m_tcpPort = 0;
    m_ptyPath.clear();

    // A pty is wanted for --pty or --link, and TCP for --listen or when no pty is asked for.
    // {"--pty"} therefore waits only for the "pty" line.
    const bool wantPty = args.contains("--pty") || args.contains("--link");
    const bool wantTcp = args.contains("--listen") || !wantPty;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(ORVEK_SIM_PATH), args);
    // The wait also ends when the process exits, so a simulator that fails at once does not cost
    // the whole timeout.
    const bool up = QTest::qWaitFor([&] { return announced(wantTcp, wantPty) || !isRunning(); }, kStartMs);
    // Announcements are checked again because the wait may have ended on exit.
    if (up && announced(wantTcp, wantPty)) return true;
    m_failure = QString("orvek-reader-sim %1 did not come up: %2 %3")
                    .arg(args.join(' '), m_process.errorString(), errors().trimmed());
    stop();
    return false;
}

bool ReaderSimulator::announced(bool wantTcp, bool wantPty)
{
    static const QRegularExpression listening("^listening on [0-9.]+:([0-9]+)$", QRegularExpression::MultilineOption);
    static const QRegularExpression pty("^pty (\\S+)$", QRegularExpression::MultilineOption);
    const QString text = output();
    if (const QRegularExpressionMatch match = listening.match(text); match.hasMatch())
        m_tcpPort = match.captured(1).toUShort();
    if (const QRegularExpressionMatch match = pty.match(text); match.hasMatch()) m_ptyPath = match.captured(1);
    return (!wantTcp || m_tcpPort != 0) && (!wantPty || !m_ptyPath.isEmpty());
}

void ReaderSimulator::stop()
{
    if (!isRunning()) return;
    m_process.terminate();
    // Waiting with the event loop running lets the console see its link go.
    if (!QTest::qWaitFor([this] { return !isRunning(); }, kStopMs)) {
        m_process.kill();
        (void)QTest::qWaitFor([this] { return !isRunning(); }, kStopMs);
    }
}

void ReaderSimulator::kill()
{
    if (!isRunning()) return;
    m_process.kill();
    (void)QTest::qWaitFor([this] { return !isRunning(); }, kStopMs);
}

QString ReaderSimulator::errors()
{
    m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_errors;
}

QString ReaderSimulator::output()
{
    m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    return m_output;
}

}  // namespace orvek::test
