#pragma once

#include "links/PortDiscovery.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvek {

// The serial ports found, as the port list shows them, and where each is opened.
class SerialPortList {
public:
    // Lists the ports again; false when listing them failed (the list is then empty).
    bool rebuild();
    void clear();

    // The port list's texts, in order.
    QStringList names() const;
    // Where the port at the list's index is opened; empty when none is.
    QString location(int index) const;

private:
    QStringList m_entries;  // "number;name"
    QList<ComPortInfo> m_ports;
};

}  // namespace orvek
