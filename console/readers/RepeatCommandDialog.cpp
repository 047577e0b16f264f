/*
 * Lets the operator pick a command that the parent window's panel enables, a target reader and an
 * interval, then hands a message source to the CommandRepeater and mirrors its progress. The
 * command list is rebuilt whenever a panel action changes and each time the dialog is shown, and
 * it keeps the previous choice when that command is still offered. Starting goes through
 * startCommand, which confirms commands that are not read-only and builds the message source for
 * the command's kind. It then locks the inputs until the repeater emits stopped. The repeater's
 * signals drive the counts line, the state line and whether the reader choice is visible.
 */
#include "console/readers/RepeatCommandDialog.h"

#include "commands/Catalogue.h"
#include "commands/Payload.h"
#include "console/readers/CommandRepeater.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace orvek {

namespace {

// Builds the QString from the view's pointer and length, so the view needs no terminating zero.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What the reader choice holds.
constexpr int kCurrentReader = 0;
constexpr int kEveryReader = 1;

// Reads the local clock each time it is called, so each message it returns carries the time of
// that call rather than the time the repeat was started.
std::vector<std::uint8_t> ClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return SetClockMessage({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()});
}

}  // namespace

// Expects parent to be the window holding the panel's actions: without a parent panelAction finds
// nothing, so no command is offered and none can start.
RepeatCommandDialog::RepeatCommandDialog(CommandRepeater& repeater, AskParameters askParameters, QWidget* parent)
    : QDialog(parent),
      m_repeater(repeater),
      m_askParameters(std::move(askParameters)),
      m_command(new QComboBox),
      m_target(new QComboBox),
      m_form(new QFormLayout),
      m_interval(new QDoubleSpinBox),
      m_startStop(new QPushButton("Avvia")),
      m_counts(new QLabel),
      m_state(new QLabel)
{
    setObjectName("repeatCommandDialog");
    setWindowTitle("Ripeti comando");
    m_command->setObjectName("repeatCommand");
    // Follows each command's panel action, so enabling or disabling it on the panel updates the
    // list here at once; a command without an action is never listed.
    for (const Command& command : Catalogue()) {
        if (const QAction* action = panelAction(command.number))
            connect(action, &QAction::changed, this, &RepeatCommandDialog::listOfferedCommands);
    }
    listOfferedCommands();
    m_interval->setObjectName("repeatInterval");
    // The spin box range follows the repeater's own limits, converted to seconds as a double.
    m_interval->setRange(std::chrono::duration<double>(CommandRepeater::kShortestInterval).count(),
                         std::chrono::duration<double>(CommandRepeater::kLongestInterval).count());
    m_interval->setDecimals(1);
    m_interval->setSingleStep(0.5);
    m_interval->setValue(5);
    m_interval->setSuffix(" s");
    m_target->setObjectName("repeatTarget");
    // refreshTargets fills in item 0's text with the current reader's name; the data values, not
    // the positions, tell the two choices apart.
    m_target->addItem(QString(), kCurrentReader);
    m_target->addItem("Tutti i lettori collegati", kEveryReader);
    m_startStop->setObjectName("repeatStartStop");
    m_counts->setObjectName("repeatCounts");
    m_state->setObjectName("repeatState");

    m_form->addRow("Comando", m_command);
    m_form->addRow("Lettore", m_target);
    m_form->addRow("Ogni", m_interval);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(m_counts);
    layout->addWidget(m_state);
    layout->addWidget(m_startStop);

    connect(m_startStop, &QPushButton::clicked, this, &RepeatCommandDialog::startOrStop);
    connect(&m_repeater, &CommandRepeater::countsChanged, this, &RepeatCommandDialog::refreshCounts);
    connect(&m_repeater, &CommandRepeater::stopped, this, &RepeatCommandDialog::showStopped);
    connect(&m_repeater, &CommandRepeater::readerLeft, this, &RepeatCommandDialog::showReaderLeft);
    // The reader choice appears or disappears as links come up or go down.
    connect(&m_repeater, &CommandRepeater::linksUpChanged, this, &RepeatCommandDialog::refreshTargets);
    // Fills the counts and the reader row before any signal arrives.
    refreshCounts();
    refreshTargets();
}

void RepeatCommandDialog::setReaders(const std::vector<NamedReader>& readers)
{
    // The names shown come from this list; refreshTargets runs at once so the first item names the
    // reader.
    m_readers = readers;
    refreshTargets();
}

void RepeatCommandDialog::setCurrentReader(std::uint16_t link)
{
    m_currentReader = link;
    refreshTargets();
}

void RepeatCommandDialog::refreshTargets()
{
    // Only item 0 changes; the every-reader item keeps its text.
    m_target->setItemText(0, QString("Lettore corrente: %1").arg(ReaderNameOf(m_readers, m_currentReader)));
    // Hidden with one link up or none; startCommand also ignores a leftover every-reader choice in
    // that case.
    m_form->setRowVisible(m_target, m_repeater.linksUp() > 1);
}

const QAction* RepeatCommandDialog::panelAction(int number) const
{
    const Command* command = FindCommand(number);
    // Looks only among the parent's direct children, by the object name the catalogue gives the
    // command; an unknown number or a missing parent gives nullptr.
    if (!command || !parentWidget()) return nullptr;
    return parentWidget()->findChild<QAction*>(ToQString(command->action), Qt::FindDirectChildrenOnly);
}

bool RepeatCommandDialog::offers(int number) const
{
    const QAction* action = panelAction(number);
    // A command is offered only while its panel action exists and is enabled.
    return action && action->isEnabled();
}

void RepeatCommandDialog::showEvent(QShowEvent* event)
{
    // Relists on each show as well as on the change signals connected in the constructor, which
    // reach only the actions that existed then.
    listOfferedCommands();
    QDialog::showEvent(event);
}

void RepeatCommandDialog::listOfferedCommands()
{
    // Kept by command number, not by index, because positions shift as commands come and go.
    const QVariant chosen = m_command->currentData();
    // Blocks the combo box's signals while it is cleared and refilled, so listeners see no passing
    // selections.
    const QSignalBlocker blocker(m_command);
    m_command->clear();
    for (const Command& command : Catalogue()) {
        if (offers(command.number)) m_command->addItem(ToQString(command.caption), command.number);
    }
    // findData gives -1 when the previous command is no longer offered; std::max turns that into
    // index 0, the first offered command.
    m_command->setCurrentIndex(std::max(0, m_command->findData(chosen)));
}

bool RepeatCommandDialog::confirmRepeat(const Command& command)
{
    // Read-only commands repeat without asking.
    if (OnlyReads(command)) return true;
    QMessageBox box(QMessageBox::Warning, "Ripeti comando",
                    QString("«%1» cambia lo stato del lettore. Ripeterlo ogni %2 s?")
                        .arg(ToQString(command.caption), m_interval->cleanText()),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The command's own confirmation text, when it has one, appears below the question.
    if (!command.confirmation.empty()) box.setInformativeText(ToQString(command.confirmation));
    // No is the default, so pressing Enter does not start repeating a command that changes the
    // reader.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool RepeatCommandDialog::startCommand(int number)
{
    // An unknown number fails silently, without any state text.
    const Command* command = FindCommand(number);
    if (!command) return false;
    if (!offers(number)) {
        m_state->setText(QString("«%1» non è disponibile: il pannello lo ha disattivato").arg(ToQString(command->caption)));
        return false;
    }
    // Shows the started command in the list, whose text the state line uses below.
    m_command->setCurrentIndex(m_command->findData(number));
    if (!confirmRepeat(*command)) return false;
    // Plain sends the command number as a one-byte message, SetClock rebuilds its message from the
    // clock, and Dialog asks for the parameters once and then repeats that same message.
    CommandRepeater::MessageSource source;
    switch (command->kind) {
        case CommandKind::Plain:
            // Only the low 8 bits of number form the code, so 42 sends {42}.
            source = [code = static_cast<std::uint8_t>(number)] { return std::vector<std::uint8_t>{code}; };
            break;
        case CommandKind::SetClock:
            source = ClockNow;
            break;
        case CommandKind::Dialog: {
            // Cancelling the parameter dialog starts nothing and returns false.
            std::optional<std::vector<std::uint8_t>> message = m_askParameters(*command, this);
            if (!message) return false;
            source = [message = std::move(*message)] { return message; };
            break;
        }
    }
    // Converts seconds to whole milliseconds, rounded: 2.5 s gives 2500 ms.
    const auto interval = std::chrono::milliseconds(std::lround(m_interval->value() * 1000));
    // The every-reader choice counts only while more than one link is up, matching the row's
    // visibility; otherwise the repeat goes to the current reader.
    const bool everyReader = m_repeater.linksUp() > 1 && m_target->currentData().toInt() == kEveryReader;
    // An empty target stands for every reader here.
    const std::optional<std::uint16_t> target = everyReader ? std::nullopt : std::optional(m_currentReader);
    if (!m_repeater.start(static_cast<std::uint8_t>(number), std::move(source), interval, target)) {
        // The refusal is worded from the link: if the target reader's link is down, nothing
        // started for lack of a connection; otherwise the interval is taken as the cause.
        const bool connected = everyReader || m_repeater.linkUp(m_currentReader);
        m_state->setText(connected ? "Intervallo fuori dai limiti (0,2 s - 1 h)"
                                   : "Nessun collegamento: il comando non è partito");
        return false;
    }
    QString state = QString("In corso: %1 ogni %2 s").arg(m_command->currentText()).arg(m_interval->value());
    // The reader is named only when more than one reader is known.
    if (everyReader)
        state += " su tutti i lettori collegati";
    else if (m_readers.size() > 1)
        state += QString(" su «%1»").arg(ReaderNameOf(m_readers, m_currentReader));
    m_state->setText(state);
    m_startStop->setText("Ferma");
    // The inputs stay locked until showStopped.
    setEditable(false);
    return true;
}

void RepeatCommandDialog::setEditable(bool editable)
{
    m_command->setEnabled(editable);
    m_target->setEnabled(editable);
    m_interval->setEnabled(editable);
}

void RepeatCommandDialog::showReaderLeft(std::uint16_t link)
{
    // The repeat goes on for the other readers; only the name of the link that left is given.
    m_state->setText(QString("In corso sugli altri lettori: «%1» escluso, collegamento interrotto")
                         .arg(ReaderNameOf(m_readers, link)));
}

void RepeatCommandDialog::startOrStop()
{
    // The one button stops a running repeat or starts the selected command.
    if (m_repeater.isRunning())
        m_repeater.stop(CommandRepeater::StopReason::Operator);
    else
        startCommand(m_command->currentData().toInt());
}

void RepeatCommandDialog::refreshCounts()
{
    m_counts->setText(QString("Inviati: %1   Risposte: %2   Senza risposta: %3")
                          .arg(m_repeater.sent())
                          .arg(m_repeater.answered())
                          .arg(m_repeater.unanswered()));
}

void RepeatCommandDialog::showStopped(CommandRepeater::StopReason reason)
{
    switch (reason) {
        case CommandRepeater::StopReason::Operator:
            m_state->setText("Fermato dall'operatore");
            break;
        case CommandRepeater::StopReason::LinkDown:
            m_state->setText("Fermato: collegamento interrotto");
            break;
        case CommandRepeater::StopReason::WindowClosed:
            m_state->setText("Fermato: finestra chiusa");
            break;
    }
    // Whatever the reason, the button goes back to starting and the inputs unlock for another run.
    m_startStop->setText("Avvia");
    setEditable(true);
}

}  // namespace orvek
