#pragma once

#include "console/readers/ReaderEndpoint.h"
#include "console/window/ReaderIdChange.h"
#include "links/StampedFrame.h"
#include "links/TcpLink.h"
#include "monitoring/ReaderHealth.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvek {

// One reader the window watches: where it is, what its links last reported, and what the
// address field, "Connetti", the port list, "Apri Comm", "ID reader", the read-outs and the
// firmware panel show while it is the current reader. A reader may be reached over TCP and a
// serial port at once; each has a link of its own.
struct WindowReader {
    // Readers are numbered 0, 1, 2, ... as they are made, never reused: the views know a
    // reader by its number, the I/O thread and the session by its links.
    int number = 0;
    LinkId tcpLink() const { return static_cast<LinkId>(2 * number); }
    LinkId serialLink() const { return static_cast<LinkId>(2 * number + 1); }
    LinkId key() const { return static_cast<LinkId>(number); }

    QString name;  // the operator's; empty: its link's own text
    bool connectAtStart = false;

    // Where it is: a TCP address and port, and or a serial port (what opens it, what the list
    // shows).
    QString address;
    quint16 port = 0;
    QString serialLocation;
    QString serialName;

    // "Connetti" and "Apri Comm" ticked for it, and what the links last reported.
    bool tcpWanted = false;
    bool serialWanted = false;
    TcpLink::State tcpState = TcpLink::State::Closed;
    bool serialOpen = false;
    // Its serial port went away while wanted: it is opened again when it comes back.
    bool serialGone = false;
    std::optional<TcpLink::EndReason> lastLinkEnd;
    QString lastEndSentence;

    QString temperature;
    QString power;
    QString firmwarePanel;
    std::optional<std::int32_t> firmwareMajor;
    QString readerIdText = "1";
    ReaderIdChange readerIdChange;
    // Fed by both its links.
    ReaderHealth health;

    bool owns(LinkId link) const { return link == tcpLink() || link == serialLink(); }
    bool tcpUp() const { return tcpState == TcpLink::State::Connected; }
    bool up() const { return serialOpen || tcpUp(); }
    // Where it is reached by serial port rather than TCP.
    bool bySerial() const { return serialWanted || (!tcpWanted && address.isEmpty() && !serialLocation.isEmpty()); }
    // "127.0.0.1:4140", or the serial port as the list shows it.
    QString tcpText() const { return QString("%1:%2").arg(address).arg(port); }
    QString linkText() const { return bySerial() ? serialName : tcpText(); }
    QString displayName() const { return name.isEmpty() ? linkText() : name; }
    ReaderEndpoint endpoint() const;
};

}  // namespace orvek
