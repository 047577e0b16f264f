#pragma once

#include "cli/ToolStreams.h"

#include <span>
#include <string>

namespace orvek {

// `orvek passings FILE [--csv] [--gaps]`: the passings of a recorded session, or its gaps.
// Exit status 0, 1 when --gaps found a gap, 2 for bad arguments or a bad file.
int RunPassings(std::span<const std::string> args, ToolStreams& io);

}  // namespace orvek
