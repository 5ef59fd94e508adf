/*
 * Turns glyph names into Unicode values by binary search over name-sorted tables, and turns
 * compound names into character sequences. GlyphNameCharacters drops the variant suffix and splits
 * the rest at underscores. It then hands each part to AppendPart, which tries the glyph-list
 * lookup before the uniXXXX and uXXXX hex forms. UnicodeToSymbolCode runs the reverse search over
 * a table sorted by Unicode value. The lower_bound calls find entries only because the tables are
 * sorted this way.
 */
#include "pdf/fonts/PDAdobeGlyphList.h"

#include <algorithm>

#include "pdf/fonts/PDFontTables.h"

namespace vl {

namespace {

std::uint16_t Find(const fontdata::TvlGlyphUnicode* table, std::size_t count,
                   std::string_view name) {
  const auto* end = table + count;
  const auto* it = std::lower_bound(
      table, end, name,
      [](const fontdata::TvlGlyphUnicode& e, std::string_view n) { return std::string_view(e.Name) < n; });
  // A name that is not in the table gives 0, which callers read as "no character".
  return (it != end && it->Name == name) ? it->Unicode : 0;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The value of Digits as hexadecimal; -1 when it is not, or is too long.
long HexNumber(std::string_view Digits) {
  // The cap of six digits keeps v small and bounds the uXXXXXX form; "0041" gives 65.
  if (Digits.empty() || Digits.size() > 6) return -1;
  long v = 0;
  for (char c : Digits) {
    const int d = HexDigit(c);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Surrogates and values above 0xFFFF are rejected because each value must fit one char16_t on its
// own.
bool IsCharacter(long V) { return V >= 0 && V <= 0xFFFF && !(V >= 0xD800 && V <= 0xDFFF); }

// Appends the characters of one underscore-separated part; false when it
// names none.
bool AppendPart(std::string_view Part, bool ZapfDingbats, std::u16string& Out) {
  if (const std::uint16_t u = GlyphNameToUnicode(Part, ZapfDingbats)) {
    Out += static_cast<char16_t>(u);
    return true;
  }
  // "uni" followed by groups of four hex digits, so "uni00410042" appends 'A' then 'B'; a length
  // of at least 7 means at least one group.
  if (Part.size() >= 7 && Part.substr(0, 3) == "uni" && (Part.size() - 3) % 4 == 0) {
    for (std::size_t i = 3; i < Part.size(); i += 4) {
      const long v = HexNumber(Part.substr(i, 4));
      if (!IsCharacter(v)) return false;
      Out += static_cast<char16_t>(v);
    }
    return true;
  }
  // "u" followed by 4 to 6 digits; "u1F600" parses but fails IsCharacter because it is above
  // 0xFFFF.
  if (Part.size() >= 5 && Part.size() <= 7 && Part[0] == 'u') {
    const long v = HexNumber(Part.substr(1));
    if (!IsCharacter(v)) return false;
    Out += static_cast<char16_t>(v);
    return true;
  }
  return false;
}

}  // namespace

std::u16string GlyphNameCharacters(std::string_view Name, bool ZapfDingbats) {
  // With no dot, find returns npos and the whole name is kept; "a.sc" becomes "a", while ".notdef"
  // becomes empty and yields no characters.
  Name = Name.substr(0, Name.find('.'));
  std::u16string out;
  while (!Name.empty()) {
    const std::size_t cut = Name.find('_');
    // One unknown part discards the whole result: "f_f_i" gives three characters, but "f_xyz"
    // gives none.
    if (!AppendPart(Name.substr(0, cut), ZapfDingbats, out)) return {};
    if (cut == std::string_view::npos) break;
    Name.remove_prefix(cut + 1);
  }
  return out;
}

std::uint16_t GlyphNameToUnicode(std::string_view Name, bool ZapfDingbats) {
  if (Name.empty()) return 0;
  if (ZapfDingbats)
    return Find(fontdata::kZapfDingbatsGlyphList, fontdata::kZapfDingbatsGlyphListCount, Name);
  return Find(fontdata::kAdobeGlyphList, fontdata::kAdobeGlyphListCount, Name);
}

std::uint16_t UnicodeToSymbolCode(std::uint16_t Unicode) {
  const auto* begin = fontdata::kSymbolReverse;
  const auto* end = begin + fontdata::kSymbolReverseCount;
  const auto* it = std::lower_bound(
      begin, end, Unicode,
      [](const fontdata::TvlSymbolCode& e, std::uint16_t u) { return e.Unicode < u; });
  return (it != end && it->Unicode == Unicode) ? it->Code : 0;
}

}  // namespace vl
