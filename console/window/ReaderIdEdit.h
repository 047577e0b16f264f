#pragma once

#include <QLineEdit>

namespace orvek {

// "ID reader": digits only, at most 3; a value above 250 becomes 250 when the field loses the
// focus or a frame is about to be sent (text set by the program is left as it is until then).
class ReaderIdEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kLargestReaderId = 250;

    explicit ReaderIdEdit(QWidget* parent = nullptr);

    void clampToLargest();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace orvek
