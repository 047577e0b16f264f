#pragma once

// console/window/: the main window TForm1 (library orvek_console) and what only it shows: the
// read-outs, "ID reader", the address field, the port list, the command panel and parameter
// dialogs, the status bar, settings, placement, about and help. It holds the views of log/,
// readers/ and sessions/; they never reach back into it.

#include <QMessageBox>

namespace orvek {

inline constexpr const char* kProgramName = "ORVEK Reader Console";

// "Informazioni su…": the program's name, its version and what it is for.
class AboutBox : public QMessageBox {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace orvek
