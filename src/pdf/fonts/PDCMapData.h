// Adobe's predefined CMaps and the CID-to-Unicode tables of the Adobe
// character collections, read from the files Debian's poppler-data package
// installs. Each file is read the first time a font names it and kept for
// the rest of the process; lookups are safe from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TvlPDCMapParser;

namespace vl::cmapdata {

// The predefined CMap Name followed by the CMaps it builds on (usecmap),
// nearest first; empty when Name is not installed or not a plain name.
std::vector<std::shared_ptr<const TvlPDCMapParser>> LoadCMap(std::string_view Name);

// The Unicode value of each CID of the collection ("Adobe-Japan1"), 0 where
// it has none or one past 16 bits; null when the table is not installed.
std::shared_ptr<const std::vector<std::uint16_t>> LoadCIDToUnicode(std::string_view Collection);

}  // namespace vl::cmapdata
