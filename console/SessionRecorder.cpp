#include "console/SessionRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace orvek {

namespace {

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
    m_commitTimer.setInterval(SessionWriter::kCommitInterval);
    connect(&m_commitTimer, &QTimer::timeout, this, &SessionRecorder::commit);
}

SessionRecorder::~SessionRecorder() { stop(); }

void SessionRecorder::setEnabled(bool enabled) { m_enabled = enabled; }

void SessionRecorder::start(LinkKind link, const QString& address)
{
    stop();
    m_fault.clear();
    if (!m_enabled) return;
    if (!QDir().mkpath(m_folder)) {
        fail(QString("impossibile creare la cartella %1").arg(QDir::toNativeSeparators(m_folder)));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = now.toString("yyyy-MM-dd_HH-mm-ss");
    QString name = stem + ".sqlite";
    for (int copy = 2; QFileInfo::exists(QDir(m_folder).filePath(name)); ++copy)
        name = QString("%1_%2.sqlite").arg(stem).arg(copy);
    const std::string path = QDir(m_folder).filePath(name).toStdString();

    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (!writer) {
        fail(Reason(writer.error(), m_folder));
        return;
    }
    m_writer.emplace(std::move(writer.value()));
    m_link = link;
    m_fileName = name;
    m_committedFrames = 0;
    check(m_writer->SetFact(fact::kProgram, m_program.toStdString()));
    if (m_writer) check(m_writer->SetFact(fact::kStarted, IsoUtcTime(now.toMSecsSinceEpoch())));
    if (m_writer) check(m_writer->SetFact(fact::kLink, ToText(link)));
    if (m_writer) check(m_writer->SetFact(fact::kAddress, address.toStdString()));
    if (!m_writer) return;
    m_commitTimer.start();
    emit statusChanged();
}

void SessionRecorder::record(std::int64_t msecsSinceEpoch, Direction direction, std::span<const std::uint8_t> frame)
{
    if (m_writer) check(m_writer->Append({msecsSinceEpoch, direction, m_link, frame}));
}

void SessionRecorder::setFirmware(const QString& text)
{
    if (m_writer) check(m_writer->SetFact(fact::kFirmware, text.toStdString()));
}

void SessionRecorder::stop()
{
    if (!m_writer) return;
    check(m_writer->SetFact(fact::kEnded, IsoUtcTime(QDateTime::currentMSecsSinceEpoch())));
    if (m_writer) check(m_writer->Commit());
    m_commitTimer.stop();
    m_writer.reset();
    m_fileName.clear();
    emit statusChanged();
}

QString SessionRecorder::statusText() const
{
    if (!m_fault.isEmpty()) return "Registrazione interrotta: " + m_fault;
    if (!m_writer) return {};
    return QString("Registrazione: %1 (%2 frame)").arg(m_fileName).arg(m_committedFrames);
}

void SessionRecorder::commit()
{
    if (!m_writer) return;
    check(m_writer->Commit());
    if (m_writer && m_writer->frameCount() != m_committedFrames) {
        m_committedFrames = m_writer->frameCount();
        emit statusChanged();
    }
}

void SessionRecorder::check(const Status& status)
{
    if (!status) fail(Reason(status.error(), m_folder));
}

void SessionRecorder::fail(const QString& reason)
{
    m_commitTimer.stop();
    m_writer.reset();
    m_fileName.clear();
    m_fault = reason;
    emit statusChanged();
    emit failed(QString("La sessione non viene più registrata: %1.\nIl log resta in memoria; la registrazione "
                        "riprende alla prossima connessione.")
                    .arg(reason));
}

}  // namespace orvek
