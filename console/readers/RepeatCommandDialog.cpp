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

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::vector<std::uint8_t> ClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return SetClockMessage({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()});
}

}  // namespace

RepeatCommandDialog::RepeatCommandDialog(CommandRepeater& repeater, AskParameters askParameters, QWidget* parent)
    : QDialog(parent),
      m_repeater(repeater),
      m_askParameters(std::move(askParameters)),
      m_command(new QComboBox),
      m_interval(new QDoubleSpinBox),
      m_startStop(new QPushButton("Avvia")),
      m_counts(new QLabel),
      m_state(new QLabel)
{
    setObjectName("repeatCommandDialog");
    setWindowTitle("Ripeti comando");
    m_command->setObjectName("repeatCommand");
    for (const Command& command : Catalogue()) {
        if (const QAction* action = panelAction(command.number))
            connect(action, &QAction::changed, this, &RepeatCommandDialog::listOfferedCommands);
    }
    listOfferedCommands();
    m_interval->setObjectName("repeatInterval");
    m_interval->setRange(std::chrono::duration<double>(CommandRepeater::kShortestInterval).count(),
                         std::chrono::duration<double>(CommandRepeater::kLongestInterval).count());
    m_interval->setDecimals(1);
    m_interval->setSingleStep(0.5);
    m_interval->setValue(5);
    m_interval->setSuffix(" s");
    m_startStop->setObjectName("repeatStartStop");
    m_counts->setObjectName("repeatCounts");
    m_state->setObjectName("repeatState");

    auto* form = new QFormLayout;
    form->addRow("Comando", m_command);
    form->addRow("Ogni", m_interval);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_counts);
    layout->addWidget(m_state);
    layout->addWidget(m_startStop);

    connect(m_startStop, &QPushButton::clicked, this, &RepeatCommandDialog::startOrStop);
    connect(&m_repeater, &CommandRepeater::countsChanged, this, &RepeatCommandDialog::refreshCounts);
    connect(&m_repeater, &CommandRepeater::stopped, this, &RepeatCommandDialog::showStopped);
    refreshCounts();
}

const QAction* RepeatCommandDialog::panelAction(int number) const
{
    const Command* command = FindCommand(number);
    if (!command || !parentWidget()) return nullptr;
    return parentWidget()->findChild<QAction*>(ToQString(command->action), Qt::FindDirectChildrenOnly);
}

bool RepeatCommandDialog::offers(int number) const
{
    const QAction* action = panelAction(number);
    return action && action->isEnabled();
}

void RepeatCommandDialog::showEvent(QShowEvent* event)
{
    listOfferedCommands();
    QDialog::showEvent(event);
}

void RepeatCommandDialog::listOfferedCommands()
{
    const QVariant chosen = m_command->currentData();
    const QSignalBlocker blocker(m_command);
    m_command->clear();
    for (const Command& command : Catalogue()) {
        if (offers(command.number)) m_command->addItem(ToQString(command.caption), command.number);
    }
    m_command->setCurrentIndex(std::max(0, m_command->findData(chosen)));
}

bool RepeatCommandDialog::confirmRepeat(const Command& command)
{
    if (OnlyReads(command)) return true;
    QMessageBox box(QMessageBox::Warning, "Ripeti comando",
                    QString("«%1» cambia lo stato del lettore. Ripeterlo ogni %2 s?")
                        .arg(ToQString(command.caption), m_interval->cleanText()),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (!command.confirmation.empty()) box.setInformativeText(ToQString(command.confirmation));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool RepeatCommandDialog::startCommand(int number)
{
    const Command* command = FindCommand(number);
    if (!command) return false;
    if (!offers(number)) {
        m_state->setText(QString("«%1» non è disponibile: il pannello lo ha disattivato").arg(ToQString(command->caption)));
        return false;
    }
    m_command->setCurrentIndex(m_command->findData(number));
    if (!confirmRepeat(*command)) return false;
    CommandRepeater::MessageSource source;
    switch (command->kind) {
        case CommandKind::Plain:
            source = [code = static_cast<std::uint8_t>(number)] { return std::vector<std::uint8_t>{code}; };
            break;
        case CommandKind::SetClock:
            source = ClockNow;
            break;
        case CommandKind::Dialog: {
            std::optional<std::vector<std::uint8_t>> message = m_askParameters(*command, this);
            if (!message) return false;
            source = [message = std::move(*message)] { return message; };
            break;
        }
    }
    const auto interval = std::chrono::milliseconds(std::lround(m_interval->value() * 1000));
    if (!m_repeater.start(static_cast<std::uint8_t>(number), std::move(source), interval)) {
        m_state->setText(m_repeater.linkUp() ? "Intervallo fuori dai limiti (0,2 s - 1 h)"
                                             : "Nessun collegamento: il comando non è partito");
        return false;
    }
    m_state->setText(QString("In corso: %1 ogni %2 s").arg(m_command->currentText()).arg(m_interval->value()));
    m_startStop->setText("Ferma");
    m_command->setEnabled(false);
    m_interval->setEnabled(false);
    return true;
}

void RepeatCommandDialog::startOrStop()
{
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
    m_startStop->setText("Avvia");
    m_command->setEnabled(true);
    m_interval->setEnabled(true);
}

}  // namespace orvek
