#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace orvek {

// A reader the window watches: the id of its link (stable for the window's life) and the name
// the operator gave it.
struct NamedReader {
    std::uint16_t link = 0;
    QString name;
};

// The name of the reader on link; the link's number for a link not among readers.
inline QString ReaderNameOf(const std::vector<NamedReader>& readers, std::uint16_t link)
{
    for (const NamedReader& reader : readers)
        if (reader.link == link) return reader.name;
    return QString::number(link);
}

}  // namespace orvek
