// TForm1's readers: the list of every reader watched, which one the controls act on, and
// their links.

#include "console/window/Main.h"

#include "console/log/TrafficLogModel.h"
#include "console/readers/ReaderListView.h"
#include "console/readers/ReaderMonitor.h"
#include "console/sessions/SessionRecorder.h"
#include "console/window/AddressEdit.h"
#include "console/window/CommandPanel.h"
#include "console/window/DataLabel.h"
#include "console/window/LinkStateLabel.h"
#include "console/window/PortComboBox.h"
#include "console/window/ReaderIdEdit.h"
#include "console/window/WindowStatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// The list's figures are refreshed this often.
constexpr auto kReaderListRefresh = 1000ms;
// A reader that is up and has sent nothing for this long is marked in the list.
constexpr auto kSilentAfter = 30s;

// Readers' names in the log, by reader number; the log's own blue and green are not among them.
const QColor kReaderColours[] = {QColor(139, 0, 139), QColor(210, 105, 30), QColor(0, 139, 139), QColor(178, 34, 34),
                                 QColor(85, 107, 47), QColor(75, 0, 130),   QColor(160, 82, 45), QColor(47, 79, 79)};

}  // namespace

// Builds the readers tab and connects its requests to this window's reader methods. It also adds
// the status-bar summary button and starts the one-second refresh timer that keeps the list's
// figures current between events.
void TForm1::CreateReaderList()
{
    // Each time the list asks for serial choices, this calls RebuildPortList and then pairs each
    // name in LST_com with the location at the same index.
    m_readerList = new ReaderListView([this] {
        std::vector<SerialPortChoice> ports;
        RebuildPortList();
        const QStringList names = LST_com.names();
        for (int index = 0; index < names.size(); ++index) ports.push_back({names[index], LST_com.location(index)});
        return ports;
    });
    m_readerList->setObjectName("readerList");
    m_logTabs->addTab(m_readerList, "Lettori");
    connect(m_readerList, &ReaderListView::addRequested, this, &TForm1::AddReader);
    connect(m_readerList, &ReaderListView::removeRequested, this, &TForm1::RemoveReader);
    connect(m_readerList, &ReaderListView::connectRequested, this, &TForm1::SetReaderConnected);
    // The list speaks in keys, but the window selects by index. The index is the found reader's
    // offset in m_readers, which works because the vector's elements are contiguous.
    connect(m_readerList, &ReaderListView::currentChanged, this, [this](quint16 key) {
        if (WindowReader* reader = ReaderWithKey(key))
            SelectReader(static_cast<std::size_t>(reader - m_readers.data()));
    });
    // ReadersChanged runs even when the key matches no reader, so labels, monitor and stored
    // settings are always pushed again.
    connect(m_readerList, &ReaderListView::renamed, this, [this](quint16 key, const QString& name) {
        if (WindowReader* reader = ReaderWithKey(key)) reader->name = name;
        ReadersChanged();
    });
    connect(m_readerList, &ReaderListView::connectAtStartChanged, this, [this](quint16 key, bool connectAtStart) {
        if (WindowReader* reader = ReaderWithKey(key)) reader->connectAtStart = connectAtStart;
        ReadersChanged();
    });
    // Every reader's state in sight whatever tab is shown, once there is more than one.
    m_readersSummary = new QPushButton;
    m_readersSummary->setObjectName("readersSummary");
    m_readersSummary->setFlat(true);
    m_readersSummary->setAutoFillBackground(true);
    m_readersSummary->setToolTip("Mostra l'elenco dei lettori");
    // Hidden at first; RefreshReaderList shows it only while the list has more than one row.
    m_readersSummary->hide();
    HTMLStatusBar1->addPermanentWidget(m_readersSummary);
    connect(m_readersSummary, &QPushButton::clicked, this, [this] { m_logTabs->setCurrentWidget(m_readerList); });
    // Refreshing on a timer lets silence and passing counts change in the list even when no link
    // event arrives.
    m_readerListRefresh = new QTimer(this);
    m_readerListRefresh->setInterval(kReaderListRefresh);
    connect(m_readerListRefresh, &QTimer::timeout, this, &TForm1::RefreshReaderList);
    m_readerListRefresh->start();
}

void TForm1::RestoreReaders()
{
    // Assumes m_readers already holds the first reader; only its name is restored here.
    m_readers.front().name = m_settings.firstReaderName();
    // Each stored reader gets a fresh number from NewReader, so numbers follow load order rather
    // than any stored value.
    for (const StoredReader& stored : m_settings.addedReaders()) {
        WindowReader& reader = NewReader();
        reader.name = stored.name;
        reader.connectAtStart = stored.connectAtStart;
        if (stored.serial) {
            reader.serialLocation = stored.serialLocation;
            // The shown name is looked up in the current port list and falls back to the location
            // itself.
            reader.serialName = SerialNameOf(stored.serialLocation);
        } else {
            reader.address = stored.address;
            reader.port = stored.port;
        }
    }
    // Done before any link is opened, so the log and monitor know every reader's name by the time
    // links come up. It also writes the list straight back to the settings.
    ReadersChanged();
    for (WindowReader& reader : m_readers) {
        // For the current reader this goes through its check box, so the window's own control
        // handlers open the link.
        if (reader.connectAtStart) SetReaderConnected(reader.key(), true);
    }
}

void TForm1::StoreReaders()
{
    // For the first reader only its name is kept here; the loop below skips it by starting at
    // begin() + 1, which requires a non-empty m_readers.
    m_settings.setFirstReaderName(m_readers.front().name);
    std::vector<StoredReader> added;
    for (auto reader = m_readers.begin() + 1; reader != m_readers.end(); ++reader) {
        added.push_back({reader->name, reader->bySerial(), reader->address, reader->port, reader->serialLocation,
                         reader->connectAtStart});
    }
    m_settings.setAddedReaders(added);
}

WindowReader& TForm1::NewReader()
{
    // emplace_back may reallocate, which invalidates pointers and references to other readers. The
    // returned reference is good only until the list changes again.
    WindowReader& reader = m_readers.emplace_back();
    // m_nextReaderNumber only grows, so a removed reader's number is not handed out again during
    // the run. The number indexes m_readerLabels.
    reader.number = m_nextReaderNumber++;
    return reader;
}

QString TForm1::SerialNameOf(const QString& location)
{
    // The list as the window last built it: at start, or when the add dialog listed the ports.
    const QStringList names = LST_com.names();
    for (int index = 0; index < names.size(); ++index) {
        if (LST_com.location(index) == location) return names[index];
    }
    // No match, e.g. a port that is unplugged: the location itself is shown as the name.
    return location;
}

void TForm1::AddReader(const ReaderEndpoint& endpoint)
{
    std::vector<ReaderEndpoint> existing;
    // The first reader is included, so a new reader can't repeat its endpoint either;
    // DuplicateReaderText supplies the refusal text.
    for (const WindowReader& reader : m_readers) existing.push_back(reader.endpoint());
    if (const std::optional<QString> refusal = DuplicateReaderText(existing, endpoint)) {
        ShowError(*refusal);
        return;
    }
    WindowReader& reader = NewReader();
    if (endpoint.kind == ReaderEndpoint::Kind::Serial) {
        reader.serialLocation = endpoint.serialLocation;
        reader.serialName = SerialNameOf(endpoint.serialLocation);
    } else {
        reader.address = endpoint.address;
        reader.port = endpoint.port;
    }
    // The dialog names a reader after its address when the operator gave no name.
    if (endpoint.displayName != ReaderAddressText(endpoint)) reader.name = endpoint.displayName;
    ReadersChanged();
}

void TForm1::RemoveReader(LinkId key)
{
    WindowReader* reader = ReaderWithKey(key);
    if (!reader) return;
    // The first reader can't be removed; the error names the controls it is tied to.
    if (reader == &m_readers.front()) {
        ShowError("Il primo lettore non si può rimuovere: è quello di \"Indirizzo IP\" e \"Apri Comm\".");
        return;
    }
    // Taken before erasing, while the pointer still points into the vector.
    const auto index = static_cast<std::size_t>(reader - m_readers.data());
    // Switching away first lets SelectReader save the shared controls' text into the reader being
    // left and redraw them for reader 0, before this one disappears.
    if (index == m_current) SelectReader(0);
    if (reader->tcpWanted) CloseTcp(*reader);
    if (reader->serialWanted) CloseSerial(*reader);
    // Both link ids are closed whatever was wanted, so no stray link outlives its reader.
    m_links->closeLink(reader->tcpLink());
    m_links->closeLink(reader->serialLink());
    // After this, reader dangles and is not used again.
    m_readers.erase(m_readers.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps m_current on the same reader. Example: four readers, current 3, remove 1, and current
    // becomes 2.
    if (index < m_current) --m_current;
    ReadersChanged();
}

void TForm1::SetReaderConnected(LinkId key, bool connect)
{
    WindowReader* reader = ReaderWithKey(key);
    if (!reader) return;
    // The current reader is switched through its check box so the control stays in step with the
    // link.
    if (IsCurrent(*reader)) {
        // As if the operator ticked or cleared the control itself.
        QCheckBox* box = reader->bySerial() ? CHB_comm : CHB_rete;
        // No click when the box already matches, or when it is disabled (e.g. the serial box while
        // TCP is wanted). The request is then silently dropped.
        if (box->isChecked() != connect && box->isEnabled()) box->click();
        return;
    }
    if (reader->bySerial()) {
        if (connect)
            OpenSerial(*reader);
        else
            CloseSerial(*reader);
    } else if (connect) {
        ConnectTcp(*reader);
    } else {
        CloseTcp(*reader);
    }
    // Only this path refreshes here; the check-box path leaves that to the box's own handler.
    RefreshReaderList();
}

void TForm1::ReadersChanged()
{
    for (const WindowReader& reader : m_readers) {
        // Labels are indexed by reader number, and the vector grows to fit the largest one. Slots
        // of removed readers keep their last label because nothing clears them.
        const auto number = static_cast<std::size_t>(reader.number);
        if (m_readerLabels.size() <= number) m_readerLabels.resize(number + 1);
        m_readerLabels[number] = {reader.displayName(), ReaderColour(number)};
    }
    m_log->setReaders(m_readerLabels);
    std::vector<NamedReader> names;
    for (const WindowReader& reader : m_readers) names.push_back({reader.key(), reader.displayName()});
    m_monitor->setReaders(names);
    RefreshReaderList();
    // Every change to names, endpoints or the start flag is saved at once.
    StoreReaders();
}

void TForm1::RefreshReaderList()
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<ReaderRow> rows;
    // First pass: the monitor's figures are written into each reader's health, which is why this
    // loop is not const.
    for (WindowReader& reader : m_readers) {
        const ReaderFigures figures = m_monitor->figures(reader.key());
        reader.health.SetPassings(figures.passings, figures.lostPassings);
        reader.health.SetClockDrift(figures.clockDriftSeconds);
    }
    for (const WindowReader& reader : m_readers)
        rows.push_back({reader.key(), reader.endpoint(), reader.connectAtStart, reader.tcpWanted || reader.serialWanted,
                        reader.health.Snapshot(now, kSilentAfter)});
    m_readerList->setRows(rows);
    m_readerList->setCurrentLink(Current().key());
    const ReadersSummary summary = SummarizeReaders(rows);
    m_readersSummary->setText(summary.text);
    QPalette palette = m_readersSummary->palette();
    // With no colour from the summary, the button takes the status bar's own background and blends
    // in.
    palette.setColor(QPalette::Button, summary.background.value_or(HTMLStatusBar1->palette().color(QPalette::Window)));
    palette.setColor(QPalette::ButtonText, Qt::black);
    m_readersSummary->setPalette(palette);
    // With a single reader the summary adds nothing, so it shows only from two rows up.
    m_readersSummary->setVisible(rows.size() > 1);
}

// m_current must index an existing reader; SelectReader and RemoveReader keep it in range.
WindowReader& TForm1::Current() { return m_readers[m_current]; }

// Finds a reader by any link it owns (TCP or serial); ReaderWithKey below matches the reader's key
// instead. Both return the first match, or nullptr.
WindowReader* TForm1::Reader(LinkId link)
{
    const auto found = std::find_if(m_readers.begin(), m_readers.end(),
                                    [link](const WindowReader& reader) { return reader.owns(link); });
    return found == m_readers.end() ? nullptr : &*found;
}

WindowReader* TForm1::ReaderWithKey(LinkId key)
{
    const auto found = std::find_if(m_readers.begin(), m_readers.end(),
                                    [key](const WindowReader& reader) { return reader.key() == key; });
    return found == m_readers.end() ? nullptr : &*found;
}

void TForm1::ConnectTcp(WindowReader& reader)
{
    reader.tcpWanted = true;
    // Clearing the last ending makes the state label show "connecting" rather than the previous
    // failure.
    reader.lastLinkEnd.reset();
    m_links->connectTcp(reader.tcpLink(), reader.address, reader.port);
}

void TForm1::OpenSerial(WindowReader& reader)
{
    reader.serialWanted = true;
    // A fresh open resets the gone flag, so an earlier loss of the port no longer counts.
    reader.serialGone = false;
    m_links->openSerial(reader.serialLink(), reader.serialLocation);
}

void TForm1::CloseTcp(WindowReader& reader)
{
    // Read before the state is reset; otherwise tcpUp() would already be false and LinkDown would
    // be skipped.
    const bool wasUp = reader.tcpUp();
    reader.tcpWanted = false;
    reader.lastLinkEnd.reset();
    reader.tcpState = TcpLink::State::Closed;
    m_links->closeLink(reader.tcpLink());
    // The closing is reported later; the reader is down for the window now.
    if (wasUp) LinkDown(reader, {});
    // Runs after the flags are cleared, so read-outs are dropped unless the serial link is still
    // wanted.
    ForgetReadouts(reader);
}

void TForm1::CloseSerial(WindowReader& reader)
{
    // Captured before serialOpen is cleared, for the same reason as in CloseTcp.
    const bool wasUp = reader.serialOpen;
    reader.serialWanted = false;
    reader.serialGone = false;
    reader.serialOpen = false;
    m_links->closeLink(reader.serialLink());
    if (wasUp) LinkDown(reader, {});
    ForgetReadouts(reader);
}

void TForm1::LinkUp(WindowReader& reader, LinkKind kind)
{
    reader.health.LinkUp(QDateTime::currentMSecsSinceEpoch());
    m_log->setLink(kind);
    const LinkId link = kind == LinkKind::Serial ? reader.serialLink() : reader.tcpLink();
    // The first link up starts a session; the others join it.
    if (!m_recorder->isRecording()) {
        // Stale mappings from an ended session must not leak into the new one.
        m_sessionLinks.clear();
        m_recorder->start(kind, kind == LinkKind::Serial ? reader.serialName : reader.tcpText(), reader.displayName());
        // Only a start that succeeded maps this link to kFirstLinkId; if recording failed, the map
        // stays empty.
        if (m_recorder->isRecording()) m_sessionLinks.emplace(link, kFirstLinkId);
    } else {
        // Called for its side effect: it adds this link to the running session and caches the
        // session's id for it. The returned id is not needed here.
        SessionLinkOf(reader, link);
    }
    // The monitor hears of the link only after the session holds it.
    m_monitor->linkChanged(reader.key(), true);
    if (IsCurrent(reader)) {
        // The current reader runs the window's action 1. Any other reader is sent the one-byte
        // frame {1} directly through SendFrameTo.
        Action(1)->trigger();
    } else {
        const std::uint8_t readFirmware[] = {1};
        SendFrameTo(reader, readFirmware);
    }
}

void TForm1::LinkDown(WindowReader& reader, const QString& failure)
{
    // Down for good only when neither of its links is up.
    if (!reader.up()) reader.health.LinkDown(failure.toStdString());
    // The session ends with the last link that is up.
    if (std::none_of(m_readers.begin(), m_readers.end(), [](const WindowReader& each) { return each.up(); })) {
        m_recorder->stop();
        m_sessionLinks.clear();
    }
    // Reports reader.up(), which stays true while the reader's other link is still up.
    m_monitor->linkChanged(reader.key(), reader.up());
}

void TForm1::ForgetReadouts(WindowReader& reader)
{
    // Read-outs stay while a link is switched on, as the controls always kept them.
    if (reader.tcpWanted || reader.serialWanted) return;
    reader.temperature.clear();
    reader.power.clear();
    reader.firmwarePanel.clear();
}

std::int64_t TForm1::SessionLinkOf(const WindowReader& reader, LinkId link)
{
    // A link already in this session keeps its id.
    if (const auto found = m_sessionLinks.find(link); found != m_sessionLinks.end()) return found->second;
    // Outside a session, or if addLink fails below, kFirstLinkId is returned and nothing is
    // cached. The next frame then tries to add the link again.
    if (!m_recorder->isRecording()) return kFirstLinkId;
    // Any link that is not the reader's serial one is recorded as TCP.
    const bool serial = link == reader.serialLink();
    const std::optional<std::int64_t> added = m_recorder->addLink(
        reader.displayName(), serial ? LinkKind::Serial : LinkKind::Tcp, serial ? reader.serialName : reader.tcpText());
    if (!added) return kFirstLinkId;
    m_sessionLinks.emplace(link, *added);
    return *added;
}

void TForm1::TellAboutReader(const WindowReader& reader, const QString& sentence)
{
    HTMLStatusBar1->showMessageAWhile(QString("%1: %2").arg(reader.displayName(), sentence));
}

void TForm1::SelectReader(std::size_t index)
{
    // Re-selecting the current reader, or an index past the end, does nothing.
    if (index == m_current || index >= m_readers.size()) return;
    // The ID field and address edit are shared by all readers, so their text is saved into the
    // reader being left before switching.
    Current().readerIdText = EDI_reader->text();
    // While TCP is wanted the address edit is disabled and can't differ, so it is saved only
    // otherwise.
    if (!Current().tcpWanted) Current().address = AdvIPEdit1->text();
    m_current = index;
    m_monitor->setCurrentReader(Current().key());
    ShowCurrentReader();
    RefreshReaderList();
}

void TForm1::ShowCurrentReader()
{
    const WindowReader& reader = Current();
    // The blockers stop the controls' change handlers from opening or closing links while they are
    // set to match the reader. They are released when the method returns.
    const QSignalBlocker quietTcp(CHB_rete);
    const QSignalBlocker quietSerial(CHB_comm);
    const QSignalBlocker quietList(CBX_com);

    // An empty address leaves whatever the edit already shows.
    if (!reader.address.isEmpty()) AdvIPEdit1->setText(reader.address);
    AdvIPEdit1->setEnabled(!reader.tcpWanted);
    if (reader.tcpUp())
        AdvIPEdit1->showConnected();
    else
        AdvIPEdit1->showIdle();
    CHB_rete->setChecked(reader.tcpWanted);
    CHB_rete->setEnabled(!reader.serialWanted);
    // Checked in order: off, up, ended with a recorded failure, and otherwise still connecting.
    if (!reader.tcpWanted)
        m_linkState->showOff();
    else if (reader.tcpUp())
        m_linkState->showConnected(reader.tcpText());
    else if (reader.lastLinkEnd)
        m_linkState->showEnded(*reader.lastLinkEnd, reader.lastEndSentence);
    else
        m_linkState->showConnecting(reader.tcpText());

    // -1 clears the selection when the reader has no port name or the list lacks it.
    // MatchFixedString compares without case.
    const int port = reader.serialName.isEmpty() ? -1 : CBX_com->findText(reader.serialName, Qt::MatchFixedString);
    CBX_com->setCurrentIndex(port);
    CHB_comm->setChecked(reader.serialWanted);
    CBX_com->setEnabled(!reader.serialWanted);
    // Enabled so a wanted link can be unticked, or so one can be ticked when TCP is off and a port
    // is selected.
    CHB_comm->setEnabled(reader.serialWanted || (!reader.tcpWanted && CBX_com->currentIndex() >= 0));

    EXB_menu->setSectionExpanded(reader.up());
    AdvDataLabel1->setDataText(reader.temperature);
    AdvDataLabel2->setDataText(reader.power);
    HTMLStatusBar1->setFirmware(reader.firmwarePanel);
    // The firmware version is applied only when this reader has reported one.
    if (reader.firmwareMajor) ApplyFirmwareVersion(*reader.firmwareMajor);
    EDI_reader->setText(reader.readerIdText);
}

}  // namespace orvek
