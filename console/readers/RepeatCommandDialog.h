#pragma once

#include "commands/Catalogue.h"
#include "console/readers/CommandRepeater.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace orvek {

// "Ripeti comando": the operator picks a command, fills its dialog once, and the repeater
// sends it every N seconds; the window shows the counts and stops it on request. It offers
// the commands the window's panel has enabled (the panel's actions are the window's children,
// named after the command), and asks before repeating one that changes the reader.
class RepeatCommandDialog : public QDialog {
    Q_OBJECT
public:
    // Shows a command's parameter dialog over parent; the message built when OK was accepted.
    using AskParameters = std::function<std::optional<std::vector<std::uint8_t>>(const Command&, QWidget* parent)>;

    RepeatCommandDialog(CommandRepeater& repeater, AskParameters askParameters, QWidget* parent = nullptr);

    // Starts the command with that number, asking its dialog or confirmation as the panel
    // does; false when the panel does not offer it, the operator cancelled or the repeater
    // refused.
    bool startCommand(int number);

    // Whether the window's panel offers the command now.
    bool offers(int number) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The panel's action of the command; nullptr without a window.
    const QAction* panelAction(int number) const;
    void listOfferedCommands();
    // Confirms repeating a command that changes the reader; true for one that only reads.
    bool confirmRepeat(const Command& command);
    void startOrStop();
    void refreshCounts();
    void showStopped(CommandRepeater::StopReason reason);

    CommandRepeater& m_repeater;
    AskParameters m_askParameters;
    QComboBox* m_command;
    QDoubleSpinBox* m_interval;
    QPushButton* m_startStop;
    QLabel* m_counts;
    QLabel* m_state;
};

}  // namespace orvek
