/*
 * Reads and writes the console's per-user settings through one QSettings store in the platform's
 * native format. Numbers and flags are stored as text and parsed back, so a missing or malformed
 * value falls to a default or to nothing. The placement comes back only when all four edges parse.
 * Added readers are an indexed array, rewritten whole on each save and filtered on each load.
 * Group and array reads change the store's position, so the store is mutable for the const
 * getters, and each begin is paired with its end.
 */
#include "console/window/Settings.h"

#include "console/window/Ipv4Address.h"

#include <array>

namespace orvek {

namespace {

constexpr const char* kIpAddressKey = "IPAddr";
constexpr const char* kCommKey = "comm";
constexpr const char* kRecordSessionsKey = "RecordSessions";
constexpr const char* kPlacementGroup = "Form1";
constexpr const char* kFollowKey = "Log/Follow";
constexpr const char* kDetailsHeightKey = "Log/DetailsHeight";
constexpr const char* kDetailsShownKey = "Log/DetailsShown";
constexpr const char* kFirstReaderNameKey = "Readers/FirstName";
constexpr const char* kAddedReadersArray = "Readers/Added";

std::optional<int> ReadInteger(const QSettings& store, const char* key)
{
    bool ok = false;
    // Read as text and then parsed. Missing or non-numeric text, e.g. "12a", gives nullopt.
    const int value = store.value(key).toString().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

Settings::Settings() : m_store(QSettings::NativeFormat, QSettings::UserScope, "Orvek", "Pontivo")
{
    // A missing value gives its default, never one from an organisation-wide or system store.
    m_store.setFallbacksEnabled(false);
}

QString Settings::ipAddress() const { return m_store.value(kIpAddressKey, kDefaultIpAddress).toString(); }

void Settings::setIpAddress(const QString& address) { m_store.setValue(kIpAddressKey, address); }

QString Settings::comm() const { return m_store.value(kCommKey, QString()).toString(); }

void Settings::setComm(const QString& port) { m_store.setValue(kCommKey, port); }

// Any text other than "0" means on, so a missing key records.
bool Settings::recordSessions() const { return m_store.value(kRecordSessionsKey, "1").toString() != "0"; }

void Settings::setRecordSessions(bool record) { m_store.setValue(kRecordSessionsKey, record ? "1" : "0"); }

std::optional<WindowPlacement> Settings::placement() const
{
    m_store.beginGroup(kPlacementGroup);
    const std::array edges{ReadInteger(m_store, "Left"), ReadInteger(m_store, "Top"), ReadInteger(m_store, "Right"),
                           ReadInteger(m_store, "Bottom")};
    // Only the exact text "1" means maximised.
    const QString maximized = m_store.value("Maximized", "0").toString();
    m_store.endGroup();
    // Any missing or malformed edge discards the whole placement.
    for (const auto& edge : edges) {
        if (!edge) return std::nullopt;
    }
    return WindowPlacement{*edges[0], *edges[1], *edges[2], *edges[3], maximized == "1"};
}

void Settings::setPlacement(const WindowPlacement& placement)
{
    m_store.beginGroup(kPlacementGroup);
    m_store.setValue("Left", QString::number(placement.left));
    m_store.setValue("Top", QString::number(placement.top));
    m_store.setValue("Right", QString::number(placement.right));
    m_store.setValue("Bottom", QString::number(placement.bottom));
    m_store.setValue("Maximized", placement.maximized ? "1" : "0");
    m_store.endGroup();
}

TrafficLogPanel::Layout Settings::logLayout() const
{
    // Follow is on unless stored as "0"; details show only when stored as "1".
    return {m_store.value(kFollowKey, "1").toString() != "0", m_store.value(kDetailsShownKey, "0").toString() == "1",
            ReadInteger(m_store, kDetailsHeightKey)};
}

void Settings::setLogLayout(const TrafficLogPanel::Layout& layout)
{
    m_store.setValue(kFollowKey, layout.follow ? "1" : "0");
    m_store.setValue(kDetailsShownKey, layout.detailsShown ? "1" : "0");
    // With no height the earlier stored one is left as it was.
    if (layout.detailsHeight) m_store.setValue(kDetailsHeightKey, QString::number(*layout.detailsHeight));
}

QString Settings::firstReaderName() const { return m_store.value(kFirstReaderNameKey).toString().trimmed(); }

void Settings::setFirstReaderName(const QString& name) { m_store.setValue(kFirstReaderNameKey, name); }

std::vector<StoredReader> Settings::addedReaders() const
{
    std::vector<StoredReader> readers;
    const int size = m_store.beginReadArray(kAddedReadersArray);
    for (int index = 0; index < size; ++index) {
        m_store.setArrayIndex(index);
        StoredReader reader;
        reader.name = m_store.value("Name").toString().trimmed();
        reader.serial = m_store.value("Kind").toString() == "serial";
        reader.address = m_store.value("Address").toString();
        bool portOk = false;
        const uint port = m_store.value("Port").toString().toUInt(&portOk);
        // A port that doesn't parse or is outside 1..65535, e.g. "70000", becomes 0, which makes a
        // TCP entry unusable below.
        reader.port = portOk && port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
        reader.serialLocation = m_store.value("SerialPort").toString();
        reader.connectAtStart = m_store.value("ConnectAtStart", "0").toString() == "1";
        // Serial entries need only a location; TCP entries need a valid IPv4 address and a
        // non-zero port.
        const bool usable = reader.serial ? !reader.serialLocation.isEmpty()
                                          : IsIpv4Address(reader.address) && reader.port != 0;
        if (usable) readers.push_back(reader);
    }
    m_store.endArray();
    return readers;
}

void Settings::setAddedReaders(const std::vector<StoredReader>& readers)
{
    // Removing the whole array first drops entries left over from an earlier, longer list.
    m_store.remove(kAddedReadersArray);
    m_store.beginWriteArray(kAddedReadersArray, static_cast<int>(readers.size()));
    for (int index = 0; index < static_cast<int>(readers.size()); ++index) {
        const StoredReader& reader = readers[static_cast<std::size_t>(index)];
        m_store.setArrayIndex(index);
        m_store.setValue("Name", reader.name);
        m_store.setValue("Kind", reader.serial ? "serial" : "tcp");
        m_store.setValue("Address", reader.address);
        // Serial readers store port "0", which is ignored on reading because their Kind is serial.
        m_store.setValue("Port", QString::number(reader.port));
        m_store.setValue("SerialPort", reader.serialLocation);
        m_store.setValue("ConnectAtStart", reader.connectAtStart ? "1" : "0");
    }
    m_store.endArray();
}

}  // namespace orvek
