#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace orvek::test {

// While it lives, answers every message box that opens with one button and keeps their texts,
// so that a test asks a question and never hangs on it.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton button)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_lastAnswered) return;
            m_lastAnswered = box;
            m_texts.append(box->text());
            QTimer::singleShot(0, [box, button] {
                if (box) box->button(button)->click();
            });
        });
        m_timer.start();
    }

    const QStringList& texts() const { return m_texts; }

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_lastAnswered;
    QStringList m_texts;
};

}  // namespace orvek::test
