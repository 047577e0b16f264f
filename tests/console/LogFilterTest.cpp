/*
 * Checks that TrafficLogModel's filter and LogSearch pick the same frames as a simple filter
 * worked out here. Random logs from RandomLog go into the model through Append. Passes works out
 * each frame's class bit and, when asked, does a case-insensitive search of the frame's hex dump
 * and decoded text. Each test compares the frame indices the model shows, read by ShownFrames,
 * with the indices Passes keeps. The model and the search do their work apart from the calling
 * code, so the tests wait on filtering() or caughtUp(), or call flush() or finishFiltering(),
 * before they read rows or counts.
 */
#include "console/log/LogSearch.h"
#include "console/log/Markup.h"
#include "console/log/TrafficLogModel.h"
#include "decoding/DecodeFrame.h"
#include "decoding/FrameClass.h"
#include "protocol/LogLines.h"
#include "tests/trafficlog/RandomLog.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace orvek {

// Gives gtest a readable form of an Answer in failure messages. The outcome's integer value
// indexes kNames, so the enumerators must be numbered in this order.
void PrintTo(const LogSearch::Answer& answer, std::ostream* out)
{
    static const char* const kNames[] = {"Found", "Wrapped", "NotFound", "Pending"};
    *out << kNames[static_cast<int>(answer.outcome)] << " " << answer.frame;
}

namespace {

// Milliseconds given to QTest::qWaitFor while waiting for a match counted on a frame logged later.
constexpr int kWaitMs = 5000;

using namespace frame_class;
using test::Bytes;
using test::Frame;
using test::LoggedFrame;
using test::RandomLog;

// Sends a logged frame to the model's entry point for its direction. Sent and NotSent frames both
// go through appendSent, and the flag tells them apart. link is the reader index and defaults to
// reader 0.
void Append(TrafficLogModel& model, const LoggedFrame& frame, std::int64_t msecs, std::uint16_t link = 0)
{
    if (frame.kind == FrameDirection::Received) {
        ReceivedFrame received;
        received.bytes = frame.bytes;
        model.appendReceived(msecs, received, link);
    } else {
        model.appendSent(msecs, frame.bytes, frame.kind == FrameDirection::Sent, link);
    }
}

// The straightforward filter: every frame's class worked out here, and its text made whole.
bool Passes(const LoggedFrame& frame, const LogFilterCriteria& criteria)
{
    std::uint8_t frameClass = 0;
    if (frame.kind == FrameDirection::Sent) frameClass = kSent;
    if (frame.kind == FrameDirection::NotSent) frameClass = kNotSent;
    // The class comes from the second byte, so every logged frame needs at least two bytes.
    const std::uint8_t code = frame.bytes[1];
    if (frame.kind == FrameDirection::Received) {
        // For received frames this code picks exactly one class bit. Any code not listed counts as
        // a reply.
        if (code == 80 || code == 90)
            frameClass = kPassing;
        else if (code == 81)
            frameClass = kStatus;
        else if (code == 83 || code == 85)
            frameClass = kOtherReport;
        else if (code == 255)
            frameClass = kErrorReply;
        else
            frameClass = kReply;
        // A bad checksum adds kChecksumMismatch on top of the reply class. Such a frame passes a
        // filter on either bit.
        if (ChecksumField(frame.bytes) != FrameSum(frame.bytes, 1, frame.bytes.size() - 7))
            frameClass |= kChecksumMismatch;
    }
    // classes is a bit mask, and sharing any one bit is enough to pass. Only(0) therefore hides
    // every frame.
    if ((frameClass & criteria.classes) == 0) return false;
    // The text only narrows the result when onlyMatches is set and the text is not empty.
    // Otherwise the class test alone decides.
    if (!criteria.onlyMatches || criteria.text.empty()) return true;
    // The searched text is the hex dump, followed for received frames by a newline and the decoded
    // line with its tags removed. This lets a search match across markup tags, but not from the
    // hex into the decoded part.
    QString text = QString::fromStdString(HexDump(frame.bytes));
    if (frame.kind == FrameDirection::Received)
        text += u'\n' + MarkupPlainText(QString::fromStdString(DecodeFrame(frame.bytes).line));
    return text.contains(QString::fromStdString(criteria.text), Qt::CaseInsensitive);
}

// Frames the model shows, each followed by its child line when it has one.
std::vector<std::size_t> ShownFrames(const TrafficLogModel& model)
{
    // A row at level 0 is a frame. Any other row is a child line, and its FrameRole must equal the
    // last frame seen. Only the frames are returned, in row order.
    std::vector<std::size_t> frames;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const auto frame = index.data(TrafficLogModel::FrameRole).toULongLong();
        const int level = index.data(TrafficLogModel::LevelRole).toInt();
        if (level == 0) {
            frames.push_back(frame);
        } else {
            EXPECT_FALSE(frames.empty());
            // A child line that appears before any frame is compared against an all-ones value, so
            // the check fails without reading back() of an empty vector.
            const std::size_t parent = frames.empty() ? ~std::size_t{0} : frames.back();
            EXPECT_EQ(parent, frame) << "a child line apart from its frame at row " << row;
        }
    }
    return frames;
}

// Criteria for classes only, with empty text and onlyMatches off.
LogFilterCriteria Only(std::uint8_t classes) { return {classes, "", false}; }

struct FilterCase {
    const char* name;
    LogFilterCriteria criteria;
};

// Each name becomes the gtest parameter name. The cases cover single and combined class bits, no
// bits, and text searches: hex spanning two bytes, hex starting at an odd digit, text spanning
// tags, accented text, no match, and a text given without onlyMatches.
const FilterCase kCases[] = {
    {"Everything", Only(kAll)},
    {"Replies", Only(kReply)},
    {"Passings", Only(kPassing)},
    {"StatusAndOtherReports", Only(kStatus | kOtherReport)},
    {"ErrorReplies", Only(kErrorReply)},
    {"ChecksumMismatches", Only(kChecksumMismatch)},
    {"SentAndNotSent", Only(kSent | kNotSent)},
    {"Nothing", Only(0)},
    {"TransponderId", {kAll, "123456", true}},
    {"TransponderIdAmongPassings", {kPassing, "5000017", true}},
    {"ErroreLowerCase", {kAll, "errore", true}},
    {"HexAcrossBytes", {kAll, "0d0a", true}},
    {"HexAtAnOddDigit", {kAll, "E240", true}},
    {"TextAcrossTags", {kAll, "Comando:\"4\"  Tipo:1", true}},
    {"AccentedText", {kStatus, "Umidità:3", true}},
    {"NoMatch", {kAll, "no such text", true}},
    {"SearchWithoutOnlyMatchesFiltersNothing", {kReply, "123456", false}},
};

class LogFilterTest : public testing::TestWithParam<FilterCase> {};

// Filtering a log that is already there, in slices, and lines that come while the filter is
// on: both must show what the straightforward filter shows.
TEST_P(LogFilterTest, ShowsWhatAStraightforwardFilterShows)
{
    const LogFilterCriteria& criteria = GetParam().criteria;
    // Three seeds give three different 600-frame logs. SCOPED_TRACE names the seed in any failure.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const auto log = RandomLog(seed, 600);
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (Passes(log[i], criteria)) expected.push_back(i);
        }

        TrafficLogModel before;
        // The tester checks the model's signals and indexes and reports problems as warnings
        // rather than failures.
        QAbstractItemModelTester tester(&before, QAbstractItemModelTester::FailureReportingMode::Warning);
        for (std::size_t i = 0; i < log.size(); ++i) Append(before, log[i], static_cast<std::int64_t>(i));
        // The whole log is flushed in before the filter is set, so this half tests filtering rows
        // that already exist. The second flush picks up what the finished filter left pending.
        before.flush();
        before.setFilter(criteria);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !before.filtering(); }));
        before.flush();
        EXPECT_EQ(ShownFrames(before), expected);
        EXPECT_EQ(before.shownFrameCount(), expected.size());

        TrafficLogModel during;
        // Here the filter is on before any frame arrives. Flushes every 97 frames (at i = 0, 97,
        // 194, ...) mix small and large insertions.
        during.setFilter(criteria);
        for (std::size_t i = 0; i < log.size(); ++i) {
            Append(during, log[i], static_cast<std::int64_t>(i));
            if (i % 97 == 0) during.flush();
        }
        during.flush();
        EXPECT_EQ(ShownFrames(during), expected);

        // Every seventh expected frame must map to a row and back to itself. The optional from
        // rowOfFrame is dereferenced, so a shown frame must have a row.
        for (std::size_t k = 0; k < expected.size(); k += 7)
            EXPECT_EQ(during.frameOfRow(*during.rowOfFrame(expected[k])), expected[k]);
    }
}

// The lambda turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Cases, LogFilterTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST(LogFilterModelTest, ClearingTheFilterShowsEveryFrameAgainAndClearEmptiesTheIndex)
{
    const auto log = RandomLog(7, 200);
    TrafficLogModel model;
    for (std::size_t i = 0; i < log.size(); ++i) Append(model, log[i], static_cast<std::int64_t>(i));
    model.setFilter(Only(kPassing));
    // finishFiltering() is used here in place of waiting, so the rows can be read straight away.
    model.finishFiltering();
    EXPECT_LT(model.shownFrameCount(), log.size());
    // A frame index past the end of the log has no row.
    EXPECT_FALSE(model.rowOfFrame(model.frameCount() + 5).has_value());
    // The counts are read straight after setFilter(Only(kAll)), with no flush or wait.
    model.setFilter(Only(kAll));
    EXPECT_EQ(model.shownFrameCount(), log.size());
    EXPECT_EQ(ShownFrames(model).size(), log.size());

    model.setFilter(Only(kPassing));
    model.finishFiltering();
    // clear() keeps the filter. The frame appended afterwards must be shown only if it is a
    // passing.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.shownFrameCount(), 0u);
    Append(model, log[0], 0);
    model.flush();
    EXPECT_EQ(ShownFrames(model).size(), Passes(log[0], Only(kPassing)) ? 1u : 0u);
}

// Reference indices for the first count frames of the log, as Passes judges them.
std::vector<std::size_t> Expected(const std::vector<LoggedFrame>& log, std::size_t count,
                                  const LogFilterCriteria& criteria)
{
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < count; ++i) {
        if (Passes(log[i], criteria)) expected.push_back(i);
    }
    return expected;
}

// A text search over a long log goes to worker threads in batches while frames keep coming,
// the filter changes half-way and the log is cleared under it: the frames shown must stay
// those of the straightforward filter, in order, and nothing freed may be read.
TEST(LogFilterModelTest, TextSearchOverManyBatchesKeepsUpWithTheLog)
{
    // 50,000 frames, 30,000 of them logged before the filter, so the text search runs in many
    // batches.
    const auto log = RandomLog(17, 50'000);
    const LogFilterCriteria transponder{kAll, "123456", true};
    const LogFilterCriteria errors{kAll, "errore", true};
    TrafficLogModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    std::size_t appended = 0;
    for (; appended < 30'000; ++appended) Append(model, log[appended], static_cast<std::int64_t>(appended));
    model.setFilter(transponder);
    // processEvents lets the search results be delivered. Each turn also logs up to 500 more
    // frames, clamped at the end of the log, so frames keep arriving while the filter catches up.
    while (model.filtering()) {
        QCoreApplication::processEvents();
        for (const std::size_t end = std::min(log.size(), appended + 500); appended < end; ++appended)
            Append(model, log[appended], static_cast<std::int64_t>(appended));
    }
    for (; appended < log.size(); ++appended) Append(model, log[appended], static_cast<std::int64_t>(appended));
    model.flush();
    EXPECT_EQ(ShownFrames(model), Expected(log, log.size(), transponder));

    // The filter is switched to errors and back before the first search can finish. The result
    // must be the transponder frames.
    model.setFilter(errors);
    QCoreApplication::processEvents();
    model.setFilter(transponder);
    QCoreApplication::processEvents();
    model.finishFiltering();
    EXPECT_EQ(ShownFrames(model), Expected(log, log.size(), transponder));

    // The log is cleared while the errors search is running, then refilled with 20,000 frames. The
    // filter stays on through the clear.
    model.setFilter(errors);
    QCoreApplication::processEvents();
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    for (std::size_t i = 0; i < 20'000; ++i) Append(model, log[i], static_cast<std::int64_t>(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.filtering(); }));
    model.flush();
    EXPECT_EQ(ShownFrames(model), Expected(log, 20'000, errors));
}

// The reader a frame of the random log comes from, when it is spread over three.
std::uint16_t ReaderOf(std::size_t frame) { return static_cast<std::uint16_t>(frame * 5 % 3); }

// A criteria without a link keeps every reader. With a link, the frame's reader from ReaderOf must
// equal it.
std::vector<std::size_t> ExpectedOfReader(const std::vector<LoggedFrame>& log, const LogFilterCriteria& criteria)
{
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (Passes(log[i], criteria) && (!criteria.link || ReaderOf(i) == *criteria.link)) expected.push_back(i);
    }
    return expected;
}

// A filter by reader, alone or with kinds and a text search, over frames logged before it and
// frames that come while it catches up.
TEST(LogFilterModelTest, ByReaderShowsOnlyThatReadersFramesOldAndNew)
{
    const auto log = RandomLog(29, 12'000);
    // Every case sets a link, because the loop below dereferences criteria.link.
    const LogFilterCriteria criteriaCases[] = {
        {kAll, "", false, 1},
        {kPassing | kReply, "", false, 2},
        {kAll, "7001", true, 0},
    };
    for (const LogFilterCriteria& criteria : criteriaCases) {
        SCOPED_TRACE(static_cast<int>(*criteria.link));
        TrafficLogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        // Three readers, matching the range 0 to 2 that ReaderOf gives.
        model.setReaders({{QStringLiteral("Finale"), QColor(Qt::red)},
                          {QStringLiteral("Arrivo"), QColor(Qt::blue)},
                          {QStringLiteral("Partenza"), QColor(Qt::darkGreen)}});
        std::size_t appended = 0;
        // Appends the frames from the current count up to end, each tagged with its reader.
        const auto appendUpTo = [&](std::size_t end) {
            for (; appended < end; ++appended)
                Append(model, log[appended], static_cast<std::int64_t>(appended), ReaderOf(appended));
        };
        appendUpTo(8'000);
        model.setFilter(criteria);
        while (model.filtering()) {
            QCoreApplication::processEvents();
            // Up to 300 more frames arrive on each turn of the event loop until the filter has
            // caught up.
            appendUpTo(std::min(log.size(), appended + 300));
        }
        appendUpTo(log.size());
        model.flush();
        const std::vector<std::size_t> expected = ExpectedOfReader(log, criteria);
        // A non-empty reference makes sure the equality below really tests something.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ShownFrames(model), expected);
        // Each shown frame must also report the chosen reader through frameLink.
        for (const std::size_t frame : ShownFrames(model)) ASSERT_EQ(model.frameLink(frame), *criteria.link);
    }
}

// Folding decoded lines while a filter is on keeps every shown frame's lines together.
TEST(LogFilterModelTest, CollapsingUnderAFilterKeepsFramesAndTheirLines)
{
    const auto log = RandomLog(5, 400);
    TrafficLogModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (std::size_t i = 0; i < log.size(); ++i) Append(model, log[i], static_cast<std::int64_t>(i));
    model.setFilter(Only(kPassing | kStatus));
    model.finishFiltering();
    const std::vector<std::size_t> shown = ShownFrames(model);
    const int rows = model.rowCount();
    // Collapsing these two rows is expected to remove one row each. Row 0 is a frame, and the
    // middle row is assumed to be one as well.
    model.setExpanded(model.rowCount() / 2, false);
    model.setExpanded(0, false);
    EXPECT_EQ(model.rowCount(), rows - 2);
    EXPECT_EQ(ShownFrames(model), shown);
    // After row 0 is collapsed, row 1 must be the second shown frame.
    EXPECT_EQ(model.frameOfRow(1), shown[1]);
    model.setAllExpanded(false);
    // With every frame collapsed there is one row per shown frame.
    EXPECT_EQ(model.rowCount(), static_cast<int>(shown.size()));
    model.setAllExpanded(true);
    EXPECT_EQ(model.rowCount(), rows);
    EXPECT_EQ(ShownFrames(model), shown);
    // Every fifth shown frame's first row must map back to the same frame.
    for (std::size_t k = 0; k < shown.size(); k += 5)
        EXPECT_EQ(model.frameOfRow(model.firstRowOfFrame(shown[k])), shown[k]);
}

// Counters and "N di M frame" hear of frames that the filter hides too.
TEST(LogFilterModelTest, HiddenFramesStillChangeTheCounts)
{
    TrafficLogModel model;
    // The filter keeps replies only, so the status frame (code 81) stays hidden.
    model.setFilter(Only(kReply));
    QSignalSpy counts(&model, &TrafficLogModel::countsChanged);
    Append(model, {FrameDirection::Received, Frame(81, Bytes(18, 0), true)}, 0);
    model.flush();
    // A hidden frame still raises countsChanged once and adds to frameCount.
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.frameCount(), 1u);
    // A flush with nothing new must not raise countsChanged again.
    model.flush();
    EXPECT_EQ(counts.count(), 1);
}

using Outcome = LogSearch::Answer::Outcome;

// Waits up to 10 seconds for the search to test every logged frame. A failing ASSERT ends only
// this helper, not the calling test.
void WaitUntilCaughtUp(const LogSearch& search)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.caughtUp(); }, 10'000));
}

TEST(LogSearchTest, CountsTheMatchesAndFindsThemBothWaysGoingRoundTheEnds)
{
    const auto log = RandomLog(11, 300);
    TrafficLogModel model;
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < log.size(); ++i) {
        Append(model, log[i], static_cast<std::int64_t>(i));
        if (Passes(log[i], {kAll, "7001", true})) matches.push_back(i);
    }
    ASSERT_GE(matches.size(), 2u);
    LogSearch search(&model);
    search.setCriteria(kAll, "7001");
    WaitUntilCaughtUp(search);
    EXPECT_EQ(search.matchCount(), matches.size());
    // Turns a frame index into the signed position that next() takes.
    const auto at = [](std::size_t frame) { return static_cast<std::int64_t>(frame); };
    const auto count = at(model.frameCount());
    struct Case {
        std::int64_t from;
        bool forward;
        LogSearch::Answer answer;
    };
    // A position of -1 forward finds the first match, and the end of the log backward finds the
    // last. Going past the last match forward, or past the first backward, wraps round and reports
    // Wrapped.
    const Case cases[] = {
        {-1, true, {Outcome::Found, matches.front()}},
        {at(matches[0]), true, {Outcome::Found, matches[1]}},
        {at(matches[1]), false, {Outcome::Found, matches[0]}},
        {at(matches.back()), true, {Outcome::Wrapped, matches.front()}},
        {count, false, {Outcome::Found, matches.back()}},
        {at(matches.front()), false, {Outcome::Wrapped, matches.back()}},
    };
    for (const Case& c : cases) EXPECT_EQ(search.next(c.from, c.forward), c.answer) << c.from << " " << c.forward;

    search.setCriteria(kAll, "no such text");
    WaitUntilCaughtUp(search);
    EXPECT_EQ(search.matchCount(), 0u);
    // With no match, either direction gives NotFound.
    EXPECT_EQ(search.next(-1, true).outcome, Outcome::NotFound);
    EXPECT_EQ(search.next(count, false).outcome, Outcome::NotFound);
}

// Two matches thousands of frames apart, tested by the workers in different batches: nothing
// is answered before the frames it depends on are tested; a kind not searched is skipped;
// frames logged later are counted as they come.
TEST(LogSearchTest, AnswersOnceTheFramesItDependsOnAreTested)
{
    constexpr std::size_t kFrames = 20'000;
    const std::size_t matches[] = {9'000, 15'000};
    // Every frame except the two matches is this status frame, so only the passing frame can hold
    // the searched text.
    const LoggedFrame status{FrameDirection::Received,
                             Frame(81, {26, 3, 4, 10, 11, 12, 0, 0, 0, 1, 3, 45, 0, 20, 126, 0, 23, 1}, true)};
    const LoggedFrame passing{
        FrameDirection::Received,
        Frame(80, {26, 3, 4, 10, 11, 12, 0, 0, 0, 7, 0, 1, 0xE2, 0x40, 0, 0, 1, 2, 0, 5, 0, 0, 0}, true)};
    TrafficLogModel model;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const bool match = i == matches[0] || i == matches[1];
        Append(model, match ? passing : status, static_cast<std::int64_t>(i));
    }
    model.flush();
    LogSearch search(&model);
    search.setCriteria(kAll, "123456");
    // Straight after setCriteria nothing has been tested, so both directions answer Pending and do
    // not guess.
    EXPECT_EQ(search.next(-1, true).outcome, Outcome::Pending);
    EXPECT_EQ(search.next(static_cast<std::int64_t>(kFrames), false).outcome, Outcome::Pending);
    WaitUntilCaughtUp(search);
    EXPECT_EQ(search.matchCount(), 2u);
    EXPECT_EQ(search.next(static_cast<std::int64_t>(matches[0]), true), (LogSearch::Answer{Outcome::Found, matches[1]}));
    EXPECT_EQ(search.next(static_cast<std::int64_t>(matches[1]), true),
              (LogSearch::Answer{Outcome::Wrapped, matches[0]}));

    // The extra passing frame becomes frame 20,000. The search must count it as it arrives, and
    // from frame 15,000 forward it is now found without wrapping.
    Append(model, passing, 0);
    model.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.matchCount() == 3u; }, kWaitMs));
    EXPECT_EQ(search.next(static_cast<std::int64_t>(matches[1]), true), (LogSearch::Answer{Outcome::Found, kFrames}));

    // The same text searched among statuses only finds nothing, because the matching frames are
    // passings.
    search.setCriteria(kStatus, "123456");
    WaitUntilCaughtUp(search);
    EXPECT_EQ(search.matchCount(), 0u);
}

// A search kept to one reader counts and finds that reader's matches only.
TEST(LogSearchTest, KeptToOneReaderFindsOnlyItsFrames)
{
    const auto log = RandomLog(11, 300);
    TrafficLogModel model;
    for (std::size_t i = 0; i < log.size(); ++i) Append(model, log[i], static_cast<std::int64_t>(i), ReaderOf(i));
    const LogFilterCriteria criteria{kAll, "7001", true, 2};
    const std::vector<std::size_t> matches = ExpectedOfReader(log, criteria);
    ASSERT_GE(matches.size(), 2u);
    // The reader-2 matches must be fewer than the matches on all readers, so the restriction
    // really removes frames.
    ASSERT_LT(matches.size(), ExpectedOfReader(log, {kAll, "7001", true}).size());
    LogSearch search(&model);
    search.setCriteria(kAll, "7001", 2);
    WaitUntilCaughtUp(search);
    EXPECT_EQ(search.matchCount(), matches.size());
    EXPECT_EQ(search.next(-1, true), (LogSearch::Answer{Outcome::Found, matches.front()}));
    EXPECT_EQ(search.next(static_cast<std::int64_t>(matches[0]), true),
              (LogSearch::Answer{Outcome::Found, matches[1]}));
    EXPECT_EQ(search.next(static_cast<std::int64_t>(matches.back()), true),
              (LogSearch::Answer{Outcome::Wrapped, matches.front()}));
}

// Clearing the log while the workers read it starts the search again on what comes next.
TEST(LogSearchTest, ClearingTheLogStartsAgain)
{
    const auto log = RandomLog(5, 30'000);
    TrafficLogModel model;
    for (std::size_t i = 0; i < log.size(); ++i) Append(model, log[i], static_cast<std::int64_t>(i));
    model.flush();
    LogSearch search(&model);
    search.setCriteria(kAll, "7001");
    // One turn of the event loop gets the search going over the 30,000 frames before the log is
    // cleared under it.
    QCoreApplication::processEvents();
    model.clear();
    // The clear resets the count and the tested frames at once, without waiting for the event
    // loop.
    EXPECT_EQ(search.matchCount(), 0u);
    EXPECT_EQ(search.testedFrames(), 0u);
    for (std::size_t i = 0; i < 100; ++i) Append(model, log[i], static_cast<std::int64_t>(i));
    model.flush();
    WaitUntilCaughtUp(search);
    EXPECT_EQ(search.matchCount(),
              static_cast<std::size_t>(std::count_if(log.begin(), log.begin() + 100,
                                                     [](const LoggedFrame& f) { return Passes(f, {kAll, "7001", true}); })));
}

}  // namespace
}  // namespace orvek
