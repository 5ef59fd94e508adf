/*
 * Turns a PDF font name into an installed family name and a fixed-point colour component into a
 * byte. NormaliseFontName strips separators, the first "PS" and "MT" and the style words, and
 * reports Bold and Italic as flags. TvlInstalledFonts then returns the longest installed name
 * whose lowercase, space-free form occurs in that normalised name, or else its fallback.
 */
#include "extract/vlExtractorFonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "writer/vlConvUtils.h"
#include "writer/vlFontDesign.h"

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
  // Finding the word is case-sensitive, but removing it is not: "ArialBold" yields "Arial" and
  // true, while "Arialbold" keeps its word and yields false.
  if (s.find(word) == AnsiString::npos) return false;
  const size_t p = Lower(s).find(Lower(word));
  if (p != AnsiString::npos) s.erase(p, word.size());
  return true;
}

}  // namespace

AnsiString NormaliseFontName(const AnsiString& Name, bool& Bold, bool& Italic) {
  AnsiString s;
  s.reserve(Name.size());
  // Example: "ABCDEF+Arial,Bold" becomes "ABCDEFArialBold", then "ABCDEFArial" with Bold set, and
  // Match still finds "arial" inside it.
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
      // The longest installed name contained in the lowercase fallback name becomes the fallback;
      // if there is none, the first installed name is used.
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
    // With "Arial" and "Arial Black" installed, "ArialBlack" contains both compact forms, and the
    // longer name wins.
    if (!best || Names_[i].size() > best->size()) best = &Names_[i];
  }
  if (Found) *Found = best != nullptr;
  return best ? *best : Fallback_;
}

char DesignFromName(const AnsiString& Name) { return vl::FontDesignFromName(Name); }

int ColorComponentToByte(int32_t Value) {
  // 65536 is full intensity: 65536 gives 255, and 32768 gives 127.5, rounded to 128; values
  // outside the range clamp to 0 or 255.
  const double v = std::nearbyint(static_cast<double>(Value) * (255.0 / 65536.0));
  return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

}  // namespace vlextract
