#pragma once

#include "console/readers/ReaderEndpoint.h"
#include "monitoring/ReaderHealth.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

// One reader as the window knows it at a refresh.
struct ReaderRow {
    quint16 link = 0;  // the window's id for the reader's link
    ReaderEndpoint endpoint;
    bool connectAtStart = false;
    // Switched on by the operator: the window keeps its link up, retrying while it is down.
    bool switchedOn = false;
    ReaderHealthRow health;
};

// The readers' table: one row per reader link, its name (the operator may edit it), where it is
// reached, how its link stands and what came over it. Refreshed with the window's snapshots;
// a refresh changes only the cells whose content changed, so selection and editing survive it.
// The current reader, the one the window's controls act on, is drawn in bold.
class ReaderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Name,
        Link,
        State,
        UpSince,
        Reconnections,
        FramesPerSecond,
        ChecksumErrors,
        LastFrame,
        Firmware,
        ReaderIds,
        ClockDrift,
        Passings,
        LostPassings,
    };
    static constexpr int kColumnCount = LostPassings + 1;
    enum Role { LinkRole = Qt::UserRole + 1 };

    explicit ReaderListModel(QObject* parent = nullptr);

    // Rows whose link is missing from rows leave, the others take their new content, new links
    // are added at the end.
    void setRows(const std::vector<ReaderRow>& rows);
    const std::vector<ReaderRow>& rows() const { return m_rows; }
    // The row of a link; nullopt when it has none.
    std::optional<int> rowOf(quint16 link) const;

    void setCurrentLink(std::optional<quint16> link);
    std::optional<quint16> currentLink() const { return m_currentLink; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes a name that is not blank, trimmed, and asks for it with renameRequested.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void renameRequested(quint16 link, const QString& name);

private:
    QVariant cellData(const ReaderRow& row, int column, int role) const;
    QString cellText(const ReaderRow& row, int column) const;
    QString decimalText(double value) const;
    void emitRowChanged(int row);

    std::vector<ReaderRow> m_rows;
    std::optional<quint16> m_currentLink;
    QLocale m_locale{QLocale::Italian};
};

// "Collegato", "In collegamento…", "In ricollegamento…", "Scollegato", "In errore"
QString ReaderStateText(const ReaderHealthRow& health);
// "0,4 s fa", "12,0 s fa", "3 min fa", "2 h fa"
QString FrameAgeText(std::int64_t ageMs);

// Every reader's state in one line for the status bar, "Lettori: 2 su 3 collegati, 1 in errore",
// on the colour of the worst: red for a failed link, yellow for one connecting, green when all
// that are switched on are up; no colour when none is.
struct ReadersSummary {
    QString text;
    std::optional<QColor> background;
};
ReadersSummary SummarizeReaders(const std::vector<ReaderRow>& rows);

}  // namespace orvek
