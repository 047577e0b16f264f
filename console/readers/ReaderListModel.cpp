/*
 * Backs the readers table, with one row per link. Each row holds a ReaderRow copied from the
 * caller, and texts, colours, tooltips and alignment are derived per cell on demand. setRows
 * reconciles a fresh snapshot by link. It removes vanished links, replaces kept rows in place with
 * dataChanged only over the changed column span, and appends new links at the end, so views keep
 * their rows. The current link's row is bold. Only the Name column is editable, and an edit emits
 * renameRequested. Free helpers format state text, frame age and an overall summary with its
 * colour.
 */
#include "console/readers/ReaderListModel.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvek {

namespace {

// One background per link state; a silent last-frame cell borrows the connecting colour.
const QColor kUpBackground(200, 240, 200);
const QColor kConnectingBackground(255, 240, 170);
const QColor kDownBackground(255, 200, 200);
// The state colours are light whatever the palette, so their text stays dark.
const QColor kColouredText(Qt::black);

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;

// Indexed by column number, so its order must match the Column enum.
constexpr std::array<const char*, ReaderListModel::kColumnCount> kHeaders{
    "Nome",         "Collegamento", "Stato",     "Collegato da",    "Riconnessioni", "Frame/s", "Errori checksum",
    "Ultimo frame", "Firmware",     "ID reader", "Deriva orologio", "Transiti",      "Persi",
};

// The roles a refresh compares to find the cells it changed.
constexpr std::array<int, 4> kRefreshedRoles{Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole};

// Columns right-aligned by data().
bool IsNumberColumn(int column)
{
    switch (column) {
        case ReaderListModel::Reconnections:
        case ReaderListModel::FramesPerSecond:
        case ReaderListModel::ChecksumErrors:
        case ReaderListModel::ClockDrift:
        case ReaderListModel::Passings:
        case ReaderListModel::LostPassings:
            return true;
        default:
            return false;
    }
}

// Down, and any value outside the enum, fall through to the red background.
QColor StateBackground(LinkHealthState state)
{
    switch (state) {
        case LinkHealthState::Up:
            return kUpBackground;
        case LinkHealthState::Connecting:
            return kConnectingBackground;
        case LinkHealthState::Down:
            break;
    }
    return kDownBackground;
}

// Up shows the last drop's reason only if one was kept; Down shows the reason itself, or "Non
// collegato" without one.
QString StateToolTip(const ReaderHealthRow& health)
{
    const QString reason = QString::fromStdString(health.downReason);
    switch (health.state) {
        case LinkHealthState::Up:
            return reason.isEmpty() ? QString() : QString("Ultima caduta: %1").arg(reason);
        case LinkHealthState::Connecting:
            return reason.isEmpty() ? QString("Collegamento in corso")
                                    : QString("Collegamento in corso. Ultima caduta: %1").arg(reason);
        case LinkHealthState::Down:
            break;
    }
    return reason.isEmpty() ? QString("Non collegato") : reason;
}

}  // namespace

QString ReaderStateText(const ReaderHealthRow& health)
{
    switch (health.state) {
        case LinkHealthState::Up:
            return QStringLiteral("Collegato");
        case LinkHealthState::Connecting:
            // hasBeenUp tells a first attempt from a reconnection.
            return health.hasBeenUp ? QStringLiteral("In ricollegamento…") : QStringLiteral("In collegamento…");
        case LinkHealthState::Down:
            break;
    }
    // Down with a reason is an error, and without one a plain disconnection; SummarizeReaders
    // counts failures the same way.
    return health.downReason.empty() ? QStringLiteral("Scollegato") : QStringLiteral("In errore");
}

// A Down link without a reason is in the total but in no count. The colour goes to the worst state
// present: failed, then connecting, then up, and none for an empty list or all clean downs. E.g. 2
// up and 1 connecting give "Lettori: 2 su 3 collegati, 1 in collegamento" on the connecting
// colour.
ReadersSummary SummarizeReaders(const std::vector<ReaderRow>& rows)
{
    int up = 0;
    int connecting = 0;
    int failed = 0;
    for (const ReaderRow& row : rows) {
        switch (row.health.state) {
            case LinkHealthState::Up:
                ++up;
                break;
            case LinkHealthState::Connecting:
                ++connecting;
                break;
            case LinkHealthState::Down:
                failed += row.health.downReason.empty() ? 0 : 1;
                break;
        }
    }
    QString text = QString("Lettori: %1 su %2 collegati").arg(up).arg(rows.size());
    if (connecting > 0) text += QString(", %1 in collegamento").arg(connecting);
    if (failed > 0) text += QString(", %1 in errore").arg(failed);
    if (failed > 0) return {text, StateBackground(LinkHealthState::Down)};
    if (connecting > 0) return {text, StateBackground(LinkHealthState::Connecting)};
    if (up > 0) return {text, StateBackground(LinkHealthState::Up)};
    return {text, std::nullopt};
}

QString FrameAgeText(std::int64_t ageMs)
{
    // Always in the Italian locale: e.g. 4200 ms gives "4,2 s fa", 150000 gives "2 min fa" by
    // whole division, and 7200000 gives "2 h fa".
    if (ageMs < kMinuteMs)
        return QString("%1 s fa").arg(QLocale(QLocale::Italian).toString(static_cast<double>(ageMs) / 1000.0, 'f', 1));
    if (ageMs < kHourMs) return QString("%1 min fa").arg(ageMs / kMinuteMs);
    return QString("%1 h fa").arg(ageMs / kHourMs);
}

ReaderListModel::ReaderListModel(QObject* parent) : QAbstractTableModel(parent) {}

std::optional<int> ReaderListModel::rowOf(quint16 link) const
{
    // A linear search; the link is a row's identity.
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [link](const ReaderRow& row) { return row.link == link; });
    if (found == m_rows.end()) return std::nullopt;
    return static_cast<int>(found - m_rows.begin());
}

void ReaderListModel::setRows(const std::vector<ReaderRow>& rows)
{
    const auto findIn = [](const std::vector<ReaderRow>& in, quint16 link) {
        return std::find_if(in.begin(), in.end(), [link](const ReaderRow& row) { return row.link == link; });
    };

    // Walks backwards, so erasing a row does not shift the indices still to visit.
    for (int row = static_cast<int>(m_rows.size()) - 1; row >= 0; --row) {
        if (findIn(rows, m_rows[row].link) != rows.end()) continue;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }

    std::vector<ReaderRow> added;
    for (const ReaderRow& update : rows) {
        // Looked up after the removals, so the index is current.
        const std::optional<int> row = rowOf(update.link);
        if (!row) {
            added.push_back(update);
            continue;
        }
        // The row is replaced before signalling; the old copy is kept only for the comparison.
        const ReaderRow old = std::exchange(m_rows[*row], update);
        int firstChanged = kColumnCount;
        int lastChanged = -1;
        // Every column is compared in all refreshed roles, and one dataChanged spans the first to
        // the last changed column; e.g. changes in columns 2 and 6 signal 2 to 6.
        for (int column = 0; column < kColumnCount; ++column) {
            const bool changed = std::any_of(kRefreshedRoles.begin(), kRefreshedRoles.end(), [&](int role) {
                return cellData(old, column, role) != cellData(update, column, role);
            });
            if (!changed) continue;
            firstChanged = std::min(firstChanged, column);
            lastChanged = column;
        }
        if (lastChanged >= 0) emit dataChanged(index(*row, firstChanged), index(*row, lastChanged));
    }

    // New links go at the end in the snapshot's order in one insertion; kept rows keep their
    // places whatever the snapshot's order.
    if (added.empty()) return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    endInsertRows();
}

void ReaderListModel::setCurrentLink(std::optional<quint16> link)
{
    // Both the old and the new current rows are re-signalled whole, since their font and Name
    // tooltip depend on it; a link with no row is skipped.
    if (link == m_currentLink) return;
    const std::optional<quint16> previous = std::exchange(m_currentLink, link);
    for (const std::optional<quint16>& changed : {previous, link}) {
        if (!changed) continue;
        if (const std::optional<int> row = rowOf(*changed)) emitRowChanged(*row);
    }
}

void ReaderListModel::emitRowChanged(int row) { emit dataChanged(index(row, 0), index(row, kColumnCount - 1)); }

int ReaderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReaderListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant ReaderListModel::data(const QModelIndex& index, int role) const
{
    // An index from elsewhere, or one with a parent, gets an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const ReaderRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case LinkRole:
            return row.link;
        case Qt::FontRole:
            // Bold in every column of the current link's row.
            if (row.link != m_currentLink) return {};
            {
                QFont font;
                font.setBold(true);
                return font;
            }
        case Qt::TextAlignmentRole:
            if (IsNumberColumn(index.column())) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return cellData(row, index.column(), role);
    }
}

// Shared by data() and the setRows comparison, so a change is noticed only in roles produced here;
// the font depends on the current link, which setCurrentLink signals itself.
QVariant ReaderListModel::cellData(const ReaderRow& row, int column, int role) const
{
    const ReaderHealthRow& health = row.health;
    switch (role) {
        case Qt::DisplayRole:
            return cellText(row, column);
        case Qt::EditRole:
            // The editor starts from the bare name.
            return column == Name ? QVariant(row.endpoint.displayName) : QVariant();
        case Qt::BackgroundRole:
            if (column == State) return StateBackground(health.state);
            // A link marked silent gets the connecting colour on its last-frame cell.
            if (column == LastFrame && health.silent) return kConnectingBackground;
            return {};
        case Qt::ForegroundRole:
            // Black text goes with each coloured background.
            if (column == State || (column == LastFrame && health.silent)) return kColouredText;
            return {};
        case Qt::ToolTipRole:
            switch (column) {
                case Name:
                    return row.link == m_currentLink ? QString("Lettore corrente: i comandi agiscono su questo")
                                                     : QString();
                case State:
                    return StateToolTip(health);
                case UpSince:
                    return health.upSinceMs
                               ? QDateTime::fromMSecsSinceEpoch(*health.upSinceMs).toString("dd/MM/yyyy hh:mm:ss")
                               : QString();
                case LastFrame:
                    return health.silent ? QString("Collegato, ma non arrivano frame") : QString();
                case ClockDrift:
                    if (!health.clockDriftSeconds) return QString();
                    // The sign is given in words; e.g. -2.34 gives "indietro" and 2.3 in the
                    // model's locale.
                    return QString("Il lettore è %1 di %2 s")
                        .arg(*health.clockDriftSeconds < 0 ? "indietro" : "avanti",
                             decimalText(std::abs(*health.clockDriftSeconds)));
                default:
                    return {};
            }
        default:
            return {};
    }
}

QString ReaderListModel::cellText(const ReaderRow& row, int column) const
{
    const ReaderHealthRow& health = row.health;
    switch (column) {
        case Name:
            return row.endpoint.displayName;
        case Link:
            return ReaderLinkText(row.endpoint);
        case State:
            return ReaderStateText(health);
        case UpSince:
            return health.upSinceMs ? QDateTime::fromMSecsSinceEpoch(*health.upSinceMs).toString("hh:mm:ss")
                                    : QString();
        case Reconnections:
            return QString::number(health.reconnections);
        case FramesPerSecond:
            return decimalText(health.framesPerSecond);
        case ChecksumErrors:
            return QString::number(health.checksumMismatches);
        case LastFrame:
            // "nessuno" when no frame has come yet.
            return health.lastFrameAgeMs ? FrameAgeText(*health.lastFrameAgeMs) : QString("nessuno");
        case Firmware:
            return QString::fromStdString(health.firmware);
        case ReaderIds: {
            QStringList ids;
            for (const std::uint8_t id : health.readerIds) ids.append(QString::number(id));
            return ids.join(", ");
        }
        case ClockDrift: {
            if (!health.clockDriftSeconds) return {};
            // Rounded first, so that a drift that shows as 0,0 carries no sign.
            const double tenths = std::round(*health.clockDriftSeconds * 10.0) / 10.0;
            const QString sign = tenths > 0 ? "+" : tenths < 0 ? "-" : "";
            return sign + decimalText(std::abs(tenths)) + " s";
        }
        case Passings:
            return QString::number(health.passings);
        case LostPassings:
            return QString::number(health.lostPassings);
        default:
            return {};
    }
}

QString ReaderListModel::decimalText(double value) const { return m_locale.toString(value, 'f', 1); }

QVariant ReaderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other sections and roles, including the vertical header, go to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return QString(kHeaders[static_cast<std::size_t>(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReaderListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Name is the only editable column.
    if (index.isValid() && index.column() == Name) flags |= Qt::ItemIsEditable;
    return flags;
}

bool ReaderListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != Name ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Trimmed; a blank name is refused and the old one kept.
    const QString name = value.toString().trimmed();
    if (name.isEmpty()) return false;
    ReaderRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // An unchanged name is accepted without any signal, so no rename is requested.
    if (name == row.endpoint.displayName) return true;
    row.endpoint.displayName = name;
    emit dataChanged(index, index);
    // The row shows the new name at once; a later setRows still carrying the old name would put it
    // back.
    emit renameRequested(row.link, name);
    return true;
}

}  // namespace orvek
