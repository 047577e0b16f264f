/*
 * Builds the dialog for adding a reader and refuses bad choices before it closes. The constructor
 * lays out a TCP or serial choice, the address and port fields, the serial port list and an
 * optional name, and showKind enables only the fields of the checked kind. endpoint() reads the
 * fields into a ReaderEndpoint. accept() rebuilds that endpoint and checks it against the address
 * pattern and the existing list. On a refusal it shows the reason in red under the form; otherwise
 * it lets the dialog close.
 */
#include "console/readers/AddReaderDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvek {

namespace {

// Four numbers 0 to 255 without leading zeros, so that one address has one spelling and the
// duplicate check can compare texts.
const QRegularExpression& DottedIpv4Pattern()
{
    // Static, so the validator and accept() share one compiled pattern. Each octet is 250–255,
    // 200–249, 100–199 or one or two digits with no leading zero, so "10" matches and "010" does
    // not.
    static const QRegularExpression pattern(
        "^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$");
    return pattern;
}

}  // namespace

AddReaderDialog::AddReaderDialog(std::vector<ReaderEndpoint> existing, const std::vector<SerialPortChoice>& serialPorts,
                                 QWidget* parent)
    : QDialog(parent),
      m_existing(std::move(existing)),
      m_tcp(new QRadioButton("TCP")),
      m_serial(new QRadioButton("Seriale")),
      m_address(new QLineEdit),
      m_port(new QSpinBox),
      m_serialPort(new QComboBox),
      m_name(new QLineEdit),
      m_refusal(new QLabel)
{
    setWindowTitle("Aggiungi lettore");
    m_tcp->setObjectName("tcp");
    m_serial->setObjectName("serial");
    m_address->setObjectName("address");
    m_port->setObjectName("port");
    m_serialPort->setObjectName("serialPort");
    m_name->setObjectName("name");
    m_refusal->setObjectName("refusal");

    m_tcp->setChecked(true);
    // With no serial ports the Serial button cannot be checked, so TCP, checked above, stays the
    // only kind the operator can reach.
    if (serialPorts.empty()) {
        m_serial->setEnabled(false);
        m_serial->setToolTip("Nessuna porta seriale trovata");
    }
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_tcp);
    kinds->addWidget(m_serial);
    kinds->addStretch();

    m_address->setPlaceholderText("192.168.1.100");
    // A regular expression validator lets a partial match such as "192.168." stay in the field
    // while typing, so text() can still hold an incomplete address; accept() checks the full
    // pattern again for that reason.
    m_address->setValidator(new QRegularExpressionValidator(DottedIpv4Pattern(), m_address));
    m_port->setRange(1, 65535);
    m_port->setValue(kDefaultReaderPort);
    // Each item shows the port's name and keeps its location as item data, which endpoint() reads
    // back through currentData().
    for (const SerialPortChoice& port : serialPorts) m_serialPort->addItem(port.name, port.location);
    m_name->setPlaceholderText("facoltativo");

    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet("color: #c80000");
    m_refusal->setVisible(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("Aggiungi");
    connect(buttons, &QDialogButtonBox::accepted, this, &AddReaderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddReaderDialog::reject);

    auto* form = new QFormLayout;
    form->addRow("Collegamento:", kinds);
    form->addRow("Indirizzo:", m_address);
    form->addRow("Porta:", m_port);
    form->addRow("Porta seriale:", m_serialPort);
    form->addRow("Nome:", m_name);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_refusal);
    layout->addWidget(buttons);

    // toggled fires on both check and uncheck of m_tcp, so a switch in either direction reruns
    // showKind; the direct call then sets the starting enabled state.
    connect(m_tcp, &QRadioButton::toggled, this, &AddReaderDialog::showKind);
    showKind();
}

void AddReaderDialog::showKind()
{
    const bool tcp = m_tcp->isChecked();
    m_address->setEnabled(tcp);
    m_port->setEnabled(tcp);
    m_serialPort->setEnabled(!tcp);
    // A change of kind hides an earlier refusal, which spoke of the other kind's fields.
    m_refusal->setVisible(false);
    m_refusal->clear();
}

ReaderEndpoint AddReaderDialog::endpoint() const
{
    ReaderEndpoint endpoint;
    if (m_tcp->isChecked()) {
        endpoint.kind = ReaderEndpoint::Kind::Tcp;
        endpoint.address = m_address->text();
        endpoint.port = static_cast<quint16>(m_port->value());
    } else {
        endpoint.kind = ReaderEndpoint::Kind::Serial;
        endpoint.serialLocation = m_serialPort->currentData().toString();
    }
    endpoint.displayName = m_name->text().trimmed();
    // A blank or all-space name falls back to ReaderAddressText of the endpoint just built.
    if (endpoint.displayName.isEmpty()) endpoint.displayName = ReaderAddressText(endpoint);
    return endpoint;
}

QString AddReaderDialog::refusalText() const { return m_refusal->text(); }

void AddReaderDialog::accept()
{
    const ReaderEndpoint candidate = endpoint();
    std::optional<QString> refusal;
    // The address is checked first, so the duplicate check sees only complete addresses or serial
    // endpoints; an empty optional from DuplicateReaderText lets the dialog close.
    if (candidate.kind == ReaderEndpoint::Kind::Tcp && !DottedIpv4Pattern().match(candidate.address).hasMatch())
        refusal = QString("Scrivere un indirizzo IPv4 completo, per esempio 192.168.1.100.");
    else
        refusal = DuplicateReaderText(m_existing, candidate);
    if (refusal) {
        m_refusal->setText(*refusal);
        m_refusal->setVisible(true);
        // Returning before QDialog::accept keeps the dialog open with the reason shown, which
        // refusalText() then reports.
        return;
    }
    QDialog::accept();
}

}  // namespace orvek
