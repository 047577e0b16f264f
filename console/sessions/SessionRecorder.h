#pragma once

#include "session/SessionWriter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orvek {

// Why a recording stopped, or why a stopped session was not closed whole; worded by the window.
struct RecordingFault {
    enum class Kind {
        FolderNotCreated,  // the sessions' folder could not be made
        WriteFailed,       // error says why
        NotClosedWhole,    // the session in fileName lost its last batch; error says why
    };
    Kind kind;
    SessionError error;
    QString fileName;
};

// What the recorder is doing, for the status bar.
struct RecordingStatus {
    std::optional<RecordingFault> fault;  // the recording stopped on it
    QString fileName;                     // being recorded; empty when none
    std::int64_t committedFrames = 0;
    std::int64_t skippedFrames = 0;  // left out because the disk fell behind
};

// The console's session files: one per link-up in folder, named by its start time, holding
// every frame logged until the link goes down. The link that came up is the session's first;
// readers watched beside it are added to the running session as links of their own. Frames
// are queued on the window's thread and written by a thread of the session's own, one
// transaction per batch, so the disk never holds the window up: not while recording, not when
// the session ends (the writer closes the file). What waits for the disk is bounded by
// kQueueLimit; past it frames stay in the log only, and the session says how many it lacks
// (fact::kSkipped). A fault (folder not writable, disk full, file removed or locked) stops the
// recording until the next link-up and is reported once; the log itself keeps everything.
class SessionRecorder : public QObject {
    Q_OBJECT
public:
    // 16 MiB of frames waiting for the disk: about 300,000 frames of a reader, over a second
    // of the fastest flood a link delivers, while a disk that keeps up holds a quarter second.
    static constexpr std::size_t kQueueLimit = std::size_t{16} << 20;
    // How long the recorder, when destroyed with the window, waits for its writers to close
    // their files. A disk that stalls longer keeps what was committed, as after a crash.
    static constexpr std::chrono::seconds kCloseWait{3};

    SessionRecorder(const QString& folder, const QString& program, QObject* parent = nullptr);
    ~SessionRecorder() override;

    // Off: no new session starts; the one being written goes on until its link goes down.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // A link came up: a new session file starts when recording is on, with that link as its
    // first (kFirstLinkId), named linkName (by its address when that is empty).
    void start(LinkKind link, const QString& address, const QString& linkName = {});
    // Another link in the session being recorded; its id for record(). Nothing when no session
    // is being recorded or it holds kLinkLimit links already.
    std::optional<std::int64_t> addLink(const QString& name, LinkKind kind, const QString& address);
    // A frame of link linkId of this session; frames of a link it does not have are left out.
    void record(std::int64_t msecsSinceEpoch, Direction direction, std::span<const std::uint8_t> frame,
                std::int64_t linkId = kFirstLinkId);
    // The reader's firmware text.
    void setFirmware(const QString& text);
    // The link went down: the session's end is handed to its writer, which writes what is
    // queued and closes the file on its own thread.
    void stop();

    QString folder() const { return m_folder; }
    bool isRecording() const { return m_session != nullptr; }
    // A writer is still at work: the session being recorded or one that was stopped.
    bool isWriting() const { return m_session || !m_closing.empty(); }
    QString fileName() const;
    RecordingStatus status() const;
    // status() worded: "Registrazione: NAME (N frame)", the fault, or nothing.
    QString statusText() const;

    // Runs on the writer thread before each batch is written; tests stall the disk with it.
    void setBeforeWrite(std::function<void()> hook) { m_beforeWrite = std::move(hook); }

signals:
    // Recording started, stopped or failed, or frames were committed (said at most once a
    // second: a new count relays out the whole status bar).
    void statusChanged();
    // An Italian sentence for the operator; once per fault.
    void failed(const QString& message);
    // Frames were left out of the session because the disk fell behind; once per session.
    void incomplete(const QString& message);

private:
    struct Session;

    // The writer thread's body.
    static void WriteSession(const std::shared_ptr<Session>& session, SessionWriter writer);
    // On the window's thread, after a writer committed, failed or closed its file.
    void takeWriterReport(const std::shared_ptr<Session>& session);
    void finishClosing(const std::shared_ptr<Session>& session);
    void fail(const RecordingFault& fault);

    QString m_folder;
    QString m_program;
    bool m_enabled = true;
    std::optional<RecordingFault> m_fault;
    std::int64_t m_committedFrames = 0;
    QElapsedTimer m_sinceCountShown;
    std::function<void()> m_beforeWrite;

    std::shared_ptr<Session> m_session;               // being recorded
    std::vector<std::shared_ptr<Session>> m_closing;  // stopped, their writers still at work
};

}  // namespace orvek
