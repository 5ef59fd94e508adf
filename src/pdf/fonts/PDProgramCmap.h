// The characters an embedded TrueType or OpenType program assigns to its
// own glyphs through its cmap table, for glyphs the PDF's maps leave out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vl {

// Entry g is the character of glyph g in Program's Unicode cmap subtable
// (Windows Unicode full or BMP, Unicode platform; Mac Roman as a last
// resort), 0 for a glyph no character reaches. Empty when Program is not
// an sfnt font or has no such subtable. A glyph reached by several
// characters keeps the lowest one.
std::vector<std::uint16_t> ProgramGlyphCharacters(std::span<const std::uint8_t> Program);

}  // namespace vl
