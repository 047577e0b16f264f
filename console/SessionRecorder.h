#pragma once

#include "session/SessionWriter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvek {

// The console's session files: one per link-up in folder, named by its start time, holding
// every frame logged until the link goes down. Frames are queued on the window's thread and
// written by a thread of the recorder's own, one transaction per batch, so the disk never holds
// the window up. A fault (folder not writable, disk full, file removed or locked) stops the
// recording until the next link-up and is reported once; the log itself keeps everything.
class SessionRecorder : public QObject {
    Q_OBJECT
public:
    SessionRecorder(const QString& folder, const QString& program, QObject* parent = nullptr);
    ~SessionRecorder() override;

    // Off: no new session starts; the one being written goes on until its link goes down.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // A link came up: a new session file starts when recording is on.
    void start(LinkKind link, const QString& address);
    void record(std::int64_t msecsSinceEpoch, Direction direction, std::span<const std::uint8_t> frame);
    void setFirmware(const QString& text);
    // The link went down or the window closes: everything queued is written and the file closed
    // before this returns.
    void stop();

    QString folder() const { return m_folder; }
    bool isRecording() const { return m_writerThread.joinable(); }
    QString fileName() const { return m_fileName; }
    // "Registrazione: NAME (N frame)", the fault, or nothing.
    QString statusText() const;

signals:
    // Recording started, stopped or failed, or frames were committed (said at most once a
    // second: a new count relays out the whole status bar).
    void statusChanged();
    // An Italian sentence for the operator; once per fault.
    void failed(const QString& message);

private:
    struct QueuedFrame {
        std::int64_t timeMs;
        Direction direction;
        std::size_t end;  // in Batch::bytes
    };
    // What the window handed over since the last commit.
    struct Batch {
        std::vector<QueuedFrame> frames;
        std::vector<std::uint8_t> bytes;
        std::vector<std::pair<std::string, std::string>> facts;
        void clear();
    };

    // Runs on the writer thread; owns writer until the session ends.
    void writeSession(SessionWriter writer, LinkKind link);
    static Status Write(SessionWriter& writer, LinkKind link, const Batch& batch);
    // On the window's thread, after the writer committed or failed.
    void takeWriterReport();
    // Ends the writer thread; its fault, if it had one.
    std::optional<SessionError> joinWriter();
    void fail(const QString& reason);

    QString m_folder;
    QString m_program;
    bool m_enabled = true;
    QString m_fileName;
    QString m_fault;
    std::int64_t m_committedFrames = 0;
    QElapsedTimer m_sinceCountShown;

    std::thread m_writerThread;
    // Guards everything below, shared with the writer thread.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Batch m_queued;
    bool m_stopping = false;
    std::int64_t m_writtenFrames = 0;
    std::optional<SessionError> m_writerFault;
};

}  // namespace orvek
