#pragma once

#include "console/log/TrafficLogPanel.h"

#include <QSettings>
#include <QString>

#include <optional>
#include <vector>

namespace orvek {

// The window's placement as stored: edges in pixels at 96 dpi (Right = Left + width,
// Bottom = Top + height).
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool maximized = false;

    bool operator==(const WindowPlacement&) const = default;
};

// A reader added to the list, as kept between runs.
struct StoredReader {
    QString name;
    bool serial = false;
    QString address;  // dotted IPv4, for TCP
    quint16 port = 0;
    QString serialLocation;
    bool connectAtStart = false;

    bool operator==(const StoredReader&) const = default;
};

// Every per-user setting of the console: organization "Orvek", application "Pontivo".
class Settings {
public:
    static constexpr const char* kDefaultIpAddress = "192.168.0.100";

    Settings();

    // "IPAddr"; the default when missing.
    QString ipAddress() const;
    void setIpAddress(const QString& address);

    // "comm": the port as the list shows it; empty when none was chosen.
    QString comm() const;
    void setComm(const QString& port);

    // "RecordSessions": a session file per link-up; on when missing.
    bool recordSessions() const;
    void setRecordSessions(bool record);

    // Group "Form1"; nullopt when no complete placement is stored.
    std::optional<WindowPlacement> placement() const;
    void setPlacement(const WindowPlacement& placement);

    // "Log/Follow" ("Segui" ticked; on when missing, so a command's reply is in sight),
    // "Log/DetailsShown" (closed when missing) and "Log/DetailsHeight" (pixels; none when missing).
    TrafficLogPanel::Layout logLayout() const;
    // The height is kept as it was when the layout has none (the pane was hidden).
    void setLogLayout(const TrafficLogPanel::Layout& layout);

    // "Readers/FirstName": the operator's name for the first reader; empty when none.
    QString firstReaderName() const;
    void setFirstReaderName(const QString& name);
    // Array "Readers/Added": the readers after the first, in order. Entries that name no
    // reader (a bad address, port or serial port) are left out.
    std::vector<StoredReader> addedReaders() const;
    void setAddedReaders(const std::vector<StoredReader>& readers);

private:
    mutable QSettings m_store;
};

}  // namespace orvek
