/*
 * Drives the console window in end-to-end tests the way a user would: it finds widgets of the
 * TForm1 window by object name, sets text, clicks and keys them, and reads state back from the
 * widgets and from the reader list and traffic log models. The constructor shows the window and
 * waits until it is exposed, and the destructor closes it. Every log read goes through log(),
 * which flushes the model first, and every reader-list read goes through readerList(), which
 * brings its tab to the front. The free functions at the end pick apart the markup of single log
 * lines.
 */
#include "tests/e2e/ConsoleDriver.h"

#include "console/log/TrafficLogView.h"
#include "console/readers/AddReaderDialog.h"
#include "console/readers/ReaderListView.h"
#include "console/window/CommandPanel.h"
#include "console/window/DataLabel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <stdexcept>

namespace orvek::test {

namespace {

// findChild searches the whole tree under the widget by default, so nested widgets are found too;
// a missing name throws logic_error naming it rather than returning null.
template <typename T>
T& Child(const QWidget& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found) throw std::logic_error("the console has no " + name.toStdString());
    return *found;
}

// Base colour that the address edit shows in its disabled state while connected; isConnected
// compares against it.
const QColor kConnectedAddress(0, 255, 0);

}  // namespace

ConsoleDriver::ConsoleDriver(quint16 tcpPort) : m_window(std::make_unique<TForm1>(tcpPort))
{
    m_window->show();
    // Fails at once rather than letting clicks land on a window that is not yet on screen.
    if (!QTest::qWaitForWindowExposed(m_window.get())) throw std::runtime_error("the console window was not shown");
}

ConsoleDriver::~ConsoleDriver() { m_window->close(); }

void ConsoleDriver::tickConnect()
{
    Child<QLineEdit>(*m_window, "AdvIPEdit1").setText("127.0.0.1");
    // A click toggles the box, so calling this while the box is ticked unticks it.
    Child<QCheckBox>(*m_window, "CHB_rete").click();
}

bool ConsoleDriver::isConnected() const
{
    return Child<QLineEdit>(*m_window, "AdvIPEdit1").palette().color(QPalette::Disabled, QPalette::Base) ==
           kConnectedAddress;
}

QString ConsoleDriver::addressText() const { return Child<QLineEdit>(*m_window, "AdvIPEdit1").text(); }

bool ConsoleDriver::isConnectTicked() const { return Child<QCheckBox>(*m_window, "CHB_rete").isChecked(); }

QString ConsoleDriver::linkStateExplanation() const { return Child<QLabel>(*m_window, "linkState").toolTip(); }

// Returns false, with the popup closed and nothing else touched, when no item text contains path.
// If several items match, the last one wins, since the loop keeps overwriting index.
bool ConsoleDriver::openPort(const QString& path)
{
    auto& list = Child<QComboBox>(*m_window, "CBX_com");
    list.showPopup();
    int index = -1;
    for (int item = 0; item < list.count(); ++item) {
        if (list.itemText(item).contains(path)) index = item;
    }
    if (index < 0) {
        list.hidePopup();
        return false;
    }
    QAbstractItemView* view = list.view();
    view->setCurrentIndex(view->model()->index(index, 0));
    // Return in the popup's view picks the item as a keyboard user would, before the port checkbox
    // is clicked to open the port.
    QTest::keyClick(view, Qt::Key_Return);
    Child<QCheckBox>(*m_window, "CHB_comm").click();
    return true;
}

bool ConsoleDriver::isPortOpen() const
{
    // The port list is locked exactly while the port is open.
    return Child<QCheckBox>(*m_window, "CHB_comm").isChecked() && !Child<QComboBox>(*m_window, "CBX_com").isEnabled();
}

QAction* ConsoleDriver::action(const QString& name) const { return &Child<QAction>(*m_window, name); }

bool ConsoleDriver::isCommandSectionExpanded() const
{
    return Child<CommandPanel>(*m_window, "EXB_menu").isSectionExpanded();
}

QString ConsoleDriver::firmwarePanelText() const { return Child<QLabel>(*m_window, "firmwarePanel").text(); }

QString ConsoleDriver::temperature() const { return Child<DataLabel>(*m_window, "AdvDataLabel1").dataText(); }

QString ConsoleDriver::power() const { return Child<DataLabel>(*m_window, "AdvDataLabel2").dataText(); }

// Making the list the current tab keeps its widgets visible, which the mouse clicks in
// selectReader need.
ReaderListView& ConsoleDriver::readerList() const
{
    auto& list = Child<ReaderListView>(*m_window, "readerList");
    Child<QTabWidget>(*m_window, "logTabs").setCurrentWidget(&list);
    return list;
}

// Returns an empty string when the dialog accepts the reader. Otherwise it returns the dialog's
// refusal text, or a fixed message when the dialog gives none.
QString ConsoleDriver::addReader(const QString& address, quint16 port, const QString& name)
{
    ReaderListView& list = readerList();
    Child<QPushButton>(list, "addReader").click();
    AddReaderDialog* dialog = list.addDialog();
    if (!dialog) throw std::logic_error("\"Aggiungi lettore\" opened no dialog");
    // Filled and answered before the event loop runs again, so that no modal answerer sees it.
    Child<QLineEdit>(*dialog, "address").setText(address);
    Child<QSpinBox>(*dialog, "port").setValue(port);
    Child<QLineEdit>(*dialog, "name").setText(name);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QString refusal;
    // A dialog still visible after Ok has refused the input; it is rejected so that it closes.
    if (dialog->isVisible()) {
        refusal = dialog->refusalText();
        if (refusal.isEmpty()) refusal = "the dialog stayed open without saying why";
        dialog->reject();
    }
    // Until the closed dialog is gone, "Aggiungi lettore…" would only raise it again.
    const QPointer<AddReaderDialog> closed(dialog);
    // Throws if the dialog object is not destroyed within qWaitFor's timeout.
    if (!QTest::qWaitFor([&] { return closed.isNull(); })) throw std::runtime_error("\"Aggiungi lettore\" stayed");
    return refusal;
}

// Returns the first row whose Name cell equals name exactly, or nullopt.
std::optional<int> ConsoleDriver::readerRow(const QString& name) const
{
    const ReaderListModel& model = *readerList().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, ReaderListModel::Name)).toString() == name) return row;
    }
    return std::nullopt;
}

QString ConsoleDriver::readerCell(int row, int column) const
{
    const ReaderListModel& model = *readerList().model();
    return model.data(model.index(row, column)).toString();
}

// A cell counts as green only when green is strictly its largest component. A cell with no
// background colour yields a QColor with all components 0 and counts as neither green nor red.
bool ConsoleDriver::isReaderGreen(int row) const
{
    const ReaderListModel& model = *readerList().model();
    const QColor colour = model.data(model.index(row, ReaderListModel::State), Qt::BackgroundRole).value<QColor>();
    return colour.green() > colour.red() && colour.green() > colour.blue();
}

bool ConsoleDriver::isReaderRed(int row) const
{
    const ReaderListModel& model = *readerList().model();
    const QColor colour = model.data(model.index(row, ReaderListModel::State), Qt::BackgroundRole).value<QColor>();
    return colour.red() > colour.green() && colour.red() > colour.blue();
}

void ConsoleDriver::selectReader(int row)
{
    QTableView& table = *readerList().table();
    // The link's cell: a click on the name of a selected row would start editing it.
    const QModelIndex cell = table.model()->index(row, ReaderListModel::Link);
    table.scrollTo(cell);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(cell).center());
}

void ConsoleDriver::toggleSelectedReader() { Child<QPushButton>(readerList(), "connectReader").click(); }

void ConsoleDriver::toggleConnectAtStart() { Child<QCheckBox>(readerList(), "connectAtStart").click(); }

// Throws when the view's model is not a TrafficLogModel; the model is flushed on each call before
// it is returned.
TrafficLogModel& ConsoleDriver::log() const
{
    auto* model = qobject_cast<TrafficLogModel*>(Child<TrafficLogView>(*m_window, "TRV_rx").model());
    if (!model) throw std::logic_error("the traffic log view shows no traffic log");
    model->flush();
    return *model;
}

int ConsoleDriver::rowCount() const { return log().rowCount(); }

QString ConsoleDriver::markup(int row) const
{
    const TrafficLogModel& model = log();
    return model.data(model.index(row), Qt::DisplayRole).toString();
}

QString ConsoleDriver::plainText(int row) const
{
    const TrafficLogModel& model = log();
    return model.data(model.index(row), TrafficLogModel::PlainTextRole).toString();
}

int ConsoleDriver::level(int row) const
{
    const TrafficLogModel& model = log();
    return model.data(model.index(row), TrafficLogModel::LevelRole).toInt();
}

std::size_t ConsoleDriver::frameCount() const { return log().frameCount(); }

// Scans from fromRow onward and returns the first row at lineLevel whose plain text satisfies
// matches.
std::optional<int> ConsoleDriver::findLine(int fromRow, int lineLevel,
                                           const std::function<bool(const QString&)>& matches) const
{
    const TrafficLogModel& model = log();
    for (int row = fromRow; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (model.data(index, TrafficLogModel::LevelRole).toInt() == lineLevel &&
            matches(model.data(index, TrafficLogModel::PlainTextRole).toString()))
            return row;
    }
    return std::nullopt;
}

// Counts logged frames of kind Received whose link is reader.
std::size_t ConsoleDriver::receivedFrameCount(std::uint16_t reader) const
{
    const TrafficLogModel& model = log();
    std::size_t received = 0;
    for (std::size_t frame = 0; frame < model.frameCount(); ++frame) {
        if (model.frameLink(frame) == reader && model.frameKind(frame) == TrafficLogModel::Kind::Received) ++received;
    }
    return received;
}

std::vector<std::int64_t> ConsoleDriver::passingProgressives() const
{
    // The markup is read rather than the plain text: a flood has too many lines to strip.
    static const QRegularExpression passing("^<FONT [^>]*><B>\\((?:80|90)\\)PASS</B>.*  Prog:<B>(-?[0-9]+)</B>");
    const TrafficLogModel& model = log();
    std::vector<std::int64_t> progressives;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (model.data(index, TrafficLogModel::LevelRole).toInt() != 1) continue;
        const QRegularExpressionMatch match = passing.match(model.data(index).toString());
        if (match.hasMatch()) progressives.push_back(match.captured(1).toLongLong());
    }
    return progressives;
}

bool IsSentCommandLine(const QString& markup, std::uint8_t code, std::uint8_t readerId)
{
    // Code and id become two hex digits each after 00, upper-cased: code 5 to reader 1 gives
    // 000501.
    const QString dump = QString("00%1%2").arg(code, 2, 16, QChar('0')).arg(readerId, 2, 16, QChar('0')).toUpper();
    return markup.contains("Inviato: </FONT> " + dump);
}

bool HasRedChecksum(const QString& markup)
{
    // The coloured CK field must end the markup.
    static const QRegularExpression red("<FONT color=\"clRed\">CK\\(-?[0-9]+\\)</FONT>$");
    return red.match(markup).hasMatch();
}

bool HasGreenChecksum(const QString& markup)
{
    static const QRegularExpression green("<FONT color=\"clGreen\">CK\\(-?[0-9]+\\)</FONT>$");
    return green.match(markup).hasMatch();
}

}  // namespace orvek::test
