/*
 * Keeps the port list's "number;name" entries beside the discovered port details. names gives each
 * entry's text after the first ';', and location maps an entry's number back to a discovered
 * port's location. rebuild empties both lists first, so a failed listing leaves them empty.
 */
#include "console/window/SerialPortList.h"

#include <exception>

namespace orvek {

bool SerialPortList::rebuild()
{
    clear();
    try {
        m_ports = ListComPorts(m_entries);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void SerialPortList::clear()
{
    m_entries.clear();
    m_ports.clear();
}

QStringList SerialPortList::names() const
{
    QStringList names;
    for (const QString& entry : m_entries) {
        const qsizetype separator = entry.indexOf(';');
        if (separator >= 0) names.append(entry.mid(separator + 1));
    }
    return names;
}

QString SerialPortList::location(int index) const
{
    if (index < 0 || index >= m_entries.size()) return {};
    const QString& entry = m_entries[index];
    const qsizetype separator = entry.indexOf(';');
    if (separator < 0) return {};
    const int number = entry.left(separator).toInt();
    // A number that doesn't parse comes back as 0 and gives an empty location.
    if (number == 0) return {};
    QString location;
    for (const ComPortInfo& port : m_ports) {
        // When several ports share a number, the last one listed wins.
        if (port.number == number) location = port.location;
    }
    return location;
}

}  // namespace orvek
