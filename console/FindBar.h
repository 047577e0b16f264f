#pragma once

#include "console/LogFilter.h"

#include <QList>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;

namespace orvek {

class MarkupDelegate;
class TrafficLogModel;
class TrafficLogView;

// The find and filter bar under the log (Ctrl+F): search text matched against each frame's
// hexadecimal dump and decoded line, highlighted in the rows in sight; F3 and Shift+F3 go to
// the next and previous match; "Solo corrispondenze" shows only matching frames. Its actions
// also choose which kinds of frame the log shows. The actions live here and the window puts
// them in its menu; "N di M frame" and the filter's progress go where the window puts them.
class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(TrafficLogModel* log, TrafficLogView* view, MarkupDelegate* delegate, QWidget* parent = nullptr);

    QAction* findAction() const { return m_find; }
    QAction* findNextAction() const { return m_findNext; }
    QAction* findPreviousAction() const { return m_findPrevious; }
    QAction* onlyMatchesAction() const { return m_onlyMatches; }
    // "Tutti i frame", "Solo risposte", then one checkable action per kind of frame.
    QMenu* showMenu() const { return m_showMenu; }

    // "N di M frame" and the progress of a filter that is testing older frames.
    QLabel* countLabel() const { return m_count; }
    QProgressBar* progress() const { return m_progress; }

    void setSearchText(const QString& text);
    // Every kind ticked and "Solo corrispondenze" off.
    void showAllFrames();
    // Selects the next (or previous) matching frame after the current one; false when none.
    bool findNext(bool forward = true);

signals:
    void notFound();

private:
    void open();
    void applyFilter();
    void searchEdited();
    void showOnly(std::uint8_t classes);
    void updateCount();
    std::uint8_t chosenClasses() const;

    TrafficLogModel* m_log;
    TrafficLogView* m_view;
    MarkupDelegate* m_delegate;
    QLineEdit* m_text;
    QCheckBox* m_onlyMatchesBox;
    QLabel* m_count;
    QProgressBar* m_progress;
    QTimer* m_searchDelay;
    QAction* m_find;
    QAction* m_findNext;
    QAction* m_findPrevious;
    QAction* m_onlyMatches;
    QMenu* m_showMenu;
    QList<QAction*> m_kinds;  // bit order of frame_class
};

}  // namespace orvek
