#pragma once

#include "protocol/Frame.h"

#include <QString>

#include <optional>

namespace orvek {

// A (6) sent changes "ID reader" at once; the reader's refusal, in its reply or in an error
// reply that names (6), puts the previous ID back.
class ReaderIdChange {
public:
    // A (6) went out while "ID reader" held previousId.
    void sent(const QString& previousId) { m_previousId = previousId; }
    // The ID to put back when frame refuses the change; a reply that accepts it ends the wait.
    std::optional<QString> refusedBy(const ReceivedFrame& frame);

private:
    std::optional<QString> m_previousId;  // before a (6) not yet answered
};

}  // namespace orvek
