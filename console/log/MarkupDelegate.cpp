/*
 * Draws each log line by parsing its markup into runs and painting them left to right from a small
 * margin, each run in its own font, colour and background, and stops at runs that start past the
 * cell's right edge. Search matches are found in the line's tag-free text and marked per run in
 * yellow. A run holding a match is drawn twice under clip regions, so that the matched part is
 * black. sizeHint measures the same runs with the same fonts and margin.
 */
#include "console/log/MarkupDelegate.h"

#include "console/log/Markup.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvek {

namespace {

constexpr int kTextMargin = 2;
const QColor kSilver(192, 192, 192);
const QColor kMatch(255, 230, 0);

QFont BoldFont(QFont font)
{
    font.setBold(true);
    return font;
}

}  // namespace

void MarkupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const std::vector<MarkupRun> runs = ParseMarkup(index.data(Qt::DisplayRole).toString());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    // Without focus the selection is filled silver below, so its text is black rather than the
    // palette's highlighted-text colour.
    const QColor selectedText = focused ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black);
    const QColor normalText = option.palette.color(QPalette::Text);

    // Saved so the fonts, pens and clips set below do not carry over to other items.
    painter->save();
    if (selected) painter->fillRect(option.rect, focused ? option.palette.color(QPalette::Highlight) : kSilver);

    const QFont boldFont = BoldFont(option.font);
    const QFontMetrics normalMetrics(option.font);
    const QFontMetrics boldMetrics(boldFont);
    const int top = option.rect.top();
    const int height = option.rect.height();
    // Where the matches lie in the line's text, as [begin, end) character ranges.
    std::vector<std::pair<qsizetype, qsizetype>> matches;
    // The emptiness check also keeps the search loop from finding an empty string at the same
    // place forever.
    if (!m_highlight.isEmpty()) {
        QString plain;
        for (const MarkupRun& run : runs) plain += run.text;
        // Matches are sought in the joined run text, so a match can cross tags: "ab" in
        // "a<B>b</B>" spans two runs and is marked in each. The search resumes after each match,
        // so matches never overlap: "aa" in "aaa" marks only the first two letters.
        for (qsizetype at = plain.indexOf(m_highlight, 0, Qt::CaseInsensitive); at >= 0;
             at = plain.indexOf(m_highlight, at + m_highlight.size(), Qt::CaseInsensitive))
            matches.emplace_back(at, at + m_highlight.size());
    }
    int x = option.rect.left() + kTextMargin;
    qsizetype runStart = 0;
    for (const MarkupRun& run : runs) {
        if (x > option.rect.right()) break;
        const QFontMetrics& metrics = run.bold ? boldMetrics : normalMetrics;
        const int width = metrics.horizontalAdvance(run.text);
        // A selected line's own backgrounds are left out so that the selection colour shows.
        if (run.background && !selected) painter->fillRect(QRect(x, top, width, height), *run.background);
        const qsizetype runEnd = runStart + run.text.size();
        // A match is black on yellow whatever the run's own colours, so that it reads on any of
        // them (a transponder ID is light green on green).
        QRegion matchArea;
        for (const auto& [begin, end] : matches) {
            if (end <= runStart || begin >= runEnd) continue;
            // For a run covering characters 10 to 15 and a match from 8 to 12, from is 0 and to is
            // 2, so the rectangle spans the width of the run's first two characters.
            const qsizetype from = std::max(begin, runStart) - runStart;
            const qsizetype to = std::min(end, runEnd) - runStart;
            const int left = x + metrics.horizontalAdvance(run.text.left(from));
            const int right = x + metrics.horizontalAdvance(run.text.left(to));
            matchArea += QRect(left, top, right - left, height);
        }
        runStart = runEnd;
        for (const QRect& rect : matchArea) painter->fillRect(rect, kMatch);
        painter->setFont(run.bold ? boldFont : option.font);
        // Centres the font's height in the row and draws on its baseline.
        const QPoint baseline(x, top + (height - metrics.height()) / 2 + metrics.ascent());
        const QColor runText = selected ? selectedText : run.foreground.value_or(normalText);
        if (matchArea.isEmpty()) {
            painter->setPen(runText);
            painter->drawText(baseline, run.text);
        } else {
            // The whole run is drawn once outside the match area in its own colour and once inside
            // it in black, so a glyph cut by a match edge takes each colour on its own side.
            for (const auto& [area, pen] : {std::pair{QRegion(x, top, width, height).subtracted(matchArea), runText},
                                            std::pair{matchArea, QColor(Qt::black)}}) {
                painter->save();
                // IntersectClip keeps whatever clip the view has already set.
                painter->setClipRegion(area, Qt::IntersectClip);
                painter->setPen(pen);
                painter->drawText(baseline, run.text);
                painter->restore();
            }
        }
        x += width;
    }
    painter->restore();
}

QSize MarkupDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics normalMetrics(option.font);
    const QFontMetrics boldMetrics(BoldFont(option.font));
    // A margin on each side; paint uses the same margin on the left.
    int width = 2 * kTextMargin;
    for (const MarkupRun& run : ParseMarkup(index.data(Qt::DisplayRole).toString()))
        width += (run.bold ? boldMetrics : normalMetrics).horizontalAdvance(run.text);
    return {width, normalMetrics.height()};
}

}  // namespace orvek
