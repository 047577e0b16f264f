/*
 * Tests for TrafficLogView, the row view over TrafficLogModel, covering key and mouse navigation,
 * expanding and collapsing frames, scrolling, painting and colours, clipboard copy and reader
 * names. Each appended frame gives two rows while expanded: the frame line at row 2k and its
 * decoded line at row 2k+1. That is why 50 passings give 100 rows and why row 61 is frame 30's
 * decoded line. Most tests use the fixture, which shows a view about twelve rows tall and feeds it
 * through appendPassings; render() paints the viewport into an image so pixels and delegate calls
 * can be checked without waiting for the event loop.
 */
#include "console/log/TrafficLogView.h"

#include "console/log/FrameDetailsPane.h"
#include "console/log/MarkupDelegate.h"
#include "console/log/TrafficLogModel.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A passing report (code 80): its decoded line has the widest markup of all.
ReceivedFrame Passing(std::uint8_t readerId)
{
    // Only the fourth byte depends on the argument, so every passing has the same length and
    // markup. The checksum and terminator are added after the fixed bytes.
    ReceivedFrame frame;
    frame.bytes = {0x00, 0x50, readerId, 26, 3, 4, 5, 6, 7, 0, 0, 0, 1, 0, 1, 0xE2, 0x40, 0, 0, 0, 9, 1, 0x2C, 1, 0, 0};
    std::uint32_t sum = 0;
    // The checksum is the 32-bit sum of every byte except the first, taken before the checksum
    // itself is appended.
    for (std::size_t i = 1; i < frame.bytes.size(); ++i) sum += frame.bytes[i];
    // The sum is stored high byte first: shift 24 gives the most significant byte and shift 0 the
    // least.
    for (const int shift : {24, 16, 8, 0}) frame.bytes.push_back(static_cast<std::uint8_t>(sum >> shift));
    // CR LF ends the frame, after the checksum.
    frame.bytes.push_back(0x0D);
    frame.bytes.push_back(0x0A);
    return frame;
}

// Delegate that counts its paint calls, so a test can check how many rows a render actually drew.
class CountingDelegate : public MarkupDelegate {
public:
    using MarkupDelegate::MarkupDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++paints;
        MarkupDelegate::paint(painter, option, index);
    }
    // This is mutable because paint is const.
    mutable int paints = 0;
};

// Event filter that counts paint events reaching the widget it is installed on.
class CountingPaints : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the event through, so the count does not change what is painted.
        return false;
    }
    int paints = 0;
};

class TrafficLogViewTest : public ::testing::Test {
protected:
    TrafficLogViewTest()
    {
        m_view.setModel(&m_model);
        // Twelve rows high plus both frame borders and 20 more pixels; rowsInView derives the page
        // size from the resulting viewport.
        m_view.resize(400, 12 * TrafficLogView::kRowHeight + 2 * m_view.frameWidth() + 20);
        m_view.show();
        // If exposure fails the test still runs, but geometry-based checks may not hold.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    void appendPassings(int count)
    {
        // The loop index is both the first argument and the reader byte, so a second call reuses
        // the same values.
        for (int i = 0; i < count; ++i) m_model.appendReceived(i, Passing(static_cast<std::uint8_t>(i)));
        m_model.flush();
        // flush hands the frames to the view; processEvents lets the view handle the inserted rows
        // before the test reads scroll bars or the selection.
        QCoreApplication::processEvents();
    }

    void makeCurrent(int row) { m_view.setCurrentIndex(m_model.index(row)); }
    int currentRow() const { return m_view.currentIndex().row(); }
    // Integer division counts only whole rows, so it is also the number of rows a page key moves.
    int rowsInView() const { return m_view.viewport()->height() / TrafficLogView::kRowHeight; }

    QImage render()
    {
        // Rendering into an image runs the delegate synchronously, unlike update(), which only
        // schedules a paint.
        QImage image(m_view.viewport()->size(), QImage::Format_RGB32);
        m_view.viewport()->render(&image);
        return image;
    }

    TrafficLogModel m_model;
    TrafficLogView m_view;
};

TEST_F(TrafficLogViewTest, IsTheLogView) { EXPECT_EQ(m_view.objectName(), "TRV_rx"); }

TEST_F(TrafficLogViewTest, AppendingMovesNeitherSelectionNorScrollBars)
{
    // 100 passings give 200 rows, enough to scroll past the 12 rows in sight.
    appendPassings(100);
    makeCurrent(7);
    m_view.verticalScrollBar()->setValue(5 * TrafficLogView::kRowHeight);
    m_view.horizontalScrollBar()->setValue(m_view.horizontalScrollBar()->maximum() / 2);
    const int vertical = m_view.verticalScrollBar()->value();
    const int horizontal = m_view.horizontalScrollBar()->value();
    ASSERT_GT(horizontal, 0);

    // Together with the first 100 this gives 200 frames, or 400 expanded rows.
    appendPassings(100);
    EXPECT_EQ(m_model.rowCount(), 400);
    EXPECT_EQ(currentRow(), 7);
    EXPECT_TRUE(m_view.selectionModel()->isSelected(m_model.index(7)));
    EXPECT_EQ(m_view.verticalScrollBar()->value(), vertical);
    EXPECT_EQ(m_view.horizontalScrollBar()->value(), horizontal);
}

// Rows added below the view move only the scroll bar: the view's lines are not repainted, nor
// anything behind the bar.
TEST(TrafficLogViewRepaint, RowsBelowTheViewRepaintOnlyTheScrollBar)
{
    // The view has a parent window so that paints of the window around it can be counted too.
    QWidget window;
    TrafficLogModel model;
    auto* view = new TrafficLogView(&window);
    view->setModel(&model);
    // The view fills only the top twelve rows of the 400-pixel window, so 80 rows extend well
    // below it.
    view->setGeometry(0, 0, 400, 12 * TrafficLogView::kRowHeight);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 40; ++i) model.appendReceived(i, Passing(1));
    model.flush();
    // This lets the paints from showing and the first rows settle before the counters are
    // installed.
    QTest::qWait(50);

    CountingPaints windowPaints;
    CountingPaints viewPaints;
    CountingPaints linePaints;
    CountingPaints barPaints;
    window.installEventFilter(&windowPaints);
    view->installEventFilter(&viewPaints);
    view->viewport()->installEventFilter(&linePaints);
    view->verticalScrollBar()->installEventFilter(&barPaints);
    // All ten frames land after the existing 80 rows, outside the visible twelve.
    for (int i = 0; i < 10; ++i) model.appendReceived(i, Passing(1));
    model.flush();
    // The bar must change its range, so at least one paint of it is expected. The further 50 ms
    // catch any late repaints of the other widgets.
    EXPECT_TRUE(QTest::qWaitFor([&] { return barPaints.paints > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(linePaints.paints, 0);
    EXPECT_EQ(viewPaints.paints, 0);
    EXPECT_EQ(windowPaints.paints, 0);
}

TEST_F(TrafficLogViewTest, AtTheEndAppendingDoesNotFollowTheNewLines)
{
    appendPassings(50);
    m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum());
    const int bottom = m_view.verticalScrollBar()->value();
    appendPassings(50);
    EXPECT_EQ(m_view.verticalScrollBar()->value(), bottom);
    EXPECT_GT(m_view.verticalScrollBar()->maximum(), bottom);
    // In pixel scroll mode the top row is the value divided by the row height. For example, a
    // value of 88 rows' height puts row 88 at the top.
    EXPECT_EQ(m_view.indexAt(QPoint(30, 0)).row(), bottom / TrafficLogView::kRowHeight);
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    int from;
    int to;  // -1: the page size below or above from
};

// Fixture plus parameters: each KeyCase runs MovesTheCurrentRow with 50 passings, rows 0 to 99.
class TrafficLogKeyTest : public TrafficLogViewTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TrafficLogKeyTest, MovesTheCurrentRow)
{
    appendPassings(50);
    makeCurrent(GetParam().from);
    m_view.setFocus();
    QTest::keyClick(&m_view, GetParam().key);
    int expected = GetParam().to;
    // A page key moves by rowsInView whole rows. The near-end and near-top cases give explicit
    // targets because the move stops at row 99 or 0.
    if (GetParam().key == Qt::Key_PageDown && expected < 0) expected = GetParam().from + rowsInView();
    if (GetParam().key == Qt::Key_PageUp && expected < 0) expected = GetParam().from - rowsInView();
    EXPECT_EQ(currentRow(), expected);
    EXPECT_TRUE(m_view.selectionModel()->isSelected(m_model.index(expected)));
    // The new current row is brought into view.
    const QRect rect = m_view.visualRect(m_model.index(expected));
    // The whole row rectangle must be within the viewport, not just partly visible.
    EXPECT_GE(rect.top(), 0);
    EXPECT_LE(rect.bottom(), m_view.viewport()->height() - 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, TrafficLogKeyTest,
                         ::testing::Values(KeyCase{"Down", Qt::Key_Down, 10, 11}, KeyCase{"Up", Qt::Key_Up, 10, 9},
                                           KeyCase{"UpAtTheTop", Qt::Key_Up, 0, 0},
                                           KeyCase{"DownAtTheEnd", Qt::Key_Down, 99, 99},
                                           KeyCase{"PageDown", Qt::Key_PageDown, 20, -1},
                                           KeyCase{"PageDownNearTheEnd", Qt::Key_PageDown, 95, 99},
                                           KeyCase{"PageUp", Qt::Key_PageUp, 60, -1},
                                           KeyCase{"PageUpNearTheTop", Qt::Key_PageUp, 3, 0},
                                           KeyCase{"Home", Qt::Key_Home, 40, 0}, KeyCase{"End", Qt::Key_End, 4, 99}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Reads the model's expanded flag; the view is not asked.
bool Expanded(const QModelIndex& index) { return index.data(TrafficLogModel::ExpandedRole).toBool(); }

// Each case sets up frame 4 (rows 8 and 9), presses one key on a given current row and states the
// expected expansion, row count, current row and sideways scroll.
struct ExpanderKeyCase {
    const char* name;
    Qt::Key key;
    int current;  // in 50 expanded passings; row 9 collapsed first when collapsedFirst
    bool collapsedFirst;
    bool expandedAfter;  // the state of frame 4 (rows 8 and 9) after the key
    int currentAfter;
    bool scrollsSideways;
};

class TrafficLogExpanderKeyTest : public TrafficLogViewTest, public ::testing::WithParamInterface<ExpanderKeyCase> {};

TEST_P(TrafficLogExpanderKeyTest, CollapsesOrExpandsTheCurrentFrame)
{
    const ExpanderKeyCase& param = GetParam();
    appendPassings(50);
    // Rows are painted once before the key, as LongLinesScrollSideways also does before reading
    // the horizontal range.
    render();
    // Row 8 is frame 4's line; collapsing it removes row 9, so the cases that start collapsed
    // begin with 99 rows.
    if (param.collapsedFirst) m_model.setExpanded(8, false);
    makeCurrent(param.current);
    m_view.setFocus();
    QTest::keyClick(&m_view, param.key);
    EXPECT_EQ(Expanded(m_model.index(8)), param.expandedAfter);
    // Collapsing one frame removes exactly its decoded line: 100 rows become 99.
    EXPECT_EQ(m_model.rowCount(), param.expandedAfter ? 100 : 99);
    EXPECT_EQ(currentRow(), param.currentAfter);
    EXPECT_EQ(m_view.horizontalScrollBar()->value() > 0, param.scrollsSideways);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TrafficLogExpanderKeyTest,
    ::testing::Values(ExpanderKeyCase{"LeftCollapses", Qt::Key_Left, 8, false, false, 8, false},
                      ExpanderKeyCase{"MinusCollapses", Qt::Key_Minus, 8, false, false, 8, false},
                      ExpanderKeyCase{"LeftOnTheDecodedLineCollapsesItsFrame", Qt::Key_Left, 9, false, false, 8, false},
                      ExpanderKeyCase{"RightExpands", Qt::Key_Right, 8, true, true, 8, false},
                      ExpanderKeyCase{"PlusExpands", Qt::Key_Plus, 8, true, true, 8, false},
                      ExpanderKeyCase{"LeftWhenCollapsedScrolls", Qt::Key_Left, 8, true, false, 8, false},
                      ExpanderKeyCase{"RightWhenExpandedScrolls", Qt::Key_Right, 8, false, true, 8, true},
                      ExpanderKeyCase{"PlusWhenExpandedDoesNothing", Qt::Key_Plus, 9, false, true, 9, false}),
    [](const ::testing::TestParamInfo<ExpanderKeyCase>& info) { return std::string(info.param.name); });

TEST_F(TrafficLogViewTest, ClickOnTheExpanderTogglesWithoutSelecting)
{
    appendPassings(10);
    makeCurrent(6);
    // Half the indentation to the left of row 2, frame 1's line, where the expander is drawn.
    const QPoint expander(TrafficLogView::kIndentation / 2, 2 * TrafficLogView::kRowHeight + 8);
    const QImage expandedLook = render();
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, expander);
    EXPECT_FALSE(Expanded(m_model.index(2)));
    EXPECT_EQ(m_model.rowCount(), 19);
    // Collapsing frame 1 removes row 3 above the current row, so frame 3's line moves from row 6
    // to row 5 and stays current.
    EXPECT_EQ(currentRow(), 5);
    // The expander cell must look different once collapsed; only that cell of row 2 is compared.
    EXPECT_NE(
        render().copy(0, 2 * TrafficLogView::kRowHeight, TrafficLogView::kIndentation, TrafficLogView::kRowHeight),
        expandedLook.copy(0, 2 * TrafficLogView::kRowHeight, TrafficLogView::kIndentation, TrafficLogView::kRowHeight));

    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, expander);
    EXPECT_TRUE(Expanded(m_model.index(2)));
    EXPECT_EQ(m_model.rowCount(), 20);
    EXPECT_EQ(currentRow(), 6);
    // Left of a decoded line there is no expander: the click selects.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, expander + QPoint(0, TrafficLogView::kRowHeight));
    // Row 3 is frame 1's decoded line again after the re-expand, and the click makes it current
    // without toggling anything.
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(m_model.rowCount(), 20);
}

TEST_F(TrafficLogViewTest, CollapseAllAndExpandAllKeepTheCurrentFrameAndTheTopFrame)
{
    appendPassings(100);
    makeCurrent(61);                                                            // the decoded line of frame 30
    m_view.verticalScrollBar()->setValue(40 * TrafficLogView::kRowHeight + 5);  // frame 20 at the top
    m_view.collapseAll();
    EXPECT_EQ(m_model.rowCount(), 100);
    // The decoded line's frame becomes current: frame 30 is row 30 once every frame is one row.
    EXPECT_EQ(currentRow(), 30);
    EXPECT_TRUE(m_view.selectionModel()->isSelected(m_model.index(30)));
    EXPECT_EQ(m_view.indexAt(QPoint(30, 0)).row(), 20);
    // The 5-pixel offset into the top frame is kept while the row above it moves from 40 to 20.
    EXPECT_EQ(m_view.verticalScrollBar()->value(), 20 * TrafficLogView::kRowHeight + 5);

    m_view.expandAll();
    EXPECT_EQ(m_model.rowCount(), 200);
    EXPECT_EQ(currentRow(), 60);
    EXPECT_EQ(m_view.indexAt(QPoint(30, 0)).row(), 40);
}

TEST_F(TrafficLogViewTest, ClickSelectsTheRowUnderTheMouse)
{
    appendPassings(50);
    m_view.verticalScrollBar()->setValue(10 * TrafficLogView::kRowHeight);
    // The fourth visible row with 10 rows scrolled off is row 13, and it becomes the only selected
    // index.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(60, 3 * TrafficLogView::kRowHeight + 5));
    EXPECT_EQ(currentRow(), 13);
    EXPECT_EQ(m_view.selectionModel()->selectedIndexes(), QModelIndexList{m_model.index(13)});
}

TEST_F(TrafficLogViewTest, RowsScrollByPixelsOrByRows)
{
    appendPassings(50);
    // The viewport top is content pixel 3h+8 (row 3), and y=8 reaches 3h+16. Both asserts hold
    // only if kRowHeight is more than 8 and at most 16.
    m_view.verticalScrollBar()->setValue(3 * TrafficLogView::kRowHeight + 8);
    EXPECT_EQ(m_view.indexAt(QPoint(30, 0)).row(), 3);
    EXPECT_EQ(m_view.indexAt(QPoint(30, 8)).row(), 4);

    m_view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // In per-item mode the bar counts rows: 100 rows minus the whole rows in sight.
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(), 100 - rowsInView());
    m_view.verticalScrollBar()->setValue(20);
    EXPECT_EQ(m_view.indexAt(QPoint(30, 0)).row(), 20);
    EXPECT_EQ(m_view.visualRect(m_model.index(21)).top(), TrafficLogView::kRowHeight);
}

TEST_F(TrafficLogViewTest, ChildLinesAreIndentedOneLevel)
{
    appendPassings(2);
    // The frame line is indented by one level for the expander column, and its decoded child by
    // one more.
    EXPECT_EQ(m_view.visualRect(m_model.index(0)).left(), TrafficLogView::kIndentation);
    EXPECT_EQ(m_view.visualRect(m_model.index(1)).left(), 2 * TrafficLogView::kIndentation);
    EXPECT_EQ(m_view.visualRect(m_model.index(1)).height(), TrafficLogView::kRowHeight);
}

TEST_F(TrafficLogViewTest, LongLinesScrollSideways)
{
    appendPassings(2);
    render();
    QScrollBar* horizontal = m_view.horizontalScrollBar();
    EXPECT_GT(horizontal->maximum(), 0);
    m_view.setFocus();
    QTest::keyClick(&m_view, Qt::Key_Right);
    EXPECT_GT(horizontal->value(), 0);
    // Content moves left by exactly the scroll value, so the frame line starts at kIndentation
    // minus that value.
    EXPECT_EQ(m_view.visualRect(m_model.index(0)).left(), TrafficLogView::kIndentation - horizontal->value());
}

TEST_F(TrafficLogViewTest, CtrlCCopiesTheLineWithoutTags)
{
    appendPassings(1);
    makeCurrent(1);
    m_view.setFocus();
    // Row 1, the decoded line, is copied as the model's plain-text role, not the marked-up text it
    // is painted from.
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(u"(80)PASS ID(0)  data(aa-mm-gg): 26-03-04 "));
    EXPECT_EQ(copied, m_model.index(1).data(TrafficLogModel::PlainTextRole).toString());
}

TEST_F(TrafficLogViewTest, PaintsOnlyTheRowsInSight)
{
    // Parented to the view, so the view's destruction deletes it.
    auto* delegate = new CountingDelegate(&m_view);
    m_view.setItemDelegate(delegate);
    appendPassings(5000);
    m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum() / 2);
    delegate->paints = 0;
    render();
    EXPECT_GT(delegate->paints, 0);
    // 10000 rows exist, but a pixel offset can leave a partial row at the bottom, so the limit is
    // one more than the whole rows in sight.
    EXPECT_LE(delegate->paints, rowsInView() + 1);
}

TEST_F(TrafficLogViewTest, ClearRepaintsOnceAndReturnsToTheTop)
{
    appendPassings(200);
    m_view.verticalScrollBar()->setValue(100 * TrafficLogView::kRowHeight);
    QCoreApplication::processEvents();
    CountingPaints counter;
    m_view.viewport()->installEventFilter(&counter);
    // Clearing from row 100 must reset the scroll range and current index, and paint the viewport
    // only once.
    m_model.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 1; }));
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(m_view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(m_view.currentIndex().isValid());
}

// The selected line is silver behind black text while the view does not have the focus.
TEST_F(TrafficLogViewTest, SelectionColoursFollowTheFocus)
{
    appendPassings(2);
    makeCurrent(0);
    // Another shown widget takes the focus, so the view draws its inactive selection colours.
    QWidget other;
    other.show();
    other.activateWindow();
    other.setFocus();
    m_view.clearFocus();
    // In the row, just left of its text.
    const QPoint besideText(TrafficLogView::kIndentation, TrafficLogView::kRowHeight / 2);
    QImage image = render();
    // Pixel x=kIndentation is the first pixel of row 0's text area, so it shows the selection
    // background rather than text.
    EXPECT_EQ(QColor(image.pixel(besideText)), QColor(192, 192, 192));
    bool blackText = false;
    // y=8 lies within row 0, since kRowHeight is more than 8 per RowsScrollByPixelsOrByRows.
    for (int x = 0; x < image.width(); ++x) blackText |= QColor(image.pixel(x, 8)) == QColor(Qt::black);
    EXPECT_TRUE(blackText);

    m_view.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.hasFocus(); }));
    image = render();
    EXPECT_EQ(QColor(image.pixel(besideText)), m_view.palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(TrafficLogViewTest, BackgroundRunsAreFilled)
{
    appendPassings(1);
    const QImage image = render();
    bool fuchsia = false;
    const int childTop = TrafficLogView::kRowHeight;
    // The decoded line is row 1, and its middle is scanned for at least one fuchsia background
    // pixel.
    for (int x = 0; x < image.width(); ++x)
        fuchsia |= QColor(image.pixel(x, childTop + TrafficLogView::kRowHeight / 2)) == QColor(255, 0, 255);
    EXPECT_TRUE(fuchsia);
}

// With more than one reader, the frame line draws the reader's name in the reader's colour.
TEST_F(TrafficLogViewTest, ReaderNameIsDrawnInItsColour)
{
    m_view.resize(1000, m_view.height());
    const QColor orange(255, 128, 0);
    // Counts near-orange pixels on the frame line only, with a tolerance for anti-aliased text
    // edges.
    const auto orangePixels = [&] {
        const QImage image = render();
        int count = 0;
        for (int y = 0; y < TrafficLogView::kRowHeight; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel(image.pixel(x, y));
                count += pixel.red() > 200 && pixel.green() > 90 && pixel.green() < 170 && pixel.blue() < 60;
            }
        }
        return count;
    };
    // The third argument is 1; with two readers set, "Arrivo" is the second entry and its colour
    // appears.
    m_model.appendReceived(0, Passing(1), 1);
    m_model.flush();
    m_model.setReaders({{QStringLiteral("Arrivo"), orange}});
    // With a single reader the name is not drawn, so no orange is expected.
    EXPECT_EQ(orangePixels(), 0) << "one reader is not named";
    m_model.setReaders({{QStringLiteral("Partenza"), Qt::darkGray}, {QStringLiteral("Arrivo"), orange}});
    EXPECT_GT(orangePixels(), 10);
}

// The details pane names the frame's reader before its direction, only among several readers,
// and follows the readers as they change.
TEST_F(TrafficLogViewTest, DetailsNameTheReaderOnlyAmongSeveral)
{
    m_model.appendReceived(0, Passing(1), 1);
    m_model.flush();
    // The pane reads the same model, so setReaders calls below change its summary label without
    // another showFrame.
    FrameDetailsPane details(&m_model);
    details.showFrame(0);
    const auto summary = [&] { return details.findChild<QLabel*>("frameSummary")->text(); };
    m_model.setReaders({{QStringLiteral("Arrivo"), Qt::blue}});
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Frame 1  Ricevuto "))) << summary().toStdString();
    m_model.setReaders({{QStringLiteral("Partenza"), Qt::darkGray}, {QStringLiteral("Arrivo"), Qt::blue}});
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Frame 1  Arrivo  Ricevuto "))) << summary().toStdString();
}

// A found transponder ID is light green on green in the line: on the match's yellow it must be
// drawn dark to be read.
TEST_F(TrafficLogViewTest, FoundTextIsDarkOnTheMatchColour)
{
    m_view.resize(1600, m_view.height());
    appendPassings(1);
    auto* delegate = qobject_cast<MarkupDelegate*>(m_view.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The search text is matched within the decoded line of frame 0.
    delegate->setHighlight(QStringLiteral("123456"));
    const QImage image = render();
    const int childTop = TrafficLogView::kRowHeight;
    const int rowBottom = childTop + TrafficLogView::kRowHeight;
    // The match's extent: from its first yellow pixel to its last.
    int left = image.width();
    int right = -1;
    for (int y = childTop; y < rowBottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel in the exact match colour widens the extent, so it spans from the leftmost
            // to the rightmost yellow pixel of the row.
            if (QColor(image.pixel(x, y)) != QColor(255, 230, 0)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    ASSERT_GE(right, left) << "the match is not marked";
    // Within that extent, dark pixels show the text drawn dark, and light-green ones show the ID
    // still in its usual colour.
    int dark = 0;
    int lightGreen = 0;
    for (int y = childTop; y < rowBottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const QColor pixel(image.pixel(x, y));
            dark += pixel.lightness() < 80;
            lightGreen += pixel.green() > 200 && pixel.blue() > 120 && pixel.red() < 200;
        }
    }
    EXPECT_GT(dark, 20) << "the found text is not drawn dark";
    EXPECT_EQ(lightGreen, 0) << "part of the found ID is still light green";
}

}  // namespace
}  // namespace orvek
