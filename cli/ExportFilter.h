#pragma once

#include "cli/Arguments.h"
#include "session/Schema.h"
#include "trafficlog/LogFilter.h"

#include <string>
#include <variant>

namespace orvek {

// The frames `orvek export` prints: the console log's filter, chosen with --only KIND[,KIND...]
// (the kinds of its "Mostra" menu), --replies ("Solo risposte") and --find TEXT (the find
// bar with "Solo corrispondenze"). An error names the option at fault.
std::variant<LogFilterCriteria, std::string> ExportFilterCriteria(const ParsedArguments& options);

// Whether the log shows frame under the filter.
bool ShowsStoredFrame(LogFilter& filter, const StoredFrame& frame);

}  // namespace orvek
