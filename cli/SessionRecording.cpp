#include "cli/SessionRecording.h"

#include <QDateTime>
#include <QFile>

namespace orvek {

namespace {

std::int64_t Now() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

SessionRecording::SessionRecording(std::string path, SessionWriter writer, LinkKind link)
    : m_path(std::move(path)), m_writer(std::move(writer)), m_link(link)
{
    m_commitTimer.setInterval(SessionWriter::kCommitInterval);
    QObject::connect(&m_commitTimer, &QTimer::timeout, &m_commitTimer, [this] { Check(m_writer.Commit()); });
    m_commitTimer.start();
}

std::variant<std::unique_ptr<SessionRecording>, std::string> SessionRecording::Start(const std::string& path,
                                                                                     const LinkTarget& target)
{
    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (!writer) return Describe(writer.error(), path);
    const bool tcp = target.kind == LinkTarget::Kind::Tcp;
    const std::string address = tcp ? target.address.toStdString() + ':' + std::to_string(target.port)
                                    : QFile::encodeName(target.devicePath).toStdString();
    const std::string program = "orvek " ORVEK_VERSION;
    for (const auto& [key, value] : {std::pair{fact::kProgram, program},
                                     std::pair{fact::kStarted, IsoUtcTime(Now())},
                                     std::pair{fact::kLink, std::string(tcp ? "tcp" : "serial")},
                                     std::pair{fact::kAddress, address}}) {
        if (Status set = writer->SetFact(key, value); !set) return Describe(set.error(), path);
    }
    if (Status committed = writer->Commit(); !committed) return Describe(committed.error(), path);
    return std::unique_ptr<SessionRecording>(
        new SessionRecording(path, std::move(writer.value()), tcp ? LinkKind::Tcp : LinkKind::Serial));
}

void SessionRecording::Record(Direction direction, std::span<const std::uint8_t> bytes)
{
    Check(m_writer.Append({Now(), direction, m_link, bytes}));
}

std::optional<std::string> SessionRecording::Finish()
{
    m_commitTimer.stop();
    Check(m_writer.SetFact(fact::kEnded, IsoUtcTime(Now())));
    Check(m_writer.Close());
    return m_error;
}

void SessionRecording::Check(const Status& status)
{
    if (!status && !m_error) m_error = Describe(status.error(), m_path);
}

}  // namespace orvek
