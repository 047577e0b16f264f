/*
 * Shows the TCP link's state as a coloured word with an explanatory tool tip. Each public show
 * method picks a word, a colour and a tool tip and passes all three to showState, which writes
 * them together. So the label never keeps a colour or tip from an earlier state.
 */
#include "console/window/LinkStateLabel.h"

#include "console/window/LinkEndText.h"

#include <QColor>
#include <QPalette>

namespace orvek {

namespace {

const QColor kUpColour(0, 128, 0);
const QColor kDownColour(200, 0, 0);

}  // namespace

LinkStateLabel::LinkStateLabel(QWidget* parent) : QLabel(parent) { showOff(); }

void LinkStateLabel::showOff()
{
    // The grey placeholder colour comes from the top-level window's palette; in the constructor,
    // with no parent yet, that is the label itself. The tool tip is emptied.
    showState(LinkEndWord(TcpLink::EndReason::ClosedHere), window()->palette().color(QPalette::PlaceholderText), {});
}

void LinkStateLabel::showConnecting(const QString& target)
{
    showState(QStringLiteral("Connessione…"), window()->palette().color(QPalette::WindowText),
              QString("Connessione a %1 in corso").arg(target));
}

void LinkStateLabel::showConnected(const QString& target)
{
    showState(QStringLiteral("Connesso"), kUpColour, QString("Collegato a %1").arg(target));
}

void LinkStateLabel::showEnded(TcpLink::EndReason reason, const QString& sentence)
{
    showState(LinkEndWord(reason), kDownColour, sentence);
}

void LinkStateLabel::showState(const QString& word, const QColor& colour, const QString& explanation)
{
    setText(word);
    // Copies the label's palette and changes only its foreground role, so every other role stays
    // as inherited.
    QPalette palette = this->palette();
    // On the window's button face, a label's text is drawn in ButtonText.
    palette.setColor(foregroundRole(), colour);
    setPalette(palette);
    setToolTip(explanation);
}

}  // namespace orvek
