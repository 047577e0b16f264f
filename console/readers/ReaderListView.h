#pragma once

#include "console/readers/AddReaderDialog.h"
#include "console/readers/ReaderEndpoint.h"
#include "console/readers/ReaderListModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableView;

namespace orvek {

// The readers' table with what acts on the selected reader: add one, remove it, connect or
// disconnect it, connect it at start-up. Selecting a row makes its reader the current one. It
// asks, by its signals, and the window does.
class ReaderListView : public QWidget {
    Q_OBJECT
public:
    // How the window lists the serial ports, when "Aggiungi lettore…" opens its dialog.
    using ListSerialPorts = std::function<std::vector<SerialPortChoice>()>;

    explicit ReaderListView(ListSerialPorts listSerialPorts, QWidget* parent = nullptr);

    void setRows(const std::vector<ReaderRow>& rows);
    // Marks and selects the link's row, without currentChanged.
    void setCurrentLink(std::optional<quint16> link);

    ReaderListModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    // The open "Aggiungi lettore" dialog; nullptr when none is open.
    AddReaderDialog* addDialog() const { return m_addDialog; }

signals:
    void addRequested(const orvek::ReaderEndpoint& endpoint);
    void removeRequested(quint16 link);
    // connect: true to connect, false to disconnect.
    void connectRequested(quint16 link, bool connect);
    void connectAtStartChanged(quint16 link, bool connectAtStart);
    void currentChanged(quint16 link);
    void renamed(quint16 link, const QString& name);

private:
    std::optional<quint16> selectedLink() const;
    const ReaderRow* selectedRow() const;
    void selectionChanged();
    void showSelected();
    void openAddDialog();
    void toggleConnection();

    ListSerialPorts m_listSerialPorts;
    ReaderListModel* m_model;
    QTableView* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_connect;
    QCheckBox* m_connectAtStart;
    QPointer<AddReaderDialog> m_addDialog;
    bool m_selectingHere = false;
};

}  // namespace orvek
