/*
 * Fills the details pane for one frame of the log model: showFrame writes the summary line, builds
 * the field table from the layout picked by the frame's direction and code byte, then calls
 * markField and showPairing. markField redraws the hex bytes, marking the range of the selected
 * table row, which it reads back from numbers stored in the Offset and Size cells. showPairing
 * asks the model how the frame pairs and, while a reply is still awaited, arms a single-shot timer
 * to ask again once the reply window has passed. All three work from m_frame, and a change of
 * readers redraws the same frame.
 */
#include "console/log/FrameDetailsPane.h"

#include "commands/Catalogue.h"
#include "commands/SentFieldLayout.h"
#include "console/log/TrafficLogModel.h"
#include "decoding/FieldTable.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvek {

namespace {

enum Column { OffsetColumn, SizeColumn, NameColumn, BytesColumn, ValueColumn, ColumnCount };

QString Hex(std::span<const std::uint8_t> bytes)
{
    QString text;
    // Each byte becomes two upper-case hex digits with no separator, so {0x0A, 0xFF} gives "0AFF".
    for (const std::uint8_t byte : bytes) text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QString KindText(TrafficLogModel::Kind kind)
{
    // Received breaks out to the return after the switch, so any value the switch does not name
    // also reads as "Ricevuto".
    switch (kind) {
        case TrafficLogModel::Kind::Sent:
            return QStringLiteral("Inviato");
        case TrafficLogModel::Kind::NotSent:
            return QStringLiteral("Non inviato");
        case TrafficLogModel::Kind::Received:
            break;
    }
    return QStringLiteral("Ricevuto");
}

QString CommandCaption(std::uint8_t code)
{
    // A code with no catalogue entry shows as its decimal number in brackets: code 66 gives
    // "(66)".
    const Command* command = FindCommand(code);
    return command ? QString::fromUtf8(command->caption.data(), static_cast<qsizetype>(command->caption.size()))
                   : QStringLiteral("(%1)").arg(code);
}

}  // namespace

FrameDetailsPane::FrameDetailsPane(const TrafficLogModel* log, QWidget* parent)
    : QWidget(parent),
      m_log(log),
      m_summary(new QLabel(this)),
      m_pairing(new QLabel(this)),
      m_fields(new QTableWidget(0, ColumnCount, this)),
      m_bytes(new QLabel(this)),
      m_replyWait(new QTimer(this))
{
    setObjectName("frameDetails");
    m_summary->setObjectName("frameSummary");
    m_pairing->setObjectName("framePairing");
    m_pairing->setTextFormat(Qt::RichText);
    m_fields->setObjectName("frameFields");
    m_bytes->setObjectName("frameBytes");
    m_bytes->setTextFormat(Qt::RichText);
    m_bytes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bytes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_bytes->setWordWrap(true);
    m_fields->setHorizontalHeaderLabels({"Offset", "Dim.", "Campo", "Byte", "Valore"});
    m_fields->verticalHeader()->hide();
    m_fields->verticalHeader()->setDefaultSectionSize(18);
    m_fields->horizontalHeader()->setStretchLastSection(true);
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_replyWait->setSingleShot(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->addWidget(m_summary);
    head->addStretch(1);
    head->addWidget(m_pairing);
    layout->addLayout(head);
    layout->addWidget(m_fields, 1);
    layout->addWidget(m_bytes);

    connect(m_fields, &QTableWidget::itemSelectionChanged, this, &FrameDetailsPane::markField);
    // The href is the partner's zero-based index, as showPairing writes it, so converting it back
    // gives the frame to jump to.
    connect(m_pairing, &QLabel::linkActivated, this,
            [this](const QString& link) { emit jumpToFrame(link.toULongLong()); });
    connect(m_replyWait, &QTimer::timeout, this, &FrameDetailsPane::showPairing);
    // The summary names the reader only when the model names readers, so a change of readers
    // redraws the frame already shown.
    connect(log, &TrafficLogModel::readersChanged, this, [this] { showFrame(m_frame); });
    // The pane starts empty, reading "Nessun frame selezionato".
    showFrame(std::nullopt);
}

void FrameDetailsPane::showFrame(std::optional<std::size_t> frame)
{
    // An index past the model's frames, as after the log shrinks, is handled as no frame at all.
    if (frame && *frame >= m_log->frameCount()) frame.reset();
    m_frame = frame;
    // Rows are dropped first so that a frame too short for fields, or no frame, leaves no rows
    // from the frame shown before.
    m_fields->setRowCount(0);
    if (!frame) {
        m_summary->setText("Nessun frame selezionato");
        m_pairing->clear();
        m_bytes->clear();
        return;
    }
    const std::span<const std::uint8_t> bytes = m_log->frameBytes(*frame);
    const TrafficLogModel::Kind kind = m_log->frameKind(*frame);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(m_log->frameMsecs(*frame));
    // With more than one reader, the reader's name comes before the direction, as in the log.
    const QString reader = m_log->namesReaders() ? m_log->reader(*frame).name + QStringLiteral("  ") : QString();
    // Frames are numbered from one here, so index 0 reads "Frame 1"; the reader text carries its
    // own two-space gap, which is why %2 and %3 are not separated.
    m_summary->setText(QStringLiteral("Frame %1  %2%3 %4  %5 byte")
                           .arg(*frame + 1)
                           .arg(reader, KindText(kind), when.toString(QStringLiteral("hh:mm:ss.zzz")))
                           .arg(bytes.size()));
    // Byte 1 is the code that picks the field layout, received layouts for received frames and
    // sent layouts for sent and unsent ones; a frame under three bytes gets no rows.
    if (bytes.size() >= 3) {
        const auto layout =
            kind == TrafficLogModel::Kind::Received ? ReceivedFieldLayout(bytes[1]) : SentFieldLayout(bytes[1]);
        const std::vector<FieldRow> rows = FrameFieldRows(bytes, layout);
        m_fields->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const FieldRow& field = rows[static_cast<std::size_t>(row)];
            const QStringList cells{QString::number(field.offset), QString::number(field.size),
                                    QString::fromStdString(field.name), Hex(bytes.subspan(field.offset, field.size)),
                                    QString::fromStdString(field.value)};
            for (int column = 0; column < ColumnCount; ++column) {
                auto* item = new QTableWidgetItem(cells[column]);
                // Offset and size are kept as numbers in the user role so markField can read the
                // field's range without parsing the cell text.
                if (column == OffsetColumn) item->setData(Qt::UserRole, static_cast<qulonglong>(field.offset));
                if (column == SizeColumn) item->setData(Qt::UserRole, static_cast<qulonglong>(field.size));
                m_fields->setItem(row, column, item);
            }
        }
        m_fields->resizeColumnsToContents();
    }
    // With no row selected begin and end stay 0, so markField marks no byte.
    markField();
    showPairing();
}

QString FrameDetailsPane::pairingText() const { return m_pairing->text(); }

void FrameDetailsPane::showPairing()
{
    // Stopping first keeps a timer armed for the previous frame from redrawing this one.
    m_replyWait->stop();
    if (!m_frame) return;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const FramePairing::Pairing pairing = m_log->pairing(*m_frame, now);
    const bool command = m_log->frameKind(*m_frame) != TrafficLogModel::Kind::Received;
    switch (pairing.outcome) {
        case FramePairing::Outcome::None:
            m_pairing->clear();
            return;
        case FramePairing::Outcome::Waiting:
            m_pairing->setText("In attesa di risposta");
            // The delay reaches just past the reply window: a frame at 1000 ms with a 500 ms
            // window, asked at 1200 ms, waits 301 ms and looks again at 1501 ms; a window already
            // past waits the minimum 1 ms.
            m_replyWait->start(std::chrono::milliseconds(
                std::max<std::int64_t>(1, m_log->frameMsecs(*m_frame) + FramePairing::kReplyWindow.count() - now + 1)));
            return;
        case FramePairing::Outcome::NoReply:
            m_pairing->setText("nessuna risposta");
            return;
        case FramePairing::Outcome::Paired:
            break;
    }
    const std::size_t partner = pairing.partner;
    // Both branches subtract the command's time from the reply's, since for a command the partner
    // is the reply and for a reply the partner is the command.
    const std::int64_t roundTrip = command ? m_log->frameMsecs(partner) - m_log->frameMsecs(*m_frame)
                                           : m_log->frameMsecs(*m_frame) - m_log->frameMsecs(partner);
    // The caption comes from byte 1 of whichever of the two frames is the command.
    const std::span<const std::uint8_t> commandBytes = m_log->frameBytes(command ? *m_frame : partner);
    const QString caption = commandBytes.size() > 1 ? CommandCaption(commandBytes[1]) : QString();
    // The href holds the zero-based index and the text the one-based number: partner 4 gives href
    // "4" and text "frame 5".
    const QString link = QStringLiteral("<a href=\"%1\">frame %2</a>").arg(partner).arg(partner + 1);
    m_pairing->setText(command ? QStringLiteral("Risposta: %1, andata e ritorno %2 ms").arg(link).arg(roundTrip)
                               : QStringLiteral("Risponde a %1 %2, andata e ritorno %3 ms")
                                     .arg(caption.toHtmlEscaped(), link)
                                     .arg(roundTrip));
}

void FrameDetailsPane::markField()
{
    if (!m_frame) return;
    const std::span<const std::uint8_t> bytes = m_log->frameBytes(*m_frame);
    std::size_t begin = 0;
    std::size_t end = 0;
    const QList<QTableWidgetItem*> chosen = m_fields->selectedItems();
    if (!chosen.isEmpty()) {
        // Selection is by whole rows and single, so the first selected item's row is the chosen
        // field.
        const int row = chosen.front()->row();
        begin = m_fields->item(row, OffsetColumn)->data(Qt::UserRole).toULongLong();
        end = begin + m_fields->item(row, SizeColumn)->data(Qt::UserRole).toULongLong();
    }
    QString text;
    // Bytes from begin up to end are marked: a field at offset 2 of size 3 marks bytes 2, 3 and 4.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (at > 0) text += u' ';
        const QString byte = Hex(bytes.subspan(at, 1));
        text += at >= begin && at < end ? QStringLiteral("<span style=\"background:#ffe600\"><b>%1</b></span>").arg(byte)
                                        : byte;
    }
    m_bytes->setText(text);
}

}  // namespace orvek
