/*
 * Wraps a ReaderListModel in a table that selects one whole row at a time, with buttons and a
 * check box that act on the selected row. It changes no reader itself: adding, removing,
 * connecting, connect-at-start, renaming and choosing the current reader all leave as signals for
 * the window to carry out. The window pushes snapshots through setRows and the current link
 * through setCurrentLink, and after each one showSelected reads the selected row again to set the
 * buttons. m_selectingHere marks selections made by setCurrentLink so they are not reported back
 * as currentChanged. The add dialog is built on demand, with at most one open at a time.
 */
#include "console/readers/ReaderListView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvek {

ReaderListView::ReaderListView(ListSerialPorts listSerialPorts, QWidget* parent)
    : QWidget(parent),
      m_listSerialPorts(std::move(listSerialPorts)),
      m_model(new ReaderListModel(this)),
      m_table(new QTableView),
      m_add(new QPushButton("Aggiungi lettore…")),
      m_remove(new QPushButton("Rimuovi")),
      m_connect(new QPushButton("Connetti")),
      m_connectAtStart(new QCheckBox("Connetti all'avvio"))
{
    m_add->setObjectName("addReader");
    m_remove->setObjectName("removeReader");
    m_connect->setObjectName("connectReader");
    m_connectAtStart->setObjectName("connectAtStart");
    // The selection model only exists once a model is set, so the connect to selectionChanged
    // further down must come after this line.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, selectedRows() holds at most one index, so selectedRow can take the
    // front one.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    m_table->verticalHeader()->setVisible(false);
    // One line a reader, each column as wide as what it holds.
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_connect);
    buttons->addWidget(m_connectAtStart);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    // selectionChanged also refreshes the buttons, so every change of selection, from the operator
    // or from setCurrentLink, updates them.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReaderListView::selectionChanged);
    connect(m_model, &ReaderListModel::renameRequested, this, &ReaderListView::renamed);
    connect(m_add, &QPushButton::clicked, this, &ReaderListView::openAddDialog);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (const auto link = selectedLink()) emit removeRequested(*link);
    });
    connect(m_connect, &QPushButton::clicked, this, &ReaderListView::toggleConnection);
    // clicked, not toggled: showing the selected reader's choice must not report it as changed.
    connect(m_connectAtStart, &QCheckBox::clicked, this, [this](bool checked) {
        if (const auto link = selectedLink()) emit connectAtStartChanged(*link, checked);
    });
    // No row is selected yet, so this starts with Remove, Connect and the check box disabled and
    // Connect labelled "Connetti".
    showSelected();
}

void ReaderListView::setRows(const std::vector<ReaderRow>& rows)
{
    m_model->setRows(rows);
    // The selection survives a refresh, but the selected row's content may have changed, for
    // example switchedOn, so the buttons are read again.
    showSelected();
}

void ReaderListView::setCurrentLink(std::optional<quint16> link)
{
    m_model->setCurrentLink(link);
    // A link with no row, or no link at all, clears the selection instead.
    const std::optional<int> row = link ? m_model->rowOf(*link) : std::nullopt;
    m_selectingHere = true;
    if (row)
        m_table->selectionModel()->setCurrentIndex(m_model->index(*row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_table->clearSelection();
    m_selectingHere = false;
    // Selecting a row that is already selected may not fire selectionChanged, so the buttons are
    // refreshed here as well.
    showSelected();
}

std::optional<quint16> ReaderListView::selectedLink() const
{
    const ReaderRow* row = selectedRow();
    if (!row) return std::nullopt;
    return row->link;
}

const ReaderRow* ReaderListView::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return nullptr;
    // The pointer points into the model's vector. It stays valid only until the next setRows, so
    // callers use it at once.
    return &m_model->rows()[static_cast<std::size_t>(rows.front().row())];
}

void ReaderListView::selectionChanged()
{
    showSelected();
    // The buttons still follow a selection made by setCurrentLink; only the report to the window
    // is held back.
    if (m_selectingHere) return;
    const std::optional<quint16> link = selectedLink();
    // A cleared selection or a reselected current reader reports nothing. The model is marked
    // before the signal so the bold row moves at once.
    if (!link || link == m_model->currentLink()) return;
    m_model->setCurrentLink(link);
    emit currentChanged(*link);
}

void ReaderListView::showSelected()
{
    const ReaderRow* row = selectedRow();
    m_remove->setEnabled(row);
    m_connect->setEnabled(row);
    m_connectAtStart->setEnabled(row);
    // Connecting and retrying are stopped the same way as an open link is closed.
    m_connect->setText(row && row->switchedOn ? "Disconnetti" : "Connetti");
    m_connectAtStart->setChecked(row && row->connectAtStart);
}

void ReaderListView::toggleConnection()
{
    const ReaderRow* row = selectedRow();
    if (!row) return;
    // Asks for the opposite of switchedOn. For example, a reader that is switched on but still
    // retrying gets connect = false.
    emit connectRequested(row->link, !row->switchedOn);
}

void ReaderListView::openAddDialog()
{
    // The QPointer turns null once the dialog, deleted on close, is gone, so a second click raises
    // the open dialog instead of building another.
    if (m_addDialog) {
        m_addDialog->raise();
        m_addDialog->activateWindow();
        return;
    }
    std::vector<ReaderEndpoint> existing;
    for (const ReaderRow& row : m_model->rows()) existing.push_back(row.endpoint);
    // The serial ports are listed afresh through the window's callback each time the dialog opens.
    auto* dialog = new AddReaderDialog(std::move(existing), m_listSerialPorts(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is deleted after it closes, so its endpoint is read in the accepted handler while
    // it still exists.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { emit addRequested(dialog->endpoint()); });
    m_addDialog = dialog;
    dialog->open();
}

}  // namespace orvek
