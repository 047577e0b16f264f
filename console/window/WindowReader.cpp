#include "console/window/WindowReader.h"

namespace orvek {

bool WindowReader::samePlaceAs(const WindowReader& other) const
{
    if (bySerial() != other.bySerial()) return false;
    if (bySerial()) return serialLocation == other.serialLocation;
    return address == other.address && port == other.port;
}

}  // namespace orvek
