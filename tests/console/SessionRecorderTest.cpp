/*
 * Tests a recorder that writes each link-up's frames to its own SQLite file in a folder, using a
 * writer thread that the tests wait out through isWriting. Each test builds a fresh recorder over
 * a temporary folder and drives it through start, record, addLink and stop. It then opens the file
 * with SessionReader to check which frames and facts reached the disk. A spy counts failed signals
 * for the whole test, so most tests end by asserting that none was raised. A stalling hook
 * installed through setBeforeWrite tests the bounded queue, stop and destruction without a slow
 * disk, and parameterised faults check that a failure is reported once and that a later start
 * records again.
 */
#include "console/sessions/SessionRecorder.h"

#include "session/SessionReader.h"
#include "tests/session/SessionFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

namespace orvek {
namespace {

// The bytes of every frame these tests record; frames read back are compared against it byte for
// byte.
const std::vector<std::uint8_t> kFrame{0x00, 0x51, 0x01, 0x10, 0x20, 0x00, 0x00, 0x00, 0x82, 0x0D, 0x0A};

class SessionRecorderTest : public testing::Test {
protected:
    // The recorder's folder is a subfolder of the temporary one, so the folder-creation fault can
    // put a plain file in its place.
    QString folder() const { return QString::fromStdString(m_temp.file("sessioni")); }
    // Only session files count, sorted by name; an empty list means the recorder created nothing.
    QStringList files() const { return QDir(folder()).entryList({"*.sqlite"}, QDir::Files, QDir::Name); }
    std::string path(const QString& name) const { return QDir(folder()).filePath(name).toStdString(); }

    // Counts the frames a reader gets back from the named file, in batches of 1000, until a batch
    // is empty. A read that returns an error ends the count the same way an empty batch does. A
    // file that cannot be opened gives -1 after a failed expectation.
    std::int64_t storedFrames(const QString& name) const
    {
        Result<SessionReader> reader = SessionReader::Open(path(name));
        EXPECT_TRUE(reader) << Describe(reader.error(), path(name));
        if (!reader) return -1;
        std::int64_t count = 0;
        while (true) {
            Result<std::size_t> read = reader->ReadFrames(1000, [](const StoredFrame&) {});
            if (!read || read.value() == 0) break;
            count += static_cast<std::int64_t>(read.value());
        }
        return count;
    }

    // Declared before the recorder, which is built from folder(): members are constructed in
    // declaration order, so the temporary folder must exist first.
    test::TempFolder m_temp;
    SessionRecorder m_recorder{folder(), "orvek-console test"};
    // Declared after the recorder it listens to and connected for the whole test, so every failure
    // is counted, including any raised before a test takes its own spies.
    QSignalSpy m_failed{&m_recorder, &SessionRecorder::failed};
};

// Frames at line rate are committed four times a second; the count in the status bar moves at
// most once a second (each new text relays out the whole bar), and catches up in the end.
TEST_F(SessionRecorderTest, TheCountIsSaidAtMostOnceASecond)
{
    m_recorder.start(LinkKind::Serial, "ttyUSB0");
    QSignalSpy said(&m_recorder, &SessionRecorder::statusChanged);
    // 25 frames 100 ms apart take about 2.5 s, so at most one status change a second allows no
    // more than four. The final count of 25 must still appear within 3 s of the last frame.
    constexpr int kFrames = 25;
    for (int i = 0; i < kFrames; ++i) {
        m_recorder.record(1000 + i, Direction::Received, kFrame);
        QTest::qWait(100);
    }
    EXPECT_LE(said.count(), 4) << "over 2.5 s of frames";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder.statusText().endsWith(QString("(%1 frame)").arg(kFrames)); }, 3000));
    m_recorder.stop();
}

TEST_F(SessionRecorderTest, OneFilePerLinkUpWithEveryFrameAndTheLinkFacts)
{
    m_recorder.start(LinkKind::Serial, "ttyUSB0");
    ASSERT_TRUE(m_recorder.isRecording());
    const QString name = m_recorder.fileName();
    EXPECT_TRUE(name.endsWith(".sqlite")) << name.toStdString();
    for (int i = 0; i < 5; ++i) m_recorder.record(1000 + i, Direction::Received, kFrame);
    // Set after the frames have been recorded, and checked at the end as the kFirmware fact of the
    // same file.
    m_recorder.setFirmware("ZTB 7");
    (void)QTest::qWaitFor([&] { return m_recorder.statusText() == "Registrazione: " + name + " (5 frame)"; }, 2000);
    // The status names the file and the committed count. The wait before this line lets the
    // periodic commit catch up, and this assertion reports the text if it never does.
    ASSERT_EQ(m_recorder.statusText(), "Registrazione: " + name + " (5 frame)");
    // Committed while the link is still up: another program reads them now.
    EXPECT_EQ(storedFrames(name), 5);

    // stop clears the status at once but returns before the writer ends the file, so facts written
    // at the end, such as kEnded, are read only after isWriting turns false.
    m_recorder.stop();
    EXPECT_FALSE(m_recorder.isRecording());
    EXPECT_EQ(m_recorder.statusText(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isWriting(); }, 5000));
    Result<SessionReader> reader = SessionReader::Open(path(name));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->fact(fact::kLink), "serial");
    EXPECT_EQ(reader->fact(fact::kAddress), "ttyUSB0");
    EXPECT_EQ(reader->fact(fact::kFirmware), "ZTB 7");
    EXPECT_EQ(reader->fact(fact::kProgram), "orvek-console test");
    EXPECT_TRUE(reader->fact(fact::kEnded).has_value());

    // A second start after stop opens a new file, which leaves two session files in the folder.
    m_recorder.start(LinkKind::Tcp, "127.0.0.1:4140");
    m_recorder.record(2000, Direction::Sent, kFrame);
    m_recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isWriting(); }, 5000));
    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(m_failed.count(), 0);
}

TEST_F(SessionRecorderTest, StopHandsEveryQueuedFrameToTheWriterInOrder)
{
    // No event loop turns before stop: whatever the writer thread has not yet taken must still
    // reach the file.
    constexpr int kFrames = 20000;
    m_recorder.start(LinkKind::Tcp, "127.0.0.1:4140");
    const QString name = m_recorder.fileName();
    // Each frame's time equals its index, odd indexes are sent and even ones received, so the
    // reader can check every frame's place, direction and bytes.
    for (int i = 0; i < kFrames; ++i) m_recorder.record(i, i % 2 ? Direction::Sent : Direction::Received, kFrame);
    m_recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isWriting(); }, 5000));

    Result<SessionReader> reader = SessionReader::Open(path(name));
    ASSERT_TRUE(reader) << Describe(reader.error(), path(name));
    EXPECT_TRUE(reader->fact(fact::kEnded).has_value());
    // next is both the time expected of the next frame read and the count of frames read so far;
    // it must reach 20000 with none out of order.
    std::int64_t next = 0;
    bool inOrder = true;
    while (true) {
        Result<std::size_t> read = reader->ReadFrames(5000, [&](const StoredFrame& frame) {
            inOrder = inOrder && frame.timeMs == next &&
                      frame.direction == (next % 2 ? Direction::Sent : Direction::Received) &&
                      std::ranges::equal(frame.bytes, kFrame);
            ++next;
        });
        ASSERT_TRUE(read);
        if (read.value() == 0) break;
    }
    EXPECT_EQ(next, kFrames);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(m_failed.count(), 0);
}

// Readers watched beside the one that came up are links of the same session, added while it
// runs; a frame of a link the session does not have is left out.
TEST_F(SessionRecorderTest, FurtherLinksAreRecordedInTheSameSession)
{
    // Before any start there is no session to add a link to, so addLink gives nothing.
    EXPECT_EQ(m_recorder.addLink("partenza", LinkKind::Serial, "/dev/ttyUSB0"), std::nullopt) << "no session";
    // The link that comes up is named "arrivo" and takes kFirstLinkId, which is 1 here as the
    // stored links show; each addLink then takes the next id, 2 and then 3.
    m_recorder.start(LinkKind::Tcp, "192.168.1.20:4140", "arrivo");
    const QString name = m_recorder.fileName();
    const std::optional<std::int64_t> start = m_recorder.addLink("partenza", LinkKind::Serial, "/dev/ttyUSB0");
    ASSERT_EQ(start, 2);
    m_recorder.record(1000, Direction::Received, kFrame);
    m_recorder.record(1001, Direction::Received, kFrame, *start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder.statusText().endsWith("(2 frame)"); }, 3000));
    // Added once frames are committed: the next batch adds it before its frames.
    const std::optional<std::int64_t> middle = m_recorder.addLink("intermedio", LinkKind::Tcp, "192.168.1.21:4140");
    // This link is added after two frames are committed, yet the stored link list still holds it,
    // written ahead of the frame that uses it.
    ASSERT_EQ(middle, 3);
    m_recorder.record(1002, Direction::Sent, kFrame, *middle);
    // Link 4 was never added and 0 is no link, so frames 1003 and 1004 are left out; the other
    // three go in under their links.
    m_recorder.record(1003, Direction::Received, kFrame, 4);
    m_recorder.record(1004, Direction::Received, kFrame, 0);
    m_recorder.record(1005, Direction::Received, kFrame, *start);
    m_recorder.record(1006, Direction::Received, kFrame, kFirstLinkId);
    m_recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isWriting(); }, 5000));

    Result<SessionReader> reader = SessionReader::Open(path(name));
    ASSERT_TRUE(reader) << Describe(reader.error(), path(name));
    // The last two numbers match each link's first and last frame among the five stored: arrivo
    // has frames 1 and 5 (times 1000 and 1006), partenza has 2 and 4, and intermedio has only 3.
    EXPECT_EQ(reader->links(), (std::vector<StoredLink>{
                                   {1, "arrivo", LinkKind::Tcp, "192.168.1.20:4140", 1, 5},
                                   {2, "partenza", LinkKind::Serial, "/dev/ttyUSB0", 2, 4},
                                   {3, "intermedio", LinkKind::Tcp, "192.168.1.21:4140", 3, 3},
                               }));
    // The session's address fact stays that of the link that came up, whatever links are added
    // later.
    EXPECT_EQ(reader->fact(fact::kAddress), "192.168.1.20:4140");
    std::vector<std::pair<std::int64_t, std::int64_t>> frames;  // time, link
    std::vector<LinkKind> kinds;
    while (true) {
        Result<std::size_t> read = reader->ReadFrames(100, [&](const StoredFrame& frame) {
            frames.emplace_back(frame.timeMs, frame.linkId);
            kinds.push_back(frame.link);
        });
        ASSERT_TRUE(read);
        if (read.value() == 0) break;
    }
    EXPECT_EQ(frames, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                          {1000, 1}, {1001, 2}, {1002, 3}, {1005, 2}, {1006, 1}}));
    EXPECT_EQ(kinds,
              (std::vector<LinkKind>{LinkKind::Tcp, LinkKind::Serial, LinkKind::Tcp, LinkKind::Serial, LinkKind::Tcp}));
    EXPECT_EQ(m_failed.count(), 0);
}

TEST_F(SessionRecorderTest, SwitchedOffStartsNothing)
{
    // With recording switched off, start opens no file and the record that follows creates none
    // either.
    m_recorder.setEnabled(false);
    m_recorder.start(LinkKind::Tcp, "127.0.0.1:4140");
    m_recorder.record(1, Direction::Sent, kFrame);
    EXPECT_FALSE(m_recorder.isRecording());
    EXPECT_TRUE(files().isEmpty());
}

// A disk that stalls, as a hung network share or USB stick does: the writer thread waits at
// the gate before each batch until the gate opens, or by itself after kGiveUp (so that a
// recorder that waits for its writer shows as having waited, rather than hanging the test).
class StalledDisk {
public:
    // Long enough that a recorder which waits only a bounded time never lets the gate time out;
    // gaveUp reports the times it did.
    static constexpr auto kGiveUp = std::chrono::seconds(10);

    // Opens the gate before the mutex and condition variable are destroyed, so any writer still
    // waiting is released instead of being left on destroyed objects.
    ~StalledDisk() { open(); }

    // The returned callback keeps a pointer to this gate, so the gate must outlive every call the
    // writer thread makes to it.
    std::function<void()> hook()
    {
        return [this] {
            std::unique_lock lock(m_mutex);
            // Passes at once when the gate is open. wait_for with a predicate returns false only
            // when kGiveUp elapsed with the gate still shut, and that case is recorded.
            if (!m_open && !m_opened.wait_for(lock, kGiveUp, [this] { return m_open; })) m_gaveUp = true;
        };
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notified after the lock is released; every waiting writer wakes and sees m_open set.
        m_opened.notify_all();
    }
    // Whether a writer had to be let through by the time-out.
    bool gaveUp()
    {
        const std::lock_guard lock(m_mutex);
        return m_gaveUp;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_gaveUp = false;
};

// The recorder's note of frames that never reached the file, or nothing when the file cannot be
// opened or holds no such fact.
std::optional<std::string> SkippedFact(const std::string& path)
{
    Result<SessionReader> reader = SessionReader::Open(path);
    return reader ? reader->fact(fact::kSkipped) : std::nullopt;
}

TEST_F(SessionRecorderTest, StalledDiskBoundsTheQueueAndStopDoesNotWaitForIt)
{
    StalledDisk disk;
    m_recorder.setBeforeWrite(disk.hook());
    QSignalSpy incomplete(&m_recorder, &SessionRecorder::incomplete);
    m_recorder.start(LinkKind::Tcp, "127.0.0.1:4140");
    const QString name = m_recorder.fileName();
    // With 1000-byte frames, kQueueLimit / 1000 of them fill the queue, so the 3000 extra frames
    // sent while the disk is stalled must be dropped.
    const std::vector<std::uint8_t> frame(1000, 0x55);
    const int frames = static_cast<int>(SessionRecorder::kQueueLimit / frame.size()) + 3000;
    for (int i = 0; i < frames; ++i) m_recorder.record(1000 + i, Direction::Received, frame);
    // The status turns to incomplete while frames are still being recorded, before stop is called.
    EXPECT_TRUE(m_recorder.statusText().startsWith("Registrazione incompleta: " + name))
        << m_recorder.statusText().toStdString();

    // stop must return while the writer still waits at the gate: the gate has not timed out, and
    // the writer is still busy.
    m_recorder.stop();
    EXPECT_FALSE(disk.gaveUp()) << "stop waited for the disk";
    EXPECT_TRUE(m_recorder.isWriting());
    (void)QTest::qWaitFor([&] { return incomplete.count() == 1; }, 2000);
    // incomplete is signalled exactly once, after stop, and names the file.
    ASSERT_EQ(incomplete.count(), 1);
    EXPECT_TRUE(incomplete[0][0].toString().contains(name)) << incomplete[0][0].toString().toStdString();

    // Opening the gate lets the writer store what it kept and write the skipped fact.
    disk.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isWriting(); }, 10000));
    const std::int64_t stored = storedFrames(name);
    EXPECT_GT(stored, 0);
    const std::optional<std::string> skipped = SkippedFact(path(name));
    ASSERT_TRUE(skipped.has_value());
    // The stored frames are the first ones and the skipped ones are the rest. With, say, 4000
    // frames and 1500 stored, the fact reads "2500 frames from" time 2500 to time 4999, the ms
    // values 1000 + index of the first and last lost frames.
    EXPECT_EQ(*skipped, std::to_string(frames - stored) + " frames from " + IsoUtcTime(1000 + stored) + " to " +
                            IsoUtcTime(1000 + frames - 1));
    EXPECT_EQ(incomplete.count(), 1);
    EXPECT_EQ(m_failed.count(), 0);
}

TEST_F(SessionRecorderTest, DestroyedWithTheDiskStalledWaitsABoundedTime)
{
    StalledDisk disk;
    // Uses its own recorder so it can be destroyed mid-test while its writer is stalled.
    auto recorder = std::make_unique<SessionRecorder>(folder(), "orvek-console test");
    recorder->setBeforeWrite(disk.hook());
    recorder->start(LinkKind::Tcp, "127.0.0.1:4140");
    const QString name = recorder->fileName();
    recorder->record(1000, Direction::Received, kFrame);
    recorder->stop();
    // Destroying the recorder while its writer is held at the gate must return before the gate's
    // ten-second time-out, which gaveUp would reveal.
    recorder.reset();
    EXPECT_FALSE(disk.gaveUp()) << "the recorder waited for the disk past its bound";

    // The writer, left on its own, still ends the session once the disk answers.
    disk.open();
    // The writer ends the session after its recorder is gone, so the file is polled until kEnded
    // appears.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            Result<SessionReader> reader = SessionReader::Open(path(name));
            return reader && reader->fact(fact::kEnded).has_value();
        },
        10000));
    EXPECT_EQ(storedFrames(name), 1);
}

// One way to spoil a recording, used by the parameterised test below; reason is the Italian text
// that the failure message and status must contain.
struct Fault {
    const char* name;
    // Spoils the recording in progress (or, before start, the folder); gives back how to mend it.
    std::function<std::function<void()>(SessionRecorderTest&, const std::string& folder, const std::string& file)>
        spoil;
    // When true, spoil runs before start with an empty file path and must make start itself fail.
    bool beforeStart;
    const char* reason;
};

class RecorderFault : public SessionRecorderTest, public testing::WithParamInterface<Fault> {};

TEST_P(RecorderFault, IsSaidOnceAndTheNextLinkUpRecordsAgain)
{
    const Fault& fault = GetParam();
    std::function<void()> mend;
    if (fault.beforeStart) mend = fault.spoil(*this, folder().toStdString(), {});
    m_recorder.start(LinkKind::Tcp, "127.0.0.1:4140");
    // Otherwise the fault is put in once one frame has been committed, and three more frames make
    // the writer run into it.
    if (!fault.beforeStart) {
        ASSERT_TRUE(m_recorder.isRecording());
        m_recorder.record(1, Direction::Sent, kFrame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder.statusText().endsWith("(1 frame)"); }, 2000));
        mend = fault.spoil(*this, folder().toStdString(), path(m_recorder.fileName()));
        for (int i = 0; i < 3; ++i) m_recorder.record(2 + i, Direction::Received, kFrame);
    }
    (void)QTest::qWaitFor([&] { return m_failed.count() == 1; }, 2000);
    // Exactly one failure is reported and recording stops; both the message and the status carry
    // the fault's reason.
    ASSERT_EQ(m_failed.count(), 1);
    EXPECT_FALSE(m_recorder.isRecording());
    EXPECT_TRUE(m_failed[0][0].toString().contains(fault.reason)) << m_failed[0][0].toString().toStdString();
    EXPECT_TRUE(m_recorder.statusText().startsWith(QString("Registrazione interrotta: ") + fault.reason))
        << m_recorder.statusText().toStdString();
    // Frames recorded after the failure start no new session and raise no second failure within
    // 600 ms.
    for (int i = 0; i < 3; ++i) m_recorder.record(10 + i, Direction::Received, kFrame);
    QTest::qWait(600);
    EXPECT_EQ(m_failed.count(), 1);

    // The fault is undone before the next start, which must record its one frame into a new file
    // without another failure.
    mend();
    m_recorder.start(LinkKind::Tcp, "127.0.0.1:4140");
    ASSERT_TRUE(m_recorder.isRecording());
    m_recorder.record(20, Direction::Received, kFrame);
    const QString name = m_recorder.fileName();
    m_recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isWriting(); }, 5000));
    EXPECT_EQ(storedFrames(name), 1);
    EXPECT_EQ(m_failed.count(), 1);
}

// The connection that holds the lock, kept here so the mend callback can roll it back and close
// it.
sqlite3* g_holder = nullptr;

const Fault kFaults[] = {
    {"folder_cannot_be_created",
     [](SessionRecorderTest&, const std::string& folder, const std::string&) -> std::function<void()> {
         // A plain file stands where the recorder's folder should be, so the folder cannot be
         // made; mending removes it.
         std::ofstream(folder) << "a file where the folder should be";
         return [folder] { std::filesystem::remove(folder); };
     },
     true, "impossibile creare la cartella"},
    {"file_removed",
     [](SessionRecorderTest&, const std::string&, const std::string& file) -> std::function<void()> {
         // The file disappears under the open recording; there is nothing to mend, because the
         // next start makes a new file.
         std::filesystem::remove(file);
         return [] {};
     },
     false, "il file è stato rimosso o rinominato"},
    {"file_locked",
     [](SessionRecorderTest&, const std::string&, const std::string& file) -> std::function<void()> {
         sqlite3_open(file.c_str(), &g_holder);
         // A second connection takes the write lock with BEGIN IMMEDIATE, so the recorder's next
         // write transaction cannot get the lock until the mend rolls back.
         sqlite3_exec(g_holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
         return [] {
             sqlite3_exec(g_holder, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(g_holder);
             g_holder = nullptr;
         };
     },
     false, "il file è bloccato da un altro programma"},
};

// Each case's test is named after its name field.
INSTANTIATE_TEST_SUITE_P(Faults, RecorderFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvek
