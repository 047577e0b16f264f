#pragma once

#include "session/SessionWriter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <span>

namespace orvek {

// The console's session files: one per link-up in folder, named by its start time, holding
// every frame logged until the link goes down. A fault (folder not writable, disk full, file
// removed or locked) stops the recording until the next link-up and is reported once; the
// log itself keeps everything.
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
    // The link went down or the window closes: the session file is finished.
    void stop();

    QString folder() const { return m_folder; }
    bool isRecording() const { return m_writer.has_value(); }
    QString fileName() const { return m_fileName; }
    std::int64_t frameCount() const { return m_writer ? m_writer->frameCount() : 0; }
    // "Registrazione: NAME (N frame)", the fault, or nothing.
    QString statusText() const;

signals:
    // Recording started, stopped or failed, or frames were committed.
    void statusChanged();
    // An Italian sentence for the operator; once per fault.
    void failed(const QString& message);

private:
    void commit();
    void check(const Status& status);
    void fail(const QString& reason);

    QString m_folder;
    QString m_program;
    bool m_enabled = true;
    std::optional<SessionWriter> m_writer;
    LinkKind m_link = LinkKind::Tcp;
    QString m_fileName;
    QString m_fault;
    std::int64_t m_committedFrames = 0;
    QTimer m_commitTimer;
};

}  // namespace orvek
