#include "writer/vlFontDesign.h"

#include <cctype>
#include <cstring>

namespace vl {

namespace {

// TeX's font names say their design in a short code: Computer Modern
// (cmr10, cmbx12, cmss10, cmtt10), the EC fonts (sfrm1000, sfss1200,
// sftt1000) and the Berry names of the PostScript fonts (ptmr8r, phvb8r,
// pcrr8r). A code is a family, a few letters of series and shape, and the
// size or encoding digits.
char DesignFromTeXName(const AnsiString& n) {
  struct Code {
    const char* Family;
    char Design;
  };
  static const Code kCodes[] = {
      {"cmr", 'r'},  {"cmbx", 'r'}, {"cmb", 'r'},  {"cmti", 'r'}, {"cmsl", 'r'}, {"cmcsc", 'r'}, {"cmmi", 'r'},
      {"cmss", 's'}, {"cmtt", 'm'}, {"sfrm", 'r'}, {"sfbx", 'r'}, {"sfti", 'r'}, {"sfsl", 'r'},  {"sfcc", 'r'},
      {"sfsc", 'r'}, {"sfss", 's'}, {"sfsx", 's'}, {"sfsi", 's'}, {"sftt", 'm'}, {"ptm", 'r'},   {"ppl", 'r'},
      {"pnc", 'r'},  {"pbk", 'r'},  {"put", 'r'},  {"bch", 'r'},  {"phv", 's'},  {"pag", 's'},   {"pcr", 'm'}};
  char best = 0;
  size_t bestLength = 0;
  for (const Code& c : kCodes) {
    const size_t len = std::strlen(c.Family);
    for (size_t at = n.find(c.Family); at != AnsiString::npos; at = n.find(c.Family, at + 1)) {
      // The code starts the name or follows a subset tag of six capitals.
      if (at != 0 && at != 6) continue;
      size_t i = at + len, letters = 0;
      while (i < n.size() && n[i] >= 'a' && n[i] <= 'z' && letters < 3) ++i, ++letters;
      if (i < n.size() && n[i] >= '0' && n[i] <= '9' && len > bestLength) {
        best = c.Design;
        bestLength = len;
      }
    }
  }
  return best;
}

}  // namespace

char FontDesignFromName(const AnsiString& Name) {
  AnsiString n = Name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (const char tex = DesignFromTeXName(n)) return tex;
  auto has = [&](const char* w) { return n.find(w) != AnsiString::npos; };
  if (has("mono") || has("courier") || has("typewriter") || has("consol")) return 'm';
  if (has("sans") || has("gothic") || has("arial") || has("helvet") || has("grotesk") ||
      has("verdana") || has("tahoma") || has("calibri"))
    return 's';
  if (has("serif") || has("roman") || has("times") || has("georgia") || has("garamond") ||
      has("palatino") || has("baskerville") || has("cambria") || has("minion") || has("book") ||
      has("mincho") || has("song") || has("ming"))
    return 'r';
  return 0;
}


}  // namespace vl
