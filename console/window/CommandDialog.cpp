/*
 * Builds a modal dialog from a command's catalogue entry and turns its fields into that command's
 * message. The constructor lays out one digit-only edit per field and records each edit under its
 * field's name in m_edits. accept hands BuildMessage a lookup that reads those edits through
 * fieldText. A FieldError keeps the dialog open, shows a warning and selects the field at fault; a
 * built message is stored in m_message before the dialog closes as accepted. AskParameters runs
 * the dialog with exec and returns that message only on acceptance.
 */
#include "console/window/CommandDialog.h"

#include "commands/Payload.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include <variant>

namespace orvek {

namespace {

// Builds the QString from pointer and length rather than expecting a terminator, so a string_view
// that is a slice of a longer buffer converts to just its own characters.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ParameterDialog::ParameterDialog(const Command& command, QWidget* parent) : QDialog(parent), m_command(command)
{
    // Dereferenced without a check: the constructor relies on command.dialog being set, which the
    // header requires by asking for a command of the Dialog kind.
    const CommandDialog& definition = *command.dialog;
    setObjectName(ToQString(definition.name));
    setWindowTitle(ToQString(definition.caption));
    setModal(true);

    auto* form = new QFormLayout;
    // One validator, parented to the dialog, is shared by every edit. It admits only digits, and
    // an empty text passes too, so signs and spaces never reach BuildMessage.
    auto* digitsOnly = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    for (const DialogField& field : definition.fields) {
        auto* label = new QLabel(ToQString(field.label));
        label->setFixedWidth(definition.labelWidth);
        label->setWordWrap(true);
        auto* edit = new QLineEdit(ToQString(field.defaultValue));
        edit->setObjectName(ToQString(field.name));
        edit->setFixedWidth(definition.editWidth);
        // Caps the typed length per field. The validator does not bound the value itself, so
        // whether a number fits is decided when BuildMessage runs.
        edit->setMaxLength(field.maxLength);
        edit->setValidator(digitsOnly);
        label->setBuddy(edit);
        form->addRow(label, edit);
        // The stored name is a view of field.name, so it stays usable only while the command
        // lives; this is why the command must outlive the dialog.
        m_edits.emplace_back(field.name, edit);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The button texts are set explicitly, so they do not depend on whatever translation Qt would
    // apply.
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &ParameterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ParameterDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog take its layout's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString ParameterDialog::fieldText(std::string_view fieldName) const
{
    // Linear search comparing names. If two fields share a name, the first edit wins.
    for (const auto& [name, edit] : m_edits) {
        if (name == fieldName) return edit->text();
    }
    return {};
}

void ParameterDialog::accept()
{
    // BuildMessage pulls each field's text by name through this callback, converted to UTF-8 by
    // toStdString.
    auto built = BuildMessage(m_command, [this](std::string_view name) { return fieldText(name).toStdString(); });
    // The warning comes first and the edit is focused and selected afterwards, so the user lands
    // on the value to correct. Returning without QDialog::accept keeps the dialog open.
    if (const auto* error = std::get_if<FieldError>(&built)) {
        showRefusal(QString::fromStdString(error->ItalianMessage()));
        // Every edit with the refused name takes focus in turn, so with duplicate names the last
        // one keeps it.
        for (const auto& [name, edit] : m_edits) {
            if (name == error->fieldName) {
                edit->setFocus();
                edit->selectAll();
            }
        }
        return;
    }
    // std::get cannot throw here: the FieldError alternative has already returned above, which
    // leaves the byte vector.
    m_message = std::get<std::vector<std::uint8_t>>(std::move(built));
    QDialog::accept();
}

void ParameterDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Uses the dialog's own screen, or the primary screen when it has none. The frame is read
    // after the base class has handled the event, then centred on the screen's available area.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ParameterDialog::showRefusal(const QString& text)
{
    // A local modal box parented to the dialog. exec blocks until it is dismissed, and accept then
    // goes on to focus the field.
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

std::optional<std::vector<std::uint8_t>> AskParameters(const Command& command, QWidget* parent)
{
    ParameterDialog dialog(command, parent);
    // Any result but Accepted, such as Cancel or closing the window, yields nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.message();
}

}  // namespace orvek
