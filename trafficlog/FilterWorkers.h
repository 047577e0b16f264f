#pragma once

#include "trafficlog/LogFilter.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvek {

// Tests frames against a filter on worker threads, a batch at a time, and hands the results
// back in the order the batches were given: a text search decodes every frame, which one
// thread does too slowly over millions of them. The frames' bytes must stay where they are
// until the workers are destroyed.
class FilterWorkers {
public:
    struct Frame {
        const std::uint8_t* bytes;
        std::uint32_t size;
        std::uint8_t frameClass;
        std::uint16_t link = 0;
    };
    struct Result {
        std::size_t end;                    // the number after the batch's last frame
        std::vector<std::uint32_t> passed;  // in frame order
    };

    // A batch takes about a millisecond; two per worker keep them busy between the event
    // loop's slices.
    static constexpr std::size_t kBatch = 4096;
    static constexpr std::size_t kBatchesPerWorker = 2;
    using FramesOf = std::function<std::vector<Frame>(std::size_t first, std::size_t end)>;

    // One worker per hardware thread unless told otherwise.
    explicit FilterWorkers(const LogFilterCriteria& criteria, unsigned threadCount = hardwareThreads());
    static unsigned hardwareThreads();
    // Waits for the batches under way (a few milliseconds at most) and stops the workers.
    ~FilterWorkers();

    FilterWorkers(const FilterWorkers&) = delete;
    FilterWorkers& operator=(const FilterWorkers&) = delete;

    // frames: the frames numbered first, first + 1, ...
    void submit(std::uint32_t first, std::vector<Frame> frames);
    // Gives frames from given up to end in batches, keeping the workers a few batches ahead;
    // given moves past what was given.
    void feed(std::size_t& given, std::size_t end, const FramesOf& framesOf);
    // Batches given and not yet taken back.
    std::size_t pending() const;
    // The oldest batch's result once it is done, waiting at most timeout for it; nothing when
    // it is not done by then or no batch is pending.
    std::optional<Result> takeOldest(std::chrono::nanoseconds timeout);

private:
    struct Batch {
        std::uint32_t first;
        std::vector<Frame> frames;
        std::vector<std::uint32_t> passed;
        bool done = false;
    };

    void work();

    const LogFilterCriteria m_criteria;
    mutable std::mutex m_mutex;
    std::condition_variable m_workGiven;
    std::condition_variable m_batchDone;
    std::deque<std::shared_ptr<Batch>> m_given;    // every batch not taken back, oldest first
    std::deque<std::shared_ptr<Batch>> m_waiting;  // those no worker has started
    bool m_stopping = false;
    std::vector<std::jthread> m_threads;
};

}  // namespace orvek
