/*
 * Tests the reader list: the duplicate check that refuses a reader already listed, the table
 * model's texts, colours and change signals, the list view's buttons and signals, and the add
 * dialog. The model takes whole snapshots through setRows and turns each ReaderRow's endpoint and
 * health into cells, updating rows in place so persistent indexes survive. The view wraps the
 * model and reports selections and button clicks as signals carrying the row's link. It also opens
 * an AddReaderDialog, which runs the same duplicate check before accepting.
 */
#include "console/readers/AddReaderDialog.h"
#include "console/readers/ReaderEndpoint.h"
#include "console/readers/ReaderListModel.h"
#include "console/readers/ReaderListView.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvek {
namespace {

// Upper bound, in milliseconds, for waits on the event loop.
constexpr int kWaitMs = 5000;

// A TCP endpoint; kind keeps its default, which these tests compare against the endpoints the
// dialog builds for TCP.
ReaderEndpoint Tcp(const QString& address, quint16 port, const QString& name = {})
{
    ReaderEndpoint endpoint;
    endpoint.address = address;
    endpoint.port = port;
    endpoint.displayName = name;
    return endpoint;
}

// A serial endpoint identified by its device path.
ReaderEndpoint Serial(const QString& location, const QString& name = {})
{
    ReaderEndpoint endpoint;
    endpoint.kind = ReaderEndpoint::Kind::Serial;
    endpoint.serialLocation = location;
    endpoint.displayName = name;
    return endpoint;
}

// One duplicate-check case: refusal holds the expected refusal text, or nullopt when the candidate
// may be added.
struct DuplicateCase {
    std::string name;
    ReaderEndpoint candidate;
    std::optional<QString> refusal;
};

TEST(DuplicateReaderText, NamesTheReaderAlreadyInTheList)
{
    const std::vector<ReaderEndpoint> existing = {Tcp("127.0.0.1", 4140, "Finale"), Serial("/dev/ttyUSB0", "Partenza"),
                                                  Tcp("10.0.0.7", 4141)};
    // TCP readers match only on address and port together, serial ones on the device path; the
    // refusal quotes the listed reader's display name when it has one and leaves out the
    // parenthesis otherwise. Off Windows, paths compare case-sensitively, so /dev/ttyusb0 is not a
    // duplicate; that case is not compiled on Windows.
    const std::vector<DuplicateCase> cases = {
        {"same address and port", Tcp("127.0.0.1", 4140),
         QString("Il lettore 127.0.0.1:4140 è già nell'elenco (\"Finale\").")},
        {"same address, other port", Tcp("127.0.0.1", 4141), std::nullopt},
        {"same port, other address", Tcp("127.0.0.2", 4140), std::nullopt},
        {"one without a name", Tcp("10.0.0.7", 4141), QString("Il lettore 10.0.0.7:4141 è già nell'elenco.")},
        {"same serial port", Serial("/dev/ttyUSB0"),
         QString("La porta /dev/ttyUSB0 è già nell'elenco (\"Partenza\").")},
        {"other serial port", Serial("/dev/ttyUSB1"), std::nullopt},
#ifndef Q_OS_WIN
        {"serial names differ by case", Serial("/dev/ttyusb0"), std::nullopt},
#endif
        {"a serial port is not a TCP address", Serial("127.0.0.1:4140"), std::nullopt},
    };
    for (const DuplicateCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DuplicateReaderText(existing, test.candidate), test.refusal);
    }
    // An empty list refuses nothing.
    EXPECT_EQ(DuplicateReaderText({}, Tcp("127.0.0.1", 4140)), std::nullopt);
}

// Row for a link whose TCP port is 4140 plus the link, so each link gets its own endpoint; only a
// Down row is switched off.
ReaderRow Row(quint16 link, LinkHealthState state, const QString& name = "Lettore")
{
    ReaderRow row;
    row.link = link;
    row.endpoint = Tcp("127.0.0.1", static_cast<quint16>(4140 + link), name);
    row.health.state = state;
    row.switchedOn = state != LinkHealthState::Down;
    return row;
}

QString Cell(const ReaderListModel& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

// One state case: state, hasBeenUp and downReason are the inputs, and text, background and toolTip
// are what the State cell must show.
struct StateCase {
    std::string name;
    LinkHealthState state;
    bool hasBeenUp;
    std::string downReason;
    QString text;
    QColor background;
    QString toolTip;
};

TEST(ReaderListModel, StateTextColourAndReason)
{
    const QColor green(200, 240, 200);
    const QColor yellow(255, 240, 170);
    const QColor red(255, 200, 200);
    // The text depends on state and hasBeenUp: Connecting reads "In collegamento…" on the first
    // attempt and "In ricollegamento…" after having been up; Down reads "Scollegato" after having
    // been up and "In errore" otherwise. The tool tip adds the last down reason when there is one.
    const std::vector<StateCase> cases = {
        {"up", LinkHealthState::Up, true, "", "Collegato", green, ""},
        {"up again after a loss", LinkHealthState::Up, true, "Perso", "Collegato", green, "Ultima caduta: Perso"},
        {"first attempt", LinkHealthState::Connecting, false, "", "In collegamento…", yellow, "Collegamento in corso"},
        {"reconnecting", LinkHealthState::Connecting, true, "Chiuso dal lettore", "In ricollegamento…", yellow,
         "Collegamento in corso. Ultima caduta: Chiuso dal lettore"},
        {"closed here", LinkHealthState::Down, true, "", "Scollegato", red, "Non collegato"},
        {"failed", LinkHealthState::Down, false, "127.0.0.1:4140 rifiuta la connessione.", "In errore", red,
         "127.0.0.1:4140 rifiuta la connessione."},
    };
    for (const StateCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh model for each case, so rows from an earlier case cannot carry over.
        ReaderListModel model;
        ReaderRow row = Row(0, test.state);
        row.health.hasBeenUp = test.hasBeenUp;
        row.health.downReason = test.downReason;
        model.setRows({row});
        EXPECT_EQ(Cell(model, 0, ReaderListModel::State), test.text);
        EXPECT_EQ(model.data(model.index(0, ReaderListModel::State), Qt::BackgroundRole).value<QColor>(),
                  test.background);
        EXPECT_EQ(Cell(model, 0, ReaderListModel::State, Qt::ToolTipRole), test.toolTip);
    }
}

TEST(ReaderListModel, SummaryCountsTheReadersOnTheWorstColour)
{
    // A failed reader is Down like a switched-off one and differs from it only by its down reason.
    const auto failed = [](quint16 link) {
        ReaderRow row = Row(link, LinkHealthState::Down);
        row.health.downReason = "Connessione rifiutata";
        return row;
    };
    struct Case {
        const char* name;
        std::vector<ReaderRow> rows;
        QString text;
        std::optional<QColor> background;
    };
    const QColor green(200, 240, 200), yellow(255, 240, 170), red(255, 200, 200);
    // The colour is the worst among the readers: a failure outweighs a connecting reader,
    // switched-off readers add no colour, and when all are switched off there is no background at
    // all.
    const Case cases[] = {
        {"all switched off",
         {Row(0, LinkHealthState::Down), Row(1, LinkHealthState::Down)},
         "Lettori: 0 su 2 collegati",
         std::nullopt},
        {"all up", {Row(0, LinkHealthState::Up), Row(1, LinkHealthState::Up)}, "Lettori: 2 su 2 collegati", green},
        {"one switched off stays green",
         {Row(0, LinkHealthState::Up), Row(1, LinkHealthState::Down)},
         "Lettori: 1 su 2 collegati",
         green},
        {"one connecting",
         {Row(0, LinkHealthState::Up), Row(1, LinkHealthState::Connecting)},
         "Lettori: 1 su 2 collegati, 1 in collegamento",
         yellow},
        {"a failure outweighs connecting",
         {Row(0, LinkHealthState::Connecting), failed(1), Row(2, LinkHealthState::Up)},
         "Lettori: 1 su 3 collegati, 1 in collegamento, 1 in errore",
         red},
    };
    for (const Case& test : cases) {
        // SummarizeReaders works on the rows alone, with no model involved.
        const ReadersSummary summary = SummarizeReaders(test.rows);
        EXPECT_EQ(summary.text, test.text) << test.name;
        EXPECT_EQ(summary.background, test.background) << test.name;
    }
}

TEST(ReaderListModel, FiguresInItalian)
{
    ReaderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Link 3 comes back through LinkRole; the endpoint is replaced by a serial one, so the second
    // column reads "Seriale" followed by the path.
    ReaderRow row = Row(3, LinkHealthState::Up, "Finale");
    row.endpoint = Serial("/dev/ttyUSB0", "Finale");
    row.health.reconnections = 2;
    row.health.framesPerSecond = 12.34;
    row.health.checksumMismatches = 5;
    row.health.lastFrameAgeMs = 400;
    row.health.firmware = "Ver: 7.02";
    row.health.readerIds = {1, 3};
    row.health.clockDriftSeconds = -6.8;
    row.health.passings = 120;
    row.health.lostPassings = 3;
    model.setRows({row});

    // Figures use a comma as the decimal mark: 12.34 frames per second shows one decimal, "12,3";
    // 400 ms reads "0,4 s fa"; reader IDs are joined with ", ". The fourth column is empty for
    // this row.
    const QStringList expected = {"Finale",    "Seriale /dev/ttyUSB0",
                                  "Collegato", "",
                                  "2",         "12,3",
                                  "5",         "0,4 s fa",
                                  "Ver: 7.02", "1, 3",
                                  "-6,8 s",    "120",
                                  "3"};
    // Makes sure the list covers every column exactly once.
    ASSERT_EQ(expected.size(), ReaderListModel::kColumnCount);
    for (int column = 0; column < ReaderListModel::kColumnCount; ++column) {
        SCOPED_TRACE(model.headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(Cell(model, 0, column), expected[column]);
    }
    // A negative drift reads as the reader being behind by that many seconds.
    EXPECT_EQ(Cell(model, 0, ReaderListModel::ClockDrift, Qt::ToolTipRole), "Il lettore è indietro di 6,8 s");
    EXPECT_EQ(model.data(model.index(0, 0), ReaderListModel::LinkRole).toInt(), 3);
}

TEST(ReaderListModel, SmallerTexts)
{
    struct AgeCase {
        std::int64_t ageMs;
        QString text;
    };
    // Under a minute the age shows seconds to one decimal, 59 949 ms giving "59,9"; from one
    // minute on it shows whole minutes, and 3 599 999 ms gives 59, not 60, so minutes are
    // truncated rather than rounded; 7 200 000 ms is "2 h".
    for (const AgeCase& test : std::vector<AgeCase>{{0, "0,0 s fa"},
                                                    {59'949, "59,9 s fa"},
                                                    {60'000, "1 min fa"},
                                                    {3'599'999, "59 min fa"},
                                                    {7'200'000, "2 h fa"}}) {
        EXPECT_EQ(FrameAgeText(test.ageMs), test.text);
    }

    struct DriftCase {
        std::optional<double> seconds;
        QString text;
    };
    ReaderListModel model;
    // No drift gives an empty cell; a positive drift gets a plus sign; -0.04 rounds to zero and
    // shows no sign; -12.06 rounds to one decimal, "-12,1".
    for (const DriftCase& test : std::vector<DriftCase>{
             {std::nullopt, ""}, {6.8, "+6,8 s"}, {-0.04, "0,0 s"}, {0.0, "0,0 s"}, {-12.06, "-12,1 s"}}) {
        ReaderRow row = Row(0, LinkHealthState::Up);
        row.health.clockDriftSeconds = test.seconds;
        model.setRows({row});
        EXPECT_EQ(Cell(model, 0, ReaderListModel::ClockDrift), test.text);
    }

    ReaderRow row = Row(0, LinkHealthState::Up);
    model.setRows({row});
    // A row with no frame yet reads "nessuno"; its cell is coloured only once health marks it
    // silent, which also adds a tool tip.
    EXPECT_EQ(Cell(model, 0, ReaderListModel::LastFrame), "nessuno");
    EXPECT_FALSE(model.data(model.index(0, ReaderListModel::LastFrame), Qt::BackgroundRole).isValid());
    row.health.silent = true;
    model.setRows({row});
    EXPECT_TRUE(model.data(model.index(0, ReaderListModel::LastFrame), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(Cell(model, 0, ReaderListModel::LastFrame, Qt::ToolTipRole).isEmpty());
}

TEST(ReaderListModel, RefreshChangesOnlyTheChangedCells)
{
    ReaderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ReaderRow> rows = {Row(0, LinkHealthState::Up, "Partenza"), Row(1, LinkHealthState::Up, "Finale")};
    model.setRows(rows);
    // Persistent index to Finale's name, checked again after the rows shift.
    const QPersistentModelIndex finale = model.index(1, ReaderListModel::Name);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.setRows(rows);
    // setRows compares the new snapshot with the rows shown and signals nothing when they are the
    // same.
    EXPECT_EQ(changes.size(), 0) << "the same snapshot changes nothing";

    rows[1].health.framesPerSecond = 4;
    rows[1].health.passings = 9;
    model.setRows(rows);
    // Two changed fields in one row give a single dataChanged that spans from FramesPerSecond to
    // Passings.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex(), model.index(1, ReaderListModel::FramesPerSecond));
    EXPECT_EQ(changes[0][1].toModelIndex(), model.index(1, ReaderListModel::Passings));

    // A reader leaves and one comes: the rest keep their indexes.
    rows.erase(rows.begin());
    rows.push_back(Row(7, LinkHealthState::Connecting, "Intermedio"));
    // Rows are matched by link: dropping link 0 and adding link 7 is done by removing and
    // inserting rows, not by a reset or layout change, so Finale's persistent index moves to row
    // 0.
    model.setRows(rows);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(layouts.size(), 0);
    ASSERT_TRUE(finale.isValid());
    EXPECT_EQ(finale.row(), 0);
    EXPECT_EQ(finale.data().toString(), "Finale");
    EXPECT_EQ(model.rowCount(), 2);
    // rowOf maps a link to its current row and gives nullopt once the link is gone.
    EXPECT_EQ(model.rowOf(7), 1);
    EXPECT_EQ(model.rowOf(0), std::nullopt);
}

TEST(ReaderListModel, RenameAsksForANameThatIsNotBlank)
{
    ReaderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({Row(4, LinkHealthState::Up, "Lettore")});
    QSignalSpy renames(&model, &ReaderListModel::renameRequested);

    // Only the Name column is editable.
    EXPECT_TRUE(model.flags(model.index(0, ReaderListModel::Name)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, ReaderListModel::State)) & Qt::ItemIsEditable);
    // A blank name, and any write to another column, is refused without a signal.
    EXPECT_FALSE(model.setData(model.index(0, ReaderListModel::Name), "   "));
    EXPECT_FALSE(model.setData(model.index(0, ReaderListModel::State), "Collegato"));
    EXPECT_EQ(renames.size(), 0);

    // The name is trimmed, then reported with the row's link and shown at once.
    EXPECT_TRUE(model.setData(model.index(0, ReaderListModel::Name), "  Finale "));
    ASSERT_EQ(renames.size(), 1);
    EXPECT_EQ(renames[0][0].toInt(), 4);
    EXPECT_EQ(renames[0][1].toString(), "Finale");
    EXPECT_EQ(Cell(model, 0, ReaderListModel::Name), "Finale");
}

TEST(ReaderListModel, CurrentReaderIsBold)
{
    ReaderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({Row(0, LinkHealthState::Up), Row(1, LinkHealthState::Down)});
    const auto bold = [&](int row) {
        // Reads FontRole from the State cell; only the current link's row is expected to be bold.
        return model.data(model.index(row, ReaderListModel::State), Qt::FontRole).value<QFont>().bold();
    };
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setCurrentLink(1);
    EXPECT_FALSE(bold(0));
    EXPECT_TRUE(bold(1));
    model.setCurrentLink(0);
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));
    EXPECT_EQ(changes.size(), 3) << "the new row, then the old and the new";
}

// Fixture: a list view given two serial-port choices through its provider callback, and two rows:
// link 0 up and set to connect at start, link 1 down and switched off.
struct ReaderListViewTest : ::testing::Test {
    ReaderListViewTest()
        : view(std::make_unique<ReaderListView>([] {
              return std::vector<SerialPortChoice>{{"ttyUSB0", "/dev/ttyUSB0"}, {"ttyUSB1", "/dev/ttyUSB1"}};
          }))
    {
        ReaderRow up = Row(0, LinkHealthState::Up, "Partenza");
        up.connectAtStart = true;
        view->setRows({up, Row(1, LinkHealthState::Down, "Finale")});
    }

    template <typename T>
    T* child(const char* name) const
    {
        return view->findChild<T*>(name);
    }

    // Selects the whole row in the table, as a user's click would; the view reacts through its
    // selection model.
    void select(int row) { view->table()->selectRow(row); }

    std::unique_ptr<ReaderListView> view;
};

TEST_F(ReaderListViewTest, SelectingARowMakesItCurrent)
{
    // currentChanged carries the link of the selected row.
    QSignalSpy currents(view.get(), &ReaderListView::currentChanged);
    select(1);
    ASSERT_EQ(currents.size(), 1);
    EXPECT_EQ(currents[0][0].toInt(), 1);
    EXPECT_EQ(view->model()->currentLink(), 1);

    // The window's choice is shown and not reported back.
    view->setCurrentLink(0);
    EXPECT_EQ(currents.size(), 1);
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_EQ(view->model()->currentLink(), 0);
}

TEST_F(ReaderListViewTest, ButtonsActOnTheSelectedReader)
{
    auto* connectButton = child<QPushButton>("connectReader");
    auto* connectAtStart = child<QCheckBox>("connectAtStart");
    // The buttons act on the selection, so with no row selected the connect button is disabled.
    EXPECT_FALSE(connectButton->isEnabled()) << "nothing selected";

    QSignalSpy connects(view.get(), &ReaderListView::connectRequested);
    QSignalSpy startChanges(view.get(), &ReaderListView::connectAtStartChanged);
    QSignalSpy removes(view.get(), &ReaderListView::removeRequested);

    // The button text and the checkbox follow the selected row: "Disconnetti" for a switched-on
    // row, "Connetti" for a switched-off one.
    select(0);
    EXPECT_EQ(connectButton->text(), "Disconnetti");
    EXPECT_TRUE(connectAtStart->isChecked());
    select(1);
    EXPECT_EQ(connectButton->text(), "Connetti");
    EXPECT_FALSE(connectAtStart->isChecked());
    EXPECT_EQ(startChanges.size(), 0) << "showing a reader's choice is no change";

    // connectRequested carries the link and whether to connect: true here, because link 1 is
    // switched off.
    connectButton->click();
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects[0][0].toInt(), 1);
    EXPECT_TRUE(connects[0][1].toBool());

    // Clicking the checkbox reports the link and the new value.
    connectAtStart->click();
    ASSERT_EQ(startChanges.size(), 1);
    EXPECT_EQ(startChanges[0][0].toInt(), 1);
    EXPECT_TRUE(startChanges[0][1].toBool());

    // The selected reader comes up: the button follows at the refresh.
    view->setRows({Row(0, LinkHealthState::Up, "Partenza"), Row(1, LinkHealthState::Connecting, "Finale")});
    EXPECT_EQ(connectButton->text(), "Disconnetti");
    connectButton->click();
    ASSERT_EQ(connects.size(), 2);
    EXPECT_FALSE(connects[1][1].toBool());

    // Down but still switched on, retrying: it is stopped, not connected again.
    ReaderRow failed = Row(1, LinkHealthState::Down, "Finale");
    failed.health.downReason = "Connessione rifiutata";
    failed.switchedOn = true;
    view->setRows({Row(0, LinkHealthState::Up, "Partenza"), failed});
    EXPECT_EQ(connectButton->text(), "Disconnetti");
    connectButton->click();
    ASSERT_EQ(connects.size(), 3);
    EXPECT_FALSE(connects[2][1].toBool());

    // Remove acts on the selected row's link, 1.
    child<QPushButton>("removeReader")->click();
    ASSERT_EQ(removes.size(), 1);
    EXPECT_EQ(removes[0][0].toInt(), 1);
}

TEST_F(ReaderListViewTest, RenameInTheTableIsReported)
{
    QSignalSpy renames(view.get(), &ReaderListView::renamed);
    // An edit made in the model reaches the view's renamed signal with the row's link.
    view->model()->setData(view->model()->index(1, ReaderListModel::Name), "Arrivo");
    ASSERT_EQ(renames.size(), 1);
    EXPECT_EQ(renames[0][0].toInt(), 1);
    EXPECT_EQ(renames[0][1].toString(), "Arrivo");
}

TEST_F(ReaderListViewTest, AddDialogRefusesAReaderAlreadyThereAndAddsANewOne)
{
    std::vector<ReaderEndpoint> added;
    // Records every endpoint the view asks to add.
    QObject::connect(view.get(), &ReaderListView::addRequested,
                     [&](const ReaderEndpoint& endpoint) { added.push_back(endpoint); });
    child<QPushButton>("addReader")->click();
    // The dialog opened by the button stays reachable through addDialog until it is deleted.
    AddReaderDialog* dialog = view->addDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    dialog->findChild<QLineEdit*>("address")->setText("127.0.0.1");
    dialog->findChild<QSpinBox*>("port")->setValue(4141);  // Finale's
    // Port 4141 is link 1's port from Row, so accept is refused: the dialog stays open and shows
    // the duplicate text naming "Finale".
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->refusalText(), "Il lettore 127.0.0.1:4141 è già nell'elenco (\"Finale\").");
    EXPECT_TRUE(added.empty());

    dialog->findChild<QSpinBox*>("port")->setValue(4150);
    dialog->accept();
    ASSERT_EQ(added.size(), 1u);
    // With no name typed in, the added endpoint is named after its address and port.
    EXPECT_EQ(added[0], Tcp("127.0.0.1", 4150, "127.0.0.1:4150"));
    // addDialog turns null only after the event loop has run, so the test polls for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->addDialog() == nullptr; }, kWaitMs)) << "closed and deleted";
}

struct AddReaderDialogTest : ::testing::Test {
    // Fixture: a dialog that knows one TCP reader and one serial reader already listed, offered
    // two serial ports, the first of which is already in use.
    AddReaderDialogTest()
        : dialog({Tcp("127.0.0.1", 4140, "Finale"), Serial("/dev/ttyUSB0", "Partenza")},
                 {{"ttyUSB0", "/dev/ttyUSB0"}, {"ttyUSB1", "/dev/ttyUSB1"}})
    {
        dialog.show();
    }

    AddReaderDialog dialog;
};

TEST_F(AddReaderDialogTest, TcpByDefaultOnTheReadersPort)
{
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("tcp")->isChecked());
    // The port starts at 4140, and the serial port choice is disabled while TCP is selected.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("port")->value(), 4140);
    EXPECT_FALSE(dialog.findChild<QComboBox*>("serialPort")->isEnabled());
}

TEST_F(AddReaderDialogTest, RefusesAnIncompleteAddress)
{
    auto* address = dialog.findChild<QLineEdit*>("address");
    // Keystrokes pass through the field's input rules; three octets can be typed, but accept
    // refuses them as incomplete.
    QTest::keyClicks(address, "192.168.1");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.refusalText(), "Scrivere un indirizzo IPv4 completo, per esempio 192.168.1.100.");

    address->clear();
    // The field keeps each octet within 0–255: the final 0 that would make 300 is rejected,
    // leaving 30.
    QTest::keyClicks(address, "192.168.1.300");
    EXPECT_EQ(address->text(), "192.168.1.30") << "the address field takes no number past 255";
}

TEST_F(AddReaderDialogTest, RefusesASerialPortAlreadyThere)
{
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Switching to serial preselects the first port, /dev/ttyUSB0, which Partenza already uses, so
    // accept is refused and the refusal label is shown.
    dialog.findChild<QRadioButton*>("serial")->click();
    dialog.findChild<QLineEdit*>("name")->setText("Seconda partenza");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.refusalText(), "La porta /dev/ttyUSB0 è già nell'elenco (\"Partenza\").");
    EXPECT_TRUE(dialog.findChild<QLabel*>("refusal")->isVisible());

    // The second port is free, so accept goes through once, and the endpoint keeps the typed name.
    dialog.findChild<QComboBox*>("serialPort")->setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(dialog.endpoint(), Serial("/dev/ttyUSB1", "Seconda partenza"));
}

TEST(AddReaderDialog, SerialNeedsAPort)
{
    // With no serial ports offered, the serial choice cannot be picked.
    AddReaderDialog dialog({}, {});
    EXPECT_FALSE(dialog.findChild<QRadioButton*>("serial")->isEnabled());
}

}  // namespace
}  // namespace orvek
