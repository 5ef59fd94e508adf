#include "extract/vlExtractorFonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "writer/vlConvUtils.h"

namespace vlextract {

namespace {

AnsiString Lower(AnsiString s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void EraseFirst(AnsiString& s, const AnsiString& what) {
  const size_t p = s.find(what);
  if (p != AnsiString::npos) s.erase(p, what.size());
}

// "Bold" in the name (exact case) marks the style; the first occurrence of
// the word in any case is what goes.
bool TakeStyleWord(AnsiString& s, const AnsiString& word) {
  if (s.find(word) == AnsiString::npos) return false;
  const size_t p = Lower(s).find(Lower(word));
  if (p != AnsiString::npos) s.erase(p, word.size());
  return true;
}

}  // namespace

AnsiString NormaliseFontName(const AnsiString& Name, bool& Bold, bool& Italic) {
  AnsiString s;
  s.reserve(Name.size());
  for (char c : Name)
    if (c != ',' && c != '+' && c != '-') s += c;
  EraseFirst(s, "PS");
  EraseFirst(s, "MT");
  Bold = TakeStyleWord(s, "Bold");
  Italic = TakeStyleWord(s, "Italic");
  return s;
}

TvlInstalledFonts::TvlInstalledFonts(std::vector<AnsiString> Names) : Names_(std::move(Names)) {
  const AnsiString arialUnicode = Lower(kFallbackFontName);
  for (const AnsiString& n : Names_) {
    AnsiString compact;
    for (char c : n)
      if (c != ' ') compact += c;
    CompactLower_.push_back(Lower(compact));
    if (!n.empty() && arialUnicode.find(Lower(n)) != AnsiString::npos) {
      ArialUnicodeListed_ = true;
      if (n.size() > Fallback_.size()) Fallback_ = n;
    }
  }
  if (Fallback_.empty() && !Names_.empty()) Fallback_ = Names_.front();
}

AnsiString TvlInstalledFonts::Match(const AnsiString& Normalised, bool* Found) const {
  const AnsiString name = Lower(Normalised);
  const AnsiString* best = nullptr;
  for (size_t i = 0; i < Names_.size(); ++i) {
    // An empty installed name would match every font.
    if (CompactLower_[i].empty() || name.find(CompactLower_[i]) == AnsiString::npos) continue;
    if (!best || Names_[i].size() > best->size()) best = &Names_[i];
  }
  if (Found) *Found = best != nullptr;
  return best ? *best : Fallback_;
}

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

char DesignFromName(const AnsiString& Name) {
  const AnsiString n = Lower(Name);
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

int ColorComponentToByte(int32_t Value) {
  const double v = std::nearbyint(static_cast<double>(Value) * (255.0 / 65536.0));
  return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

}  // namespace vlextract
