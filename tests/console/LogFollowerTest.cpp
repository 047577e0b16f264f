/*
 * Checks LogFollower, which keeps a TrafficLogView scrolled to its newest row as frames arrive.
 * Each test starts from a shown 600×200 view holding 40 status frames, with a follower attached to
 * it. Following is switched on and off through the follower's checkable action. Scrolling up or
 * clicking a line pauses it: the action is unticked while on() stays true. Pressing End or ticking
 * the action again resumes following.
 */
#include "console/log/LogFollower.h"

#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"

#include <QAction>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvek {
namespace {

// Builds a status frame from n. The checksum is the sum of every byte after the first, appended as
// four bytes with the most significant first, followed by CR LF. n fills two bytes, so successive
// frames differ.
ReceivedFrame Status(std::uint8_t n)
{
    ReceivedFrame frame;
    frame.bytes = {0x00, 0x51, 0x01, 26, 3, 4, 5, 6, n, 0, 0, 0, n, 3, 40, 0, 20, 126, 0, 23, 1};
    std::uint32_t sum = 0;
    for (std::size_t i = 1; i < frame.bytes.size(); ++i) sum += frame.bytes[i];
    for (const int shift : {24, 16, 8, 0}) frame.bytes.push_back(static_cast<std::uint8_t>(sum >> shift));
    frame.bytes.push_back(0x0D);
    frame.bytes.push_back(0x0A);
    return frame;
}

class LogFollowerTest : public ::testing::Test {
protected:
    LogFollowerTest()
    {
        m_view.setModel(&m_log);
        m_view.resize(600, 200);
        m_view.show();
        m_follower = new LogFollower(&m_view, &m_view);
        addFrames(40);
    }

    void addFrames(int count)
    {
        // m_frames is both the timestamp and a running count, so frames added across calls keep
        // rising times.
        for (int i = 0; i < count; ++i) m_log.appendReceived(m_frames++, Status(static_cast<std::uint8_t>(i)));
        // What the event loop does within the model's insertion interval.
        m_log.flush();
        QCoreApplication::processEvents();
    }

    QScrollBar* bar() { return m_view.verticalScrollBar(); }
    // True when the scroll bar is at its maximum, meaning the newest line is in view.
    bool atBottom() { return bar()->value() == bar()->maximum(); }

    TrafficLogModel m_log;
    TrafficLogView m_view;
    LogFollower* m_follower = nullptr;
    std::int64_t m_frames = 0;
};

TEST_F(LogFollowerTest, OffByDefaultLeavesTheViewWhereItIs)
{
    EXPECT_FALSE(m_follower->on());
    EXPECT_EQ(bar()->value(), 0);
    addFrames(10);
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(LogFollowerTest, FollowingKeepsTheNewestLineInView)
{
    m_follower->action()->setChecked(true);
    EXPECT_TRUE(atBottom());
    for (int turn = 0; turn < 3; ++turn) {
        addFrames(5);
        EXPECT_TRUE(atBottom()) << turn;
    }
    EXPECT_TRUE(m_follower->following());
    EXPECT_FALSE(m_follower->paused());
}

TEST_F(LogFollowerTest, ScrollingUpPausesAndEndResumes)
{
    m_follower->action()->setChecked(true);
    // Scrolls up by three rows away from the bottom.
    bar()->setValue(bar()->value() - 3 * TrafficLogView::kRowHeight);
    EXPECT_TRUE(m_follower->paused());
    EXPECT_FALSE(m_follower->action()->isChecked());
    EXPECT_TRUE(m_follower->on());
    const int held = bar()->value();
    addFrames(5);
    EXPECT_EQ(bar()->value(), held);

    // End goes back to the bottom, which ends the pause. processEvents lets the follower react
    // before the checks.
    QTest::keyClick(&m_view, Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_follower->paused());
    EXPECT_TRUE(m_follower->following());
    addFrames(5);
    EXPECT_TRUE(atBottom());
}

TEST_F(LogFollowerTest, ChoosingALinePausesAndTickingAgainResumes)
{
    m_follower->action()->setChecked(true);
    // Clicks the centre of the fourth-to-last row.
    const QRect line = m_view.visualRect(m_log.index(m_log.rowCount() - 4));
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_TRUE(m_follower->paused());
    addFrames(5);
    EXPECT_FALSE(atBottom());

    m_follower->action()->setChecked(true);
    EXPECT_FALSE(m_follower->paused());
    EXPECT_TRUE(atBottom());
}

TEST_F(LogFollowerTest, UntickingTurnsItOffWithoutAPause)
{
    m_follower->action()->setChecked(true);
    m_follower->action()->setChecked(false);
    EXPECT_FALSE(m_follower->on());
    EXPECT_FALSE(m_follower->paused());
    // Once the follower is off, reaching the bottom with End does not start following.
    QTest::keyClick(&m_view, Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_follower->following());
}

}  // namespace
}  // namespace orvek
