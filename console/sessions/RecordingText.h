#pragma once

#include "console/sessions/SessionRecorder.h"

#include <QString>

namespace orvek {

// What the session recorder reports, as the window says it, in Italian.

// "Registrazione: NAME (N frame)", the fault that stopped it, or nothing.
QString RecordingStatusText(const RecordingStatus& status, const QString& folder);
// The warning shown once per fault.
QString RecordingFaultText(const RecordingFault& fault, const QString& folder);
// The warning shown once when the disk falls behind the session in fileName.
QString SessionIncompleteText(const QString& fileName);

}  // namespace orvek
