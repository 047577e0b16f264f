#pragma once

#include <QObject>

#include <cstddef>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QVBoxLayout;

namespace orvek {

class FindBar;
class FrameDetailsPane;
class LogFollower;
class MarkupDelegate;
class TrafficLogModel;
class TrafficLogView;

// The traffic page's parts around the log: the details pane under it (Ctrl+D), the find bar
// (Ctrl+F) and a row with "Segui" and "Dettagli". The log keeps its place at the page's top.
class TrafficLogPanel : public QObject {
    Q_OBJECT
public:
    // page: the traffic page's layout, into which the log and its parts go.
    TrafficLogPanel(TrafficLogModel* log, TrafficLogView* view, QVBoxLayout* page, QObject* parent = nullptr);

    // The find, filter, follow and details actions, each with its shortcut.
    void addActionsTo(QMenu* menu) const;
    // What the window keeps between runs: "Segui", "Dettagli" and the details pane's height
    // (nothing while the pane is hidden).
    struct Layout {
        bool follow = true;
        bool detailsShown = false;
        std::optional<int> detailsHeight;
    };
    void restore(const Layout& layout);
    Layout layout() const;

    FindBar* findBar() const { return m_findBar; }
    LogFollower* follower() const { return m_follower; }
    FrameDetailsPane* details() const { return m_details; }
    QAction* detailsAction() const { return m_detailsAction; }

    // Selects frame, showing every frame first when the filter hides it.
    void jumpToFrame(std::size_t frame);

private:
    void showDetails(bool shown);
    void currentChanged();

    TrafficLogModel* m_log;
    TrafficLogView* m_view;
    QSplitter* m_splitter;
    FrameDetailsPane* m_details;
    FindBar* m_findBar;
    LogFollower* m_follower;
    QAction* m_detailsAction;
    QLabel* m_pausedLabel;
};

}  // namespace orvek
