/*
 * Builds the window's status bar from a clock label refreshed each second by a timer, a fixed
 * blank, a stretching firmware panel and a permanent recording panel at the right. The firmware
 * panel's minimum width follows its text. The recording panel's minimum is smaller, so the
 * recording panel is cut first. Timed messages last fifteen seconds.
 */
#include "console/window/WindowStatusBar.h"

#include <QLabel>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace orvek {

namespace {

using namespace std::chrono_literals;

constexpr auto kClockInterval = 1s;
constexpr auto kMessageTime = 15s;
constexpr int kFirmwareMinimumWidth = 50;
constexpr int kYieldingWidth = 40;

}  // namespace

WindowStatusBar::WindowStatusBar(QWidget* parent)
    : QStatusBar(parent),
      m_clock(new QLabel),
      m_firmware(new QLabel),
      m_recording(new QLabel),
      m_clockTimer(new QTimer(this))
{
    m_clock->setObjectName("clockPanel");
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setFixedWidth(100);
    m_firmware->setObjectName("firmwarePanel");
    m_firmware->setTextFormat(Qt::PlainText);
    m_firmware->setMinimumWidth(kFirmwareMinimumWidth);
    // A fixed 100-pixel blank between the clock and the firmware text. No member points to it, and
    // addWidget gives it to the status bar.
    auto* emptyPanel = new QLabel;
    emptyPanel->setObjectName("emptyPanel");
    emptyPanel->setFixedWidth(100);
    addWidget(m_clock);
    addWidget(emptyPanel);
    addWidget(m_firmware, 1);
    m_recording->setObjectName("recordingPanel");
    m_recording->setTextFormat(Qt::PlainText);
    addPermanentWidget(m_recording);
    // The recording panel gives way (cut short) before the firmware panel does.
    m_recording->setMinimumWidth(kYieldingWidth);

    m_clockTimer->setInterval(kClockInterval);
    connect(m_clockTimer, &QTimer::timeout, this, &WindowStatusBar::updateClock);
    m_clockTimer->start();
    // Fills the clock at once, so it is not blank for the first second before the timer fires.
    updateClock();
}

void WindowStatusBar::setFirmware(const QString& text)
{
    m_firmware->setText(text);
    // The text's width plus 8 pixels, never below 50: a text 300 pixels wide sets a minimum of
    // 308.
    m_firmware->setMinimumWidth(std::max(kFirmwareMinimumWidth, m_firmware->fontMetrics().horizontalAdvance(text) + 8));
}

void WindowStatusBar::setRecording(const QString& text) { m_recording->setText(text); }

void WindowStatusBar::showMessageAWhile(const QString& text)
{
    // QStatusBar takes the timeout in milliseconds, here 15000.
    showMessage(text, static_cast<int>(std::chrono::milliseconds(kMessageTime).count()));
}

void WindowStatusBar::updateClock() { m_clock->setText(QTime::currentTime().toString("hh:mm:ss")); }

}  // namespace orvek
