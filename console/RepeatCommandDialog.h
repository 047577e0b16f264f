#pragma once

#include "console/CommandRepeater.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace orvek {

// "Ripeti comando": the operator picks a command, fills its dialog once, and the repeater
// sends it every N seconds; the window shows the counts and stops it on request.
class RepeatCommandDialog : public QDialog {
    Q_OBJECT
public:
    RepeatCommandDialog(CommandRepeater& repeater, QWidget* parent = nullptr);

    // Starts the command with that number, asking its dialog or confirmation as the panel
    // does; false when the operator cancelled or the repeater refused.
    bool startCommand(int number);

private:
    void startOrStop();
    void refreshCounts();
    void showStopped(CommandRepeater::StopReason reason);

    CommandRepeater& m_repeater;
    QComboBox* m_command;
    QDoubleSpinBox* m_interval;
    QPushButton* m_startStop;
    QLabel* m_counts;
    QLabel* m_state;
};

}  // namespace orvek
