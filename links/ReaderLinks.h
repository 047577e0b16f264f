#pragma once

#include "links/StampedFrame.h"
#include "links/TcpLink.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <span>

class QThread;

namespace orvek {

class LinkWorker;

// Every reader link (TCP and serial), their receivers and timers, on one I/O thread with its
// own event loop; this object lives on the caller's thread and is its only way to them. Calls
// are queued to the I/O thread and return at once. The TCP reconnect attempts and the serial
// idle time-out run on the I/O thread too, so a busy window neither delays nor mis-stamps a
// frame. What happens comes back as this object's signals, frames in batches, emitted on this
// object's thread.
class ReaderLinks : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReconnectInterval{2000};
    static constexpr std::chrono::milliseconds kSerialIdleTimeOut{400};
    // A frame waits at most this long on the I/O thread before it is handed over ...
    static constexpr std::chrono::milliseconds kBatchDelay{25};
    // ... and a batch this large goes at once.
    static constexpr std::size_t kLargeBatch = 512;
    // What one link may read in one turn of the I/O thread's loop, so a flooding link
    // cannot hold up the others.
    static constexpr qint64 kReadBudget = 16 * 1024;

    explicit ReaderLinks(QObject* parent = nullptr,
                         std::chrono::milliseconds connectTimeOut = TcpLink::kConnectTimeOut);
    // Closes every link and stops the thread.
    ~ReaderLinks() override;

    // Connects to address:port and keeps trying again every kReconnectInterval while the link
    // is down, until closeLink(link).
    void connectTcp(LinkId link, const QString& address, quint16 port);
    // Opens the serial port at location (115200 8N1).
    void openSerial(LinkId link, const QString& location);
    // Closes the link, stops its attempts and forgets it; reports the closing when it was open.
    void closeLink(LinkId link);
    // Sends a frame (start byte through LF) on the link, enveloped as its kind wants.
    void send(LinkId link, std::span<const std::uint8_t> frame);

signals:
    // Frames in arrival order over every link, at most kBatchDelay after the first arrived.
    void framesArrived(const orvek::FrameBatch& frames);
    // A TCP link's state; reason and endText tell why when it goes to Closed.
    void tcpStateChanged(orvek::LinkId link, orvek::TcpLink::State state, orvek::TcpLink::EndReason reason,
                         const QString& endText);
    void serialOpened(orvek::LinkId link);
    void serialClosed(orvek::LinkId link);
    // The port could not be opened (it is closed), or the open device failed (it stays open
    // until closeLink): the system's error text.
    void serialOpenFailed(orvek::LinkId link, const QString& errorText);
    void serialLost(orvek::LinkId link, const QString& errorText);
    // The link was not up, or its socket or port refused the frame.
    void sendFailed(orvek::LinkId link);

private:
    QThread* m_thread;
    LinkWorker* m_worker;
};

}  // namespace orvek
