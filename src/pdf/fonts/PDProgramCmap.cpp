#include "pdf/fonts/PDProgramCmap.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "pdf/fonts/PDAdobeGlyphList.h"
#include "pdf/fonts/PDEncoding.h"

namespace vl {

namespace {

// Owns a FreeType library and one face opened on memory.
class TvlFace {
public:
  explicit TvlFace(std::span<const std::uint8_t> Program) {
    if (FT_Init_FreeType(&FLibrary) != 0) {
      FLibrary = nullptr;
      return;
    }
    if (FT_New_Memory_Face(FLibrary, Program.data(), static_cast<FT_Long>(Program.size()), 0, &FFace) != 0)
      FFace = nullptr;
  }
  ~TvlFace() {
    if (FFace) FT_Done_Face(FFace);
    if (FLibrary) FT_Done_FreeType(FLibrary);
  }
  TvlFace(const TvlFace&) = delete;
  TvlFace& operator=(const TvlFace&) = delete;
  FT_Face Get() const { return FFace; }

private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

// Lower is better; -1 for a subtable whose codes are not characters.
int Rank(const FT_CharMapRec& Map) {
  if (Map.platform_id == 3 && Map.encoding_id == 10) return 0;
  if (Map.platform_id == 3 && Map.encoding_id == 1) return 1;
  if (Map.platform_id == 0) return 2;
  if (Map.platform_id == 1 && Map.encoding_id == 0) return 3;
  return -1;
}

}  // namespace

std::vector<std::uint16_t> ProgramGlyphCharacters(std::span<const std::uint8_t> Program) {
  std::vector<std::uint16_t> out;
  if (Program.size() < 12) return out;
  TvlFace face(Program);
  FT_Face f = face.Get();
  if (!f || !FT_IS_SFNT(f) || f->num_glyphs <= 0) return out;
  FT_CharMap best = nullptr;
  int bestRank = -1;
  for (int i = 0; i < f->num_charmaps; ++i) {
    const int r = Rank(*f->charmaps[i]);
    if (r >= 0 && (!best || r < bestRank)) {
      best = f->charmaps[i];
      bestRank = r;
    }
  }
  if (!best || FT_Set_Charmap(f, best) != 0) return out;
  const bool macRoman = best->platform_id == 1;
  const TvlEncodingTable mac = macRoman ? MacRomanEncoding() : nullptr;

  out.assign(static_cast<std::size_t>(f->num_glyphs), 0);
  FT_UInt glyph = 0;
  // Codes come in ascending order, so the first character of a glyph is
  // its lowest; characters past the BMP are not kept.
  for (FT_ULong code = FT_Get_First_Char(f, &glyph); glyph != 0 && code <= 0xFFFF;
       code = FT_Get_Next_Char(f, code, &glyph)) {
    std::uint16_t u = static_cast<std::uint16_t>(code);
    if (macRoman) {
      if (code > 0xFF) break;
      u = mac[code] ? GlyphNameToUnicode(mac[code], false) : 0;
    }
    // Control codes and surrogates are no text.
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xD800 && u <= 0xDFFF)) continue;
    if (glyph < out.size() && out[glyph] == 0) out[glyph] = u;
  }
  return out;
}

}  // namespace vl
