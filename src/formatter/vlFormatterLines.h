// The formatter's geometric tests and measuring helpers, shared by glyph
// collection, block merging, band detection and paragraph building.
#pragma once

#include <vector>

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

// Text extent in screen pixels of S in Font.
TSize MeasurePx(const WideString& S, const TFont& Font);
// Extents in points.
double ExtentWidth(const WideString& S, const TFont& Font);
double ExtentHeight(const WideString& S, const TFont& Font);
// Width in points of S in Font with unrounded advances, as a reader that
// places glyphs at fractional positions sets it.
double ExactWidth(const WideString& S, const TFont& Font);
// Extents of " " and "W" in points (width and height), from the measuring
// formatter's cache.
TvlFontMetrics Metrics(const TFont& Font);

// Most pieces a block, a band row or a band's first run takes: real pages
// have a handful; a malformed one must not make the walks quadratic.
constexpr size_t kMaxRowPieces = 1000;

bool IsAsciiLetter(WideChar c);
bool IsAsciiDigit(WideChar c);
inline bool IsAlnum(WideChar c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
WideString Trim(const WideString& S);
// Reads S as a decimal integer (optional sign); false when it is not one.
bool ReadInteger(const WideString& S, long long& Value);

// A letter of any script or a digit (not punctuation, a symbol or a bullet).
bool IsWordChar(WideChar c);
// Leader dots (or a rule of underscores) run through the text: a contents
// entry's, or a form's blank.
bool HasLeaderText(const WideString& t);
// A plus or minus sign or a dash that can stand before a number.
bool IsSign(WideChar c);
// The line starts with a sign run right against a run of digits (-7.9 with
// the minus in another font): a number, not a bullet.
bool MarkerGluedToNumber(const TvlFormatterTextLine& Line);
// A line starting with a bullet or a short number / letter marker ("1.", "a)").
bool ListNumberTest(const WideString& FirstRunText);
// Bold digits with dots ("1.2") followed by another bold string.
bool BoldNumberTest(const TvlFormatterTextLine& Line, const TFont& GlyphFont);
// Column list test: 0 none, 1 bullet, 2 number or letter.
int ColumnListTest(const WideString& Word, const TFont& Font);

// Two lines that sit next to each other on (about) the same band.
bool SideBySide(const TvlFormatterTextLine& A, const TvlFormatterTextLine& B, double Tol);
// B overlaps one of Collected horizontally and sits on a different band.
bool Collides(const TvlFormatterTextLine& B, const std::vector<TvlFormatterTextLine*>& Collected);
// Index of the range (sorted by Left) that takes a box from L to R; -1 for none.
int FindColumn(const std::vector<TvlFormatterRect>& Ranges, double L, double R);
// Inserts Range keeping the list sorted by Left; returns its index.
int InsertRange(std::vector<TvlFormatterRect>& Ranges, const TvlFormatterRect& Range);

// Inserts the runs of Piece into Line at Piece's position.
void InsertPiece(TvlFormatterTextLine& Line, TvlFormatterTextLine& Piece);

// What a page leaves for the next to recognise its running head and foot:
// the lines at the top and at the foot of the page (their text with digits
// as '#', and baseline), and whether the page had a head and a foot.
struct TvlRunningLine {
  WideString Key;
  double Top = 0;
};
struct TvlRunningMemory {
  std::vector<TvlRunningLine> Head, Foot;
  bool HadHead = false, HadFoot = false;
};
// A line's text with every run of digits as one '#' and blanks folded, for
// comparing running lines across pages.
WideString RunningKey(const TvlFormatterTextLine& Line);
// A short line that holds the page number Number (or only a number).
bool IsPageNumberLine(const TvlFormatterTextLine& Line, int Number);

// Collects one page's glyphs into runs and lines.
class TvlGlyphCollector {
public:
  TvlFormatterPage* Page = nullptr;
  double PageHeight = 0;
  int RunSequence = 0;
  int LineSequence = 0;
  int CurrentLine = -1;
  WideChar LastChar = 0;

  void StartPage(TvlFormatterPage* APage, double APageHeight);
  // Id of the run the last collected glyph joined; -1 when it joined none.
  int LastRun = -1;
  // False when the glyph was dropped (outside the page).
  bool Collect(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double Y, double Width,
               bool ContinuesString, bool ContinuesShow, WideChar Ch, double CharSpacing);

private:
  int FRunLine = -1;  // index of the line holding run RunSequence
  // Letter spacing of the run being joined (Id FTrackRun): the gap found
  // between its capitals, and the streak of alike wide gaps that shows it.
  int FTrackRun = -1;
  double FTracking = 0;
  int FStreak = 0;
  double FStreakGap = 0;
  // Text index and width of each space put in during the streak.
  std::vector<std::pair<size_t, double>> FStreakSpaces;
  // The run's last glyph is a space the producer did not draw, this wide.
  bool FSynthetic = false;
  double FSyntheticWidth = 0;
  // The run's last glyph is a space the producer drew, joined to the run.
  bool FDrawnSpace = false;
  // The last glyph was a space left out (one that would start a line): the
  // glyph after it does not continue the run the space did not join.
  bool FSpaceLeftOut = false;
  // The run that is growing leftwards (PrependLeftward).
  int FLeftwardRun = -1;

  void NewLine(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double B, double Width, WideChar Ch,
               double CharSpacing);
  std::unique_ptr<TvlFormatterText> NewRun(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double B,
                                           double Width, WideChar Ch, double CharSpacing);
  void JoinRun(TvlFormatterText& R, const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double Width,
               WideChar Ch, bool MaySpace, bool ContinuesShow);
  void GrowHeight(TvlFormatterTextLine& L, const TFont& Font, const TvlDoubleRect& GlyphRect);
  // An accent and the letter it is drawn over become one character.
  bool PutsAccent(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double B, double Width, WideChar Ch);
  // A glyph a hair off L's baseline that goes on from L's end.
  bool CarriesOn(const TvlFormatterTextLine& L, const TFont& Font, double X, double B, WideChar Ch) const;
  // Right-to-left text drawn in reading order: a glyph just left of the
  // line's last run (or a word's distance from it) goes to the run's start,
  // so the run keeps the page's order, left to right, as if drawn as seen.
  bool PrependLeftward(TvlFormatterTextLine& L, const TFont& Font, const TvlDoubleRect& GlyphRect, double X,
                       double Width, WideChar Ch);
  // A glyph set a little below the line C, at its end, in a smaller size
  // than the line's text, or continuing such a lowered run.
  bool LowersInline(const TvlFormatterTextLine& C, const TFont& Font, double X, double B) const;
  // Whether a glyph at X on baseline B is the text a small mark raised
  // just left of it leads (C holds only the mark).
  bool LeadsWithMark(const TvlFormatterTextLine& C, const TFont& Font, double X, double B) const;
};

}  // namespace vlfmt
