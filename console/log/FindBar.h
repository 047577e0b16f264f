#pragma once

// console/log/: the traffic log's views (library orvek_console_log): the model over the frame
// store, the view and its markup painter, the find bar, the details pane, the follower, the
// counters and the export. They know nothing of the window that holds them.

#include "trafficlog/LogFilter.h"

#include <QList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QShortcut;
class QTimer;
class QToolButton;

namespace orvek {

class LogSearch;
class MarkupDelegate;
class TrafficLogModel;
class TrafficLogView;

// The find and filter bar under the log (Ctrl+F): search text matched against each frame's
// hexadecimal dump and decoded line, highlighted in the rows in sight and counted; F3 and
// Shift+F3 go to the next and previous match, going round the log's end, without waiting for
// the answer; "Solo corrispondenze" shows only matching frames. Escape, in the bar or in the
// log, closes it and takes the highlights away. Its actions
// also choose which kinds of frame the log shows and, with more than one reader, whose frames;
// the search keeps to the same kinds and reader, so F3 never lands on a frame the operator
// chose not to see. The actions live here and the window puts them in its menu; "N di M
// frame" and the filter's progress go where the window puts them.
class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(TrafficLogModel* log, TrafficLogView* view, MarkupDelegate* delegate, QWidget* parent = nullptr);

    QAction* findAction() const { return m_find; }
    QAction* findNextAction() const { return m_findNext; }
    QAction* findPreviousAction() const { return m_findPrevious; }
    QAction* onlyMatchesAction() const { return m_onlyMatches; }
    // "Tutti i frame", "Solo risposte", then one checkable action per kind of frame; with more
    // than one reader, "Tutti i lettori" and one action per reader, of which one is chosen.
    QMenu* showMenu() const { return m_showMenu; }

    // "N di M frame" and the progress of a filter that is testing older frames.
    QLabel* countLabel() const { return m_count; }
    QProgressBar* progress() const { return m_progress; }

    void setSearchText(const QString& text);
    // Every kind ticked, every reader and "Solo corrispondenze" off.
    void showAllFrames();
    // Selects the next (or previous) matching frame after the current one as soon as the frames
    // up to it are searched; a new request or new text drops one still waiting.
    void findNext(bool forward = true);
    void closeBar();

    // "12 corrispondenze", and what the last F3 came to ("non trovato", a wrap).
    QString matchText() const;
    QString noticeText() const;

private:
    struct FindRequest {
        std::int64_t from;
        bool forward;
    };

    void open();
    // Shows the bar with its highlights and count, leaving the focus where it is.
    void reveal();
    void searchCriteriaChanged();
    void updateMatches();
    void answerFind();
    void showNotice(const QString& text);
    void applyFilter();
    void searchEdited();
    void searchSettled();
    void showOnly(std::uint8_t classes);
    void updateCount();
    std::uint8_t chosenClasses() const;
    void readersChanged();
    void addReaderAction(const QString& text, const QString& name, int link);
    void chooseAllReaders();
    std::optional<std::uint16_t> chosenLink() const;

    TrafficLogModel* m_log;
    TrafficLogView* m_view;
    MarkupDelegate* m_delegate;
    QLineEdit* m_text;
    QCheckBox* m_onlyMatchesBox;
    QLabel* m_count;
    QLabel* m_matches;
    QLabel* m_notice;
    LogSearch* m_search;
    std::optional<FindRequest> m_pendingFind;
    QProgressBar* m_progress;
    QTimer* m_searchDelay;
    QShortcut* m_escapeInLog;
    QAction* m_find;
    QAction* m_findNext;
    QAction* m_findPrevious;
    QAction* m_onlyMatches;
    QMenu* m_showMenu;
    QList<QAction*> m_kinds;  // bit order of frame_class
    QAction* m_readersSeparator;
    QActionGroup* m_readers;  // "Tutti i lettori" (data -1), then each reader (data: its link)
};

}  // namespace orvek
