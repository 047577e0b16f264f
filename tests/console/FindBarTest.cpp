#include "console/log/FindBar.h"

#include "console/log/MarkupDelegate.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"
#include "tests/monitoring/ReportFrames.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orvek {
namespace {

constexpr int kWaitMs = 5000;

// A passing report (code 80) of the transponder given.
ReceivedFrame Passing(std::uint32_t transponder)
{
    test::PassingFields fields;
    fields.transponder = transponder;
    return ToReceivedFrame(test::PassingFrame(fields));
}

class FindBarTest : public ::testing::Test {
protected:
    FindBarTest()
    {
        m_view->setModel(&m_log);
        auto* layout = new QVBoxLayout(&m_page);
        layout->addWidget(m_view);
        layout->addWidget(m_bar);
        // Whoever holds the bar places its count and progress (the window: in its status bar).
        layout->addWidget(m_bar->countLabel());
        layout->addWidget(m_bar->progress());
        m_page.resize(700, 400);
        m_page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_page));
    }

    // count passings of transponder 7, with 123456 at the frames given.
    void appendPassings(std::size_t count, const std::vector<std::size_t>& matches)
    {
        std::size_t next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const bool match = next < matches.size() && matches[next] == i;
            if (match) ++next;
            m_log.appendReceived(static_cast<std::int64_t>(i), Passing(match ? 123456 : 7));
        }
        m_log.flush();
    }

    std::size_t currentFrame() const { return m_view->currentIndex().data(TrafficLogModel::FrameRole).toULongLong(); }
    MarkupDelegate* delegate() const { return static_cast<MarkupDelegate*>(m_view->itemDelegate()); }

    TrafficLogModel m_log;
    QWidget m_page;
    TrafficLogView* m_view = new TrafficLogView(&m_page);
    FindBar* m_bar = new FindBar(&m_log, m_view, delegate(), &m_page);
};

// F3 goes from match to match, round the end with a notice, and says when nothing matches;
// the bar counts the matches.
TEST_F(FindBarTest, FindNextGoesRoundTheEndAndSaysWhenNothingMatches)
{
    appendPassings(50, {10, 30});
    m_bar->findAction()->trigger();
    m_bar->setSearchText("123456");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bar->matchText() == QString("2 corrispondenze"); }, kWaitMs));

    struct Step {
        QAction* action;
        std::size_t frame;
        const char* notice;
    };
    const Step steps[] = {
        {m_bar->findNextAction(), 10, ""},
        {m_bar->findNextAction(), 30, ""},
        {m_bar->findNextAction(), 10, "Ricerca ripresa dall'inizio"},
        {m_bar->findPreviousAction(), 30, "Ricerca ripresa dalla fine"},
        {m_bar->findPreviousAction(), 10, ""},
    };
    for (const Step& step : steps) {
        step.action->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return currentFrame() == step.frame; }, kWaitMs)) << step.frame;
        EXPECT_EQ(m_bar->noticeText(), QString(step.notice)) << step.frame;
    }

    m_bar->setSearchText("999999");
    m_bar->findNextAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bar->noticeText() == QString("non trovato"); }, kWaitMs));
    EXPECT_EQ(currentFrame(), 10u);
    EXPECT_EQ(m_bar->matchText(), QString("0 corrispondenze"));
}

// The reader choice is offered only with more than one reader. Choosing one filters the log to
// its frames and keeps F3 to them; "Tutti i frame" brings every reader back, and so does a
// chosen reader leaving the list.
TEST_F(FindBarTest, ReaderChoiceFiltersTheLogAndKeepsFindToThatReader)
{
    // Frames 0 to 3 from the first reader, 4 to 9 from the second; 123456 at 2, 5 and 8.
    for (std::size_t i = 0; i < 10; ++i) {
        const bool match = i == 2 || i == 5 || i == 8;
        m_log.appendReceived(static_cast<std::int64_t>(i), Passing(match ? 123456 : 7), i < 4 ? 0 : 1);
    }
    m_log.flush();
    const auto action = [this](const char* name) { return m_bar->showMenu()->findChild<QAction*>(name); };
    EXPECT_EQ(action("showAllReaders"), nullptr);
    m_log.setReaders({{"Finale", QColor(Qt::red)}});
    EXPECT_EQ(action("showAllReaders"), nullptr);
    m_log.setReaders({{"Finale", QColor(Qt::red)}, {"Arrivo", QColor(Qt::blue)}});
    ASSERT_NE(action("showAllReaders"), nullptr);
    EXPECT_TRUE(action("showAllReaders")->isChecked());
    ASSERT_NE(action("showReader1"), nullptr);
    EXPECT_EQ(action("showReader1")->text(), QString("Arrivo"));

    action("showReader1")->trigger();
    EXPECT_EQ(m_log.filter().link, std::optional<std::uint16_t>(1));
    m_log.finishFiltering();
    EXPECT_EQ(m_log.shownFrameCount(), 6u);

    m_bar->findAction()->trigger();
    m_bar->setSearchText("123456");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bar->matchText() == QString("2 corrispondenze"); }, kWaitMs));
    for (const std::size_t frame : {5u, 8u, 5u}) {
        m_bar->findNextAction()->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return currentFrame() == frame; }, kWaitMs)) << frame;
    }

    m_bar->showMenu()->findChild<QAction*>("showAll")->trigger();
    EXPECT_EQ(m_log.filter().link, std::nullopt);
    EXPECT_TRUE(action("showAllReaders")->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bar->matchText() == QString("3 corrispondenze"); }, kWaitMs));

    action("showReader1")->trigger();
    EXPECT_EQ(m_log.filter().link, std::optional<std::uint16_t>(1));
    m_log.setReaders({{"Finale", QColor(Qt::red)}});
    EXPECT_EQ(action("showReader1"), nullptr);
    EXPECT_EQ(m_log.filter().link, std::nullopt);
}

// Over a long log F3 returns at once and the match is selected when the workers reach it; a
// second F3 before then replaces the first.
TEST_F(FindBarTest, FindNextDoesNotWaitForItsAnswer)
{
    appendPassings(300'000, {250'000, 299'000});
    m_bar->findAction()->trigger();
    m_bar->setSearchText("123456");
    m_bar->findNextAction()->trigger();
    EXPECT_EQ(m_bar->noticeText(), QString("Ricerca in corso…"));
    EXPECT_FALSE(m_view->currentIndex().isValid());
    m_bar->findPreviousAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->currentIndex().isValid(); }, 20'000));
    EXPECT_EQ(currentFrame(), 299'000u);
    EXPECT_EQ(m_bar->noticeText(), QString());
}

// Escape in the log or in the bar closes it and takes the highlights and the count away;
// opening it again brings them back.
TEST_F(FindBarTest, EscapeClosesTheBarAndClearsTheHighlights)
{
    appendPassings(5, {2});
    for (QWidget* focus : {static_cast<QWidget*>(m_view), static_cast<QWidget*>(m_bar->findChild<QLineEdit*>("findText"))}) {
        m_bar->findAction()->trigger();
        m_bar->setSearchText("123456");
        ASSERT_TRUE(m_bar->isVisible());
        EXPECT_EQ(delegate()->highlight(), QString("123456"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_bar->matchText() == QString("1 corrispondenza"); }, kWaitMs));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(m_bar->isVisible()) << focus->objectName().toStdString();
        EXPECT_TRUE(delegate()->highlight().isEmpty());
        EXPECT_TRUE(m_bar->matchText().isEmpty());
    }
    m_bar->findNextAction()->trigger();
    EXPECT_TRUE(m_bar->isVisible());
    EXPECT_EQ(delegate()->highlight(), QString("123456"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentFrame() == 2u; }, kWaitMs));
}

}  // namespace
}  // namespace orvek
