#pragma once

#include "console/readers/ReaderEndpoint.h"

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace orvek {

// A serial port the operator may pick: as the port list names it, and what the link opens.
struct SerialPortChoice {
    QString name;
    QString location;
};

// "Aggiungi lettore": a reader over TCP (dotted IPv4 address and port) or on one of the serial
// ports the caller found, with an optional name. It stays open, saying why, while the address is
// incomplete or names a reader already in the list.
class AddReaderDialog : public QDialog {
    Q_OBJECT
public:
    AddReaderDialog(std::vector<ReaderEndpoint> existing, const std::vector<SerialPortChoice>& serialPorts,
                    QWidget* parent = nullptr);

    // What the operator chose; a blank name becomes the address.
    ReaderEndpoint endpoint() const;
    // Why the last attempt to add was refused; empty when none was.
    QString refusalText() const;

    void accept() override;

private:
    void showKind();

    std::vector<ReaderEndpoint> m_existing;
    QRadioButton* m_tcp;
    QRadioButton* m_serial;
    QLineEdit* m_address;
    QSpinBox* m_port;
    QComboBox* m_serialPort;
    QLineEdit* m_name;
    QLabel* m_refusal;
};

}  // namespace orvek
