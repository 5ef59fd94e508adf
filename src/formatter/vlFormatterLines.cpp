#include "formatter/vlFormatterLines.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterBidi.h"
#include "platform/vlFontService.h"

namespace vlfmt {

namespace {

double PixelsPerPointValue() { return PixelsPerPoint; }

}  // namespace

TSize MeasurePx(const WideString& S, const TFont& Font) {
  if (TvlFormatter* f = LayoutGlobals().Formatter) return f->MeasureText(S, Font);
  return TvlFormatter::MeasureWithService(S, Font);
}

double ExtentWidth(const WideString& S, const TFont& Font) { return MeasurePx(S, Font).cx / PixelsPerPointValue(); }
double ExtentHeight(const WideString& S, const TFont& Font) { return MeasurePx(S, Font).cy / PixelsPerPointValue(); }

double ExactWidth(const WideString& S, const TFont& Font) {
  return vl::TvlFontService::Instance().TextWidth(S, Font) / PixelsPerPointValue();
}

namespace {

TvlFontMetrics MeasureMetrics(const TFont& Font) {
  TvlFontMetrics m;
  TSize sp = MeasurePx(u" ", Font);
  m.SpaceWidth = sp.cx / PixelsPerPointValue();
  m.SpaceHeight = sp.cy / PixelsPerPointValue();
  m.WWidth = MeasurePx(u"W", Font).cx / PixelsPerPointValue();
  return m;
}

}  // namespace

size_t TvlMetricsCache::KeyHash::operator()(const Key& k) const {
  return std::hash<AnsiString>()(k.Name) ^ (static_cast<size_t>(k.Size) * 131) ^ (static_cast<size_t>(k.Style) << 20);
}

void TvlMetricsCache::Clear() {
  FCache.clear();
  FLast = nullptr;
  FLastKey = Key();
}

TvlFontMetrics TvlMetricsCache::Get(const TFont& Font) {
  const uint64_t generation = vl::TvlFontService::Instance().Generation();
  if (generation != FGeneration) {
    Clear();
    FGeneration = generation;
  }
  // Asked for every glyph: most glyphs share the previous glyph's font.
  if (FLast && FLastKey.Size == Font.Size && FLastKey.Style == Font.Style.ToByte() && FLastKey.Name == Font.Name)
    return *FLast;
  Key key{Font.Name, Font.Size, Font.Style.ToByte()};
  auto it = FCache.find(key);
  if (it == FCache.end()) {
    if (FCache.size() > 4096) FCache.clear();
    it = FCache.emplace(key, MeasureMetrics(Font)).first;
  }
  FLastKey = key;
  FLast = &it->second;
  return *FLast;
}

TvlFontMetrics Metrics(const TFont& Font) {
  if (TvlMetricsCache* m = LayoutGlobals().Metrics) return m->Get(Font);
  return MeasureMetrics(Font);
}

bool IsAsciiLetter(WideChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(WideChar c) { return c >= u'0' && c <= u'9'; }

WideString Trim(const WideString& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

bool ReadInteger(const WideString& S, long long& Value) {
  size_t i = 0;
  bool neg = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
  if (i >= S.size() || S.size() - i > 18) return false;
  long long v = 0;
  for (; i < S.size(); ++i) {
    if (!IsAsciiDigit(S[i])) return false;
    v = v * 10 + (S[i] - u'0');
  }
  Value = neg ? -v : v;
  return true;
}

bool HasLeaderText(const WideString& t) {
  return t.find(u" . . . . ") != WideString::npos || t.find(u"....") != WideString::npos ||
         t.find(u"____") != WideString::npos;
}

bool IsWordChar(WideChar c) {
  if (c < 0xC0) return IsAlnum(c);
  if (c == 0xD7 || c == 0xF7) return false;
  // General punctuation, symbols, arrows, shapes, dingbats; CJK
  // punctuation; the private use area where symbol fonts put their glyphs.
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF)) return false;
  return true;
}

bool IsSign(WideChar c) {
  return c == u'-' || c == u'+' || c == u'\u2212' || c == u'\u2013' || c == u'\u2012' || c == u'\u00B1';
}

bool MarkerGluedToNumber(const TvlFormatterTextLine& Line) {
  if (Line.Texts.size() < 2) return false;
  const TvlFormatterText& a = *Line.Texts[0];
  const TvlFormatterText& b = *Line.Texts[1];
  const WideString t = Trim(a.Text);
  return t.size() == 1 && IsSign(t[0]) && !b.Text.empty() && IsAsciiDigit(b.Text[0]) &&
         b.Left - a.Right < 0.5 * Metrics(a.Font).SpaceWidth;
}

WideString RunningKey(const TvlFormatterTextLine& Line) {
  const WideString text = Line.GetWideLineText();
  WideString key;
  for (WideChar c : text) {
    if (IsAsciiDigit(c)) {
      if (key.empty() || key.back() != u'#') key.push_back(u'#');
    } else if (c <= u' ') {
      if (!key.empty() && key.back() != u' ') key.push_back(u' ');
    } else {
      key.push_back(c);
    }
  }
  while (!key.empty() && key.back() == u' ') key.pop_back();
  return key;
}

bool IsPageNumberLine(const TvlFormatterTextLine& Line, int Number) {
  // Runs apart (a title, a tab, the number) are words apart.
  WideString text;
  for (const auto& run : Line.Texts) (text += run->Text) += u' ';
  int words = 0, numbers = 0;
  bool found = false;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && !IsAsciiDigit(text[i]) && !IsWordChar(text[i])) ++i;
    if (i >= text.size()) break;
    const size_t b = i;
    if (IsAsciiDigit(text[i])) {
      long long v = 0;
      while (i < text.size() && IsAsciiDigit(text[i]) && i - b < 9) v = v * 10 + (text[i++] - u'0');
      while (i < text.size() && IsAsciiDigit(text[i])) ++i;
      ++numbers;
      found = found || v == Number;
    } else {
      while (i < text.size() && IsWordChar(text[i])) ++i;
    }
    ++words;
  }
  // "3", "- 3 -", "Page 3 of 9", "Annual Report · 3": a few words and the
  // number of this page.
  return words <= 8 && numbers <= 2 && found;
}

namespace {

// Signs that open text rather than a list item: a comment or a prompt of a
// listing ("# make", "$ ls"), an amount ("$ 12"), a bracket or a quote.
bool OpensText(WideChar c) {
  static constexpr std::u16string_view signs = u"#$%&()/:;<=?@[\\]^_`{|}'\"!,.\u00A2\u00A3\u00A4\u00A5\u00A7\u20AC";
  return signs.find(c) != std::u16string_view::npos;
}

}  // namespace

bool ListNumberTest(const WideString& FirstRunText) {
  // Asked for every glyph of a line: look at the trimmed ends only.
  const WideString& s = FirstRunText;
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  if (e - b == 1) return !IsWordChar(s[b]) && !OpensText(s[b]);
  if (e - b == 2) return !IsAlnum(s[b + 1]) && ((s[b] >= u'1' && s[b] <= u'9') || IsAsciiLetter(s[b]));
  return false;
}

bool BoldNumberTest(const TvlFormatterTextLine& Line, const TFont& GlyphFont) {
  if (Line.Count() != 1) return false;
  const TvlFormatterText& r = *Line.Texts[0];
  if (!GlyphFont.Style.Contains(fsBold) || !r.Font.Style.Contains(fsBold)) return false;
  // Longer texts cannot read as an integer; checking them per string would
  // rescan a growing run.
  if (r.Text.size() > 40 || r.Text.find(u' ') != WideString::npos) return false;
  WideString digits;
  for (WideChar c : r.Text)
    if (c != u'.') digits += c;
  long long v;
  return ReadInteger(digits, v);
}

int ColumnListTest(const WideString& Word, const TFont& Font) {
  int result = 0;
  WideString t = Trim(Word);
  if (!t.empty() && Word.size() < 2) {
    if (IsAsciiLetter(Word[0]))
      result = (Font.Name == "Symbol" || Font.Charset == SYMBOL_CHARSET) ? 1 : 0;
    else
      // A lone digit (a footnote number) or a letter of another script is
      // text, not a bullet.
      result = IsWordChar(Word[0]) || OpensText(Word[0]) ? 0 : 1;
  }
  if (!t.empty() && !IsAlnum(t.back())) {
    WideString body = t.substr(0, t.size() - 1);
    long long v;
    if (ReadInteger(body, v) && v > 0 && body[0] != u'+' && body[0] != u'-') return 2;
    if (body.size() == 1 && IsAsciiLetter(body[0])) return 2;
  }
  return result;
}

bool SideBySide(const TvlFormatterTextLine& A, const TvlFormatterTextLine& B, double Tol) {
  if (A.Top == B.Top) return true;
  double a1 = A.Top - A.Height(), a2 = A.Top;
  double b1 = B.Top - B.Height() + Tol, b2 = B.Top;
  auto inside = [](double v, double lo, double hi) { return v > lo && v < hi; };
  bool bands = inside(b1, a1, a2) || inside(b2, a1, a2) || inside(a1, b1, b2) || inside(a2, b1, b2);
  if (!bands) return false;
  bool hOverlap = B.Left + 5 <= A.Right() && A.Left + 5 <= B.Right();
  return !hOverlap;
}

bool Collides(const TvlFormatterTextLine& B, const std::vector<TvlFormatterTextLine*>& Collected) {
  for (const TvlFormatterTextLine* A : Collected) {
    bool h = B.Left + 1 < A->Right() && A->Left + 1 < B.Right();
    if (!h) continue;
    double ta = A->Top - A->Height(), tb = B.Top - B.Height();
    if (std::fabs(ta - tb) >= 2 || std::fabs(A->Top - B.Top) >= 2) return true;
  }
  return false;
}

int FindColumn(const std::vector<TvlFormatterRect>& Ranges, double L, double R) {
  auto rnd = [](double v) { return std::nearbyint(v); };
  const int n = static_cast<int>(Ranges.size());
  if (n == 0) return -1;
  if (n == 1) {
    double lo = rnd(Ranges[0].Left), hi = rnd(Ranges[0].Right);
    return (rnd(L) >= lo && rnd(L) <= hi && rnd(R) >= lo && rnd(R) <= hi) ? 0 : -1;
  }
  for (int i = 0; i < n - 1; ++i) {
    const TvlFormatterRect& a = Ranges[i];
    const TvlFormatterRect& b = Ranges[i + 1];
    if (i == 0 && b.Left >= R && rnd(L) >= rnd(a.Left) && rnd(L) <= rnd(a.Right)) return 0;
    if (a.Left <= L && L < b.Left && a.Left <= R && R < b.Left) return i;
    if (i == 0) {
      bool overA = L < a.Right && R > a.Left;
      bool overB = L < b.Right && R > b.Left;
      if ((overA && overB) || (a.Left <= L && L < a.Right && R > b.Left)) return -1;
    } else {
      const TvlFormatterRect& p = Ranges[i - 1];
      if (p.Right <= L && p.Right <= R && b.Left > L && b.Left > R) return i;
    }
  }
  const TvlFormatterRect& last = Ranges[n - 1];
  const TvlFormatterRect& prev = Ranges[n - 2];
  if ((last.Left <= L && L <= last.Right) || (prev.Right <= L && (last.Right >= L || last.Right >= R))) return n - 1;
  return -1;
}

int InsertRange(std::vector<TvlFormatterRect>& Ranges, const TvlFormatterRect& Range) {
  auto it = std::find_if(Ranges.begin(), Ranges.end(), [&](const TvlFormatterRect& r) { return r.Left > Range.Left; });
  int idx = static_cast<int>(it - Ranges.begin());
  Ranges.insert(it, Range);
  return idx;
}

void InsertPiece(TvlFormatterTextLine& Line, TvlFormatterTextLine& Piece) {
  while (!Piece.Texts.empty()) {
    std::unique_ptr<TvlFormatterText> p = std::move(Piece.Texts.front());
    Piece.Texts.erase(Piece.Texts.begin());
    bool placed = false;
    for (int i = 0; i < Line.Count() && !placed; ++i) {
      TvlFormatterText& r = *Line.Texts[i];
      if (r.Left > p->Left) {
        Line.InsertText(std::move(p), i);
        placed = true;
        break;
      }
      double rightEdge = r.Left + ExtentWidth(r.Text, r.Font);
      if (p->Left < rightEdge) {
        double x = r.Left;
        size_t at = r.Text.size();
        for (size_t k = 0; k < r.Text.size(); ++k) {
          x += ExtentWidth(r.Text.substr(k, 1), r.Font);
          if (x > p->Left) {
            at = k;
            break;
          }
        }
        r.Text.insert(at, p->Text);
        placed = true;
      }
    }
    // A piece right of every run ends the line rather than being lost.
    if (!placed && p) Line.AddText(std::move(p));
  }
  if (Piece.Left < Line.Left) Line.Left = Piece.Left;
  if (Piece.Right() > Line.Right())
    Line.SetRight(Piece.Right());
  else
    Line.SetRight(Line.Right());
  Line.TabCount = Line.Texts.empty() ? 0 : Line.Texts.back()->TabIndex;
}

// ---------------------------------------------------------------------------

void TvlGlyphCollector::StartPage(TvlFormatterPage* APage, double APageHeight) {
  Page = APage;
  PageHeight = APageHeight;
  RunSequence = 0;
  CurrentLine = -1;
  FRunLine = -1;
  FTrackRun = -1;
  FSpaceLeftOut = false;
  FLeftwardRun = -1;
  LastRun = -1;
}

static bool IsArialUnicode(const TFont& f) { return f.Name == kFallbackFontName; }

std::unique_ptr<TvlFormatterText> TvlGlyphCollector::NewRun(const TFont& Font, const TvlDoubleRect& GlyphRect, double X,
                                                            double B, double Width, WideChar Ch, double CharSpacing) {
  auto r = std::make_unique<TvlFormatterText>(Page ? Page->Doc : nullptr);
  r->Left = X;
  r->Top = B;
  r->Text = WideString(1, Ch);
  r->Width = Width;
  r->Right = X + Width;
  r->Font = Font;
  r->GlyphRectsPx.emplace_back(GlyphRect.Left, GlyphRect.Top, GlyphRect.Right, GlyphRect.Bottom);
  r->CharSpacing = CharSpacing;
  r->Id = ++RunSequence;
  LastRun = r->Id;
  if (Page && !Page->Links.empty()) r->Link = Page->LinkAt(X + Width / 2, B - 1);
  return r;
}

void TvlGlyphCollector::GrowHeight(TvlFormatterTextLine& L, const TFont& Font, const TvlDoubleRect& GlyphRect) {
  // Compared in points: a box in pixels against a height in points would let
  // a smaller glyph shrink the line.
  double h = (GlyphRect.Bottom - GlyphRect.Top) / PixelsPerPointValue();
  if (h > L.Height()) {
    if (IsArialUnicode(Font) && std::abs(Font.Size) + 3 < h)
      L.SetHeight(std::abs(Font.Size));
    else
      L.SetHeight(h);
  }
}

void TvlGlyphCollector::NewLine(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double B, double Width,
                                WideChar Ch, double CharSpacing) {
  auto line = std::make_unique<TvlFormatterTextLine>(Page->Doc);
  line->Id = LineSequence++;
  line->Left = X;
  line->Top = std::nearbyint(B);
  line->Rect.Top = line->Top;
  GrowHeight(*line, Font, GlyphRect);
  line->SetRight(X + Width);
  line->AddText(NewRun(Font, GlyphRect, X, B, Width, Ch, CharSpacing));
  Page->Lines.push_back(std::move(line));
  CurrentLine = static_cast<int>(Page->Lines.size()) - 1;
  FRunLine = CurrentLine;
}

namespace {

bool IsCapital(WideChar c) { return IsWordChar(c) && !(c >= u'a' && c <= u'z') && !IsAsciiDigit(c); }

}  // namespace

void TvlGlyphCollector::JoinRun(TvlFormatterText& R, const TFont& Font, const TvlDoubleRect& GlyphRect, double X,
                                double Width, WideChar Ch, bool MaySpace, bool ContinuesShow) {
  if (R.Id != FTrackRun) {
    FTrackRun = R.Id;
    FTracking = 0;
    FStreak = 0;
    FStreakSpaces.clear();
    FSynthetic = false;
    FDrawnSpace = false;
  }
  // A space the producer did not draw (a gap the extractor filled: no ink
  // box) stands for the gap before the next glyph.
  const bool synthetic = IsSyntheticSpace(Ch, GlyphRect);
  const bool afterSynthetic = FSynthetic && !R.Text.empty() && R.Text.back() == u' ';
  // A gap after a space drawn into the run is that space's, widened (a
  // justified line): no second space.
  const bool afterDrawnSpace = FDrawnSpace && !R.Text.empty() && R.Text.back() == u' ';
  FSynthetic = false;
  FDrawnSpace = false;
  const bool maySpace = MaySpace && R.Right != 0 && !ContinuesShow && !IsArialUnicode(Font);
  if (Ch == u' ') {
    if (!synthetic) {
      FStreak = 0;
      FStreakSpaces.clear();
    }
  } else if (!afterSynthetic && !maySpace && FTracking == 0) {
    // Glyphs of one show string: no space goes in and no spacing shows.
    FStreak = 0;
    FStreakSpaces.clear();
  } else {
    const double sp = Metrics(Font).SpaceWidth;
    const size_t spaceAt = R.Text.size() - 1;
    const double gap = X - R.Right + (afterSynthetic ? FSyntheticWidth : 0);
    const WideChar before =
        afterSynthetic ? (R.Text.size() > 1 ? R.Text[R.Text.size() - 2] : 0) : (R.Text.empty() ? 0 : R.Text.back());
    // Letter-spaced capitals: every gap between them is wider than a space
    // and all are alike. The spaces put into the first gaps are taken back
    // once three such gaps in a row show the spacing.
    const bool capitals = IsCapital(Ch) && IsCapital(before);
    const TvlCollectParams& P = Page->Context().P().Collect;
    if (FTracking > 0 && capitals && std::fabs(gap - FTracking) < P.TrackingAlike * sp) {
      if (afterSynthetic) {
        R.Text.erase(spaceAt, 1);
        R.Width -= FSyntheticWidth;
      }
    } else if (afterSynthetic || (maySpace && !afterDrawnSpace && X - R.Right > sp)) {
      if (capitals && FStreak > 0 && std::fabs(gap - FStreakGap) < P.TrackingAlike * sp) {
        ++FStreak;
      } else {
        FStreak = capitals ? 1 : 0;
        FStreakGap = gap;
        FStreakSpaces.clear();
      }
      double spaceWidth = FSyntheticWidth;
      if (!afterSynthetic) {
        R.Text += u' ';
        R.Width += sp;
        spaceWidth = sp;
      }
      if (FStreak > 0) FStreakSpaces.push_back({R.Text.size() - 1, spaceWidth});
      if (FStreak >= P.TrackingStreak) {
        for (auto it = FStreakSpaces.rbegin(); it != FStreakSpaces.rend(); ++it) {
          R.Text.erase(it->first, 1);
          R.Width -= it->second;
        }
        FTracking = FStreakGap;
        // The letter spacing travels with the run, as a producer's
        // character spacing does.
        R.CharSpacing = std::max(R.CharSpacing, FTracking);
        FStreak = 0;
        FStreakSpaces.clear();
      }
    } else {
      FStreak = 0;
      FStreakSpaces.clear();
    }
  }
  if (synthetic) {
    FSynthetic = true;
    FSyntheticWidth = Width;
  } else if (Ch == u' ') {
    FDrawnSpace = true;
  }
  R.Text += Ch;
  R.Width += Width;
  R.Right = X + Width;
  LastRun = R.Id;
  R.GlyphRectsPx.emplace_back(GlyphRect.Left, GlyphRect.Top, GlyphRect.Right, GlyphRect.Bottom);
}

bool TvlGlyphCollector::PrependLeftward(TvlFormatterTextLine& L, const TFont& Font, const TvlDoubleRect& GlyphRect,
                                        double X, double Width, WideChar Ch) {
  TvlFormatterText* R = L.LastText();
  if (!R || R->Text.empty()) return false;
  // Only text that runs right to left is drawn so; its leftmost character
  // is where the line has got to. (Asked for every glyph: the cheap tests
  // first, which left-to-right text fails at once.)
  const TvlBidiClass c = BidiClassOf(Ch);
  if (c == TvlBidiClass::Ltr || c == TvlBidiClass::Digit) return false;
  if (!IsRtlChar(R->Text.front()) && !(c == TvlBidiClass::Rtl && BidiClassOf(R->Text.front()) == TvlBidiClass::Mark))
    return false;
  if (c != TvlBidiClass::Rtl && R->Text.size() < 2) return false;
  if (!SameFontAndColor(Font, R->Font)) return false;
  const double sp = Metrics(Font).SpaceWidth;
  const double tol = 0.5 * sp;
  const double firstRight = R->GlyphRectsPx.empty() ? R->Left : R->GlyphRectsPx.front().Right / PixelsPerPointValue();
  bool before;
  double gap = 0;
  if (c == TvlBidiClass::Mark) {
    // A mark sits on the letter drawn just before it, the leftmost, in a
    // run that has been growing leftwards.
    before = FLeftwardRun == R->Id && X >= R->Left - tol && X <= firstRight;
  } else {
    gap = R->Left - (X + Width);
    // Right against the run's start, or a word's distance from it (a
    // page that places its words apart without drawing the spaces).
    before = X < R->Left && gap > -tol && (gap <= tol || (c == TvlBidiClass::Rtl && gap <= 2 * sp && gap >= 0.5 * sp));
  }
  if (!before) return false;
  WideString head(1, Ch);
  if (gap > tol) head.push_back(u' ');
  R->Text.insert(0, head);
  R->GlyphRectsPx.insert(R->GlyphRectsPx.begin(),
                         TvlFormatterRect(GlyphRect.Left, GlyphRect.Top, GlyphRect.Right, GlyphRect.Bottom));
  if (head.size() > 1) {
    // The space takes the gap, without a box of its own.
    R->GlyphRectsPx.insert(R->GlyphRectsPx.begin() + 1,
                           TvlFormatterRect(GlyphRect.Right, GlyphRect.Top, GlyphRect.Right, GlyphRect.Bottom));
  }
  R->Width += Width + (head.size() > 1 ? gap : 0);
  if (c != TvlBidiClass::Mark) R->Left = X;
  FLeftwardRun = R->Id;
  if (X < L.Left) L.Left = X;
  L.SetRight(L.Right());
  LastRun = R->Id;
  GrowHeight(L, Font, GlyphRect);
  return true;
}

bool TvlGlyphCollector::LeadsWithMark(const TvlFormatterTextLine& C, const TFont& Font, double X, double B) const {
  const TvlFormatterText* mark = C.LastText();
  if (!mark || C.Count() != 1 || Trim(mark->Text).empty() || Trim(mark->Text).size() > 2) return false;
  const double size = std::fabs(static_cast<double>(Font.Size));
  // Set smaller than the text and raised by less than half its size.
  if (!(std::fabs(static_cast<double>(mark->Font.Size)) < 0.8 * size) || !(B > C.Top + 0.5) || B - C.Top > 0.5 * size)
    return false;
  return X - C.Right() > -0.5 && X - C.Right() < Page->Context().P().Collect.SuperscriptGap * Metrics(Font).SpaceWidth;
}

bool TvlGlyphCollector::LowersInline(const TvlFormatterTextLine& C, const TFont& Font, double X, double B) const {
  // The line's top is its first baseline rounded: a run within half a
  // point of it stands on it.
  auto lowered = [&](double Base) { return Base > C.Top + 0.5; };
  const TvlFormatterText* last = C.LastText();
  if (!last || !lowered(B) || B - C.Top > 0.5 * C.Height()) return false;
  if (std::fabs(X - C.Right()) >= Page->Context().P().Collect.SuperscriptGap * Metrics(Font).SpaceWidth) return false;
  if (lowered(last->Top) && SameFontAndColor(Font, last->Font)) return true;
  double base = 0;
  for (const auto& r : C.Texts)
    if (r && !lowered(r->Top)) base = std::max<double>(base, std::abs(r->Font.Size));
  // Subscripts are set at about two thirds of their base's size; text
  // only a little smaller that follows a line is another piece of text.
  return std::abs(Font.Size) < 0.8 * base;
}

namespace {

// The combining mark of a spacing accent (a typesetter's accent glyph), 0
// for other characters.
WideChar CombiningOf(WideChar c) {
  switch (c) {
    case 0x0060: return 0x0300;  // grave
    case 0x00B4: return 0x0301;  // acute
    case 0x02C6: return 0x0302;  // circumflex
    case 0x02DC: return 0x0303;  // tilde
    case 0x00AF: return 0x0304;  // macron
    case 0x02D8: return 0x0306;  // breve
    case 0x02D9: return 0x0307;  // dot above
    case 0x00A8: return 0x0308;  // diaeresis
    case 0x02DA: return 0x030A;  // ring
    case 0x02DD: return 0x030B;  // double acute
    case 0x02C7: return 0x030C;  // caron
    case 0x00B8: return 0x0327;  // cedilla
    case 0x02DB: return 0x0328;  // ogonek
    default: return 0;
  }
}

}  // namespace

bool TvlGlyphCollector::PutsAccent(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double B, double Width,
                                   WideChar Ch) {
  // An accent drawn over a letter, before it (as typesetters without the
  // accented letter in the font place it) or after it: the letter and the
  // accent's combining mark, one character as a reader sees it.
  if (FRunLine < 0 || FRunLine >= static_cast<int>(Page->Lines.size())) return false;
  TvlFormatterTextLine& L = *Page->Lines[FRunLine];
  TvlFormatterText* R = L.LastText();
  if (!R || R->Id != RunSequence || R->Text.empty() || R->GlyphRectsPx.empty()) return false;
  if (std::fabs(B - L.Top) > std::fabs(Font.Size)) return false;
  const double ppp = PixelsPerPointValue();
  const TvlFormatterRect& last = R->GlyphRectsPx.back();
  const WideChar prev = R->Text.back();
  if (const WideChar mark = CombiningOf(prev); mark && IsWordChar(Ch) && !CombiningOf(Ch)) {
    const double mid = (last.Left + last.Right) / 2 / ppp;
    if (mid < X || mid > X + Width) return false;
    R->Text.back() = Ch;
    R->Text.push_back(mark);
  } else if (const WideChar mark2 = CombiningOf(Ch); mark2 && IsWordChar(prev) && !CombiningOf(prev)) {
    const double mid = (GlyphRect.Left + GlyphRect.Right) / 2;
    if (mid < last.Left || mid > last.Right) return false;
    R->Text.push_back(mark2);
  } else {
    return false;
  }
  R->GlyphRectsPx.emplace_back(GlyphRect.Left, GlyphRect.Top, GlyphRect.Right, GlyphRect.Bottom);
  if (X + Width > R->Right) {
    R->Width += X + Width - R->Right;
    R->Right = X + Width;
  }
  if (R->Right > L.Right()) L.SetRight(R->Right);
  LastRun = R->Id;
  return true;
}

bool TvlGlyphCollector::CarriesOn(const TvlFormatterTextLine& L, const TFont& Font, double X, double B,
                                  WideChar Ch) const {
  // Large type placed piece by piece lands a point or so off the line's
  // baseline; at its size that is no raised or lowered glyph. Only letters
  // and digits of left-to-right text: marks set over letters, and text that
  // runs right to left, are placed otherwise.
  const TvlFormatterText* last = L.LastText();
  auto ltr = [](WideChar c) {
    const TvlBidiClass k = BidiClassOf(c);
    return (k == TvlBidiClass::Ltr || k == TvlBidiClass::Digit) && IsWordChar(c);
  };
  if (!ltr(Ch) || !last || last->Text.empty() || !ltr(last->Text.back())) return false;
  const TvlCollectParams& P = Page->Context().P().Collect;
  const double size = std::fabs(Font.Size);
  return std::fabs(B - L.Top) <= P.BaselineDrift * size && X >= L.Right() - P.DriftOverlap * size &&
         X <= L.Right() + Metrics(Font).SpaceWidth;
}

bool TvlGlyphCollector::Collect(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double Y, double Width,
                                bool ContinuesString, bool ContinuesShow, WideChar Ch, double CharSpacing) {
  if (!Page) return false;
  if (!(X >= 0) || !(Y <= PageHeight) || !std::isfinite(Y) || !std::isfinite(X) || !std::isfinite(Width)) return false;
  LastRun = -1;
  // A string set apart from the line's end that starts with a space: the
  // space is left out, and the string's first character must not then join
  // the line's last run as if it followed it (" 49.88" left of "24.28").
  if (FSpaceLeftOut) ContinuesString = false;
  FSpaceLeftOut = false;
  const double B = PageHeight - Y;
  const double top = std::nearbyint(B);

  // The line holding the most recent run continues when it is on this baseline.
  TvlFormatterTextLine* L = nullptr;
  if (FRunLine >= 0 && FRunLine < static_cast<int>(Page->Lines.size())) {
    TvlFormatterTextLine* cand = Page->Lines[FRunLine].get();
    TvlFormatterText* last = cand->LastText();
    if (last && last->Id == RunSequence && (cand->Top == top || CarriesOn(*cand, Font, X, B, Ch))) L = cand;
  }

  if (PutsAccent(Font, GlyphRect, X, B, Width, Ch)) return true;
  if (L && PrependLeftward(*L, Font, GlyphRect, X, Width, Ch)) return true;

  if (L) {
    TvlFormatterText* R = L->LastText();
    const TvlCollectParams& P = Page->Context().P().Collect;
    const TvlFontMetrics lm = Metrics(R->Font);
    double gap = std::fabs(X - L->Right());
    bool bigGap = gap > P.BigGapW * lm.WWidth && std::fabs(X - L->Right() - lm.WWidth) > P.OneWSlack;
    L->IsListItem = ListNumberTest(L->Texts[0]->Text) && !MarkerGluedToNumber(*L) &&
                    !(L->Count() == 1 && IsAsciiDigit(Ch) && IsSign(Trim(L->Texts[0]->Text)[0]) &&
                      X - L->Right() < P.GluedSign * lm.SpaceWidth);
    if (gap > P.ListTextGap * lm.SpaceWidth) L->IsListItem = false;
    bool numberStart = !ContinuesString && BoldNumberTest(*L, Font);
    // A run does not cross the edge of a link's area.
    const bool linkEdge = !Page->Links.empty() && Page->LinkAt(X + Width / 2, B - 1) != R->Link;
    if ((!SameFontAndColor(Font, R->Font) || bigGap || linkEdge) && (!ContinuesString || linkEdge)) {
      if (bigGap && !L->IsListItem && !numberStart) {
        if (Ch == u' ') {
          FSpaceLeftOut = true;
          return true;
        }
        NewLine(Font, GlyphRect, X, B, Width, Ch, CharSpacing);
        return true;
      }
      auto run = NewRun(Font, GlyphRect, X, B, Width, Ch, CharSpacing);
      run->TabIndex = L->TabCount + 1;
      L->TabCount = run->TabIndex;
      L->AddText(std::move(run));
    } else {
      JoinRun(*R, Font, GlyphRect, X, Width, Ch, true, ContinuesShow);
    }
    if (X + Width > L->Right()) L->SetRight(X + Width);
    GrowHeight(*L, Font, GlyphRect);
    return true;
  }

  if (CurrentLine >= 0 && CurrentLine < static_cast<int>(Page->Lines.size())) {
    TvlFormatterTextLine& C = *Page->Lines[CurrentLine];
    if (Ch != u' ' && LeadsWithMark(C, Font, X, B)) {
      // A small mark raised just left of the text (a footnote's sign
      // before it) begins the text's line: on a line of its own it would
      // take a row above it.
      C.Top = top;
      auto run = NewRun(Font, GlyphRect, X, B, Width, Ch, CharSpacing);
      run->TabIndex = C.TabCount + 1;
      C.TabCount = run->TabIndex;
      C.AddText(std::move(run));
      if (X + Width > C.Right()) C.SetRight(X + Width);
      GrowHeight(C, Font, GlyphRect);
      FRunLine = CurrentLine;
      return true;
    }
    if (B > C.Top - C.Height() && B < C.Top &&
        std::fabs(X - C.Right()) < Page->Context().P().Collect.SuperscriptGap * Metrics(Font).SpaceWidth &&
        C.LastText()) {
      // A raised glyph close to the line's end (a superscript) stays inline.
      JoinRun(*C.LastText(), Font, GlyphRect, X, Width, Ch, false, ContinuesShow);
      if (X + Width > C.Right()) C.SetRight(X + Width);
      if (Ch != u' ') GrowHeight(C, Font, GlyphRect);
      return true;
    }
    if (Ch != u' ' && LowersInline(C, Font, X, B)) {
      // A smaller glyph dropped just below the line's end (a subscript)
      // stays inline in its own run: on a line of its own it would stand
      // apart from its base wherever the rows line up (a matrix, a table).
      TvlFormatterText& last = *C.LastText();
      if (last.Top > C.Top + 0.5 && SameFontAndColor(Font, last.Font)) {
        JoinRun(last, Font, GlyphRect, X, Width, Ch, false, ContinuesShow);
      } else {
        auto run = NewRun(Font, GlyphRect, X, B, Width, Ch, CharSpacing);
        run->TabIndex = C.TabCount + 1;
        C.TabCount = run->TabIndex;
        C.AddText(std::move(run));
      }
      if (X + Width > C.Right()) C.SetRight(X + Width);
      FRunLine = CurrentLine;
      return true;
    }
  }

  if (Ch == u' ') {
    FSpaceLeftOut = true;
    return true;
  }
  NewLine(Font, GlyphRect, X, B, Width, Ch, CharSpacing);
  return true;
}

}  // namespace vlfmt
