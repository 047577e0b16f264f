#pragma once

#include "links/TcpLink.h"

#include <QString>

#include <chrono>

namespace orvek {

// Why the TCP link went down, as the window says it.

// The short word beside "Connetti"; "Non connesso" when it was closed here.
QString LinkEndWord(TcpLink::EndReason reason);
// The status bar's sentence, naming the retry; empty when it was closed here.
QString LinkEndSentence(TcpLink::EndReason reason, const QString& target, const QString& systemText,
                        std::chrono::milliseconds retryInterval);

}  // namespace orvek
