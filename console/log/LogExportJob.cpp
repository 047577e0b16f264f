/*
 * Writes a snapshot of the log's frames to a file on a thread of its own, started by start. On the
 * window's thread a repeating timer copies frames out of the model into FrameBatch queues, a batch
 * of 8192 at a time, never more than two batches ahead and for at most 8 ms per tick. The writer
 * waits on m_batchGiven, formats each batch and writes it to a QSaveFile, committing only at the
 * end. m_mutex guards the queue and the m_cancelled and m_allGiven flags; results come back to the
 * window's thread through queued calls, and finish sets the outcome.
 */
#include "console/log/LogExportJob.h"

#include "console/log/TrafficLogModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTimer>

#include <chrono>
#include <string_view>

namespace orvek {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFramesPerBatch = 8192;
// Batches copied ahead of the writer: enough to keep it busy, little to hold.
constexpr std::size_t kBatchesAhead = 2;
// How often the window copies what the writer has room for, and for how long at most.
constexpr auto kCopyInterval = 5ms;
constexpr auto kCopySliceTime = 8ms;

QString CannotCreateText(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    QString reason = "il file non può essere creato";
    // The reason checks for a missing folder first, then an unwritable one, and otherwise stays
    // generic.
    if (!folder.isDir())
        reason = QString("la cartella %1 non esiste").arg(QDir::toNativeSeparators(folder.filePath()));
    else if (!folder.isWritable())
        reason = QString("la cartella %1 non è scrivibile").arg(QDir::toNativeSeparators(folder.filePath()));
    return QString("Impossibile scrivere il file %1: %2.").arg(QDir::toNativeSeparators(path), reason);
}

QString CannotWriteText(const QString& path)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    const QString reason =
        storage.isValid() && storage.bytesAvailable() == 0 ? "il disco è pieno" : "errore di scrittura del disco";
    return QString("Impossibile scrivere il file %1: %2.").arg(QDir::toNativeSeparators(path), reason);
}

// Every link's reader name, one line each, when the log names readers.
std::vector<std::string> ReaderNames(const TrafficLogModel& log)
{
    std::vector<std::string> names;
    if (!log.namesReaders()) return names;
    // One name for every link from 0 through kLastLink, so a batch's readerLink indexes the vector
    // directly; line breaks become spaces to keep each name on one line.
    for (std::size_t link = 0; link <= FrameStore::kLastLink; ++link) {
        QString name = log.readerOfLink(static_cast<std::uint16_t>(link)).name;
        name.replace(u'\r', u' ').replace(u'\n', u' ');
        names.push_back(name.toStdString());
    }
    return names;
}

}  // namespace

LogExportJob::LogExportJob(const TrafficLogModel& log, const QString& path, ExportFormat format, QObject* parent)
    : QObject(parent),
      m_log(log),
      m_path(path),
      m_format(format),
      m_readerNames(ReaderNames(log)),
      m_total(log.frameCount()),
      m_copyTimer(new QTimer(this))
{
    m_copyTimer->setInterval(kCopyInterval);
    connect(m_copyTimer, &QTimer::timeout, this, &LogExportJob::copySlice);
    connect(&log, &QAbstractItemModel::modelReset, this, &LogExportJob::logReset);
}

LogExportJob::~LogExportJob()
{
    stopWriter();
    // Stopping the writer before joining wakes it if it is waiting, and a std::thread destroyed
    // while still joinable would end the program.
    if (m_writer.joinable()) m_writer.join();
}

void LogExportJob::start()
{
    m_writer = std::thread(&LogExportJob::writeFile, this);
    m_copyTimer->start();
}

void LogExportJob::cancel()
{
    if (m_outcome != Outcome::Running) return;
    stopWriter();
    finish(Outcome::Cancelled);
}

void LogExportJob::stopWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_batchGiven.notify_one();
}

void LogExportJob::copySlice()
{
    QElapsedTimer slice;
    slice.start();
    std::unique_lock lock(m_mutex);
    // The lock is released while frames are read from the model so the writer can take batches
    // meanwhile; 20000 frames go as batches of 8192, 8192 and 3616.
    while (m_copied < m_total && m_batches.size() < kBatchesAhead && slice.elapsed() < kCopySliceTime.count()) {
        lock.unlock();
        FrameBatch batch;
        const std::size_t end = std::min(m_total, m_copied + kFramesPerBatch);
        for (; m_copied < end; ++m_copied) batch.append(m_log.storedFrame(m_copied), m_log.frameLink(m_copied));
        lock.lock();
        m_batches.push_back(std::move(batch));
        m_batchGiven.notify_one();
    }
    // This also holds for an empty log on the first tick, so the writer writes only the header.
    if (m_copied == m_total) {
        m_allGiven = true;
        m_batchGiven.notify_one();
        m_copyTimer->stop();
    }
}

void LogExportJob::logReset()
{
    // A reset that leaves fewer frames than the export started with is the log being cleared;
    // filters and folding keep every frame.
    if (m_outcome == Outcome::Running && m_copied < m_total && m_log.frameCount() < m_total) {
        stopWriter();
        finish(Outcome::Failed, "Esportazione interrotta: il log è stato svuotato prima che fosse scritto per intero.");
    }
}

void LogExportJob::writeFile()
{
    QSaveFile file(m_path);
    // The error text is built on the writer thread but handed to the window's thread by a queued
    // call.
    if (!file.open(QIODevice::WriteOnly)) {
        const QString error = CannotCreateText(m_path);
        QMetaObject::invokeMethod(
            this, [this, error] { writerDone(false, error); }, Qt::QueuedConnection);
        return;
    }
    std::string text = ExportHeader(m_format, !m_readerNames.empty());
    bool written = file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    while (written) {
        FrameBatch batch;
        {
            std::unique_lock lock(m_mutex);
            m_batchGiven.wait(lock, [this] { return m_cancelled || !m_batches.empty() || m_allGiven; });
            // Returning without commit leaves the target file as it was, since QSaveFile discards
            // its work; the outcome was already set by cancel or logReset.
            if (m_cancelled) return;  // the file is discarded
            // An empty queue after waking means every batch was given and written.
            if (m_batches.empty()) break;
            batch = std::move(m_batches.front());
            m_batches.pop_front();
        }
        text.clear();
        batch.forEach([&](const StoredFrame& frame, std::uint16_t link) {
            if (m_readerNames.empty())
                AppendExport(m_format, frame, text);
            else
                AppendExport(m_format, frame, m_readerNames[link], text);
        });
        written = file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
        m_written += batch.size();
        QMetaObject::invokeMethod(
            this, [this] { emit progress(m_written, m_total); }, Qt::QueuedConnection);
    }
    {
        const std::lock_guard lock(m_mutex);
        // Checking again before commit keeps a cancel that arrives after the last batch from
        // replacing the file.
        if (m_cancelled) return;
    }
    written = written && file.commit();
    const QString error = written ? QString() : CannotWriteText(m_path);
    QMetaObject::invokeMethod(
        this, [this, written, error] { writerDone(written, error); }, Qt::QueuedConnection);
}

void LogExportJob::writerDone(bool written, const QString& error)
{
    // A job already cancelled or failed ignores the writer's late answer.
    if (m_outcome != Outcome::Running) return;
    finish(written ? Outcome::Written : Outcome::Failed, error);
}

void LogExportJob::finish(Outcome outcome, const QString& error)
{
    // Stopping the timer ends any further copying from the model.
    m_copyTimer->stop();
    m_outcome = outcome;
    m_error = error;
    emit finished();
}

}  // namespace orvek
