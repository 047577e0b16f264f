#pragma once

#include <QLineEdit>

namespace orvek {

// The reader's address field. No validator: one would drop keys and so turn what was typed
// into another address. Its background says instead what it holds: red for what is no IPv4
// address (with a hint), lime while connected.
class AddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AddressEdit(const QString& text, QWidget* parent = nullptr);

    void showIdle();
    void showConnected();
    void showWrong();

private:
    // Red for a wrong text; a beginning of an address is fine while it is being typed.
    void showValidity();
    void setBackground(const QColor& colour);
};

}  // namespace orvek
