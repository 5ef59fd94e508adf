#include "formatter/vlFormatterBidi.h"

#include <algorithm>
#include <iterator>

namespace vlfmt {

namespace {

#include "formatter/vlFormatterArabicForms.inc"
#include "formatter/vlFormatterUnshape.inc"

struct TvlRange {
  char32_t Lo, Hi;
};

bool InRanges(char32_t C, const TvlRange* Begin, const TvlRange* End) {
  // The tables are short and sorted: the first range that ends at or past C.
  const TvlRange* r = std::lower_bound(Begin, End, C, [](const TvlRange& a, char32_t c) { return a.Hi < c; });
  return r != End && r->Lo <= C;
}

// The blocks whose letters run right to left (Unicode's R and AL): Hebrew,
// Arabic, Syriac, Arabic Supplement, Thaana, NKo, Samaritan, Mandaic,
// Syriac Supplement, Arabic Extended-A and -B; Hebrew and Arabic
// presentation forms; the right-to-left scripts of the supplementary planes
// (Cypriot to Old Uyghur, Adlam, Mende Kikakui, Arabic mathematics).
constexpr TvlRange kRtlBlocks[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFE}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF}};

// Combining marks (NSM) in those blocks: Hebrew points and cantillation,
// Arabic harakat and Quranic marks, Syriac, Thaana, NKo, Samaritan and
// Mandaic marks.
constexpr TvlRange kRtlMarks[] = {
    {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
    {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x07FD, 0x07FD}, {0x0816, 0x0819},
    {0x081B, 0x0823}, {0x0825, 0x0827}, {0x0829, 0x082D}, {0x0859, 0x085B}, {0x0898, 0x089F}, {0x08CA, 0x08E1},
    {0x08E3, 0x08FF}, {0xFB1E, 0xFB1E}};

// Numbers in those blocks (AN and EN): Arabic number signs, Arabic-Indic
// and Eastern Arabic-Indic digits, the Arabic decimal and thousands
// separators, the end of ayah.
constexpr TvlRange kRtlDigits[] = {{0x0600, 0x0605}, {0x0660, 0x0669}, {0x066B, 0x066C}, {0x06DD, 0x06DD},
                                   {0x06F0, 0x06F9}, {0x0890, 0x0891}, {0x08E2, 0x08E2}};

// Punctuation and symbols in those blocks that have no direction of their
// own: the Arabic comma, signs, percent, ornate parentheses, the rub el
// hizb, the Hebrew alternative plus sign.
constexpr TvlRange kRtlNeutrals[] = {{0x0606, 0x060C}, {0x060E, 0x060F}, {0x066A, 0x066A},
                                     {0x06DE, 0x06DE}, {0x06E9, 0x06E9}, {0x07F6, 0x07F9},
                                     {0xFB29, 0xFB29}, {0xFD3E, 0xFD3F}, {0xFDFD, 0xFDFD}};

// Left-to-right text outside the Latin range: letters of the other scripts,
// letterlike symbols, Roman numerals.
constexpr TvlRange kLtrBlocks[] = {
    {0x0250, 0x02B8}, {0x0370, 0x0373}, {0x0376, 0x037D}, {0x037F, 0x0383}, {0x0386, 0x0386}, {0x0388, 0x0482},
    {0x048A, 0x0589}, {0x0900, 0x167F}, {0x1681, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FCC}, {0x1FD0, 0x1FDB},
    {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FFC}, {0x2071, 0x2071}, {0x207F, 0x207F}, {0x2090, 0x209C}, {0x2102, 0x2102},
    {0x2107, 0x2107}, {0x210A, 0x2113}, {0x2115, 0x2115}, {0x2119, 0x211D}, {0x2124, 0x2124}, {0x2126, 0x2126},
    {0x2128, 0x2128}, {0x212A, 0x212D}, {0x212F, 0x2139}, {0x213C, 0x213F}, {0x2145, 0x2149}, {0x214E, 0x214F},
    {0x2160, 0x2188}, {0x2C00, 0x2CE4}, {0x2CEB, 0x2CEE}, {0x2D00, 0x2DDF}, {0x3005, 0x3007}, {0x3021, 0x3029},
    {0x3031, 0x3035}, {0x3038, 0x303C}, {0x3041, 0x3098}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0xA48F},
    {0xA4D0, 0xA60C}, {0xA610, 0xA66E}, {0xA680, 0xA69D}, {0xA6A0, 0xA6EF}, {0xA722, 0xA787}, {0xA789, 0xA8FF},
    {0xA900, 0xD7FF}, {0xE000, 0xFB17}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFDC}};

// Combining marks outside the right-to-left blocks.
constexpr TvlRange kMarks[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                               {0x20D0, 0x20F0}, {0x2DE0, 0x2DFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};

// Digits outside those blocks: superscripts and subscripts, fullwidth and
// mathematical digits.
constexpr TvlRange kDigits[] = {{0x00B2, 0x00B3}, {0x00B9, 0x00B9},   {0x2070, 0x2070},
                                {0x2074, 0x2079}, {0x2080, 0x2089},   {0x2488, 0x249B},
                                {0xFF10, 0xFF19}, {0x1D7CE, 0x1D7FF}, {0x1F100, 0x1F10A}};

// A character that keeps a number whole between two digits (the
// algorithm's CS and ES): 1,000  3.5  12:30  1/2  10-20.
bool JoinsDigits(char32_t C) {
  static constexpr char32_t kJoiners[] = {u',',   u'.',   u':',   u'/',   u'+',   u'-',   0x00A0, 0x060C, 0x202F,
                                          0x2212, 0xFE50, 0xFE52, 0xFE55, 0xFF0C, 0xFF0E, 0xFF0F, 0xFF1A};
  return std::find(std::begin(kJoiners), std::end(kJoiners), C) != std::end(kJoiners);
}

// A sign that belongs to the number beside it (the algorithm's ET): $5,
// 10%, 45°.
bool NumberSign(char32_t C) {
  return C == u'#' || C == u'$' || C == u'%' || (C >= 0xA2 && C <= 0xA5) || C == 0xB0 || C == 0xB1 ||
         (C >= 0x2030 && C <= 0x2034) || (C >= 0x20A0 && C <= 0x20CF) || C == 0x0609 || C == 0x060A || C == 0x066A ||
         C == 0x2212 || C == 0xFE5F || C == 0xFE69 || C == 0xFE6A || (C >= 0xFF03 && C <= 0xFF05) || C == 0xFFE0 ||
         C == 0xFFE1 || C == 0xFFE5 || C == 0xFFE6;
}

bool IsRtlMark(char32_t C) { return InRanges(C, std::begin(kRtlMarks), std::end(kRtlMarks)); }

// One code point of the visual text: where it starts and how many code
// units it takes.
struct TvlUnit {
  size_t At = 0;
  size_t Size = 1;
  char32_t Code = 0;
  TvlBidiClass Class = TvlBidiClass::Neutral;
  bool Rtl = false;  // direction for the neutrals beside it
  uint8_t Level = 0;
};

std::vector<TvlUnit> Units(const WideString& S) {
  std::vector<TvlUnit> units;
  units.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    TvlUnit u;
    u.At = i;
    u.Code = S[i];
    if (S[i] >= 0xD800 && S[i] <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      u.Code = 0x10000 + ((static_cast<char32_t>(S[i]) - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      u.Size = 2;
      ++i;
    }
    u.Class = BidiClassOf(u.Code);
    units.push_back(u);
  }
  return units;
}

// Reverses every stretch of units at Level or above.
void ReverseFrom(std::vector<TvlUnit>& U, uint8_t Level) {
  for (size_t i = 0; i < U.size();) {
    if (U[i].Level < Level) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < U.size() && U[j].Level >= Level) ++j;
    std::reverse(U.begin() + static_cast<long>(i), U.begin() + static_cast<long>(j));
    i = j;
  }
}

}  // namespace

TvlBidiClass BidiClassOf(char32_t C) {
  using B = TvlBidiClass;
  if (C < 0x80) {
    if ((C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z')) return B::Ltr;
    return C >= u'0' && C <= u'9' ? B::Digit : B::Neutral;
  }
  if (C < 0xC0)
    return C == 0xAA || C == 0xB5 || C == 0xBA ? B::Ltr : C == 0xB2 || C == 0xB3 || C == 0xB9 ? B::Digit : B::Neutral;
  if (C < 0x250) return C == 0xD7 || C == 0xF7 ? B::Neutral : B::Ltr;
  if (InRanges(C, std::begin(kRtlBlocks), std::end(kRtlBlocks))) {
    if (C == 0xFEFF) return B::Neutral;
    if (IsRtlMark(C)) return B::Mark;
    if (InRanges(C, std::begin(kRtlDigits), std::end(kRtlDigits))) return B::Digit;
    if (InRanges(C, std::begin(kRtlNeutrals), std::end(kRtlNeutrals))) return B::Neutral;
    return B::Rtl;
  }
  if (C == 0x200F) return B::Rtl;
  if (C == 0x200E) return B::Ltr;
  if (InRanges(C, std::begin(kMarks), std::end(kMarks))) return B::Mark;
  if (InRanges(C, std::begin(kDigits), std::end(kDigits))) return B::Digit;
  if (C >= 0x10000) {
    // Symbols and emoji have no direction; the supplementary planes' letters
    // and ideographs run left to right.
    return (C >= 0x1F000 && C <= 0x1FFFF) || C >= 0xE0000 ? B::Neutral : B::Ltr;
  }
  return InRanges(C, std::begin(kLtrBlocks), std::end(kLtrBlocks)) ? B::Ltr : B::Neutral;
}

bool IsRtlChar(WideChar C) {
  if (C < 0x590) return false;
  return BidiClassOf(C) == TvlBidiClass::Rtl;
}

bool HasRtl(const WideString& Text) {
  for (size_t i = 0; i < Text.size(); ++i) {
    const WideChar c = Text[i];
    if (c < 0x590) continue;
    if (IsRtlChar(c)) return true;
    // A right-to-left letter of the supplementary planes.
    if (c >= 0xD802 && c <= 0xD803 && i + 1 < Text.size()) return true;
    if (c == 0xD83A || c == 0xD83B) return true;
  }
  return false;
}

bool HasJoiningScript(const WideString& Text) {
  return std::any_of(Text.begin(), Text.end(), [](WideChar c) {
    return (c >= 0x0600 && c <= 0x077F) || (c >= 0x07C0 && c <= 0x07FF) || (c >= 0x0840 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
  });
}

WideString ArabicForms(const WideString& Logical) {
  auto formsOf = [](WideChar c) -> const TvlArabicForms* {
    const TvlArabicForms* e = std::lower_bound(std::begin(kArabicForms), std::end(kArabicForms), c,
                                               [](const TvlArabicForms& a, WideChar v) { return a.Letter < v; });
    return e != std::end(kArabicForms) && e->Letter == c ? e : nullptr;
  };
  // The tatweel and the zero width joiner join on both sides; marks are
  // passed over.
  auto joinsNext = [&](WideChar c) {
    const TvlArabicForms* f = formsOf(c);
    return c == 0x0640 || c == 0x200D || (f && (f->Initial || f->Medial));
  };
  auto joinsPrevious = [&](WideChar c) {
    const TvlArabicForms* f = formsOf(c);
    return c == 0x0640 || c == 0x200D || (f && (f->Final || f->Medial));
  };
  auto transparent = [](WideChar c) { return IsRtlMark(c); };
  WideString out = Logical;
  for (size_t i = 0; i < Logical.size(); ++i) {
    const TvlArabicForms* f = formsOf(Logical[i]);
    if (!f) continue;
    size_t p = i, n = i + 1;
    while (p > 0 && transparent(Logical[p - 1])) --p;
    while (n < Logical.size() && transparent(Logical[n])) ++n;
    const bool before = p > 0 && joinsNext(Logical[p - 1]) && (f->Final || f->Medial);
    const bool after = n < Logical.size() && joinsPrevious(Logical[n]) && (f->Initial || f->Medial);
    const char16_t form = before && after ? f->Medial : before ? f->Final : after ? f->Initial : f->Isolated;
    if (form) out[i] = form;
  }
  return out;
}

void TvlStrongCount::Add(const WideString& Text) {
  for (const TvlUnit& u : Units(Text)) {
    if (u.Class == TvlBidiClass::Rtl) ++Rtl;
    if (u.Class == TvlBidiClass::Ltr) ++Ltr;
  }
}

TvlBidiOrder VisualToLogical(const WideString& Visual, bool RtlBase) {
  using B = TvlBidiClass;
  std::vector<TvlUnit> U = Units(Visual);
  const size_t n = U.size();
  if (n == 0) return {};
  // Marks: those of the right-to-left scripts sit on right-to-left letters;
  // others take the class of the character beside them, the one on the
  // left first (their base in left-to-right text).
  for (size_t i = 0; i < n; ++i) {
    if (U[i].Class != B::Mark) continue;
    if (IsRtlMark(U[i].Code)) {
      U[i].Class = B::Rtl;
      continue;
    }
    B c = B::Neutral;
    for (size_t k = i; k-- > 0;)
      if (U[k].Class != B::Mark) {
        c = U[k].Class;
        break;
      }
    if (c == B::Neutral)
      for (size_t k = i + 1; k < n; ++k)
        if (U[k].Class != B::Mark) {
          c = U[k].Class;
          break;
        }
    U[i].Class = c;
  }
  // Numbers: a separator between two digits and signs beside a digit
  // belong to the number.
  std::vector<B> before(n);
  for (size_t i = 0; i < n; ++i) before[i] = U[i].Class;
  for (size_t i = 1; i + 1 < n; ++i)
    if (before[i] == B::Neutral && JoinsDigits(U[i].Code) && before[i - 1] == B::Digit && before[i + 1] == B::Digit)
      U[i].Class = B::Digit;
  for (size_t i = 0; i < n;) {
    if (!(U[i].Class == B::Neutral && NumberSign(U[i].Code))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && U[j].Class == B::Neutral && NumberSign(U[j].Code)) ++j;
    if ((i > 0 && U[i - 1].Class == B::Digit) || (j < n && U[j].Class == B::Digit))
      for (size_t k = i; k < j; ++k) U[k].Class = B::Digit;
    i = j;
  }
  // Strong letters.
  for (TvlUnit& u : U) {
    if (u.Class == B::Rtl) {
      u.Rtl = true;
      u.Level = 1;
    } else if (u.Class == B::Ltr) {
      u.Rtl = false;
      u.Level = RtlBase ? 2 : 0;
    }
  }
  // Numbers read left to right. In right-to-left text they stand at level
  // 2, and count as right to left for the blanks beside them unless they
  // follow left-to-right text (a Latin name with its number). In
  // left-to-right text a number between right-to-left words belongs to
  // them; elsewhere it is left-to-right text.
  // The nearest letter on each side of every unit: 1 right to left, 0 left
  // to right, -1 none.
  std::vector<int> strongLeft(n, -1), strongRight(n, -1);
  for (size_t i = 1; i < n; ++i) {
    const B c = U[i - 1].Class;
    strongLeft[i] = c == B::Rtl ? 1 : c == B::Ltr ? 0 : strongLeft[i - 1];
  }
  for (size_t i = n - 1; i-- > 0;) {
    const B c = U[i + 1].Class;
    strongRight[i] = c == B::Rtl ? 1 : c == B::Ltr ? 0 : strongRight[i + 1];
  }
  for (size_t i = 0; i < n;) {
    if (U[i].Class != B::Digit) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && U[j].Class == B::Digit) ++j;
    const int l = strongLeft[i], r = strongRight[j - 1];
    bool rtl;
    uint8_t level;
    if (RtlBase) {
      rtl = l != 0;
      level = 2;
    } else {
      rtl = l == 1 && r == 1;
      level = rtl ? 2 : 0;
    }
    for (size_t k = i; k < j; ++k) {
      U[k].Rtl = rtl;
      U[k].Level = level;
    }
    i = j;
  }
  // Blanks and punctuation take the direction of the text on both sides
  // when it is the same, else the paragraph's.
  for (size_t i = 0; i < n;) {
    if (U[i].Class != B::Neutral) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && U[j].Class == B::Neutral) ++j;
    const bool left = i > 0 ? U[i - 1].Rtl : RtlBase;
    const bool right = j < n ? U[j].Rtl : RtlBase;
    const bool rtl = left == right ? left : RtlBase;
    for (size_t k = i; k < j; ++k) {
      U[k].Rtl = rtl;
      U[k].Level = rtl ? 1 : (RtlBase ? 2 : 0);
    }
    i = j;
  }
  // The reordering reverses the stretches at each level, the highest
  // first; done on the visual order it gives the logical order back.
  std::vector<uint8_t> levels(Visual.size(), RtlBase ? 1 : 0);
  for (const TvlUnit& u : U)
    for (size_t k = 0; k < u.Size; ++k) levels[u.At + k] = u.Level;
  uint8_t top = 0;
  for (const TvlUnit& u : U) top = std::max(top, u.Level);
  for (uint8_t level = top; level >= 1; --level) ReverseFrom(U, level);
  TvlBidiOrder order;
  order.Logical.reserve(Visual.size());
  for (const TvlUnit& u : U)
    for (size_t k = 0; k < u.Size; ++k) order.Logical.push_back(u.At + k);
  order.Levels = std::move(levels);
  return order;
}

WideChar MirroredChar(WideChar C) {
  static constexpr std::pair<WideChar, WideChar> kPairs[] = {
      {u'(', u')'},     {u'<', u'>'},     {u'[', u']'},     {u'{', u'}'},     {0x00AB, 0x00BB}, {0x2039, 0x203A},
      {0x2045, 0x2046}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2264, 0x2265}, {0x2266, 0x2267}, {0x226A, 0x226B},
      {0x2282, 0x2283}, {0x2286, 0x2287}, {0x2308, 0x2309}, {0x230A, 0x230B}, {0x2329, 0x232A}, {0x27E6, 0x27E7},
      {0x27E8, 0x27E9}, {0x27EA, 0x27EB}, {0x2983, 0x2984}, {0x2985, 0x2986}, {0x3008, 0x3009}, {0x300A, 0x300B},
      {0x300C, 0x300D}, {0x300E, 0x300F}, {0x3010, 0x3011}, {0x3014, 0x3015}, {0x3016, 0x3017}, {0x3018, 0x3019},
      {0x301A, 0x301B}, {0xFD3E, 0xFD3F}, {0xFE59, 0xFE5A}, {0xFE5B, 0xFE5C}, {0xFE5D, 0xFE5E}, {0xFE64, 0xFE65},
      {0xFF08, 0xFF09}, {0xFF1C, 0xFF1E}, {0xFF3B, 0xFF3D}, {0xFF5B, 0xFF5D}, {0xFF5F, 0xFF60}, {0xFF62, 0xFF63}};
  for (const auto& p : kPairs) {
    if (C == p.first) return p.second;
    if (C == p.second) return p.first;
  }
  return C;
}

WideString LogicalText(const WideString& Visual, bool RtlBase) {
  const TvlBidiOrder order = VisualToLogical(Visual, RtlBase);
  WideString out;
  out.reserve(Visual.size());
  for (size_t k : order.Logical) out.push_back((order.Levels[k] & 1) ? MirroredChar(Visual[k]) : Visual[k]);
  return out;
}

WideString UnshapeArabic(const WideString& Text) {
  auto shaped = [](WideChar c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC); };
  if (std::none_of(Text.begin(), Text.end(), shaped)) return Text;
  WideString out;
  out.reserve(Text.size() + 8);
  for (WideChar c : Text) {
    if (!shaped(c)) {
      out.push_back(c);
      continue;
    }
    const TvlUnshape* e = std::lower_bound(std::begin(kUnshape), std::end(kUnshape), c,
                                           [](const TvlUnshape& a, WideChar v) { return a.Code < v; });
    if (e == std::end(kUnshape) || e->Code != c) {
      out.push_back(c);
      continue;
    }
    out.append(kUnshapePool + e->Offset, e->Length);
  }
  return out;
}

}  // namespace vlfmt
