#pragma once

#include "commands/Catalogue.h"
#include "console/readers/CommandRepeater.h"
#include "console/readers/NamedReader.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace orvek {

// "Ripeti comando": the operator picks a command, fills its dialog once, and the repeater
// sends it every N seconds; the window shows the counts and stops it on request. It offers
// the commands the window's panel has enabled (the panel's actions are the window's children,
// named after the command), and asks before repeating one that changes the reader. With more
// than one reader connected it asks whether to repeat on the current reader or on all of them.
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

    // The readers watched, for their names; one reader on link 0 until told otherwise.
    void setReaders(const std::vector<NamedReader>& readers);
    // The reader the window works with, where a repeat goes unless it goes to every reader.
    void setCurrentReader(std::uint16_t link);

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
    void showReaderLeft(std::uint16_t link);
    // The reader choice, shown while more than one reader is connected.
    void refreshTargets();
    void setEditable(bool editable);

    CommandRepeater& m_repeater;
    AskParameters m_askParameters;
    QComboBox* m_command;
    QComboBox* m_target;
    QFormLayout* m_form;
    QDoubleSpinBox* m_interval;
    std::vector<NamedReader> m_readers{NamedReader{}};
    std::uint16_t m_currentReader = 0;
    QPushButton* m_startStop;
    QLabel* m_counts;
    QLabel* m_state;
};

}  // namespace orvek
