#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

namespace orvek {

// The window's status bar: the clock, the firmware text and the recording's state, with
// messages that stay a while over the first two.
class WindowStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit WindowStatusBar(QWidget* parent = nullptr);

    // The whole text stays readable: the panels added beside it give way first.
    void setFirmware(const QString& text);
    void setRecording(const QString& text);
    // Shown for kMessageTime.
    void showMessageAWhile(const QString& text);

private:
    void updateClock();

    QLabel* m_clock;
    QLabel* m_firmware;
    QLabel* m_recording;
    QTimer* m_clockTimer;
};

}  // namespace orvek
