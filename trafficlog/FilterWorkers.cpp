/*
 * Runs the filter on worker threads. submit queues a batch on both m_given and m_waiting. Each
 * worker pops a batch from m_waiting, tests its frames and marks it done. takeOldest hands results
 * back only from the front of m_given, so they come back in the order given. One mutex guards both
 * queues and the done flags.
 */
#include "trafficlog/FilterWorkers.h"

#include <algorithm>

namespace orvek {

unsigned FilterWorkers::hardwareThreads()
{
    // Asked once: the library reads it from the system each time.
    static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

FilterWorkers::FilterWorkers(const LogFilterCriteria& criteria, unsigned threadCount) : m_criteria(criteria)
{
    for (unsigned i = 0; i < threadCount; ++i) m_threads.emplace_back([this] { work(); });
}

FilterWorkers::~FilterWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex, so a worker checking its wait condition cannot miss it.
        m_stopping = true;
    }
    m_workGiven.notify_all();
    // Destroying each jthread joins it. A worker in the middle of a batch finishes it, but batches
    // still waiting are never started.
    m_threads.clear();  // joins
}

void FilterWorkers::submit(std::uint32_t first, std::vector<Frame> frames)
{
    // Shared ownership lets a batch sit in both queues and stay alive while a worker uses it.
    auto batch = std::make_shared<Batch>(Batch{first, std::move(frames), {}, false});
    {
        std::lock_guard lock(m_mutex);
        m_given.push_back(batch);
        m_waiting.push_back(std::move(batch));
    }
    m_workGiven.notify_one();
}

void FilterWorkers::feed(std::size_t& given, std::size_t end, const FramesOf& framesOf)
{
    // The queue is capped at kBatchesPerWorker × threads, for example 4 batches with 2 threads.
    // Given 0, end 10000 and kBatch 4096, the batches are [0,4096), [4096,8192) and [8192,10000).
    while (given < end && pending() < kBatchesPerWorker * m_threads.size()) {
        const std::size_t batchEnd = std::min(end, given + kBatch);
        submit(static_cast<std::uint32_t>(given), framesOf(given, batchEnd));
        given = batchEnd;
    }
}

std::size_t FilterWorkers::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_given.size();
}

std::optional<FilterWorkers::Result> FilterWorkers::takeOldest(std::chrono::nanoseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The wait returns at once when nothing is pending. The check below then returns nothing.
    if (!m_batchDone.wait_for(lock, timeout, [this] { return m_given.empty() || m_given.front()->done; }))
        return std::nullopt;
    if (m_given.empty()) return std::nullopt;
    const std::shared_ptr<Batch> batch = std::move(m_given.front());
    m_given.pop_front();
    // end = first + frame count, for example 4096 + 4096 = 8192.
    return Result{batch->first + batch->frames.size(), std::move(batch->passed)};
}

void FilterWorkers::work()
{
    LogFilter filter(m_criteria);
    for (;;) {
        std::shared_ptr<Batch> batch;
        {
            std::unique_lock lock(m_mutex);
            m_workGiven.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // Stopping is checked before the queue, so batches left waiting are dropped.
            if (m_stopping) return;
            batch = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        std::uint32_t number = batch->first;
        for (const Frame& frame : batch->frames) {
            // Only this worker writes passed, outside the lock, before the batch is marked done.
            if (filter.passes({frame.bytes, frame.size}, frame.frameClass, frame.link)) batch->passed.push_back(number);
            ++number;
        }
        {
            std::lock_guard lock(m_mutex);
            // done is set under the mutex so that takeOldest's check sees it together with the
            // finished passed list.
            batch->done = true;
        }
        m_batchDone.notify_all();
    }
}

}  // namespace orvek
