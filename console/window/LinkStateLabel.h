#pragma once

#include "links/TcpLink.h"

#include <QLabel>

namespace orvek {

// The word beside "Connetti" that says the TCP link's state, in its colour, with a tool tip
// that explains it.
class LinkStateLabel : public QLabel {
    Q_OBJECT
public:
    // Starts switched off.
    explicit LinkStateLabel(QWidget* parent = nullptr);

    void showOff();
    void showConnecting(const QString& target);
    void showConnected(const QString& target);
    // sentence: why it ended, as the status bar says it.
    void showEnded(TcpLink::EndReason reason, const QString& sentence);

private:
    void showState(const QString& word, const QColor& colour, const QString& explanation);
};

}  // namespace orvek
