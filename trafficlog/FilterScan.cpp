/*
 * Holds the non-template parts of FilterScan. restart and stopWorkers reset the scan's counters
 * and drop its workers, and WorkerFrames turns a range of stored frames into the pointer views the
 * workers read.
 */
#include "trafficlog/FilterScan.h"

#include <utility>

namespace orvek {

FilterScan::FilterScan(LogFilterCriteria criteria) : m_filter(std::move(criteria)) {}

void FilterScan::restart()
{
    // Drops the workers first, so no result from the earlier pass is taken afterwards.
    stopWorkers();
    m_tested = 0;
}

void FilterScan::stopWorkers()
{
    // Destroying the workers waits for the batches under way. Frames handed out but not taken back
    // are then given again from m_tested.
    m_workers.reset();
    m_givenToWorkers = m_tested;
}

std::vector<FilterWorkers::Frame> FilterScan::WorkerFrames(const FrameStore& store, std::size_t first,
                                                            std::size_t end)
{
    std::vector<FilterWorkers::Frame> frames;
    frames.reserve(end - first);
    for (std::size_t frame = first; frame < end; ++frame) {
        const auto bytes = store.bytes(frame);
        frames.push_back(
            {bytes.data(), static_cast<std::uint32_t>(bytes.size()), store.frameClass(frame), store.link(frame)});
    }
    return frames;
}

}  // namespace orvek
