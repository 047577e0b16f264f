#pragma once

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
