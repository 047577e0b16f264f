#pragma once

#include "links/StampedFrame.h"
#include "protocol/SerialReceiver.h"
#include "protocol/TcpReceiver.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace orvek {

class ReaderLinks;
class SerialLink;
class TcpLink;

// The links' side of ReaderLinks: lives on the I/O thread and is only called there.
class LinkWorker : public QObject {
public:
    LinkWorker(ReaderLinks& links, std::chrono::milliseconds connectTimeOut);
    ~LinkWorker() override;

    void connectTcp(LinkId link, const QString& address, quint16 port);
    void openSerial(LinkId link, const QString& location);
    void closeLink(LinkId link);
    void send(LinkId link, const std::vector<std::uint8_t>& frame);
    // Closes every link without a word: the owner is going away.
    void closeAll();

    // For the channels: frames a read completed, stamped with that read's time.
    void accept(LinkId link, std::int64_t receivedMs, std::vector<ReceivedFrame>& frames);
    // Hands over what waits; called before every state change so frames keep their place.
    void flush();

    // Emits one of ReaderLinks' signals on the thread ReaderLinks lives on, after what was
    // reported before it, so its receivers never run on the I/O thread.
    void report(std::function<void(ReaderLinks&)> emitSignal);

    class Channel;

private:
    ReaderLinks& m_links;
    std::chrono::milliseconds m_connectTimeOut;
    std::map<LinkId, std::unique_ptr<Channel>> m_channels;
    FrameBatch m_batch;
    QTimer* m_flushTimer;
};

}  // namespace orvek
