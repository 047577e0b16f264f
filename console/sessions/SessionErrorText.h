#pragma once

#include "session/Result.h"

#include <QString>

namespace orvek {

// Session errors as the window says them: worded from the error's kind, in Italian. The
// detail, which is English and may be SQLite's own text, is never shown; only a schema or
// frame number found in it is.

// Why the session file at path cannot be opened or read.
QString SessionReadErrorText(const SessionError& error, const QString& path);
// Why a session cannot be recorded in folder.
QString SessionWriteErrorText(const SessionError& error, const QString& folder);

}  // namespace orvek
