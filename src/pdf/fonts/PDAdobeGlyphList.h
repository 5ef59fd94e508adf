// Glyph name -> Unicode lookups (Adobe Glyph List, ZapfDingbats list) and
// the reverse map from Unicode to codes of the Windows Symbol font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

// Exact, case-sensitive lookup in the ZapfDingbats list (ZapfDingbats true)
// or the Adobe Glyph List; 0 for an empty or unknown name. Names of the
// forms uniXXXX and uXXXX are not interpreted.
std::uint16_t GlyphNameToUnicode(std::string_view Name, bool ZapfDingbats);

// The characters of a glyph name by the glyph list's naming conventions:
// what follows the first dot is a variant suffix (a.sc, one.oldstyle); the
// rest, split at underscores (f_f_i), is a sequence of glyph-list names,
// uniXXXX[XXXX...] and uXXXX[XX]. Values past 16 bits and surrogates are
// not characters here. Empty when any part is none of these.
std::u16string GlyphNameCharacters(std::string_view Name, bool ZapfDingbats);

// Code of a Unicode value in the Symbol font's encoding; 0 when none.
std::uint16_t UnicodeToSymbolCode(std::uint16_t Unicode);

}  // namespace vl
