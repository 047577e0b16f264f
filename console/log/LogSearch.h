#pragma once

#include "console/FilterWorkers.h"
#include "console/FrameIndex.h"
#include "console/LogFilter.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvek {

class TrafficLogModel;

// The frames whose text holds the find bar's text, for its count of matches and for F3. The
// log is tested from its first frame on by the filter workers, a slice per event-loop turn,
// and then each frame as it comes; the matches are kept as frame numbers (4 bytes each), so
// that F3 is a lookup once the frames it depends on are tested.
class LogSearch : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Outcome { Found, Wrapped, NotFound, Pending };
        Outcome outcome = Outcome::NotFound;
        std::size_t frame = 0;  // Found and Wrapped only

        friend bool operator==(const Answer&, const Answer&) = default;
    };

    explicit LogSearch(const TrafficLogModel* log, QObject* parent = nullptr);
    ~LogSearch() override;

    // Frames of the classes with the text (empty: no search) are matches; starts again.
    void setCriteria(std::uint8_t classes, const std::string& text);
    bool active() const { return !m_criteria.text.empty(); }

    std::size_t matchCount() const { return m_matches.size(); }
    std::size_t testedFrames() const { return m_tested; }
    // Every frame logged has been tested.
    bool caughtUp() const;

    // The first match after from (forward) or before it, going round the log's end (Wrapped)
    // when there is none on that side; Pending while a frame it depends on is not yet tested.
    // from may be -1 or the frame count.
    Answer next(std::int64_t from, bool forward) const;

signals:
    // More frames tested, or the search started again.
    void progressed();

private:
    void scheduleSlice();
    void testSlice();
    void stopWorkers();
    void restart();

    const TrafficLogModel* m_log;
    LogFilterCriteria m_criteria;
    LogFilter m_filter;
    FrameIndex m_matches;
    std::size_t m_tested = 0;
    std::unique_ptr<FilterWorkers> m_workers;
    std::size_t m_givenToWorkers = 0;
    bool m_sliceQueued = false;
};

}  // namespace orvek
