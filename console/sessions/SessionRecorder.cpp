/*
 * Records a connection's links, frames and facts into a session file, each session with a writer
 * thread of its own. The window's thread queues work into the shared Session under its mutex. The
 * writer wakes each commit interval or when stopped, swaps the queues out, writes and commits
 * outside the lock, and posts takeWriterReport back to the recorder's thread. stop marks the
 * session and moves it to m_closing; the writer closes the file, sets closed and reports, and
 * finishClosing joins its thread. Frames beyond the queue limit are counted as skipped and noted
 * in the session when it ends.
 */
#include "console/sessions/SessionRecorder.h"

#include "console/log/FrameBatch.h"
#include "console/sessions/RecordingText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// The shortest gap between two shown frame counts.
constexpr auto kCountInterval = 1000ms;

using Facts = std::vector<std::pair<std::string, std::string>>;

struct NewLink {
    std::string name;
    LinkKind kind;
    std::string address;
};

// Links first: the batch's frames may name them. linkIds holds each frame's link, in order.
Status Write(SessionWriter& writer, const std::vector<NewLink>& links, const FrameBatch& batch,
             const std::vector<std::int64_t>& linkIds, const Facts& facts)
{
    // A link that fails to be added ends the batch before any frame, fact or commit.
    for (const NewLink& link : links) {
        Result<std::int64_t> added = writer.AddLink(link.name, link.kind, link.address);
        if (!added) return added.error();
    }
    Status status = Done{};
    std::size_t at = 0;
    batch.forEach([&](const StoredFrame& frame) {
        StoredFrame onItsLink = frame;
        // at advances in step with forEach, so linkIds must hold one id per queued frame in the
        // same order, as record keeps it.
        onItsLink.linkId = linkIds[at++];
        // After the first failed append, the rest of the batch is passed over and that error is
        // returned.
        if (status) status = writer.Append(onItsLink);
    });
    if (!status) return status;
    for (const auto& [key, value] : facts)
        if (Status set = writer.SetFact(key, value); !set) return set;
    // Commit is reached only when links, frames and facts were all written.
    return writer.Commit();
}

}  // namespace

// One session file, shared by the window's thread and the session's writer thread.
struct SessionRecorder::Session {
    QString fileName;
    std::vector<LinkKind> links;  // by id - 1; the window's thread only
    std::thread thread;           // the window's thread only

    // Guards everything below.
    std::mutex mutex;
    std::condition_variable wake;      // stopping was set
    std::condition_variable finished;  // closed was set
    std::vector<NewLink> newLinks;     // to be added before the queued frames
    FrameBatch queued;
    std::vector<std::int64_t> queuedLinkIds;  // each queued frame's link
    Facts facts;
    std::function<void()> beforeWrite;
    // Where the writer reports; cleared when the recorder is destroyed first.
    SessionRecorder* recorder = nullptr;
    bool stopping = false;
    bool closed = false;  // the writer has closed the file or given up on it
    // The frames the file holds after the last good write, as the writer reports them.
    std::int64_t writtenFrames = 0;
    std::optional<SessionError> fault;
    // Frames dropped because the queue was full, with the times of the first and last dropped
    // ones.
    std::int64_t skippedFrames = 0;
    std::int64_t firstSkippedMs = 0;
    std::int64_t lastSkippedMs = 0;
};

SessionRecorder::SessionRecorder(const QString& folder, const QString& program, QObject* parent)
    : QObject(parent), m_folder(folder), m_program(program)
{
}

SessionRecorder::~SessionRecorder()
{
    // Stopping first puts the current session among those closing.
    stop();
    // One deadline serves all closing sessions, so the destructor waits at most kCloseWait in
    // total.
    const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
    for (const std::shared_ptr<Session>& session : m_closing) {
        std::unique_lock lock(session->mutex);
        session->finished.wait_until(lock, deadline, [&] { return session->closed; });
        const bool closed = session->closed;
        // Cleared under the lock, so the writer posts no report to the destroyed recorder.
        session->recorder = nullptr;
        lock.unlock();
        if (closed)
            session->thread.join();
        else
            session->thread.detach();
    }
}

void SessionRecorder::setEnabled(bool enabled) { m_enabled = enabled; }

void SessionRecorder::start(LinkKind link, const QString& address, const QString& linkName)
{
    // A new start ends any session in progress and forgets the last fault.
    stop();
    m_fault.reset();
    // While disabled, the recorder starts nothing and the status shows no file.
    if (!m_enabled) return;
    if (!QDir().mkpath(m_folder)) {
        fail({RecordingFault::Kind::FolderNotCreated, {}, {}});
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Named from the local time; when that file already exists, _2, _3 and so on are tried, as in
    // stem_2.sqlite.
    const QString stem = now.toString("yyyy-MM-dd_HH-mm-ss");
    QString name = stem + ".sqlite";
    for (int copy = 2; QFileInfo::exists(QDir(m_folder).filePath(name)); ++copy)
        name = QString("%1_%2.sqlite").arg(stem).arg(copy);
    const std::string path = QDir(m_folder).filePath(name).toStdString();

    // Created here, so that a folder that cannot be written is said at once.
    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (!writer) {
        fail({RecordingFault::Kind::WriteFailed, writer.error(), name});
        return;
    }
    m_committedFrames = 0;
    // The shown count restarts, and the first report may show it at once.
    m_sinceCountShown.invalidate();
    auto session = std::make_shared<Session>();
    session->fileName = name;
    // The first link gets id 1, at index 0.
    session->links = {link};
    // The link is named by linkName, or by its address when no name was given.
    session->newLinks = {{(linkName.isEmpty() ? address : linkName).toStdString(), link, address.toStdString()}};
    session->recorder = this;
    session->beforeWrite = m_beforeWrite;
    session->facts = {{std::string(fact::kProgram), m_program.toStdString()},
                      {std::string(fact::kStarted), IsoUtcTime(now.toMSecsSinceEpoch())},
                      {std::string(fact::kLink), std::string(ToText(link))},
                      {std::string(fact::kAddress), address.toStdString()}};
    // std::thread keeps its own copy of the shared_ptr, so the Session outlives both m_session and
    // the recorder.
    session->thread = std::thread(&SessionRecorder::WriteSession, session, std::move(writer.value()));
    m_session = std::move(session);
    emit statusChanged();
}

std::optional<std::int64_t> SessionRecorder::addLink(const QString& name, LinkKind kind, const QString& address)
{
    // The new link's id is one more than the links already known; with no session, or kLinkLimit
    // links already, nullopt is returned.
    if (!m_session || m_session->links.size() >= kLinkLimit) return std::nullopt;
    Session& session = *m_session;
    // links belongs to the window's thread and grows outside the lock; only newLinks, which the
    // writer reads, needs it.
    session.links.push_back(kind);
    const std::lock_guard lock(session.mutex);
    session.newLinks.push_back({name.toStdString(), kind, address.toStdString()});
    return static_cast<std::int64_t>(session.links.size());
}

void SessionRecorder::record(std::int64_t msecsSinceEpoch, Direction direction, std::span<const std::uint8_t> frame,
                             std::int64_t linkId)
{
    if (!m_session) return;
    Session& session = *m_session;
    // A frame on an unknown link id is dropped and not counted as skipped.
    if (linkId < kFirstLinkId || linkId > static_cast<std::int64_t>(session.links.size())) return;
    const LinkKind kind = session.links[static_cast<std::size_t>(linkId - 1)];
    bool firstSkipped = false;
    {
        const std::lock_guard lock(session.mutex);
        // The queue's size counts the batch's memory and the ids kept beside it.
        const std::size_t waiting = session.queued.memoryBytes() + session.queuedLinkIds.size() * sizeof(std::int64_t);
        // A frame is queued only while the total stays within kQueueLimit; otherwise it is counted
        // as skipped.
        if (waiting + frame.size() <= kQueueLimit) {
            session.queued.append({msecsSinceEpoch, direction, kind, frame});
            session.queuedLinkIds.push_back(linkId);
            return;
        }
        // Only a session's first skip is announced; later skips only move the count and the last
        // time.
        firstSkipped = session.skippedFrames == 0;
        if (firstSkipped) session.firstSkippedMs = msecsSinceEpoch;
        session.lastSkippedMs = msecsSinceEpoch;
        ++session.skippedFrames;
    }
    if (!firstSkipped) return;
    emit statusChanged();
    // Said after this frame is handled: the window may answer with a dialog.
    const QString message = SessionIncompleteText(session.fileName);
    QMetaObject::invokeMethod(
        this, [this, message] { emit incomplete(message); }, Qt::QueuedConnection);
}

void SessionRecorder::setFirmware(const QString& text)
{
    if (!m_session) return;
    const std::lock_guard lock(m_session->mutex);
    // Written with the next batch.
    m_session->facts.emplace_back(fact::kFirmware, text.toStdString());
}

void SessionRecorder::stop()
{
    if (!m_session) return;
    // The recorder drops the session at once; it stays in m_closing until its writer reports it
    // closed.
    std::shared_ptr<Session> session = std::exchange(m_session, nullptr);
    {
        const std::lock_guard lock(session->mutex);
        // The end time is queued as a fact, to be written with the last batch.
        session->facts.emplace_back(fact::kEnded, IsoUtcTime(QDateTime::currentMSecsSinceEpoch()));
        session->stopping = true;
    }
    // Wakes the writer now rather than at the end of its commit interval.
    session->wake.notify_one();
    m_closing.push_back(std::move(session));
    emit statusChanged();
}

QString SessionRecorder::fileName() const { return m_session ? m_session->fileName : QString(); }

RecordingStatus SessionRecorder::status() const
{
    // With a fault or no session, the status has no file name, and the last session's frame count
    // stays.
    RecordingStatus status{m_fault, {}, m_committedFrames, 0};
    if (m_fault || !m_session) return status;
    status.fileName = m_session->fileName;
    // Only the skipped count is shared with the writer and needs the lock.
    const std::lock_guard lock(m_session->mutex);
    status.skippedFrames = m_session->skippedFrames;
    return status;
}

QString SessionRecorder::statusText() const { return RecordingStatusText(status(), m_folder); }

void SessionRecorder::WriteSession(const std::shared_ptr<Session>& session, SessionWriter writer)
{
    std::vector<NewLink> links;
    FrameBatch batch;
    std::vector<std::int64_t> linkIds;
    Facts facts;
    // Deadlines step by the commit interval from the thread's start; after a slow write they
    // restart from now, so waits do not fire back to back.
    auto deadline = std::chrono::steady_clock::now();
    std::unique_lock lock(session->mutex);
    while (true) {
        // Committed at least every interval: a console that is killed loses no more than that.
        deadline = std::max(deadline + SessionWriter::kCommitInterval, std::chrono::steady_clock::now());
        // Returns at the deadline or as soon as stopping is set.
        session->wake.wait_until(lock, deadline, [&] { return session->stopping; });
        const bool last = session->stopping;
        // Swapping with the cleared local containers empties the shared queues in one step, so the
        // window keeps queueing while this batch is written without the lock.
        std::swap(links, session->newLinks);
        std::swap(batch, session->queued);
        std::swap(linkIds, session->queuedLinkIds);
        std::swap(facts, session->facts);
        // The skipped count becomes a fact only in the last batch, worded as "N frames from" one
        // ISO UTC time "to" another.
        if (last && session->skippedFrames > 0)
            facts.emplace_back(fact::kSkipped, std::to_string(session->skippedFrames) + " frames from " +
                                                   IsoUtcTime(session->firstSkippedMs) + " to " +
                                                   IsoUtcTime(session->lastSkippedMs));
        lock.unlock();
        // Called without the lock held.
        if (session->beforeWrite) session->beforeWrite();
        Status written = Write(writer, links, batch, linkIds, facts);
        links.clear();
        batch.clear();
        linkIds.clear();
        facts.clear();
        lock.lock();
        // On success the count is the writer's total; a failure is kept as the session's fault.
        if (written)
            session->writtenFrames = writer.frameCount();
        else
            session->fault = written.error();
        // A failed write ends recording; it is not retried.
        if (last || !written) break;
        // Each good batch is reported while the recorder exists.
        if (session->recorder)
            QMetaObject::invokeMethod(
                session->recorder, [recorder = session->recorder, session] { recorder->takeWriterReport(session); },
                Qt::QueuedConnection);
    }
    lock.unlock();
    // Closes the file here, not on the window's thread.
    {
        // Destroying the moved writer at the end of this scope is what closes the file, outside
        // the lock.
        SessionWriter closing = std::move(writer);
    }
    lock.lock();
    // Set and notified under the lock that the destructor waits on.
    session->closed = true;
    session->finished.notify_all();
    // This last report lets the recorder join the thread.
    if (session->recorder)
        QMetaObject::invokeMethod(
            session->recorder, [recorder = session->recorder, session] { recorder->takeWriterReport(session); },
            Qt::QueuedConnection);
}

void SessionRecorder::takeWriterReport(const std::shared_ptr<Session>& session)
{
    std::optional<SessionError> fault;
    bool closed = false;
    std::int64_t written = 0;
    {
        const std::lock_guard lock(session->mutex);
        fault = session->fault;
        closed = session->closed;
        written = session->writtenFrames;
    }
    // A closed writer's thread is joined first, whatever else the report says.
    if (closed) finishClosing(session);
    if (session != m_session) {
        // A stopped session's last batch failed: said, though a new session may be under way.
        if (fault) emit failed(RecordingFaultText({RecordingFault::Kind::NotClosedWhole, *fault, session->fileName}, m_folder));
        return;
    }
    if (fault) {
        // The writer has left its loop after the failure and closes the file itself, so the
        // session is simply dropped and the fault shown.
        m_session.reset();
        fail({RecordingFault::Kind::WriteFailed, *fault, session->fileName});
        return;
    }
    // The writer reports every commit interval, so a count held back here is said at a later one.
    const bool countDue = !m_sinceCountShown.isValid() || m_sinceCountShown.hasExpired(kCountInterval.count());
    // The count is shown only when it has moved, and at most once per kCountInterval.
    if (written != m_committedFrames && countDue) {
        m_committedFrames = written;
        m_sinceCountShown.start();
        emit statusChanged();
    }
}

void SessionRecorder::finishClosing(const std::shared_ptr<Session>& session)
{
    // The writer has closed the file and is returning: the join is immediate.
    if (session->thread.joinable()) session->thread.join();
    // A session that is not in m_closing is left untouched by the erase.
    std::erase(m_closing, session);
    if (session == m_session) {
        // It failed while recording: it is closing by itself.
        return;
    }
    // The status changes once the last closing session is gone.
    if (m_closing.empty()) emit statusChanged();
}

void SessionRecorder::fail(const RecordingFault& fault)
{
    // The fault stays until the next start and is what status reports meanwhile.
    m_fault = fault;
    emit statusChanged();
    emit failed(RecordingFaultText(fault, m_folder));
}

}  // namespace orvek
