#pragma once

#include <QString>
#include <QWidget>

namespace orvek {

// A read-out: its caption in blue, then ":" and the data text in bold; the data text starts
// 42 px from the left edge.
class DataLabel : public QWidget {
    Q_OBJECT
public:
    explicit DataLabel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    QString dataText() const { return m_dataText; }
    void setDataText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QString m_dataText;
};

}  // namespace orvek
