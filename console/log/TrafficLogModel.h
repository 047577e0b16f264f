#pragma once

#include "decoding/FramePairing.h"
#include "protocol/Frame.h"
#include "session/Schema.h"
#include "trafficlog/FilterScan.h"
#include "trafficlog/FrameIndex.h"
#include "trafficlog/FrameStore.h"

#include <QAbstractListModel>
#include <QColor>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvek {

// A reader as the log names it: its frames carry its place in the window's list of readers
// (their link).
struct ReaderLabel {
    QString name;
    QColor colour;

    friend bool operator==(const ReaderLabel&, const ReaderLabel&) = default;
};

// The colour of the reader numbered number (0, 1, 2, ...) in the log: dark and apart from the
// log's own blue and green, repeating after eight.
QColor ReaderColour(std::size_t number);

// The traffic log as a flat list of lines: one frame line per frame sent or received, and
// under each received frame its decoded line (LevelRole 1). Keeps compact records (bytes,
// time stamp, class) and makes the markup text of a line only when it is asked for. Appended
// lines are queued and inserted at the next event-loop turn, or, while they keep coming, at
// most every kInsertInterval: at a serial line's rate one insertion (and one repaint) serves
// many frames. A received frame's decoded line can be collapsed away (one bit per frame);
// lines arrive expanded. With more than one reader, each frame line names the frame's reader in
// the reader's colour after the time stamp; with one, the lines do not name it.
//
// Rows map to frames through one index, m_shown: the frames shown in frame order, each with
// its one or two rows. A filter shows only some frames, each with both its lines; with none,
// every frame passes unread, so the index holds every frame as it comes and is refilled at
// once when every frame is shown again. Otherwise a scan of the filter over the log builds
// it in slices, so that the event loop keeps running over millions of frames. It holds
// because:
// - tested: every frame below m_scan.tested() has been tested, and exactly those that pass
//   are in m_shown; a frame that comes while the scan has caught up is tested as it comes,
//   one that comes while it has not waits for the scan;
// - with the workers: a text search catching up gives frames from m_scan.tested() on to worker
//   threads, which decode them; they reach m_shown only as their results are taken back in
//   order, and the workers stop before the bytes they read are freed;
// - inserted: the views know the rows below m_insertedRows, at most m_shown.rowCount(); the
//   rest are inserted at the next flush. A reset (a new filter, every line folded or unfolded,
//   clear) sets it to m_shown.rowCount().
class TrafficLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind : std::uint8_t { Sent, NotSent, Received };
    static constexpr std::chrono::milliseconds kInsertInterval{50};

    enum Role { LevelRole = Qt::UserRole + 1, HasChildRole, ExpandedRole, PlainTextRole, FrameRole };

    explicit TrafficLogModel(QObject* parent = nullptr);
    ~TrafficLogModel() override;

    // msecsSinceEpoch: when the frame was sent or received; shown in local time. link: the
    // reader's place in the list given to setReaders.
    void appendSent(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, bool taken,
                    std::uint16_t link = 0);
    void appendReceived(std::int64_t msecsSinceEpoch, const ReceivedFrame& frame, std::uint16_t link = 0);

    // The readers whose frames are logged, in link order; every line is made again.
    void setReaders(std::vector<ReaderLabel> readers);
    const std::vector<ReaderLabel>& readers() const { return m_readers; }
    // Whether lines, details and exports name each frame's reader: more than one is watched.
    bool namesReaders() const { return m_readers.size() > 1; }
    // The reader of a link, named "Lettore N" when the list has no entry for it.
    ReaderLabel readerOfLink(std::uint16_t link) const;
    ReaderLabel reader(std::size_t frame) const { return readerOfLink(m_store.link(frame)); }

    // The link of the frames logged from now on (a few entries per log, nothing per frame).
    void setLink(LinkKind link);
    // A frame as stored in a session file: the path of a session that is opened.
    void appendStored(const StoredFrame& frame);
    // frame < frameCount(); its bytes stay valid until the log is cleared.
    StoredFrame storedFrame(std::size_t frame) const;

    // Removes every line (one model reset, one repaint).
    void clear();

    // Inserts the queued lines now (done by itself at the next event-loop turn).
    void flush();

    // Frames logged, queued ones included.
    std::size_t frameCount() const;

    // row: a line of a received frame. Removes or inserts its decoded line.
    void setExpanded(int row, bool expanded);
    // One reset; the views find their frames again through frameOfRow and firstRowOfFrame.
    void setAllExpanded(bool expanded);

    // Filtering. Setting criteria resets the rows and starts testing every frame again.
    void setFilter(const LogFilterCriteria& criteria);
    const LogFilterCriteria& filter() const { return m_scan.criteria(); }
    // Frames shown so far (all frames when nothing is filtered), queued ones included.
    std::size_t shownFrameCount() const;
    // Whether frames logged before the filter changed are still being tested.
    bool filtering() const { return m_scan.tested() < m_store.size(); }
    // Tests every frame not yet tested, without returning to the event loop.
    void finishFiltering();

    // Frames.
    std::size_t frameOfRow(int row) const;
    // The row of a frame's first line, or of the first frame shown after it (the last row when
    // none is); 0 in an empty view.
    int firstRowOfFrame(std::size_t frame) const;
    // The row of a frame's first line; nullopt when the filter hides it.
    std::optional<int> rowOfFrame(std::size_t frame) const;
    // Every frame logged, queued ones included; their bytes stay where they are until the log
    // is cleared (modelAboutToBeReset comes first).
    const FrameStore& frames() const { return m_store; }
    std::span<const std::uint8_t> frameBytes(std::size_t frame) const { return m_store.bytes(frame); }
    std::int64_t frameMsecs(std::size_t frame) const { return m_store.msecs(frame); }
    std::uint8_t frameClass(std::size_t frame) const { return m_store.frameClass(frame); }
    std::uint16_t frameLink(std::size_t frame) const { return m_store.link(frame); }
    Kind frameKind(std::size_t frame) const;
    // A reply pairs with a command of its own link only.
    FramePairing::Pairing pairing(std::size_t frame, std::int64_t nowMsecs) const;
    // Heap held by the records, bytes and the index.
    std::size_t memoryBytes() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // While the filter tests older frames: how many it has tested of how many.
    void filterProgress(std::size_t tested, std::size_t total);
    // The frame and shown counts changed.
    void countsChanged();
    // setReaders gave other readers.
    void readersChanged();

private:
    void append(std::int64_t msecsSinceEpoch, std::span<const std::uint8_t> frame, FrameDirection direction,
                std::uint16_t link);
    void filterSlice();
    // Adds a frame that passed the filter to the index.
    void show(std::uint32_t frame) { m_shown.append(frame, rowsOf(frame)); }
    int rowsOf(std::size_t frame) const
    {
        return frameKind(frame) == Kind::Received && !m_store.collapsed(frame) ? 2 : 1;
    }
    std::string timeStamp(std::int64_t msecsSinceEpoch) const;
    std::string lineText(std::size_t frame, int level) const;
    std::string frameLine(std::size_t frame) const;

    FrameStore m_store;
    // (first frame, link), in frame order; the last one holds for frames still to come.
    std::vector<std::pair<std::size_t, LinkKind>> m_linkRuns;
    std::vector<FramePairing> m_pairings;  // by link, as far as the last link logged
    std::vector<ReaderLabel> m_readers;
    std::vector<std::string> m_readerRuns;  // by link: the reader's name as a frame line shows it
    FilterScan m_scan;
    FrameIndex m_shown;
    int m_insertedRows = 0;
    std::size_t m_announcedFrames = 0;  // frames logged when countsChanged was last emitted
    bool m_flushQueued = false;
    QElapsedTimer m_sinceFlush;
    bool m_sliceQueued = false;
    QLocale m_locale;
    QString m_dateFormat;  // the user's short date format, read once
};

}  // namespace orvek
