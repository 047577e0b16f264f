/*
 * Builds a ReaderEndpoint whose kind follows bySerial, copying the TCP and serial addresses
 * whichever kind is chosen.
 */
#include "console/window/WindowReader.h"

namespace orvek {

ReaderEndpoint WindowReader::endpoint() const
{
    ReaderEndpoint endpoint;
    endpoint.kind = bySerial() ? ReaderEndpoint::Kind::Serial : ReaderEndpoint::Kind::Tcp;
    endpoint.address = address;
    endpoint.port = port;
    endpoint.serialLocation = serialLocation;
    endpoint.displayName = displayName();
    return endpoint;
}

}  // namespace orvek
