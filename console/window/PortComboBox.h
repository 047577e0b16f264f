#pragma once

#include <QComboBox>

namespace orvek {

// The port list: tells its owner before the list opens, so that it can be rebuilt first.
class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void dropDown();
};

}  // namespace orvek
