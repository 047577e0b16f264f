/*
 * Checks that ConsoleApplication catches an exception escaping an event handler, shows it in a
 * modal message box and keeps its event loop running. It also checks that Qt's standard button
 * texts come out in Italian. A repeating timer plays the operator. Every 20 ms it records the
 * title and text of the active modal QMessageBox and clicks Ok, which lets each blocking box
 * return so the test can go on.
 */
#include "console/window/Application.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvek {
namespace {

// Throws from its event handler, as a faulty handler of the window would.
class ThrowingObject : public QObject {
public:
    // Two event types, so one handler can throw either a std::exception or a value that is not
    // one.
    static constexpr QEvent::Type kStdError = QEvent::User;
    static constexpr QEvent::Type kOtherError = static_cast<QEvent::Type>(QEvent::User + 1);

    bool event(QEvent* event) override
    {
        if (event->type() == kStdError) throw std::runtime_error("errore di prova");
        if (event->type() == kOtherError) throw 42;
        return QObject::event(event);
    }
};

TEST(ConsoleApplicationTest, ErrorEscapingAHandlerIsShownAndTheConsoleCarriesOn)
{
    // The offscreen platform is chosen only when no platform is set, so the test runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_console_application";
    char* argv[] = {name, nullptr};
    ConsoleApplication application(argc, argv);

    QStringList shown;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.append(box->windowTitle() + "|" + box->text());
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();

    ThrowingObject faulty;
    QEvent stdError(ThrowingObject::kStdError);
    // sendEvent returns false: the exception does not reach the test, and the event counts as not
    // handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&faulty, &stdError));
    QEvent otherError(ThrowingObject::kOtherError);
    EXPECT_FALSE(QCoreApplication::sendEvent(&faulty, &otherError));
    // The int thrown for kOtherError carries no message, so its box shows the title with empty
    // text.
    EXPECT_EQ(shown, (QStringList{"Orvek Reader Protocol|errore di prova", "Orvek Reader Protocol|"}));

    bool carriedOn = false;
    // A zero-delay single shot only fires if the event loop still dispatches after both errors.
    QTimer::singleShot(0, [&carriedOn] { carriedOn = true; });
    EXPECT_TRUE(QTest::qWaitFor([&carriedOn] { return carriedOn; }, 10000));

    // Qt's own texts are Italian, as the window's are.
    QMessageBox question(QMessageBox::Question, "Domanda", "Procedere?", QMessageBox::Yes | QMessageBox::No);
    // remove('&') drops the mnemonic marker before the visible label is compared.
    EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("Sì"));
    EXPECT_EQ(question.button(QMessageBox::No)->text().remove('&'), "No");
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annulla");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text().remove('&'), "Apri");
}

}  // namespace
}  // namespace orvek
