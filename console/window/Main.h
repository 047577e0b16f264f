#pragma once

#include "console/log/TrafficLogModel.h"
#include "console/window/DesignAnchors.h"
#include "console/window/ReaderIdChange.h"
#include "console/window/SerialPortList.h"
#include "console/window/Settings.h"
#include "console/window/WindowReader.h"
#include "links/ReaderLinks.h"
#include "links/TcpLink.h"
#include "protocol/SentFrame.h"
#include "session/Schema.h"

#include <QList>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace orvek {

class AddressEdit;
class CommandPanel;
class DataLabel;
class LinkStateLabel;
class OuterPlacement;
class PortComboBox;
class ReaderIdEdit;
class ReaderListView;
class ReaderMonitor;
class SessionRecorder;
class TrafficCounters;
class TrafficLogModel;
class TrafficLogPanel;
class TrafficLogView;
class WindowStatusBar;

// The console's main window.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr quint16 kReaderPort = 4140;
    static constexpr QSize kDesignClientSize{1021, 761};
    static constexpr QSize kMinimumOuterSize{1030, 680};

    // The client area below the menu bar.
    QWidget* clientArea() const { return m_client; }

    // tcpPort: the reader's port (tests pass a loopback peer's).
    explicit TForm1(quint16 tcpPort = kReaderPort, QWidget* parent = nullptr);
    ~TForm1() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using CommandHandler = void (TForm1::*)(QAction*);

    // Building the window.
    void CreateMenus();
    void CreateControls();
    void CreateActions();
    void ConnectLinks();
    void SetTabOrder();
    QAction* Action(int number) const;

    // Lifecycle.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void RestorePlacement();
    void StorePlacement();
    void ApplyMinimumSize();

    // Commands.
    void ACT_fwExecute(QAction* sender);
    void ACT_setClockExecute(QAction* sender);
    void ACT_setBeepExecute(QAction* sender);
    void ACT_6setIdExecute(QAction* sender);
    void ACT_10rimandaPassExecute(QAction* sender);
    void ACT_13setRidondExecute(QAction* sender);
    void ACT_14setRilascioExecute(QAction* sender);
    void ACT_16startExecute(QAction* sender);
    void ACT_18paramFCExecute(QAction* sender);
    void ACT_19modalitaExecute(QAction* sender);
    void ACT_20pcbeepExecute(QAction* sender);
    void ACT_51autostartExecute(QAction* sender);
    void ACT_53setSensExecute(QAction* sender);
    void ACT_98setHwExecute(QAction* sender);
    // Opens the sender's dialog and sends its message on OK; gives back the message when sent.
    std::optional<std::vector<std::uint8_t>> SendWithDialog(QAction* sender);
    // Puts the previous "ID reader" back when the reader refuses (6).
    void FollowReaderIdChange(WindowReader& reader, const ReceivedFrame& frame);
    void ApplyFirmwareVersion(std::int32_t majorVersion);

    // Frames.
    // To the current reader. False when no link took the frame; it is logged as not sent all
    // the same.
    bool SendFrame(std::span<const std::uint8_t> message);
    bool SendFrameTo(WindowReader& reader, std::span<const std::uint8_t> message);
    void LogSentFrame(const WindowReader& reader, LinkId link, const SentFrame& frame, bool taken);
    void DecodeFrame(WindowReader& reader, const ReceivedFrame& frame);
    // Frames the I/O thread read, in arrival order.
    void FramesArrived(const FrameBatch& frames);
    void SendFailed(LinkId link);

    // TCP link.
    void CHB_reteClick(bool checked);
    void WSocket1ChangeState(LinkId link, TcpLink::State newState, TcpLink::EndReason reason, const QString& endText);
    // Why the link went down, beside "Connetti" and in the status bar.
    void ShowLinkEnd(WindowReader& reader, TcpLink::EndReason reason, const QString& endText);

    // Serial link.
    void CHB_commClick(bool checked);
    void CBX_comChange(int index);
    void CBX_comDropDown();
    void FillComCombo();
    void RebuildPortList();
    void VaComm1Open(LinkId link);
    void VaComm1Close(LinkId link);
    void VaComm1OpenFailed(LinkId link, const QString& errorText);
    void VaComm1DeviceLost(LinkId link, const QString& errorText);

    // Readers.
    WindowReader& Current();
    // The reader a link belongs to, and the reader the views know by key.
    WindowReader* Reader(LinkId link);
    WindowReader* ReaderWithKey(LinkId key);
    bool IsCurrent(const WindowReader& reader) const { return &reader == &m_readers[m_current]; }
    void ConnectTcp(WindowReader& reader);
    void OpenSerial(WindowReader& reader);
    void CloseTcp(WindowReader& reader);
    void CloseSerial(WindowReader& reader);
    void LinkUp(WindowReader& reader, LinkKind kind);
    void ForgetReadouts(WindowReader& reader);
    // failure: why it went down, empty when it was closed here.
    void LinkDown(WindowReader& reader, const QString& failure);
    // The controls leave what they hold for the current reader and show another's.
    void SelectReader(std::size_t index);
    void ShowCurrentReader();
    // Opens again the serial ports of readers whose port went away.
    void ReopenGoneSerialPorts();
    // Tells of a reader other than the current one in the status bar, naming it.
    void TellAboutReader(const WindowReader& reader, const QString& sentence);
    // "Lettori": the list, its actions, and the readers kept in the settings.
    void CreateReaderList();
    void RestoreReaders();
    void StoreReaders();
    WindowReader& NewReader();
    // The port list's name for a serial port; the location itself when it is not listed.
    QString SerialNameOf(const QString& location);
    void AddReader(const ReaderEndpoint& endpoint);
    void RemoveReader(LinkId key);
    void SetReaderConnected(LinkId key, bool connect);
    void ReadersChanged();
    // The session's id of a link, which joins the running session on its first frame.
    std::int64_t SessionLinkOf(const WindowReader& reader, LinkId link);
    void RefreshReaderList();

    // Sessions.
    void CreateSessionMenu();
    void OpenSessionClick();
    void ShowRecordingStatus();
    void RecordingFailed(const QString& message);

    // Window.
    void Clear2Click();
    void ClearReadouts();
    bool Confirm(const QString& question);
    void ShowError(const QString& text);

    Settings m_settings;
    // Every link is on the I/O thread; the window knows them by what they last reported.
    ReaderLinks* m_links;
    // Every reader watched, the first one first; the window's own controls act on m_current.
    std::vector<WindowReader> m_readers;
    std::size_t m_current = 0;
    QTimer* m_serialReopen = nullptr;
    int m_nextReaderNumber = 1;
    ReaderListView* m_readerList = nullptr;
    // Every reader's name and colour in the log, by number; a removed reader's stays, for its lines.
    std::vector<ReaderLabel> m_readerLabels;
    // The links of the running session, by link.
    std::map<LinkId, std::int64_t> m_sessionLinks;
    QTimer* m_readerListRefresh = nullptr;
    QPushButton* m_readersSummary = nullptr;
    TrafficLogModel* m_log;
    SessionRecorder* m_recorder;

    // The menu bar sits above the client area; the specified controls keep their design
    // places inside m_client.
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QWidget* m_client = nullptr;
    // The log's place holds tabs (at the bottom, so the log's top-left stays where it was);
    // the first page is the traffic log.
    QTabWidget* m_logTabs = nullptr;
    QWidget* m_trafficPage = nullptr;
    // "Transiti", "Stato lettore" and "Ripeti comando…".
    ReaderMonitor* m_monitor = nullptr;

    QLabel* m_addressLabel = nullptr;
    AddressEdit* AdvIPEdit1 = nullptr;
    QCheckBox* CHB_rete = nullptr;
    LinkStateLabel* m_linkState = nullptr;
    QPushButton* Button1 = nullptr;
    DataLabel* AdvDataLabel1 = nullptr;
    DataLabel* AdvDataLabel2 = nullptr;
    QLabel* m_readerIdLabel = nullptr;
    ReaderIdEdit* EDI_reader = nullptr;
    QCheckBox* CHB_comm = nullptr;
    PortComboBox* CBX_com = nullptr;
    TrafficLogView* TRV_rx = nullptr;
    TrafficLogPanel* m_logPanel = nullptr;  // follow, find and filter, details
    TrafficCounters* m_counters = nullptr;
    CommandPanel* EXB_menu = nullptr;
    WindowStatusBar* HTMLStatusBar1 = nullptr;
    QList<QAction*> m_actions;


    SerialPortList LST_com;
    DesignAnchors m_anchors{kDesignClientSize};
    bool m_shown = false;
    OuterPlacement* m_placement = nullptr;
};

}  // namespace orvek
