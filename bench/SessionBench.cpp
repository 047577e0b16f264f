// Session files: bytes on disk per frame of a typical session against the frames' own bytes;
// opening sessions of 1,000,000 and 10,000,000 frames in the window (seconds, peak memory,
// the longest gap between two ticks of a 10 ms timer on the window's thread); and a recording
// killed with SIGKILL in the middle of a flood (frames in the file against frames logged,
// PRAGMA integrity_check).

#include "bench/PeakMemory.h"
#include "console/log/TrafficLogModel.h"
#include "console/sessions/SessionRecorder.h"
#include "console/sessions/SessionWindow.h"
#include "protocol/Frame.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvek::bench::PeakResidentKiB;

// Interval of the timer whose longest gap between ticks shows how long the window's thread was
// kept busy while a session opens.
constexpr auto kTick = 10ms;

// Builds a frame as 0x00, the code, 0x01, then payloadSize bytes derived from the seed, then the
// 32-bit FrameSum most significant byte first, then CR LF; payload byte i is the low byte of seed
// * 31 + i * 7, so seed 2 gives 62, 69, 76 and so on.
std::vector<std::uint8_t> ReaderFrame(std::uint8_t code, std::size_t payloadSize, std::uint32_t seed)
{
    std::vector<std::uint8_t> frame{0x00, code, 0x01};
    for (std::size_t i = 0; i < payloadSize; ++i) frame.push_back(static_cast<std::uint8_t>(seed * 31 + i * 7));
    const std::uint32_t sum = orvek::FrameSum(frame, 1, frame.size() - 1);
    for (const int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    frame.insert(frame.end(), {0x0D, 0x0A});
    return frame;
}

// A typical session: passings (80) with a status report (81) every tenth frame and a
// command now and then; one frame every 5 ms.
struct TypicalFrames {
    // The payload length is dereferenced without a check, so both codes used here must have a
    // known expected length.
    std::vector<std::uint8_t> passing(std::uint32_t i) const
    {
        return ReaderFrame(0x50, *orvek::ExpectedPayloadLength(0x50), i);
    }
    std::vector<std::uint8_t> status(std::uint32_t i) const
    {
        return ReaderFrame(0x51, *orvek::ExpectedPayloadLength(0x51), i);
    }
};

// Replaces any file at path with a one-link TCP session of received frames, nine passings then a
// status report (i % 10 == 9), and returns the sum of the frames' own sizes for comparison with
// the file size; a session that cannot be created ends the program with 2.
std::size_t WriteSession(const std::string& path, std::uint32_t frames)
{
    std::filesystem::remove(path);
    orvek::Result<orvek::SessionWriter> writer = orvek::SessionWriter::Create(path);
    if (!writer) {
        std::fprintf(stderr, "%s\n", orvek::Describe(writer.error(), path).c_str());
        std::exit(2);
    }
    (void)writer->SetFact(orvek::fact::kLink, "tcp");
    (void)writer->SetFact(orvek::fact::kAddress, "127.0.0.1:4140");
    (void)writer->AddLink("127.0.0.1:4140", orvek::LinkKind::Tcp, "127.0.0.1:4140");
    const TypicalFrames typical;
    std::size_t frameBytes = 0;
    // Fixed start stamp in milliseconds; frame i is stamped 5 ms after frame i - 1.
    const std::int64_t start = 1'767'225'600'000;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::vector<std::uint8_t> frame = i % 10 == 9 ? typical.status(i) : typical.passing(i);
        frameBytes += frame.size();
        (void)writer->Append({start + i * 5, orvek::Direction::Received, orvek::LinkKind::Tcp, frame});
        // Commits after every 50,000 appended frames (i = 49,999, 99,999, ...), so 1,000,000
        // frames take 20 commits in the loop and one more after it for any remainder.
        if (i % 50000 == 49999) (void)writer->Commit();
    }
    (void)writer->Commit();
    return frameBytes;
}

// Prints the file size divided by the frame count beside the frames' own bytes per frame, and the
// ratio of the two.
void BytesOnDisk(const QString& folder)
{
    constexpr std::uint32_t kFrames = 100000;
    const std::string path = QDir(folder).filePath("typical.sqlite").toStdString();
    const std::size_t frameBytes = WriteSession(path, kFrames);
    const auto disk = std::filesystem::file_size(path);
    std::printf("bytes on disk, typical session of %u frames (passings, a status report in ten): %.1f bytes a frame "
                "on disk against %.1f bytes a frame of its own (%.2f times)\n",
                kFrames, static_cast<double>(disk) / kFrames, static_cast<double>(frameBytes) / kFrames,
                static_cast<double>(disk) / static_cast<double>(frameBytes));
}

// Times opening a freshly written session until the window reports it loaded, and reads the peak
// resident size before and after so the printed growth is their difference.
void OpenSession(const QString& folder, std::uint32_t frames)
{
    const std::string path = QDir(folder).filePath(QString("open-%1.sqlite").arg(frames)).toStdString();
    WriteSession(path, frames);
    const long peakBefore = PeakResidentKiB();

    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTick);
    // Each tick records the time since the previous one; sinceTick starts just before the ticker,
    // so the first gap counts from the start of the wait.
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });

    QElapsedTimer clock;
    clock.start();
    // Open yields either the window or an error text; on an error the program ends with 2.
    std::variant<orvek::SessionWindow*, QString> opened = orvek::SessionWindow::Open(QString::fromStdString(path));
    if (auto* error = std::get_if<QString>(&opened)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        std::exit(2);
    }
    std::unique_ptr<orvek::SessionWindow> window(std::get<orvek::SessionWindow*>(opened));
    window->show();
    QEventLoop loop;
    // The local loop runs the window's events until loaded is emitted; the ticker runs only during
    // that loop, and the clock includes Open and show.
    QObject::connect(window.get(), &orvek::SessionWindow::loaded, &loop, &QEventLoop::quit);
    sinceTick.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    // The model is flushed before its frame count and memory are read, as the readers bench does
    // after its drain.
    window->model()->flush();
    const std::size_t loaded = window->model()->frameCount();
    const long peakAfter = PeakResidentKiB();
    // The target shown is 10 s above 1,000,000 frames, else 1 s; bytes a frame are 1024 times the
    // KiB growth over the frames, so +40,000 KiB over 1,000,000 frames prints 41.0.
    std::printf("open a session of %u frames: %zu frames in the log in %.2f s (target %s s); peak RSS %ld KiB "
                "(+%ld KiB, %.1f bytes a frame; model %.1f bytes a frame); longest gap of a %lld ms timer %lld ms "
                "(target 100 ms)\n",
                frames, loaded, seconds, frames > 1000000 ? "10" : "1", peakAfter, peakAfter - peakBefore,
                1024.0 * static_cast<double>(peakAfter - peakBefore) / frames,
                static_cast<double>(window->model()->memoryBytes()) / frames, static_cast<long long>(kTick.count()),
                static_cast<long long>(longestGapMs));
    // The window is destroyed before its file is removed.
    window.reset();
    std::filesystem::remove(path);
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    std::string verdict = sqlite3_step(statement) == SQLITE_ROW
                              ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                              : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return verdict;
}

// The console's recorder fed a flood (as LogReceivedFrame feeds it) in a child process that
// is killed with SIGKILL after a second; the child reports every frame it logged.
void KilledMidFlood(const QString& folder)
{
    // The child writes its running count to the pipe as a raw 64-bit value after each frame; the
    // parent keeps the last value it read.
    const QString sessions = QDir(folder).filePath("killed");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    const pid_t child = fork();
    // The child floods the recorder with 100 passings every 1 ms tick and never returns from exec
    // on its own; _exit skips the destructors it inherited from the parent.
    if (child == 0) {
        close(pipeEnds[0]);
        int argc = 1;
        char name[] = "bench_session";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        orvek::SessionRecorder recorder(sessions, "bench");
        recorder.start(orvek::LinkKind::Tcp, "127.0.0.1:4140");
        const TypicalFrames typical;
        std::uint64_t logged = 0;
        QTimer flood;
        flood.setInterval(1ms);
        QObject::connect(&flood, &QTimer::timeout, [&] {
            for (int i = 0; i < 100; ++i) {
                const std::vector<std::uint8_t> frame = typical.passing(static_cast<std::uint32_t>(logged));
                recorder.record(QDateTime::currentMSecsSinceEpoch(), orvek::Direction::Received, frame);
                ++logged;
                (void)!write(pipeEnds[1], &logged, sizeof logged);
            }
        });
        flood.start();
        application.exec();
        _exit(0);
    }
    // Closing the parent's write end lets the read loop after the kill see end of file once the
    // child is dead, instead of blocking.
    close(pipeEnds[1]);
    QElapsedTimer clock;
    clock.start();
    // Counts are read until 1.5 s have passed; elapsed is checked only between reads, which block
    // until the child writes.
    std::uint64_t logged = 0;
    std::uint64_t value = 0;
    while (clock.elapsed() < 1500 && read(pipeEnds[0], &value, sizeof value) == sizeof value) logged = value;
    kill(child, SIGKILL);
    while (read(pipeEnds[0], &value, sizeof value) == sizeof value) logged = value;
    // Reaps the killed child before its file is inspected.
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);

    // Only the first session file the folder lists is checked.
    const QStringList files = QDir(sessions).entryList({"*.sqlite"}, QDir::Files);
    if (files.isEmpty()) {
        std::printf("killed recording: no session file\n");
        return;
    }
    const std::string path = QDir(sessions).filePath(files[0]).toStdString();
    orvek::Result<orvek::SessionReader> reader = orvek::SessionReader::Open(path);
    std::int64_t stored = 0;
    // Reads stored frames in batches of 10,000 until a batch is empty or fails, counting them; a
    // file that does not open leaves stored at 0.
    while (reader) {
        orvek::Result<std::size_t> read = reader->ReadFrames(10000, [](const orvek::StoredFrame&) {});
        if (!read || read.value() == 0) break;
        stored += static_cast<std::int64_t>(read.value());
    }
    // Lost time is lost frames over the logged rate: 150,000 logged in 1.5 s is 100,000 a second,
    // so 2,000 lost prints 20 ms.
    std::printf("recording killed with SIGKILL mid-flood after %.1f s: %lld frames logged, %lld in the file "
                "(%lld lost, %.0f ms of the flood), file %s, integrity_check: %s\n",
                static_cast<double>(clock.elapsed()) / 1000.0, static_cast<long long>(logged),
                static_cast<long long>(stored), static_cast<long long>(logged) - stored,
                logged > 0 ? 1000.0 * static_cast<double>(static_cast<long long>(logged) - stored) /
                                 (static_cast<double>(logged) / (static_cast<double>(clock.elapsed()) / 1000.0))
                           : 0.0,
                reader ? "opens" : "REFUSED", IntegrityCheck(path).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless a platform was chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every session file goes in a temporary folder removed when main returns.
    QTemporaryDir folder;
    // Before the window's application exists: the child runs a core application of its own.
    KilledMidFlood(folder.path());
    QApplication application(argc, argv);
    BytesOnDisk(folder.path());
    OpenSession(folder.path(), 1000000);
    OpenSession(folder.path(), 10000000);
    return 0;
}
