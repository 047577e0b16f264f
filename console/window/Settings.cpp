#include "console/window/Settings.h"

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

std::optional<int> ReadInteger(const QSettings& store, const char* key)
{
    bool ok = false;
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

bool Settings::recordSessions() const { return m_store.value(kRecordSessionsKey, "1").toString() != "0"; }

void Settings::setRecordSessions(bool record) { m_store.setValue(kRecordSessionsKey, record ? "1" : "0"); }

std::optional<WindowPlacement> Settings::placement() const
{
    m_store.beginGroup(kPlacementGroup);
    const std::array edges{ReadInteger(m_store, "Left"), ReadInteger(m_store, "Top"), ReadInteger(m_store, "Right"),
                           ReadInteger(m_store, "Bottom")};
    const QString maximized = m_store.value("Maximized", "0").toString();
    m_store.endGroup();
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
    return {m_store.value(kFollowKey, "1").toString() != "0", m_store.value(kDetailsShownKey, "0").toString() == "1",
            ReadInteger(m_store, kDetailsHeightKey)};
}

void Settings::setLogLayout(const TrafficLogPanel::Layout& layout)
{
    m_store.setValue(kFollowKey, layout.follow ? "1" : "0");
    m_store.setValue(kDetailsShownKey, layout.detailsShown ? "1" : "0");
    if (layout.detailsHeight) m_store.setValue(kDetailsHeightKey, QString::number(*layout.detailsHeight));
}

}  // namespace orvek
