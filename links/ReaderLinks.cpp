/*
 * Gives the owner's thread a front for the links. It starts a thread, moves a LinkWorker onto it,
 * and forwards each call to the worker as a queued lambda holding copies of the arguments. Calls
 * therefore run on the worker's thread in the order they were made. The destructor closes and
 * deletes the worker on its own thread, then stops the thread.
 */
#include "links/ReaderLinks.h"

#include "links/LinkWorker.h"

#include <QMetaObject>
#include <QThread>

#include <vector>

namespace orvek {

ReaderLinks::ReaderLinks(QObject* parent, std::chrono::milliseconds connectTimeOut)
    : QObject(parent), m_thread(new QThread(this)), m_worker(new LinkWorker(*this, connectTimeOut))
{
    // FrameBatch and LinkId must be registered as metatypes to travel through queued signals.
    qRegisterMetaType<FrameBatch>();
    qRegisterMetaType<LinkId>("orvek::LinkId");
    m_thread->setObjectName("orvek-links");
    // The worker has no parent so it can be moved, and its flush timer moves with it as a child.
    // It is moved before the thread starts.
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

ReaderLinks::~ReaderLinks()
{
    // The links go on their own thread, where their sockets and timers live.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker] {
            worker->closeAll();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void ReaderLinks::connectTcp(LinkId link, const QString& address, quint16 port)
{
    // The worker lives on another thread, so the lambda is queued there and not run here.
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, link, address, port] { worker->connectTcp(link, address, port); });
}

void ReaderLinks::openSerial(LinkId link, const QString& location)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, link, location] { worker->openSerial(link, location); });
}

void ReaderLinks::closeLink(LinkId link)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, link] { worker->closeLink(link); });
}

void ReaderLinks::send(LinkId link, std::span<const std::uint8_t> frame)
{
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, link, bytes = std::vector<std::uint8_t>(frame.begin(), frame.end())] {
                                  worker->send(link, bytes);
                              });
}

}  // namespace orvek
