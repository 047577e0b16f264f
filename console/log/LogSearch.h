#pragma once

#include "trafficlog/SearchMatches.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvek {

class TrafficLogModel;

// The frames whose text holds the find bar's text, for its count of matches and for F3: the
// log's SearchMatches, tested a slice per event-loop turn (the filter workers decode) and then
// each frame as it comes.
class LogSearch : public QObject {
    Q_OBJECT
public:
    using Answer = SearchMatches::Answer;

    explicit LogSearch(const TrafficLogModel* log, QObject* parent = nullptr);
    ~LogSearch() override;

    // Frames of the classes, from link (nullopt: any), with the text (empty: no search) are
    // matches; starts again.
    void setCriteria(std::uint8_t classes, const std::string& text, std::optional<std::uint16_t> link = std::nullopt);
    bool active() const { return !m_matches.criteria().text.empty(); }

    std::size_t matchCount() const { return m_matches.count(); }
    std::size_t testedFrames() const { return m_matches.tested(); }
    // Every frame logged has been tested.
    bool caughtUp() const;

    // SearchMatches::next over the frames logged.
    Answer next(std::int64_t from, bool forward) const;

signals:
    // More frames tested, or the search started again.
    void progressed();

private:
    void scheduleSlice();
    void testSlice();
    void restart();

    const TrafficLogModel* m_log;
    SearchMatches m_matches;
    bool m_sliceQueued = false;
};

}  // namespace orvek
