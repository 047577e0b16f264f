/*
 * Runs the tool's entry point in process, feeding standard input from a string in bounded reads
 * and gathering output and errors in string streams. It also formats reader frames as hexadecimal
 * text.
 */
#include "tests/cli/ToolRun.h"

#include "cli/OrvekCommandLine.h"
#include "protocol/LogLines.h"
#include "simulator/ReaderFrame.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace orvek::test {

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input, std::size_t chunk)
{
    std::ostringstream out;
    std::ostringstream err;
    std::size_t at = 0;
    ToolStreams io{[&](char* buffer, std::size_t size) {
                       // Each read returns the least of the requested size, the chunk and the
                       // bytes left. With 10 bytes and chunk 4, the reads give 4, 4, 2, then 0,
                       // which ends the input.
                       const std::size_t count = std::min({size, chunk, input.size() - at});
                       std::memcpy(buffer, input.data() + at, count);
                       at += count;
                       return count;
                   },
                   out, err};
    const int status = RunOrvek(args, io);
    return {status, out.str(), err.str()};
}

std::string ReaderFrameHex(std::span<const std::uint8_t> message, std::uint8_t readerId)
{
    // Builds the framed message for the reader id, then prints it as hex.
    return HexDump(BuildReaderFrame(message, readerId));
}

}  // namespace orvek::test
