#pragma once

#include "console/log/FrameBatch.h"
#include "session/LogExport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTimer;

namespace orvek {

class TrafficLogModel;

// Writes the log's frames, as they are when it starts, to a file. The window's thread copies
// them out a slice at a time while a thread of the job's own turns them into text and writes
// it, so that the window keeps reading the reader through a long export. Nothing is left at
// path unless every frame was written. With more than one reader, each frame names its reader
// after its time, as the log does.
class LogExportJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome : std::uint8_t { Running, Written, Cancelled, Failed };

    LogExportJob(const TrafficLogModel& log, const QString& path, ExportFormat format, QObject* parent = nullptr);
    // Cancels; waits for the batch being written, if any.
    ~LogExportJob() override;

    void start();
    void cancel();

    QString path() const { return m_path; }
    std::size_t frameCount() const { return m_total; }
    Outcome outcome() const { return m_outcome; }
    // Why it failed, in Italian.
    QString errorText() const { return m_error; }

signals:
    void progress(std::size_t written, std::size_t total);
    void finished();

private:
    void copySlice();
    void logReset();
    void stopWriter();
    void writeFile();
    void writerDone(bool written, const QString& error);
    void finish(Outcome outcome, const QString& error = {});

    const TrafficLogModel& m_log;
    const QString m_path;
    const ExportFormat m_format;
    const std::vector<std::string> m_readerNames;  // by link; empty: no frame names its reader
    const std::size_t m_total;
    std::size_t m_copied = 0;
    QTimer* m_copyTimer;
    Outcome m_outcome = Outcome::Running;
    QString m_error;

    std::thread m_writer;
    std::atomic<std::size_t> m_written = 0;
    // Guards what the window hands to the writer.
    std::mutex m_mutex;
    bool m_cancelled = false;
    std::condition_variable m_batchGiven;
    std::deque<FrameBatch> m_batches;
    bool m_allGiven = false;
};

}  // namespace orvek
