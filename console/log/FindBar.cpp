/*
 * Provides the log's find bar. It holds the search text, the kind checkboxes and reader choice in
 * the "Mostra" menu, and the "only matches" toggle. Criteria take two paths: applyFilter() sets
 * the model's filter, while searchCriteriaChanged() sets LogSearch's criteria and match count.
 * Typing updates the highlight at once and waits kSearchDelay before filtering. Find next/previous
 * stores an m_pendingFind request that answerFind() tries again on each search progress or count
 * change, until it selects a frame or reports none. The reader entries are rebuilt whenever the
 * log's reader list changes.
 */
#include "console/log/FindBar.h"

#include "console/log/LogSearch.h"
#include "console/log/MarkupDelegate.h"
#include "console/log/TrafficLogModel.h"
#include "console/log/TrafficLogView.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

// Typing waits this long before the log is filtered again.
constexpr auto kSearchDelay = 250ms;

// One kind checkbox: its frame-class bit, its menu text and its object name.
struct KindEntry {
    std::uint8_t bit;
    const char* text;
    const char* name;
};

// The array order is the order of the checkboxes in the menu.
constexpr std::array<KindEntry, 8> kKinds{{
    {frame_class::kSent, "Comandi inviati", "showSent"},
    {frame_class::kReply, "Risposte", "showReplies"},
    {frame_class::kPassing, "Passaggi (80, 90)", "showPassings"},
    {frame_class::kStatus, "Stato (81)", "showStatus"},
    {frame_class::kOtherReport, "Altri report (83, 85)", "showOtherReports"},
    {frame_class::kErrorReply, "Errori (255)", "showErrors"},
    {frame_class::kChecksumMismatch, "Checksum errati", "showChecksumMismatches"},
    {frame_class::kNotSent, "Non inviati", "showNotSent"},
}};

}  // namespace

FindBar::FindBar(TrafficLogModel* log, TrafficLogView* view, MarkupDelegate* delegate, QWidget* parent)
    : QWidget(parent),
      m_log(log),
      m_view(view),
      m_delegate(delegate),
      m_text(new QLineEdit(this)),
      m_onlyMatchesBox(new QCheckBox("Solo corrispondenze", this)),
      m_count(new QLabel),
      m_matches(new QLabel(this)),
      m_notice(new QLabel(this)),
      m_search(new LogSearch(log, this)),
      m_progress(new QProgressBar),
      m_searchDelay(new QTimer(this)),
      m_escapeInLog(new QShortcut(QKeySequence(Qt::Key_Escape), view))
{
    setObjectName("findBar");
    m_text->setObjectName("findText");
    m_text->setPlaceholderText("ID transponder, testo o byte esadecimali");
    m_text->setClearButtonEnabled(true);
    m_onlyMatchesBox->setObjectName("onlyMatches");
    m_count->setObjectName("shownFrames");
    m_matches->setObjectName("matchCount");
    m_notice->setObjectName("findNotice");
    m_progress->setObjectName("filterProgress");
    m_progress->setMaximumWidth(120);
    m_progress->setFormat("Filtro %p%");
    m_progress->hide();
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(kSearchDelay);

    m_find = new QAction("Trova...", this);
    m_find->setObjectName("findAction");
    m_find->setShortcut(QKeySequence::Find);
    m_findNext = new QAction("Trova successivo", this);
    m_findNext->setObjectName("findNextAction");
    m_findNext->setShortcut(QKeySequence::FindNext);
    m_findPrevious = new QAction("Trova precedente", this);
    m_findPrevious->setObjectName("findPreviousAction");
    m_findPrevious->setShortcut(QKeySequence::FindPrevious);
    m_onlyMatches = new QAction("Solo corrispondenze", this);
    m_onlyMatches->setObjectName("onlyMatchesAction");
    m_onlyMatches->setCheckable(true);

    m_showMenu = new QMenu("Mostra", this);
    m_showMenu->setObjectName("showMenu");
    QAction* all = m_showMenu->addAction("Tutti i frame");
    all->setObjectName("showAll");
    QAction* replies = m_showMenu->addAction("Solo risposte");
    replies->setObjectName("showOnlyReplies");
    m_showMenu->addSeparator();
    // Every kind starts ticked and carries its bit in data(), which chosenClasses() ORs together;
    // each toggle filters again.
    for (const KindEntry& kind : kKinds) {
        QAction* action = m_showMenu->addAction(kind.text);
        action->setObjectName(kind.name);
        action->setCheckable(true);
        action->setChecked(true);
        action->setData(kind.bit);
        connect(action, &QAction::toggled, this, &FindBar::applyFilter);
        m_kinds.append(action);
    }
    // The separator before the readers shows only when there is more than one reader.
    m_readersSeparator = m_showMenu->addSeparator();
    m_readers = new QActionGroup(this);
    // Exclusive, so exactly one entry is chosen: a single reader or all of them.
    m_readers->setExclusive(true);
    connect(m_readers, &QActionGroup::triggered, this, &FindBar::applyFilter);
    readersChanged();
    // "Tutti i frame" also returns to all readers; "Solo risposte" keeps the reader chosen.
    connect(all, &QAction::triggered, this, [this] {
        chooseAllReaders();
        showOnly(frame_class::kAll);
    });
    connect(replies, &QAction::triggered, this, [this] { showOnly(frame_class::kReply); });

    auto* label = new QLabel("Cerca:", this);
    label->setBuddy(m_text);
    auto* previous = new QToolButton(this);
    previous->setDefaultAction(m_findPrevious);
    previous->setArrowType(Qt::UpArrow);
    previous->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* next = new QToolButton(this);
    next->setDefaultAction(m_findNext);
    next->setArrowType(Qt::DownArrow);
    next->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* kinds = new QToolButton(this);
    kinds->setObjectName("showButton");
    kinds->setText("Mostra");
    kinds->setMenu(m_showMenu);
    kinds->setPopupMode(QToolButton::InstantPopup);
    auto* close = new QToolButton(this);
    close->setText("×");
    close->setToolTip("Chiudi (Esc)");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    layout->addWidget(m_text, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_matches);
    layout->addSpacing(8);
    layout->addWidget(m_notice);
    layout->addWidget(m_onlyMatchesBox);
    layout->addWidget(kinds);
    layout->addWidget(close);
    hide();

    connect(m_find, &QAction::triggered, this, &FindBar::open);
    connect(m_findNext, &QAction::triggered, this, [this] { findNext(true); });
    connect(m_findPrevious, &QAction::triggered, this, [this] { findNext(false); });
    // The action and the checkbox mirror each other. Setting an unchanged checked state emits
    // nothing, so this does not loop and only the action's toggle filters.
    connect(m_onlyMatches, &QAction::toggled, m_onlyMatchesBox, &QCheckBox::setChecked);
    connect(m_onlyMatchesBox, &QCheckBox::toggled, m_onlyMatches, &QAction::setChecked);
    connect(m_onlyMatches, &QAction::toggled, this, &FindBar::applyFilter);
    connect(m_text, &QLineEdit::textChanged, this, &FindBar::searchEdited);
    connect(m_text, &QLineEdit::returnPressed, this, [this] { findNext(true); });
    connect(m_searchDelay, &QTimer::timeout, this, &FindBar::searchSettled);
    connect(close, &QToolButton::clicked, this, &FindBar::closeBar);
    auto* escapeInBar = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc inside the bar's children closes it; the log view has its own shortcut, m_escapeInLog.
    escapeInBar->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escapeInBar, &QShortcut::activated, this, &FindBar::closeBar);
    m_escapeInLog->setContext(Qt::WidgetShortcut);
    m_escapeInLog->setEnabled(false);
    connect(m_escapeInLog, &QShortcut::activated, this, &FindBar::closeBar);
    connect(m_search, &LogSearch::progressed, this, [this] {
        updateMatches();
        answerFind();
    });
    // A match the log's filter has not shown yet is selected once it has.
    connect(log, &TrafficLogModel::countsChanged, this, &FindBar::answerFind);
    connect(log, &TrafficLogModel::countsChanged, this, &FindBar::updateCount);
    connect(log, &TrafficLogModel::readersChanged, this, &FindBar::readersChanged);
    connect(log, &TrafficLogModel::filterProgress, this, [this](std::size_t tested, std::size_t total) {
        // The bar shows only while testing runs; 250 of 1000 tested gives 25, and a log with no
        // frames shows 100.
        m_progress->setVisible(tested < total);
        m_progress->setValue(total == 0 ? 100 : static_cast<int>(tested * 100 / total));
        updateCount();
    });
    updateCount();
}

void FindBar::open()
{
    reveal();
    m_text->setFocus();
    m_text->selectAll();
}

void FindBar::reveal()
{
    // Only a hidden bar is revealed; showing it restores the highlight and search text that
    // closeBar() took away.
    if (!isHidden()) return;
    show();
    m_escapeInLog->setEnabled(true);
    m_delegate->setHighlight(m_text->text());
    m_view->viewport()->update();
    searchCriteriaChanged();
}

void FindBar::closeBar()
{
    hide();
    m_escapeInLog->setEnabled(false);
    m_delegate->setHighlight({});
    m_view->viewport()->update();
    m_pendingFind.reset();
    m_notice->clear();
    // With the bar hidden, searchCriteriaChanged() passes empty text, so matches are cleared while
    // the filter stays.
    searchCriteriaChanged();
    m_view->setFocus();
}

// Skips the typing delay and applies the text at once.
void FindBar::setSearchText(const QString& text)
{
    m_text->setText(text);
    m_searchDelay->stop();
    searchSettled();
}

void FindBar::searchEdited()
{
    // The highlight follows every key; the filter waits until typing pauses.
    m_delegate->setHighlight(m_text->text());
    m_view->viewport()->update();
    // A find request made for the old text is dropped.
    m_pendingFind.reset();
    m_notice->clear();
    m_searchDelay->start();
}

void FindBar::searchSettled()
{
    // Only a filter on matches needs the log filtered again.
    if (m_onlyMatches->isChecked())
        applyFilter();
    else
        searchCriteriaChanged();
}

std::uint8_t FindBar::chosenClasses() const
{
    std::uint8_t classes = 0;
    for (const QAction* action : m_kinds) {
        if (action->isChecked()) classes |= static_cast<std::uint8_t>(action->data().toUInt());
    }
    // Every kind ticked shows every frame, mismatch or not.
    return classes == (frame_class::kAll) ? frame_class::kAll : classes;
}

void FindBar::showOnly(std::uint8_t classes)
{
    for (QAction* action : m_kinds) {
        // The blocker keeps each toggle from filtering on its own; one applyFilter() follows the
        // loop.
        const QSignalBlocker blocker(action);
        action->setChecked((action->data().toUInt() & classes) != 0);
    }
    applyFilter();
}

void FindBar::readersChanged()
{
    // Read before the actions are deleted, so the choice can be restored on the new list.
    const std::optional<std::uint16_t> chosen = chosenLink();
    qDeleteAll(m_readers->actions());
    const std::vector<ReaderLabel>& readers = m_log->readers();
    const bool choice = readers.size() > 1;
    m_readersSeparator->setVisible(choice);
    if (choice) {
        // The "all readers" entry carries -1, which chosenLink() turns into no link.
        addReaderAction(QStringLiteral("Tutti i lettori"), QStringLiteral("showAllReaders"), -1);
        for (std::size_t link = 0; link < readers.size(); ++link)
            addReaderAction(readers[link].name, QStringLiteral("showReader%1").arg(link), static_cast<int>(link));
    }
    const bool stillListed = chosen && *chosen < readers.size();
    // Index 0 is "all readers", so reader n sits at n + 1.
    if (choice) m_readers->actions().at(stillListed ? *chosen + 1 : 0)->setChecked(true);
    // A reader no longer listed gives way to every reader.
    if (chosen && !(choice && stillListed)) applyFilter();
}

void FindBar::addReaderAction(const QString& text, const QString& name, int link)
{
    QString menuText = text;
    // A single & in a reader name would become a menu accelerator, so it is doubled.
    QAction* action = m_showMenu->addAction(menuText.replace(u'&', QStringLiteral("&&")));
    action->setObjectName(name);
    action->setCheckable(true);
    action->setData(link);
    // Readers with no valid colour get no swatch.
    if (link >= 0 && m_log->readers()[static_cast<std::size_t>(link)].colour.isValid()) {
        QPixmap swatch(12, 12);
        swatch.fill(m_log->readers()[static_cast<std::size_t>(link)].colour);
        action->setIcon(QIcon(swatch));
    }
    m_readers->addAction(action);
}

void FindBar::chooseAllReaders()
{
    if (!m_readers->actions().isEmpty()) m_readers->actions().first()->setChecked(true);
}

std::optional<std::uint16_t> FindBar::chosenLink() const
{
    const QAction* checked = m_readers->checkedAction();
    if (!checked || checked->data().toInt() < 0) return std::nullopt;
    return static_cast<std::uint16_t>(checked->data().toInt());
}

void FindBar::showAllFrames()
{
    chooseAllReaders();
    {
        // Blocked so the action's toggle does not filter. The checkbox change then reaches an
        // action that is already unchecked and emits nothing, so showOnly() filters once.
        const QSignalBlocker blocker(m_onlyMatches);
        m_onlyMatches->setChecked(false);
    }
    m_onlyMatchesBox->setChecked(false);
    showOnly(frame_class::kAll);
}

void FindBar::applyFilter()
{
    m_log->setFilter({chosenClasses(), m_text->text().toStdString(), m_onlyMatches->isChecked(), chosenLink()});
    updateCount();
    searchCriteriaChanged();
}

void FindBar::searchCriteriaChanged()
{
    m_pendingFind.reset();
    // A hidden bar searches with empty text, which leaves no match highlighted or counted.
    m_search->setCriteria(chosenClasses(), isHidden() ? std::string() : m_text->text().toStdString(), chosenLink());
    updateMatches();
}

void FindBar::updateMatches()
{
    if (!m_search->active()) {
        m_matches->clear();
        return;
    }
    const std::size_t count = m_search->matchCount();
    QString text = count == 1 ? QStringLiteral("1 corrispondenza") : QStringLiteral("%1 corrispondenze").arg(count);
    // Frames that keep coming are tested as they do: only a search catching up says how far it is.
    const std::size_t total = m_log->frameCount();
    // Progress shows only when the search trails by more than one batch: 2500 of 10000 tested
    // shows "finora (25%)".
    if (total - m_search->testedFrames() > FilterWorkers::kBatch)
        text += QStringLiteral(" finora (%1%)").arg(m_search->testedFrames() * 100 / total);
    m_matches->setText(text);
}

QString FindBar::matchText() const { return m_matches->text(); }

QString FindBar::noticeText() const { return m_notice->text(); }

void FindBar::showNotice(const QString& text) { m_notice->setText(text); }

void FindBar::updateCount()
{
    const std::size_t total = m_log->frameCount();
    const std::size_t shown = m_log->shownFrameCount();
    // The "N di M frame" count is hidden while the filter shows everything.
    m_count->setVisible(!m_log->filter().showsEverything());
    m_count->setText(QStringLiteral("%1 di %2 frame").arg(shown).arg(total));
    if (!m_log->filtering()) m_progress->hide();
}

void FindBar::findNext(bool forward)
{
    // With no text, find opens the bar instead of searching.
    if (m_text->text().isEmpty()) {
        open();
        return;
    }
    reveal();
    // A pending typing delay is settled first, so the search uses the text now shown.
    if (m_searchDelay->isActive()) {
        m_searchDelay->stop();
        searchSettled();
    }
    const QModelIndex current = m_view->currentIndex();
    // With no current row, a forward search starts before frame 0 and a backward one after the
    // last frame.
    std::int64_t from = forward ? -1 : static_cast<std::int64_t>(m_log->frameCount());
    if (current.isValid()) from = static_cast<std::int64_t>(current.data(TrafficLogModel::FrameRole).toULongLong());
    m_pendingFind = FindRequest{from, forward};
    answerFind();
}

void FindBar::answerFind()
{
    if (!m_pendingFind) return;
    using Outcome = LogSearch::Answer::Outcome;
    const LogSearch::Answer answer = m_search->next(m_pendingFind->from, m_pendingFind->forward);
    // The request stays pending; progress or a count change calls answerFind() again.
    if (answer.outcome == Outcome::Pending) {
        showNotice(QStringLiteral("Ricerca in corso…"));
        return;
    }
    if (answer.outcome == Outcome::NotFound) {
        m_pendingFind.reset();
        showNotice(QStringLiteral("non trovato"));
        return;
    }
    const std::optional<int> row = m_log->rowOfFrame(answer.frame);
    // The found frame is not shown by the filter yet, so the request stays for the next count
    // change.
    if (!row) return;
    const bool forward = m_pendingFind->forward;
    m_pendingFind.reset();
    const QModelIndex index = m_log->index(*row);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    if (answer.outcome == Outcome::Wrapped)
        showNotice(forward ? QStringLiteral("Ricerca ripresa dall'inizio") : QStringLiteral("Ricerca ripresa dalla fine"));
    else
        showNotice({});
}

}  // namespace orvek
