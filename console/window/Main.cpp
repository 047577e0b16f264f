/*
 * Builds and runs the main window. TForm1 holds a list of readers, each with a TCP and a serial
 * link reached through ReaderLinks, and one current reader that the top controls show. The
 * constructor creates the actions from the command catalogue, then the menus, the anchored
 * controls and the link connections, in that order, because each step uses members the one before
 * made. Commands go out through SendFrame for the current reader or SendFrameTo for a given one;
 * every sent and received frame is logged and recorded. Link signals carry a LinkId that is
 * matched to its reader before anything changes.
 */
#include "console/window/Main.h"

#include "commands/Catalogue.h"
#include "commands/FirmwareVersion.h"
#include "commands/Payload.h"
#include "console/log/FindBar.h"
#include "console/log/LogExportDialog.h"
#include "console/log/TrafficCounters.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogPanel.h"
#include "console/log/TrafficLogView.h"
#include "console/readers/ReaderMonitor.h"
#include "console/sessions/OpenFolder.h"
#include "console/sessions/SessionRecorder.h"
#include "console/sessions/SessionWindow.h"
#include "console/window/AboutBox.h"
#include "console/window/AddressEdit.h"
#include "console/window/CommandDialog.h"
#include "console/window/CommandPanel.h"
#include "console/window/DataLabel.h"
#include "console/window/Ipv4Address.h"
#include "console/window/LinkEndText.h"
#include "console/window/LinkStateLabel.h"
#include "console/window/OuterPlacement.h"
#include "console/window/PortComboBox.h"
#include "console/window/ReaderIdEdit.h"
#include "console/window/WindowPlacement.h"
#include "console/window/WindowStatusBar.h"
#include "decoding/DecodeFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#ifndef ORVEK_VERSION
#error "ORVEK_VERSION must name the program's four-part version"
#endif

namespace orvek {

namespace {

using namespace std::chrono_literals;

// Height of the status bar strip at the bottom of the design client area; the command panel ends
// just above it.
constexpr int kStatusBarHeight = 21;
// Width of the command panel at the right edge of the design client area; CommandPanel's item
// captions are sized to fit it.
constexpr int kCommandPanelWidth = 197;

// Pointer-and-length conversion, so a string_view without a terminator converts correctly.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont WindowFont()
{
    QFont font;
    // Prefers the named family and falls back to the platform's general font. A pixel size, not a
    // point size, keeps text in proportion to the pixel-based design rectangles.
    font.setFamilies({"Segoe UI", QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setPixelSize(12);
    return font;
}

}  // namespace

// --- building the window ---

TForm1::TForm1(quint16 tcpPort, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_links(new ReaderLinks(this)),
      m_readers(1),
      m_log(new TrafficLogModel(this)),
      m_recorder(new SessionRecorder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/sessioni",
                                     "orvek-console " ORVEK_VERSION, this))
{
    // The reader list starts with exactly one entry, and it takes the TCP port passed in.
    m_readers.front().port = tcpPort;
    setObjectName("Form1");
    setWindowTitle("ORVEK utility for ZTB - ZTK");
    setFont(WindowFont());
    setAutoFillBackground(true);
    // Fills the window with the Button role, the face that its labels are drawn on.
    setBackgroundRole(QPalette::Button);

    m_placement = new OuterPlacement(this);
    // Whenever the frame size changes, the minimum size is worked out again, because it is defined
    // as an outer size.
    connect(m_placement, &OuterPlacement::frameSizeChanged, this, &TForm1::ApplyMinimumSize);
    CreateActions();
    CreateMenus();
    CreateControls();
    ConnectLinks();
    SetTabOrder();

    // The design size counts only the client area, so the menu bar's height is added. The window
    // is then centred on the primary screen; a stored placement may move it on first show.
    const QSize designSize = kDesignClientSize + QSize(0, m_menuBar->sizeHint().height());
    resize(designSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placement(QPoint(), designSize);
        placement.moveCenter(screen->availableGeometry().center());
        move(placement.topLeft());
    }
    // Runs last, once every control exists, because it resets the read-outs and the command panel.
    FormCreate();
}

TForm1::~TForm1()
{
    // The links are destroyed after this body; their last signals must not reach a window
    // that is half gone.
    m_links->disconnect(this);
    m_recorder->disconnect(this);
    // Placement is stored only if the window was ever shown, so a window that never appeared does
    // not overwrite the saved one.
    if (m_shown) StorePlacement();
    FormDestroy();
}

void TForm1::CreateActions()
{
    // In CommandHandlerId order; a handler missing, misplaced or misspelt does not compile.
    struct Binding {
        CommandHandlerId id;
        CommandHandler handler;
    };
    static constexpr Binding kHandlers[] = {
        {CommandHandlerId::ACT_fwExecute, &TForm1::ACT_fwExecute},
        {CommandHandlerId::ACT_setClockExecute, &TForm1::ACT_setClockExecute},
        {CommandHandlerId::ACT_setBeepExecute, &TForm1::ACT_setBeepExecute},
        {CommandHandlerId::ACT_6setIdExecute, &TForm1::ACT_6setIdExecute},
        {CommandHandlerId::ACT_10rimandaPassExecute, &TForm1::ACT_10rimandaPassExecute},
        {CommandHandlerId::ACT_13setRidondExecute, &TForm1::ACT_13setRidondExecute},
        {CommandHandlerId::ACT_14setRilascioExecute, &TForm1::ACT_14setRilascioExecute},
        {CommandHandlerId::ACT_16startExecute, &TForm1::ACT_16startExecute},
        {CommandHandlerId::ACT_18paramFCExecute, &TForm1::ACT_18paramFCExecute},
        {CommandHandlerId::ACT_19modalitaExecute, &TForm1::ACT_19modalitaExecute},
        {CommandHandlerId::ACT_20pcbeepExecute, &TForm1::ACT_20pcbeepExecute},
        {CommandHandlerId::ACT_51autostartExecute, &TForm1::ACT_51autostartExecute},
        {CommandHandlerId::ACT_53setSensExecute, &TForm1::ACT_53setSensExecute},
        {CommandHandlerId::ACT_98setHwExecute, &TForm1::ACT_98setHwExecute},
    };
    static_assert(std::size(kHandlers) == kCommandHandlerCount);
    static_assert(std::ranges::all_of(kHandlers, [](const Binding& binding) {
        return &binding - kHandlers == static_cast<std::ptrdiff_t>(binding.id);
    }));

    for (const Command& command : Catalogue()) {
        // Indexed directly by the handler id, which the static asserts above guarantee equals the
        // table position.
        const CommandHandler handler = kHandlers[static_cast<std::size_t>(command.handler)].handler;
        auto* action = new QAction(ToQString(command.caption), this);
        action->setObjectName(ToQString(command.action));
        // The command number is kept in the action's data; Action(number) and the handlers read it
        // back to find their command.
        action->setData(command.number);
        // The action is captured so that its handler receives it as sender. handler is a pointer
        // to a TForm1 member and is called on this.
        connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
        m_actions.append(action);
    }
}

void TForm1::CreateMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName("menuBar");
    m_fileMenu = m_menuBar->addMenu("&File");
    m_fileMenu->setObjectName("fileMenu");
    m_viewMenu = m_menuBar->addMenu("&Visualizza");
    m_viewMenu->setObjectName("viewMenu");
    m_toolsMenu = m_menuBar->addMenu("&Strumenti");
    m_toolsMenu->setObjectName("toolsMenu");
    m_helpMenu = m_menuBar->addMenu("&?");
    m_helpMenu->setObjectName("helpMenu");

    CreateSessionMenu();
    // close goes through closeEvent, so quitting from the menu saves the settings just as the
    // title bar's close button does.
    QAction* quit = m_fileMenu->addAction("Esci", this, &QWidget::close);
    quit->setObjectName("quitAction");
    quit->setShortcut(QKeySequence::Quit);

    QAction* about = m_helpMenu->addAction("Informazioni su…", this, [this] { AboutBox(this).exec(); });
    about->setObjectName("aboutAction");
}

void TForm1::CreateControls()
{
    using enum Qt::Edge;

    m_client = new QWidget(this);
    m_client->setObjectName("clientArea");
    QWidget* const client = m_client;

    AdvIPEdit1 = new AddressEdit(Settings::kDefaultIpAddress, client);
    AdvIPEdit1->setObjectName("AdvIPEdit1");
    // Rectangles are in design client coordinates; the anchors decide how each control follows a
    // resize.
    m_anchors.add(AdvIPEdit1, {8, 24, 140, 23}, LeftEdge | TopEdge);

    m_addressLabel = new QLabel("Indirizzo IP (port 4140)", client);
    m_addressLabel->setBuddy(AdvIPEdit1);
    m_anchors.add(m_addressLabel, {8, 7, 148, 15}, LeftEdge | TopEdge);

    CHB_rete = new QCheckBox("Connetti", client);
    CHB_rete->setObjectName("CHB_rete");
    m_anchors.add(CHB_rete, {158, 30, 97, 17}, LeftEdge | TopEdge);

    m_linkState = new LinkStateLabel(client);
    m_linkState->setObjectName("linkState");
    m_anchors.add(m_linkState, {158, 7, 112, 17}, LeftEdge | TopEdge);

    Button1 = new QPushButton("Clear", client);
    Button1->setObjectName("Button1");
    // Anchored left and right, so the Clear button stretches as the window widens.
    m_anchors.add(Button1, {272, 24, 133, 25}, LeftEdge | TopEdge | RightEdge);

    AdvDataLabel2 = new DataLabel("Power", client);
    AdvDataLabel2->setObjectName("AdvDataLabel2");
    // Anchored right only: the read-outs, the reader ID and the serial controls move with the
    // right edge without changing size.
    m_anchors.add(AdvDataLabel2, {440, 9, 90, 16}, TopEdge | RightEdge);

    AdvDataLabel1 = new DataLabel("Temp.", client);
    AdvDataLabel1->setObjectName("AdvDataLabel1");
    m_anchors.add(AdvDataLabel1, {440, 28, 90, 16}, TopEdge | RightEdge);

    EDI_reader = new ReaderIdEdit(client);
    EDI_reader->setObjectName("EDI_reader");
    EDI_reader->setText("1");
    m_anchors.add(EDI_reader, {532, 24, 58, 23}, TopEdge | RightEdge);

    m_readerIdLabel = new QLabel("ID reader", client);
    m_readerIdLabel->setBuddy(EDI_reader);
    m_anchors.add(m_readerIdLabel, {532, 7, 58, 15}, TopEdge | RightEdge);

    CHB_comm = new QCheckBox("Apri Comm", client);
    CHB_comm->setObjectName("CHB_comm");
    m_anchors.add(CHB_comm, {596, 4, 97, 17}, TopEdge | RightEdge);

    CBX_com = new PortComboBox(client);
    CBX_com->setObjectName("CBX_com");
    CBX_com->setMaxVisibleItems(12);
    // The drop-down list can be wider than the combo box, so long port entries remain readable.
    CBX_com->view()->setMinimumWidth(300);
    m_anchors.add(CBX_com, {596, 24, 218, 23}, TopEdge | RightEdge);

    TRV_rx = new TrafficLogView(client);
    TRV_rx->setObjectName("TRV_rx");
    TRV_rx->setModel(m_log);
    auto* clearItem = new QAction("Clear", TRV_rx);
    clearItem->setObjectName("Clear2");
    TRV_rx->addAction(clearItem);
    auto* expandAllItem = new QAction("Espandi tutto", TRV_rx);
    auto* collapseAllItem = new QAction("Comprimi tutto", TRV_rx);
    TRV_rx->addActions({expandAllItem, collapseAllItem});
    connect(expandAllItem, &QAction::triggered, TRV_rx, &TrafficLogView::expandAll);
    connect(collapseAllItem, &QAction::triggered, TRV_rx, &TrafficLogView::collapseAll);
    // ActionsContextMenu shows the actions added to the view as its right-click menu.
    TRV_rx->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(clearItem, &QAction::triggered, this, &TForm1::Clear2Click);
    // The button and the context menu item clear the same log.
    connect(Button1, &QPushButton::clicked, this, &TForm1::Clear2Click);

    m_logTabs = new QTabWidget(client);
    m_logTabs->setObjectName("logTabs");
    m_logTabs->setTabPosition(QTabWidget::South);
    m_logTabs->setDocumentMode(true);
    m_trafficPage = new QWidget;
    m_trafficPage->setObjectName("trafficPage");
    auto* trafficLayout = new QVBoxLayout(m_trafficPage);
    trafficLayout->setContentsMargins(0, 0, 0, 0);
    trafficLayout->setSpacing(0);
    m_logPanel = new TrafficLogPanel(m_log, TRV_rx, trafficLayout, this);
    m_logPanel->addActionsTo(m_viewMenu);
    m_logTabs->addTab(m_trafficPage, "Traffico");
    // The monitor is given the same parameter dialog function that the window's own commands use.
    m_monitor = new ReaderMonitor(m_logTabs, m_toolsMenu, this, AskParameters);
    // Anchored on all four edges, so the tabs take up growth in both directions.
    m_anchors.add(m_logTabs, {8, 56, 806, 680}, LeftEdge | TopEdge | RightEdge | BottomEdge);

    EXB_menu = new CommandPanel("SEZ_main", "Comandi", m_actions, client);
    EXB_menu->setObjectName("EXB_menu");
    // Spans the client height above the status bar and follows the right edge; being anchored top
    // and bottom, it stretches in height.
    m_anchors.add(EXB_menu,
                  {kDesignClientSize.width() - kCommandPanelWidth, 0, kCommandPanelWidth,
                   kDesignClientSize.height() - kStatusBarHeight},
                  TopEdge | RightEdge | BottomEdge);

    HTMLStatusBar1 = new WindowStatusBar(client);
    HTMLStatusBar1->setObjectName("HTMLStatusBar1");
    HTMLStatusBar1->addPermanentWidget(m_logPanel->findBar()->progress());
    HTMLStatusBar1->addPermanentWidget(m_logPanel->findBar()->countLabel());
    // The counters have a line of their own beside the tabs, so the status bar's texts all fit
    // at the smallest window size.
    m_counters = new TrafficCounters(m_log);
    m_counters->setMinimumHeight(m_logTabs->tabBar()->sizeHint().height());
    m_logTabs->setCornerWidget(m_counters, Qt::BottomRightCorner);
    // Spans the whole design width along the bottom, stretching with the width and following the
    // bottom edge.
    m_anchors.add(HTMLStatusBar1,
                  {0, kDesignClientSize.height() - kStatusBarHeight, kDesignClientSize.width(), kStatusBarHeight},
                  LeftEdge | RightEdge | BottomEdge);
    CreateReaderList();
}

void TForm1::ConnectLinks()
{
    connect(CHB_rete, &QCheckBox::clicked, this, &TForm1::CHB_reteClick);
    // The list shows where the current reader would be reached while it is not connected.
    connect(AdvIPEdit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!Current().tcpWanted) Current().address = text;
    });
    connect(m_links, &ReaderLinks::framesArrived, this, &TForm1::FramesArrived);
    connect(m_links, &ReaderLinks::sendFailed, this, &TForm1::SendFailed);
    connect(m_links, &ReaderLinks::tcpStateChanged, this, &TForm1::WSocket1ChangeState);

    // The program clears "Apri Comm" itself after a failed opening; that must run the
    // unticking steps as a click does.
    connect(CHB_comm, &QCheckBox::toggled, this, &TForm1::CHB_commClick);
    // activated fires only on a user's choice, unlike currentIndexChanged, so the program's own
    // index changes leave the checkbox alone.
    connect(CBX_com, &QComboBox::activated, this, &TForm1::CBX_comChange);
    // The port list is rebuilt each time the combo box is about to drop down.
    connect(CBX_com, &PortComboBox::dropDown, this, &TForm1::CBX_comDropDown);
    connect(m_links, &ReaderLinks::serialOpened, this, &TForm1::VaComm1Open);
    connect(m_links, &ReaderLinks::serialClosed, this, &TForm1::VaComm1Close);
    connect(m_links, &ReaderLinks::serialOpenFailed, this, &TForm1::VaComm1OpenFailed);
    connect(m_links, &ReaderLinks::serialLost, this, &TForm1::VaComm1DeviceLost);

    m_serialReopen = new QTimer(this);
    m_serialReopen->setInterval(ReaderLinks::kReconnectInterval);
    connect(m_serialReopen, &QTimer::timeout, this, &TForm1::ReopenGoneSerialPorts);
    // Runs for the window's whole life; each tick acts only on readers whose port went away while
    // still wanted.
    m_serialReopen->start();

    connect(m_monitor, &ReaderMonitor::sendRequested, this,
            [this](const std::vector<std::uint8_t>& message, LinkId key) {
                // A key with no reader is ignored. The current reader goes through SendFrame, so
                // the ID field's text is applied first.
                if (WindowReader* reader = ReaderWithKey(key)) {
                    if (IsCurrent(*reader))
                        SendFrame(message);
                    else
                        SendFrameTo(*reader, message);
                }
            });
    connect(m_monitor, &ReaderMonitor::setClockRequested, this, [this](LinkId key) {
        // (3) goes to the current reader: the one whose clock is asked for becomes it.
        if (WindowReader* reader = ReaderWithKey(key)) SelectReader(static_cast<std::size_t>(reader - m_readers.data()));
        // Triggering the action runs the same handler as a click on the panel item.
        Action(3)->trigger();
    });
}

void TForm1::SetTabOrder()
{
    // Tab moves through the top controls in this order rather than in creation order.
    setTabOrder(AdvIPEdit1, CHB_rete);
    setTabOrder(CHB_rete, CBX_com);
    setTabOrder(CBX_com, CHB_comm);
    setTabOrder(CHB_comm, TRV_rx);
    setTabOrder(TRV_rx, EDI_reader);
    setTabOrder(EDI_reader, Button1);
}

QAction* TForm1::Action(int number) const
{
    // Linear search on the command number kept in each action's data. It returns nullptr when no
    // action has that number, and the first match if two share it.
    for (QAction* action : m_actions) {
        if (action->data().toInt() == number) return action;
    }
    return nullptr;
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The menu bar is placed by hand at the top with the client area below it. The anchors lay out
    // against the client size, which is why the design size leaves the menu out.
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_client->setGeometry(0, menuHeight, width(), height() - menuHeight);
    m_anchors.place(m_client->size());
}

// --- lifecycle ---

void TForm1::FormCreate()
{
    LST_com.clear();
    EXB_menu->setSectionExpanded(false);
    // The version is appended here; FormCreate is called from the constructor.
    setWindowTitle(windowTitle() + "  (Ver: " ORVEK_VERSION ")");
    AdvDataLabel1->setDataText({});
    AdvDataLabel2->setDataText({});
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent also runs when the window is shown again, for example after being minimised. The
    // first-show steps run once only.
    if (m_shown) return;
    m_shown = true;
    // The minimum size is set before the placement is restored, because RestorePlacement bounds
    // the restored rectangle by minimumSize().
    ApplyMinimumSize();
    RestorePlacement();
    FormShow();
}

void TForm1::FormShow()
{
    // "Apri Comm" stays disabled until a port is selected; it is enabled again below if the stored
    // port is found.
    CHB_comm->setEnabled(false);
    RebuildPortList();
    m_log->clear();
    FillComCombo();

    const QString address = m_settings.ipAddress();
    // A stored address that is not a complete dotted IPv4 address falls back to the default, so
    // the field does not start with text that CHB_reteClick would refuse.
    AdvIPEdit1->setText(IsIpv4Address(address) ? address : Settings::kDefaultIpAddress);
    m_readers.front().address = AdvIPEdit1->text();

    const QString port = m_settings.comm();
    // findText with MatchFixedString compares without regard to case. A stored port that is no
    // longer listed gives -1, which leaves nothing selected.
    CBX_com->setCurrentIndex(port.isEmpty() ? -1 : CBX_com->findText(port, Qt::MatchFixedString));
    CHB_comm->setEnabled(CBX_com->currentIndex() >= 0);
    m_logPanel->restore(m_settings.logLayout());
    RestoreReaders();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm1::FormClose()
{
    m_monitor->windowClosing();
    m_settings.setIpAddress(AdvIPEdit1->text());
    // An empty string is stored when no port is selected, and FormShow reads it back as no
    // selection.
    m_settings.setComm(CBX_com->currentIndex() >= 0 ? CBX_com->currentText() : QString());
    m_settings.setLogLayout(m_logPanel->layout());
    StoreReaders();
    // A closed window must not reconnect while the process lives on.
    for (const WindowReader& reader : m_readers) {
        m_links->closeLink(reader.tcpLink());
        m_links->closeLink(reader.serialLink());
    }
    m_recorder->stop();
}

void TForm1::FormDestroy() { LST_com.clear(); }

void TForm1::ApplyMinimumSize()
{
    // The smallest outer size holds the frame and the client area; the menu bar comes on top.
    // Where the frame is thinner than the design's (or absent), the design width stays reachable.
    const QSize client = kMinimumOuterSize - m_placement->frameSize();
    setMinimumSize(std::min(client.width(), kDesignClientSize.width()),
                   client.height() + m_menuBar->sizeHint().height());
}

void TForm1::RestorePlacement()
{
    const std::optional<WindowPlacement> stored = m_settings.placement();
    if (!stored) return;
    // The target screen is found from the stored rectangle's centre. When that point is on no
    // screen, the window's current screen is used.
    const QPoint centre((stored->left + stored->right) / 2, (stored->top + stored->bottom) / 2);
    const QScreen* target = QGuiApplication::screenAt(centre);
    if (!target) target = screen();
    // The ratio to 96 DPI lets a rectangle stored at one scale be restored on a screen with
    // another. The minimum outer size, frame included, bounds the result.
    m_placement->place(RestoredOuterRect(*stored, target->logicalDotsPerInch() / 96.0, target->availableGeometry(),
                                         minimumSize() + m_placement->frameSize()),
                       stored->maximized);
}

void TForm1::StorePlacement()
{
    // The normal rectangle is stored with the maximised flag, so a window restored maximised still
    // returns to its normal size when un-maximised.
    m_settings.setPlacement(
        StoredPlacement(m_placement->normalOuterRect(), screen()->logicalDotsPerInch() / 96.0, isMaximized()));
}

// --- commands ---

void TForm1::ACT_fwExecute(QAction* sender)
{
    // The command code is the number held in the action's data, and the message is that single
    // byte.
    const std::uint8_t code = static_cast<std::uint8_t>(sender->data().toInt());
    const Command* command = FindCommand(code);
    // A command with a confirmation text is sent only after Yes. A code with no catalogue entry is
    // sent without asking.
    if (command && !command->confirmation.empty() && !Confirm(ToQString(command->confirmation))) return;
    const std::uint8_t message[] = {code};
    SendFrame(message);
}

void TForm1::ACT_setClockExecute(QAction*)
{
    // Local time is read once, so the date and the time come from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    SendFrame(SetClockMessage({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()}));
}

std::optional<std::vector<std::uint8_t>> TForm1::SendWithDialog(QAction* sender)
{
    const Command* command = FindCommand(sender->data().toInt());
    // Throws std::logic_error when the action's number has no catalogue command or that command
    // has no dialog entry.
    if (!command || !command->dialog) throw std::logic_error("no dialog for " + sender->objectName().toStdString());
    std::optional<std::vector<std::uint8_t>> message = AskParameters(*command, this);
    // Returns nullopt both on Cancel and when the frame was not taken, so callers act only on a
    // message that went out.
    if (!message || !SendFrame(*message)) return std::nullopt;
    return message;
}

void TForm1::ACT_setBeepExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_6setIdExecute(QAction* sender)
{
    // The command goes out to the old ID; every later frame carries the new one, until the
    // reader refuses it.
    const auto sent = SendWithDialog(sender);
    // The new ID is the message's second byte, after the command code. A message shorter than two
    // bytes changes nothing.
    if (!sent || sent->size() < 2) return;
    // The old ID text is handed over before the field changes, so it can be put back if the reader
    // refuses the new one.
    Current().readerIdChange.sent(EDI_reader->text());
    EDI_reader->setText(QString::number((*sent)[1]));
    Current().readerIdText = EDI_reader->text();
}

void TForm1::FollowReaderIdChange(WindowReader& reader, const ReceivedFrame& frame)
{
    // refusedBy gives back the earlier ID text only when this frame shows the new ID was refused;
    // for any other frame nothing happens.
    const std::optional<QString> previous = reader.readerIdChange.refusedBy(frame);
    if (!previous) return;
    // Built before readerIdText is overwritten, so the sentence names both the refused ID and the
    // restored one.
    const QString sentence =
        QString("Il lettore ha rifiutato il nuovo ID %1: \"ID reader\" torna a %2.").arg(reader.readerIdText, *previous);
    reader.readerIdText = *previous;
    // For a reader that is not current, only its stored text changes and the news goes to
    // TellAboutReader; the ID field shows the current reader only.
    if (!IsCurrent(reader)) {
        TellAboutReader(reader, sentence);
        return;
    }
    HTMLStatusBar1->showMessageAWhile(sentence);
    EDI_reader->setText(*previous);
}

void TForm1::ACT_10rimandaPassExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_13setRidondExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_14setRilascioExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_16startExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_18paramFCExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_19modalitaExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_20pcbeepExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_51autostartExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_53setSensExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ACT_98setHwExecute(QAction* sender) { SendWithDialog(sender); }

void TForm1::ApplyFirmwareVersion(std::int32_t majorVersion)
{
    for (const CommandAvailability& availability : orvek::ApplyFirmwareVersion(majorVersion)) {
        if (QAction* action = Action(availability.number)) action->setEnabled(availability.enabled);
    }
}

// --- frames ---

bool TForm1::SendFrame(std::span<const std::uint8_t> message)
{
    // The command items take no focus, so the field may still hold what was typed.
    EDI_reader->clampToLargest();
    // The clamped field text becomes the current reader's ID before the frame is built.
    Current().readerIdText = EDI_reader->text();
    return SendFrameTo(Current(), message);
}

bool TForm1::SendFrameTo(WindowReader& reader, std::span<const std::uint8_t> message)
{
    // The ID comes from the reader's stored text, so a reader that is not current still uses its
    // own ID.
    const SentFrame frame = BuildFrame(message, ReaderIdFromText(reader.readerIdText.toStdString()));
    // The serial port first when both are up. The link may still fail to take the frame on
    // the I/O thread; that is told as it happens.
    const LinkId link = reader.serialOpen ? reader.serialLink() : reader.tcpLink();
    // taken only reflects whether the reader has a link up.
    const bool taken = reader.up();
    if (taken) m_links->send(link, frame.bytes);
    // A command that went nowhere is logged and counted as not sent, never dropped unseen.
    LogSentFrame(reader, link, frame, taken);
    // Only the current reader's unsent command is shown in the status bar, quoting its command
    // code. An empty message is logged but not reported.
    if (!taken && !message.empty() && IsCurrent(reader))
        HTMLStatusBar1->showMessageAWhile(QString("Comando (%1) non inviato: nessun collegamento attivo.").arg(message[0]));
    return taken;
}

void TForm1::LogSentFrame(const WindowReader& reader, LinkId link, const SentFrame& frame, bool taken)
{
    // One timestamp serves both records, so the log and the session agree. A frame that was not
    // taken is recorded as NotSent.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    m_log->appendSent(now, frame.bytes, taken, reader.key());
    m_recorder->record(now, taken ? Direction::Sent : Direction::NotSent, frame.bytes, SessionLinkOf(reader, link));
}

void TForm1::DecodeFrame(WindowReader& reader, const ReceivedFrame& frame)
{
    // The ID change is checked before decoding, so a refusal is followed even for a frame that
    // carries no read-outs.
    FollowReaderIdChange(reader, frame);
    const DecodedFrame decoded = orvek::DecodeFrame(frame.bytes);
    const bool current = IsCurrent(reader);
    // Read-outs are stored on the reader whenever present, but the labels change only for the
    // current reader.
    if (decoded.readouts) {
        reader.temperature = QString::fromStdString(decoded.readouts->temperature);
        reader.power = QString::fromStdString(decoded.readouts->power);
        if (current) {
            AdvDataLabel1->setDataText(reader.temperature);
            AdvDataLabel2->setDataText(reader.power);
        }
    }
    if (decoded.firmware) {
        reader.firmwarePanel = QString::fromStdString(decoded.firmware->panelText);
        // The recorder's firmware text is set for any reader, not only the current one.
        m_recorder->setFirmware(QString::fromStdString(decoded.firmware->text));
        // A firmware frame without a major version keeps the earlier major, so command
        // availability is not reset.
        if (decoded.firmware->majorVersion) reader.firmwareMajor = *decoded.firmware->majorVersion;
        if (current) {
            HTMLStatusBar1->setFirmware(reader.firmwarePanel);
            // Commands are enabled or disabled only from the current reader's firmware major.
            if (reader.firmwareMajor) ApplyFirmwareVersion(*reader.firmwareMajor);
        }
    }
}

void TForm1::FramesArrived(const FrameBatch& frames)
{
    for (const StampedFrame& stamped : frames) {
        WindowReader* reader = Reader(stamped.link);
        // A reader removed while its last frames were on their way.
        if (!reader) continue;
        // For each frame in batch order: health, log, recording, decoding, then the monitor, all
        // keyed by the reader that owns the link.
        reader->health.AddFrame(stamped.frame.bytes, stamped.frame.ChecksumMatches(), stamped.receivedMs);
        m_log->appendReceived(stamped.receivedMs, stamped.frame, reader->key());
        m_recorder->record(stamped.receivedMs, Direction::Received, stamped.frame.bytes,
                           SessionLinkOf(*reader, stamped.link));
        DecodeFrame(*reader, stamped.frame);
        m_monitor->frameReceived(reader->key(), stamped.frame, stamped.receivedMs);
    }
}

void TForm1::SendFailed(LinkId link)
{
    const WindowReader* reader = Reader(link);
    // A failure on a link that no reader owns is dropped.
    if (!reader) return;
    const QString sentence = QStringLiteral("Comando non inviato: il collegamento non lo ha accettato.");
    if (IsCurrent(*reader))
        HTMLStatusBar1->showMessageAWhile(sentence);
    else
        TellAboutReader(*reader, sentence);
}

// --- TCP link ---

void TForm1::CHB_reteClick(bool checked)
{
    WindowReader& reader = Current();
    if (checked) {
        // Only a dotted IPv4 address is tried: any other text would become a name lookup. The
        // text stays as typed, marked, and nothing else is connected to in its place.
        if (!IsIpv4Address(AdvIPEdit1->text())) {
            // Unticked here, so the box never stays checked without a connection attempt.
            CHB_rete->setChecked(false);
            AdvIPEdit1->showWrong();
            HTMLStatusBar1->showMessageAWhile(QString("Indirizzo IP non valido: \"%1\" (servono quattro numeri da 0 a 255 separati "
                                      "da punti). Nessuna connessione.")
                                  .arg(AdvIPEdit1->text()));
            return;
        }
        // While TCP is wanted, the address cannot be edited and the serial box cannot be ticked.
        AdvIPEdit1->setEnabled(false);
        CHB_comm->setEnabled(false);
        // The reader keeps the address it connects to.
        reader.address = AdvIPEdit1->text();
        ConnectTcp(reader);
        return;
    }
    // Unticking closes the link and resets the state word, the address field and the read-outs;
    // the serial box is enabled again only if a port is selected.
    CloseTcp(reader);
    m_linkState->showOff();
    AdvIPEdit1->showIdle();
    CHB_comm->setEnabled(CBX_com->currentIndex() >= 0);
    AdvIPEdit1->setEnabled(true);
    ClearReadouts();
}

void TForm1::WSocket1ChangeState(LinkId link, TcpLink::State newState, TcpLink::EndReason reason,
                                 const QString& endText)
{
    WindowReader* reader = Reader(link);
    // Ignores links of removed readers and any link that is not this reader's TCP link.
    if (!reader || link != reader->tcpLink()) return;
    reader->tcpState = newState;
    const bool current = IsCurrent(*reader);
    const QString target = reader->tcpText();
    if (newState == TcpLink::State::Connecting && !reader->lastLinkEnd) {
        // After a failure the reader stays red, with its reason, until it is back.
        reader->health.LinkConnecting();
        if (current) m_linkState->showConnecting(target);
    } else if (newState == TcpLink::State::Connected) {
        // A failure told before is over; the panels under it come back.
        if (current && reader->lastLinkEnd) HTMLStatusBar1->clearMessage();
        // Clearing lastLinkEnd means the next failure, even for the same cause, is announced
        // again.
        reader->lastLinkEnd.reset();
        if (current) {
            m_linkState->showConnected(target);
            AdvIPEdit1->showConnected();
            EXB_menu->setSectionExpanded(true);
        }
        LinkUp(*reader, LinkKind::Tcp);
    } else if (newState == TcpLink::State::Closed) {
        // A close counts as a failure only when the link was still wanted and was not closed here.
        // ShowLinkEnd runs first, so lastEndSentence is up to date when it goes to LinkDown.
        const bool failed = reason != TcpLink::EndReason::ClosedHere && reader->tcpWanted;
        ShowLinkEnd(*reader, reason, endText);
        LinkDown(*reader, failed ? reader->lastEndSentence : QString());
        if (current) AdvIPEdit1->showIdle();
    }
}

void TForm1::ShowLinkEnd(WindowReader& reader, TcpLink::EndReason reason, const QString& endText)
{
    // A deliberate close, or a link no longer wanted, says nothing.
    if (reason == TcpLink::EndReason::ClosedHere || !reader.tcpWanted) return;
    const QString sentence = LinkEndSentence(reason, reader.tcpText(), endText, ReaderLinks::kReconnectInterval);
    // The sentence is stored and the state word updated on every failure, even when the
    // announcement below is skipped.
    reader.lastEndSentence = sentence;
    if (IsCurrent(reader)) m_linkState->showEnded(reason, sentence);
    // Said once per cause: a reader that stays away is not announced every 2 s.
    if (reader.lastLinkEnd == reason) return;
    reader.lastLinkEnd = reason;
    if (IsCurrent(reader))
        HTMLStatusBar1->showMessageAWhile(sentence);
    else
        TellAboutReader(reader, sentence);
}

// --- serial link ---

void TForm1::CHB_commClick(bool checked)
{
    WindowReader& reader = Current();
    if (!checked) {
        CHB_rete->setEnabled(true);
        CBX_com->setEnabled(true);
        // Also runs when the program unticks the box after a failure, so the port is closed
        // through this one path.
        CloseSerial(reader);
        EXB_menu->setSectionExpanded(false);
        ClearReadouts();
        return;
    }
    // A second tick while the port is already wanted does nothing, so the port is opened only
    // once.
    if (reader.serialWanted) return;
    const QString location = LST_com.location(CBX_com->currentIndex());
    // Nothing is opened when the selected index has no port location.
    if (location.isEmpty()) return;

    CHB_rete->setEnabled(false);
    CBX_com->setEnabled(false);
    // The location and display name are kept on the reader; ReopenGoneSerialPorts uses the
    // location later.
    reader.serialLocation = location;
    reader.serialName = CBX_com->currentText();
    OpenSerial(reader);
}

// The box can be ticked only while a port is selected.
void TForm1::CBX_comChange(int) { CHB_comm->setEnabled(CBX_com->currentIndex() >= 0); }

void TForm1::CBX_comDropDown()
{
    RebuildPortList();
    FillComCombo();
}

void TForm1::RebuildPortList()
{
    // A beep is the only sign that rebuild returned false.
    if (!LST_com.rebuild()) QApplication::beep();
}

void TForm1::FillComCombo()
{
    CBX_com->clear();
    CBX_com->addItems(LST_com.names());
    // Refilling leaves no port selected.
    CBX_com->setCurrentIndex(-1);
}

void TForm1::VaComm1Open(LinkId link)
{
    WindowReader* reader = Reader(link);
    if (!reader || link != reader->serialLink()) return;
    reader->serialOpen = true;
    // Opening clears serialGone, so the reopen timer stops retrying this reader.
    reader->serialGone = false;
    if (IsCurrent(*reader)) EXB_menu->setSectionExpanded(true);
    LinkUp(*reader, LinkKind::Serial);
}

void TForm1::VaComm1Close(LinkId link)
{
    WindowReader* reader = Reader(link);
    if (!reader || link != reader->serialLink()) return;
    reader->serialOpen = false;
    if (IsCurrent(*reader)) EXB_menu->setSectionExpanded(false);
    LinkDown(*reader, {});
}

void TForm1::VaComm1OpenFailed(LinkId link, const QString& errorText)
{
    WindowReader* reader = Reader(link);
    // Only a port that is still wanted reacts; a failure after the user has given up is dropped.
    if (!reader || link != reader->serialLink() || !reader->serialWanted) return;
    reader->health.LinkDown(errorText.toStdString());
    // A port that went away is tried again until it is back.
    if (reader->serialGone) return;
    if (!IsCurrent(*reader)) {
        // For a reader that is not current, the port is closed and the failure reported without
        // touching the controls, which show the current reader.
        CloseSerial(*reader);
        TellAboutReader(*reader, errorText);
        return;
    }
    CBX_com->setEnabled(true);
    // Unticking runs CHB_commClick through toggled, which closes the port and collapses the panel.
    CHB_comm->setChecked(false);
    CHB_rete->setEnabled(true);
    ShowError(errorText);
}

void TForm1::VaComm1DeviceLost(LinkId link, const QString& errorText)
{
    WindowReader* reader = Reader(link);
    if (!reader || link != reader->serialLink() || !reader->serialOpen) return;
    reader->health.LinkDown(errorText.toStdString());
    if (!IsCurrent(*reader)) {
        // Kept wanted: the port is opened again when it comes back.
        reader->serialGone = true;
        m_links->closeLink(link);
        TellAboutReader(*reader, errorText);
        return;
    }
    // When the box is ticked, unticking it closes the port through toggled; otherwise CloseSerial
    // is called directly. So the port is closed exactly once either way.
    if (CHB_comm->isChecked())
        CHB_comm->setChecked(false);
    else
        CloseSerial(*reader);
    ShowError(errorText);
}

void TForm1::ReopenGoneSerialPorts()
{
    for (WindowReader& reader : m_readers) {
        // Retried on each timer tick until VaComm1Open clears serialGone or the port is no longer
        // wanted.
        if (reader.serialWanted && reader.serialGone) m_links->openSerial(reader.serialLink(), reader.serialLocation);
    }
}

// --- sessions ---

void TForm1::CreateSessionMenu()
{
    QAction* open = m_fileMenu->addAction("Apri sessione…", this, &TForm1::OpenSessionClick);
    open->setObjectName("openSessionAction");
    QAction* exportLog = m_fileMenu->addAction("Esporta log…", this, [this] {
        // Named after the session being recorded, or else after the moment of the export.
        const QString recording = QFileInfo(m_recorder->fileName()).completeBaseName();
        ExportLogInteractively(*m_log,
                               recording.isEmpty()
                                   ? "log_" + QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss")
                                   : recording,
                               this);
    });
    exportLog->setObjectName("exportLogAction");
    QAction* folder =
        m_fileMenu->addAction("Apri cartella sessioni", this, [this] { OpenFolder(m_recorder->folder(), this); });
    folder->setObjectName("openSessionFolderAction");
    QAction* record = m_fileMenu->addAction("Registra sessioni");
    record->setObjectName("recordSessionsAction");
    record->setCheckable(true);
    record->setChecked(m_settings.recordSessions());
    // The recorder takes the stored setting before any frame can be recorded.
    m_recorder->setEnabled(record->isChecked());
    connect(record, &QAction::toggled, this, [this](bool checked) {
        m_settings.setRecordSessions(checked);
        m_recorder->setEnabled(checked);
    });
    m_fileMenu->addSeparator();
    connect(m_recorder, &SessionRecorder::statusChanged, this, &TForm1::ShowRecordingStatus);
    connect(m_recorder, &SessionRecorder::failed, this, &TForm1::RecordingFailed);
    // An incomplete recording is reported in the same way as a failure.
    connect(m_recorder, &SessionRecorder::incomplete, this, &TForm1::RecordingFailed);
}

void TForm1::OpenSessionClick()
{
    const QString path = QFileDialog::getOpenFileName(this, "Apri sessione", m_recorder->folder(),
                                                      "Sessioni (*.sqlite);;Tutti i file (*)");
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    // Open returns either the window or an error text, and the error is shown instead.
    std::variant<SessionWindow*, QString> window = SessionWindow::Open(path, this);
    if (const QString* error = std::get_if<QString>(&window)) {
        ShowError(*error);
        return;
    }
    std::get<SessionWindow*>(window)->show();
}

void TForm1::ShowRecordingStatus() { HTMLStatusBar1->setRecording(m_recorder->statusText()); }

void TForm1::RecordingFailed(const QString& message)
{
    QMessageBox box(QMessageBox::Warning, "Attenzione", message, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText("OK");
    box.exec();
}

// --- window ---

void TForm1::Clear2Click() { m_log->clear(); }

void TForm1::ClearReadouts()
{
    // The current reader's stored values are cleared along with the labels, so they do not come
    // back for that reader.
    Current().temperature.clear();
    Current().power.clear();
    Current().firmwarePanel.clear();
    AdvDataLabel1->setDataText({});
    AdvDataLabel2->setDataText({});
    HTMLStatusBar1->setFirmware({});
}

bool TForm1::Confirm(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, "Attenzione", question, QMessageBox::Yes | QMessageBox::No, this);
    // No is the default button, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::ShowError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, "Errore", text, QMessageBox::Ok, this);
    // The button text is set explicitly, as in the other message boxes.
    box.button(QMessageBox::Ok)->setText("OK");
    box.exec();
}

}  // namespace orvek
