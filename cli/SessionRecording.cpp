/*
 * Records a send or monitor run into a new session file through SessionWriter. Start creates the
 * writer, adds one link per target in order, stores the program, the start time and the first
 * target's link kind and address as facts, and commits once before any frame. Record appends each
 * frame with the current time and its link's kind, the timer commits pending frames, and Finish
 * writes the end time and closes. Every writer failure goes through Check, so the run goes on and
 * only the first message is kept.
 */
#include "cli/SessionRecording.h"

#include <QDateTime>

namespace orvek {

namespace {

std::int64_t Now() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

SessionRecording::SessionRecording(std::string path, SessionWriter writer, std::vector<LinkKind> links)
    : m_path(std::move(path)), m_writer(std::move(writer)), m_links(std::move(links))
{
    m_commitTimer.setInterval(SessionWriter::kCommitInterval);
    // The timer is its own context object, so the connection ends with the member timer; a failed
    // commit is kept for Finish and does not stop the run.
    QObject::connect(&m_commitTimer, &QTimer::timeout, &m_commitTimer, [this] { Check(m_writer.Commit()); });
    m_commitTimer.start();
}

std::variant<std::unique_ptr<SessionRecording>, std::string> SessionRecording::Start(
    const std::string& path, std::span<const LinkTarget> targets)
{
    Result<SessionWriter> writer = SessionWriter::Create(path);
    if (!writer) return Describe(writer.error(), path);
    std::vector<LinkKind> links;
    for (const LinkTarget& target : targets) {
        // Every target kind other than Tcp is stored as Serial.
        const LinkKind kind = target.kind == LinkTarget::Kind::Tcp ? LinkKind::Tcp : LinkKind::Serial;
        const std::string address = TargetText(target);
        Result<std::int64_t> added = writer->AddLink(address, kind, address);
        if (!added) return Describe(added.error(), path);
        links.push_back(kind);
    }
    const std::string program = "orvek " ORVEK_VERSION;
    for (const auto& [key, value] : {std::pair{fact::kProgram, program}, std::pair{fact::kStarted, IsoUtcTime(Now())},
                                     std::pair{fact::kLink, std::string(ToText(links.front()))},
                                     std::pair{fact::kAddress, TargetText(targets.front())}}) {
        if (Status set = writer->SetFact(key, value); !set) return Describe(set.error(), path);
    }
    if (Status committed = writer->Commit(); !committed) return Describe(committed.error(), path);
    return std::unique_ptr<SessionRecording>(new SessionRecording(path, std::move(writer.value()), std::move(links)));
}

void SessionRecording::Record(std::int64_t linkId, Direction direction, std::span<const std::uint8_t> bytes)
{
    // Ids start at 1 in Start's order, so id 1 reads m_links[0].
    const LinkKind kind = m_links[static_cast<std::size_t>(linkId - 1)];
    Check(m_writer.Append({Now(), direction, kind, bytes, linkId}));
}

std::optional<std::string> SessionRecording::Finish()
{
    m_commitTimer.stop();
    // Close runs even when writing the end time fails; Check keeps whichever failure came first.
    Check(m_writer.SetFact(fact::kEnded, IsoUtcTime(Now())));
    Check(m_writer.Close());
    return m_error;
}

void SessionRecording::Check(const Status& status)
{
    if (!status && !m_error) m_error = Describe(status.error(), m_path);
}

}  // namespace orvek
