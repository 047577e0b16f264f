/*
 * Builds the traffic page's controls around an existing log view: a vertical splitter with the
 * view above a hidden details pane, then the find bar, then a row with the follow button, a paused
 * label and the details button. The details action shows or hides the pane. While the pane is
 * visible, it is given the frame of the view's current row each time that row changes or the model
 * resets. restore and layout carry the follow state, the pane's visibility and its height between
 * runs. jumpToFrame asks the find bar to show every frame when the filter hides the one wanted.
 */
#include "console/log/TrafficLogPanel.h"

#include "console/log/FindBar.h"
#include "console/log/FrameDetailsPane.h"
#include "console/log/LogFollower.h"
#include "console/log/MarkupDelegate.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvek {

namespace {

// Pane height in pixels that restore uses when the layout has no saved height.
constexpr int kDefaultDetailsHeight = 220;

}  // namespace

TrafficLogPanel::TrafficLogPanel(TrafficLogModel* log, TrafficLogView* view, QVBoxLayout* page, QObject* parent)
    : QObject(parent),
      m_log(log),
      m_view(view),
      m_splitter(new QSplitter(Qt::Vertical)),
      m_details(new FrameDetailsPane(log)),
      m_findBar(new FindBar(log, view, static_cast<MarkupDelegate*>(view->itemDelegate()))),
      m_follower(new LogFollower(view, this)),
      m_detailsAction(new QAction("Dettagli", this)),
      m_pausedLabel(new QLabel("in pausa"))
{
    m_splitter->setObjectName("logSplitter");
    // Neither the log nor the pane can be dragged down to zero height.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(view);
    m_splitter->addWidget(m_details);
    // Only the log stretches, so when the page grows or shrinks the pane keeps its height.
    m_splitter->setStretchFactor(0, 1);
    // Hidden until the details action is checked; showDetails makes it visible.
    m_details->hide();

    m_detailsAction->setObjectName("detailsAction");
    m_detailsAction->setCheckable(true);
    m_detailsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_pausedLabel->setObjectName("followPaused");
    m_pausedLabel->hide();

    // The button takes the follower's own action, so the button and the menu entry added by
    // addActionsTo share one checked state.
    auto* follow = new QToolButton;
    follow->setObjectName("followButton");
    follow->setDefaultAction(m_follower->action());
    follow->setAutoRaise(true);
    auto* details = new QToolButton;
    details->setObjectName("detailsButton");
    details->setDefaultAction(m_detailsAction);
    details->setAutoRaise(true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(follow);
    row->addWidget(m_pausedLabel);
    row->addStretch(1);
    row->addWidget(details);

    page->addWidget(m_splitter, 1);
    page->addWidget(m_findBar);
    page->addLayout(row);

    connect(m_detailsAction, &QAction::toggled, this, &TrafficLogPanel::showDetails);
    connect(m_follower, &LogFollower::stateChanged, this,
            [this] { m_pausedLabel->setVisible(m_follower->paused()); });
    connect(m_details, &FrameDetailsPane::jumpToFrame, this, &TrafficLogPanel::jumpToFrame);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &TrafficLogPanel::currentChanged);
    // A reset (new filter, clear, every line folded) can remove the current row or leave it on
    // another frame, so the pane is refreshed.
    connect(log, &QAbstractItemModel::modelReset, this, &TrafficLogPanel::currentChanged);
}

void TrafficLogPanel::addActionsTo(QMenu* menu) const
{
    menu->addAction(m_findBar->findAction());
    menu->addAction(m_findBar->findNextAction());
    menu->addAction(m_findBar->findPreviousAction());
    menu->addAction(m_findBar->onlyMatchesAction());
    menu->addMenu(m_findBar->showMenu());
    menu->addSeparator();
    menu->addAction(m_follower->action());
    menu->addAction(m_detailsAction);
}

void TrafficLogPanel::restore(const Layout& layout)
{
    m_follower->setOn(layout.follow);
    const int height = layout.detailsHeight.value_or(kDefaultDetailsHeight);
    // The log gets what is left of the splitter, at least 1 pixel: with a 600-pixel splitter and
    // the default 220, the sizes are 380 and 220.
    m_splitter->setSizes({std::max(1, m_splitter->height() - height), height});
    // toggled fires only when the checked state actually changes; showDetails then shows or hides
    // the pane.
    m_detailsAction->setChecked(layout.detailsShown);
}

TrafficLogPanel::Layout TrafficLogPanel::layout() const
{
    Layout layout{m_follower->on(), m_detailsAction->isChecked(), std::nullopt};
    // A hidden pane records no height, so the next restore falls back to kDefaultDetailsHeight.
    if (m_details->isVisible()) layout.detailsHeight = m_details->height();
    return layout;
}

void TrafficLogPanel::showDetails(bool shown)
{
    m_details->setVisible(shown);
    currentChanged();
}

void TrafficLogPanel::currentChanged()
{
    // Nothing is lost by skipping: showDetails calls this again when the pane becomes visible.
    if (!m_details->isVisible()) return;
    const QModelIndex current = m_view->currentIndex();
    // With no current row the pane is given nullopt.
    m_details->showFrame(current.isValid() ? std::optional<std::size_t>(current.data(TrafficLogModel::FrameRole).toULongLong())
                                           : std::nullopt);
}

void TrafficLogPanel::jumpToFrame(std::size_t frame)
{
    // rowOfFrame is nullopt while the filter hides the frame; after every frame is shown the rows
    // have changed, so the row is looked up again.
    if (!m_log->rowOfFrame(frame)) m_findBar->showAllFrames();
    const std::optional<int> row = m_log->rowOfFrame(frame);
    // If the frame still has no row, the selection and scroll position stay as they were.
    if (!row) return;
    const QModelIndex index = m_log->index(*row);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

}  // namespace orvek
