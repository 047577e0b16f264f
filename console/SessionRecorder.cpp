/*
 * Records a link's frames into a session file without blocking the window's thread. start() makes
 * a file name that is not yet taken, creates the writer and hands it to a new thread. record() and
 * setFirmware() append to m_queued under m_mutex. The thread swaps that batch out at least once
 * per commit interval, writes it as one commit and posts takeWriterReport() back through the event
 * loop. stop() queues the end fact and joins the thread, so the last batch is on disk when it
 * returns. Every fault goes through fail(), which ends the session and reports the fault once.
 */
#include "console/SessionRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// Shortest gap between two frame-count updates; takeWriterReport() passes it to hasExpired() in
// milliseconds.
constexpr auto kCountInterval = 1000ms;

// Open, write and exists errors blame the folder. Disk full, locked and removed files get a
// sentence of their own. Every other kind falls through to the generic text carrying error.detail.
QString Reason(const SessionError& error, const QString& folder)
{
    using Kind = SessionError::Kind;
    switch (error.kind) {
        case Kind::CannotOpen:
        case Kind::CannotWrite:
        case Kind::Exists:
            return QString("impossibile scrivere nella cartella %1").arg(QDir::toNativeSeparators(folder));
        case Kind::DiskFull:
            return "il disco è pieno";
        case Kind::Locked:
            return "il file è bloccato da un altro programma";
        case Kind::FileGone:
            return "il file è stato rimosso o rinominato";
        case Kind::NotASession:
        case Kind::NewerVersion:
        case Kind::Damaged:
        case Kind::Io:
            break;
    }
    return QString("errore del disco (%1)").arg(QString::fromStdString(error.detail));
}

}  // namespace

SessionRecorder::SessionRecorder(const QString& folder, const QString& program, QObject* parent)
    : QObject(parent), m_folder(folder), m_program(program)
{
}

// Destroying a std::thread that is still joinable calls std::terminate, so the writer thread must
// be joined before the members go.
SessionRecorder::~SessionRecorder() { stop(); }

// Only read by the next start(): a session already being written keeps going.
void SessionRecorder::setEnabled(bool enabled) { m_enabled = enabled; }

void SessionRecorder::start(LinkKind link, const QString& address)
{
    // Ends and joins any running session first, since assigning to a joinable m_writerThread would
    // call std::terminate.
    stop();
    m_fault.clear();
    // A disabled recorder still clears the old fault, so the status bar goes blank instead of
    // repeating it.
    if (!m_enabled) return;
    if (!QDir().mkpath(m_folder)) {
        fail(QString("impossibile creare la cartella %1").arg(QDir::toNativeSeparators(m_folder)));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = now.toString("yyyy-MM-dd_HH-mm-ss");
    QString name = stem + ".sqlite";
    // Adds a numeric suffix while the name is taken: stem.sqlite, then stem_2.sqlite, then
    // stem_3.sqlite.
    for (int copy = 2; QFileInfo::exists(QDir(m_folder).filePath(name)); ++copy)
        name = QString("%1_%2.sqlite").arg(stem).arg(copy);
    const std::string path = QDir(m_folder).filePath(name).toStdString();

    // Created here, so that a folder that cannot be written is said at once.
    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (!writer) {
        fail(Reason(writer.error(), m_folder));
        return;
    }
    // No lock is needed for these resets: stop() has joined the previous thread and the new one
    // does not exist yet.
    m_fileName = name;
    m_committedFrames = 0;
    m_sinceCountShown.invalidate();
    m_queued.clear();
    // The session facts go out with the first commit, together with the first frames.
    m_queued.facts = {{std::string(fact::kProgram), m_program.toStdString()},
                      {std::string(fact::kStarted), IsoUtcTime(now.toMSecsSinceEpoch())},
                      {std::string(fact::kLink), std::string(ToText(link))},
                      {std::string(fact::kAddress), address.toStdString()}};
    m_stopping = false;
    m_writtenFrames = 0;
    m_writerFault.reset();
    // The thread uses this, so stop() (also called by the destructor) must join it before the
    // recorder dies.
    m_writerThread = std::thread(&SessionRecorder::writeSession, this, std::move(writer.value()), link);
    emit statusChanged();
}

void SessionRecorder::record(std::int64_t msecsSinceEpoch, Direction direction, std::span<const std::uint8_t> frame)
{
    // Frames arriving after a fault or before start() are dropped, because the thread is no longer
    // or not yet joinable.
    if (!isRecording()) return;
    const std::lock_guard lock(m_mutex);
    m_queued.bytes.insert(m_queued.bytes.end(), frame.begin(), frame.end());
    // end is the running size of bytes, so frames of 5 and 3 bytes get ends 5 and 8, and Write()
    // cuts them apart at those offsets.
    m_queued.frames.push_back({msecsSinceEpoch, direction, m_queued.bytes.size()});
}

void SessionRecorder::setFirmware(const QString& text)
{
    if (!isRecording()) return;
    const std::lock_guard lock(m_mutex);
    m_queued.facts.emplace_back(fact::kFirmware, text.toStdString());
}

void SessionRecorder::stop()
{
    // A no-op when nothing runs, which lets start() and the destructor call it without checking.
    if (!isRecording()) return;
    {
        const std::lock_guard lock(m_mutex);
        // Queued before the join so the writer's last pass includes the end time.
        m_queued.facts.emplace_back(fact::kEnded, IsoUtcTime(QDateTime::currentMSecsSinceEpoch()));
    }
    if (std::optional<SessionError> fault = joinWriter()) {
        fail(Reason(*fault, m_folder));
        return;
    }
    // Only reached on success; on a fault, fail() clears the name and keeps the reason.
    m_fileName.clear();
    emit statusChanged();
}

QString SessionRecorder::statusText() const
{
    if (!m_fault.isEmpty()) return "Registrazione interrotta: " + m_fault;
    if (!isRecording()) return {};
    return QString("Registrazione: %1 (%2 frame)").arg(m_fileName).arg(m_committedFrames);
}

void SessionRecorder::Batch::clear()
{
    frames.clear();
    bytes.clear();
    facts.clear();
}

void SessionRecorder::writeSession(SessionWriter writer, LinkKind link)
{
    Batch batch;
    auto deadline = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    while (true) {
        // Committed at least every interval: a console that is killed loses no more than that.
        deadline = std::max(deadline + SessionWriter::kCommitInterval, std::chrono::steady_clock::now());
        // The predicate ends the wait early only on a stop and re-checks after spurious wakeups.
        m_wake.wait_until(lock, deadline, [this] { return m_stopping; });
        const bool last = m_stopping;
        // The swap gives the thread what was queued and leaves m_queued with the emptied buffers
        // of the previous pass, so their capacity is reused.
        std::swap(batch, m_queued);
        // The disk write runs unlocked so record() on the window's thread never waits for it.
        lock.unlock();
        Status written = Write(writer, link, batch);
        batch.clear();
        lock.lock();
        if (written) {
            m_writtenFrames = writer.frameCount();
        } else {
            m_writerFault = written.error();
        }
        // After a stop no report is posted; stop() picks up any fault through joinWriter().
        if (last) return;
        // Queued so that takeWriterReport runs on the recorder's thread, not on this one.
        QMetaObject::invokeMethod(this, &SessionRecorder::takeWriterReport, Qt::QueuedConnection);
        // After a fault the thread ends; takeWriterReport() then joins it.
        if (!written) return;
    }
}

// Appends the frames in order, then sets the facts, then commits once; the first failure returns
// before the commit.
Status SessionRecorder::Write(SessionWriter& writer, LinkKind link, const Batch& batch)
{
    std::size_t begin = 0;
    for (const QueuedFrame& frame : batch.frames) {
        const std::span<const std::uint8_t> bytes(batch.bytes.data() + begin, frame.end - begin);
        if (Status appended = writer.Append({frame.timeMs, frame.direction, link, bytes}); !appended) return appended;
        begin = frame.end;
    }
    for (const auto& [key, value] : batch.facts)
        if (Status set = writer.SetFact(key, value); !set) return set;
    return writer.Commit();
}

void SessionRecorder::takeWriterReport()
{
    // A report posted before stop() or fail() can arrive after the thread is joined, and is
    // ignored then.
    if (!isRecording()) return;
    bool faulted = false;
    std::int64_t written = 0;
    {
        const std::lock_guard lock(m_mutex);
        faulted = m_writerFault.has_value();
        written = m_writtenFrames;
    }
    if (faulted) {
        // The writer returned right after storing the fault, so the join does not wait and the
        // optional is set.
        fail(Reason(*joinWriter(), m_folder));
        return;
    }
    // The writer reports every commit interval, so a count held back here is said at a later one.
    const bool countDue = !m_sinceCountShown.isValid() || m_sinceCountShown.hasExpired(kCountInterval.count());
    if (written != m_committedFrames && countDue) {
        m_committedFrames = written;
        m_sinceCountShown.start();
        emit statusChanged();
    }
}

// Sets m_stopping under the lock so the wait predicate sees it, and lets the thread make its final
// pass. Afterwards it drops anything still queued and resets the fault, so the next session starts
// clean.
std::optional<SessionError> SessionRecorder::joinWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writerThread.join();
    const std::lock_guard lock(m_mutex);
    m_queued.clear();
    return std::exchange(m_writerFault, std::nullopt);
}

// m_fault stays in statusText() until the next start() clears it.
void SessionRecorder::fail(const QString& reason)
{
    m_fileName.clear();
    m_fault = reason;
    emit statusChanged();
    emit failed(QString("La sessione non viene più registrata: %1.\nIl log resta in memoria; la registrazione "
                        "riprende alla prossima connessione.")
                    .arg(reason));
}

}  // namespace orvek
