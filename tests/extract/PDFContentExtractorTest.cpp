/*
 * Tests the PDF content extractor by calling it the way a content-stream interpreter would: start
 * a page, set state, then call the text, path and clip callbacks, and check what reaches a
 * recording document writer. A test font sets the fields the extractor reads directly. The writer
 * records each glyph, angle, path and page event, and a parser subclass logs page notifications
 * into that same log so their order against the writer's calls can be checked. Most tests share a
 * 612 by 792 point page at 96 pixels per inch with a 12-point font, where each shown glyph
 * advances half an em, 6 points. Glyph origins come out in page points with y up, glyph boxes in
 * pixels with y down, and paths and image bounds in page points with y down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entry/vlDocumentparser.h"
#include "extract/vlPDFContentExtractor.h"
#include "pdf/content/PDState.h"
#include "pdf/fonts/PDCMapParser.h"
#include "pdf/fonts/PDFont.h"
#include "writer/vlDocumentWriter.h"

namespace {

// A font with the fields the extractor reads set directly.
class TestFont : public TvlPDFont {
public:
  // Passes null for the three leading constructor arguments and fixes the resource name to F1, so
  // BaseFont and Kind are the only inputs a test varies.
  explicit TestFont(std::string_view BaseFont, TvlFontKind Kind = fkType1)
      : TvlPDFont(nullptr, nullptr, nullptr, "F1", Kind, BaseFont) {}
  void SetFontName(const AnsiString& N) { FFontName = N; }
  void SetFlags(int F) { FFlags = F; }
  // Builds the ToUnicode map by parsing the given CMap source text as raw bytes.
  void SetToUnicode(const std::string& CMap) {
    FToUnicode = std::make_unique<TvlPDCMapParser>(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(CMap.data()), CMap.size()));
  }
  // Always reports failure and leaves its outputs untouched; the tests hand character codes
  // straight to DrawGlyph, so no decoding through the font is needed.
  bool DecodeChar(const WideString&, int, int&, uint16_t&, std::string_view&, double&, double&, double&,
                  double&) const override {
    return false;
  }
};

// One TextOut call as captured, without its two unnamed doubles; ContinuesString and ContinuesShow
// hold the writer's CS and CW flags.
struct Glyph {
  TFont Font;
  TvlDoubleRect Rect;
  double X, Y, Width;
  bool ContinuesString, ContinuesShow;
  WideChar Ch;
};

// Each TextOut, DrawPath, unit change and page end is appended to a vector, so tests can inspect
// what the extractor handed over and in what order.
class RecordingWriter : public TvlDocumentWriter {
public:
  std::vector<Glyph> Glyphs;
  std::vector<double> Angles;
  std::vector<std::string> Log;
  std::vector<TvlDrawnPath> Paths;
  void DrawPath(const TvlDrawnPath& P) override { Paths.push_back(P); }
  void TextOut(const TFont& Font, const TvlDoubleRect& R, double X, double Y, double Width, bool CS,
               bool CW, WideChar Ch, double, double Angle) override {
    Angles.push_back(Angle);
    Glyphs.push_back({Font, R, X, Y, Width, CS, CW, Ch});
  }
  // Still calls the base so that GetMeasurementUnit reports the unit the extractor chose.
  void SetMeasurementUnit(TvlMeasurementUnit U) override {
    TvlDocumentWriter::SetMeasurementUnit(U);
    Log.push_back("unit " + std::to_string(U));
  }
  void EndPage() override { Log.push_back("end page"); }
};

// Page start and end notifications go into a log borrowed from the writer, so one vector shows how
// parser callbacks interleave with writer calls; the borrowed log must outlive the parser.
class NotifiedParser : public TvlDocumentParser {
public:
  explicit NotifiedParser(std::vector<std::string>& L) : LogRef(L) {
    SetOnPageStart([this](TObject*, int N) { LogRef.push_back("start " + std::to_string(N)); });
    SetOnPageEnd([this](TObject*, int N) { LogRef.push_back("end " + std::to_string(N)); });
  }
  void Open(const AnsiString&, const AnsiString&) override {}
  void Parse() override {}
  void Close() override {}
  std::vector<std::string>& LogRef;
};

// One page, 612 x 792 points at 96 pixels per inch, with a 12-point font.
class ExtractorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Extractor.SetExtractionOptions(3);
    // The families the extractor may map a PDF font onto; every expected family in
    // OutputFontsFollowNamesAndFlags is one of these.
    Extractor.SetInstalledFonts({"Arial", "Courier New", "Times New Roman"});
    Start();
  }
  // Builds a fresh state over Box at 96 pixels per inch and starts page 1; tests call it again to
  // drop any CTM, text matrix or clip left by an earlier case.
  void Start() {
    State = std::make_unique<TvlPDState>(0, 96, 96, &Box);
    State->Font = &Font;
    State->FontSize = 12;
    Extractor.StartPage(1, *State);
    Extractor.UpdateFont(*State);
  }
  // Shows Text at (X, Y) as one Tj, each glyph 0.5 em wide.
  void Show(const std::string& Text, double X, double Y) {
    // X and Y are text-space offsets mapped through the text matrix; at the default 12-point size
    // each glyph advances 6, so "Hi" from 0 puts H at 0 and i at 6.
    Extractor.BeginTextShow(*State);
    Extractor.BeginString(*State, Text);
    double x = X;
    for (char c : Text) {
      // Recomputed per glyph from FontSize, so a size set before the call changes every advance.
      State->GlyphWidth = 0.5 * State->FontSize;
      Extractor.DrawGlyph(*State, static_cast<unsigned char>(c), x, Y, State->GlyphWidth, 0, "");
      x += State->GlyphWidth;
    }
    Extractor.EndString(*State);
    Extractor.EndTextShow(*State);
  }
  // Appends a closed rectangle in user space: a move, three lines, and ClosePath for the fourth
  // side; callers fill, stroke or clip it and clear the path themselves.
  void Rect(double L, double B, double R, double T) {
    State->MoveTo(L, B);
    State->LineTo(R, B);
    State->LineTo(R, T);
    State->LineTo(L, T);
    State->ClosePath();
  }

  TvlPDRect Box{0, 0, 612, 792};
  TestFont Font{"Helvetica"};
  RecordingWriter Writer;
  // Declared after Writer, and members are built in declaration order, so the writer exists when
  // the extractor takes its address.
  TvlPDFContentExtractor Extractor{&Writer};
  std::unique_ptr<TvlPDState> State;
};

}  // namespace

TEST_F(ExtractorTest, GlyphsOfOneShowInPagePoints) {
  // With translation (100, 700) and 6-point advances the origins are 100 and 106 in page points;
  // boxes are in pixels, so 92 points below the top is 92 × 96 / 72 ≈ 122.7 and the 12-point font
  // is 16 pixels.
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  Show("Hi", 0, 0);
  ASSERT_EQ(Writer.Glyphs.size(), 2u);
  const Glyph& h = Writer.Glyphs[0];
  const Glyph& i = Writer.Glyphs[1];
  EXPECT_DOUBLE_EQ(h.X, 100);
  EXPECT_DOUBLE_EQ(i.X, 106);
  EXPECT_DOUBLE_EQ(h.Y, 700);
  EXPECT_DOUBLE_EQ(i.Y, 700);
  EXPECT_DOUBLE_EQ(h.Width, 6);
  EXPECT_EQ(h.Ch, u'H');
  EXPECT_FALSE(h.ContinuesString);
  EXPECT_FALSE(h.ContinuesShow);
  EXPECT_TRUE(i.ContinuesString);
  EXPECT_TRUE(i.ContinuesShow);
  EXPECT_EQ(h.Font.Size, 12);
  EXPECT_EQ(h.Font.Color, clBlack);
  // The box of H stands on the baseline, 92 points from the top (pixels, y down).
  const double baseline = 92 * 96.0 / 72;
  EXPECT_NEAR(h.Rect.Bottom, baseline, 1.5);
  EXPECT_NEAR(h.Rect.Bottom - h.Rect.Top, 0.72 * 16, 2);  // cap height of a 16-pixel font
  EXPECT_NEAR(h.Rect.Left, 100 * 96.0 / 72, 2);
  // A raised glyph keeps its position but its box moves up.
  State->Rise = 6;
  Show("H", 0, 0);
  ASSERT_EQ(Writer.Glyphs.size(), 3u);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[2].Y, 700);
  // A rise of 6 points is 8 pixels at 96 per inch, so the box bottom moves up from about 122.7 to
  // 114.7 while Y stays on the unraised baseline.
  EXPECT_NEAR(Writer.Glyphs[2].Rect.Bottom, baseline - 8, 1.5);
}

TEST_F(ExtractorTest, ContinuationFlagsFollowOperatorsAndStrings) {
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  // One TJ with two strings, then a new Tj.
  Extractor.BeginTextShow(*State);
  for (const char* s : {"ab", "c"}) {
    Extractor.BeginString(*State, s);
    for (const char* p = s; *p; ++p) Extractor.DrawGlyph(*State, *p, 0, 0, 6, 0, "");
    Extractor.EndString(*State);
  }
  Extractor.EndTextShow(*State);
  Show("d", 0, 0);
  ASSERT_EQ(Writer.Glyphs.size(), 4u);
  // Within one show, the first glyph of a later string continues the show but not the string, and
  // a new Tj continues neither: rows a, b, c, d.
  const bool expected[4][2] = {{false, false}, {true, true}, {false, true}, {false, false}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Writer.Glyphs[k].ContinuesString, expected[k][0]) << k;
    EXPECT_EQ(Writer.Glyphs[k].ContinuesShow, expected[k][1]) << k;
  }
}

TEST_F(ExtractorTest, TurnedTextKeepsItsAngle) {
  struct Case {
    TvlPDMatrix Tm, Cm;
    double Angle;
  } cases[] = {
      {{1, 0, 0, 1, 100, 700}, {}, 0},
      {{0, 1, -1, 0, 100, 700}, {}, 90},
      {{0.6, 0.8, -0.8, 0.6, 100, 700}, {}, 53.1301},
      {{0, -1, 1, 0, 100, 700}, {}, -90},
      // Upside down: turned by half, so its words keep their order.
      {{-1, 0, 0, -1, 300, 700}, {}, 180},
      {{2, 0, 0, 2, 100, 700}, {}, 0},
      {{1, 0, 0.3, 1, 100, 700}, {}, 0},  // skewed
      // Turned by the CTM: a sideways label.
      {{1, 0, 0, 1, 0, 0}, {0, 1, -1, 0, 300, 300}, 90},
      // A flipped CTM with a flipped text matrix reads upright.
      {{1, 0, 0, -1, 100, 92}, {1, 0, 0, -1, 0, 792}, 0},
  };
  // The expected 53.1301 is atan2(0.8, 0.6) in degrees; skew leaves the baseline horizontal at 0,
  // and a scale of 2 keeps 0 but doubles the advance to 12.
  for (const Case& c : cases) {
    Writer.Glyphs.clear();
    Writer.Angles.clear();
    // Each case restarts the page so the previous case's CTM is not concatenated again.
    Start();
    State->ConcatCTM(c.Cm);
    State->TextMatrix = c.Tm;
    Show("AB", 0, 0);
    ASSERT_EQ(Writer.Glyphs.size(), 2u) << c.Tm.a << " " << c.Tm.b << " cm " << c.Cm.b;
    // In the flipped pair the two y negations cancel: the origin 92 maps to 792 − 92 = 700 and the
    // baseline runs left to right, so the angle is 0.
    EXPECT_NEAR(Writer.Angles[0], c.Angle, 1e-3) << c.Tm.a << " " << c.Tm.b << " cm " << c.Cm.b;
    // The advance runs along the baseline: half an em of 12 points.
    EXPECT_NEAR(std::fabs(Writer.Glyphs[0].Width), c.Tm.a == 2 ? 12 : 6, 1e-6);
  }
  // The upward label's glyphs climb the page from its origin.
  Writer.Glyphs.clear();
  Start();
  // Turned 90 degrees, the 6-point advance runs up the page, so the second glyph's Y is 506 while
  // X stays 100.
  State->TextMatrix = {0, 1, -1, 0, 100, 500};
  Show("ll", 0, 0);
  ASSERT_EQ(Writer.Glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[0].X, 100);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[0].Y, 500);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[1].Y, 506);
  // An l lying on its side: wider than high.
  EXPECT_GT(Writer.Glyphs[0].Rect.Right - Writer.Glyphs[0].Rect.Left,
            Writer.Glyphs[0].Rect.Bottom - Writer.Glyphs[0].Rect.Top);
}

TEST_F(ExtractorTest, ClipLastsUntilTheRestoreOfItsSave) {
  auto at = [&](double X, double Y, const char* Text) {
    State->TextMatrix.Set(1, 0, 0, 1, X, Y);
    Show(Text, 0, 0);
  };
  // Clears the path after clipping so the next rectangle or stroke starts from an empty path.
  auto clip = [&](double Size) {
    Rect(0, 0, Size, Size);
    Extractor.ClipPath(*State);
    State->ClearPath();
  };
  Extractor.SaveState(*State);  // q
  clip(100);
  at(200, 200, "A");  // outside the clip
  at(50, 50, "B");
  Extractor.SaveState(*State);  // q inside the clip
  clip(60);
  at(80, 80, "C");  // outside the inner clip
  Extractor.RestoreState(*State);  // Q: the outer clip is in force again
  at(200, 200, "D");
  at(80, 80, "E");
  Extractor.RestoreState(*State);  // Q: the whole page
  at(200, 200, "F");
  Extractor.RestoreState(*State);  // a Q without its q changes nothing
  at(300, 300, "G");
  at(700, 200, "H");  // off the page, outside the initial clip
  // Only glyphs inside the clip in force are handed over: A and C fall outside, D lies outside the
  // restored 100-point clip, and H lies beyond the 612-point page width; the unmatched extra
  // restore leaves the page clip in place for G.
  std::string shown;
  for (const auto& g : Writer.Glyphs) shown += static_cast<char>(g.Ch);
  EXPECT_EQ(shown, "BEFG");
}

TEST_F(ExtractorTest, ColoursRoundHalfToEven) {
  struct Case {
    int32_t Gray;
    TColor Color;
  } cases[] = {{0, clBlack}, {32768, RGBToColor(128, 128, 128)}, {65536, clWhite}, {16384, RGBToColor(64, 64, 64)}};
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  // Gray is a fraction with 65536 as full intensity; 32768 scales to 127.5 on a 0–255 channel and
  // rounds to the even 128, while 16384 gives 63.75, which rounds to 64.
  for (const Case& c : cases) {
    State->FillColor[0] = c.Gray;
    Show("A", 0, 0);
    EXPECT_EQ(Writer.Glyphs.back().Font.Color, c.Color) << c.Gray;
  }
}

TEST_F(ExtractorTest, OutputFontsFollowNamesAndFlags) {
  struct Case {
    const char* BaseFont;
    const char* FontName;
    int Flags;
    const char* Family;
    bool Bold, Italic;
  } cases[] = {
      {"ABCDEF+TimesNewRomanPS-BoldMT", "", kFontFlagSerif, "Times New Roman", true, false},
      {"Frutiger-Light", "", 0, "Arial", false, false},
      {"Frutiger-Light", "", kFontFlagSerif, "Times New Roman", false, false},
      {"Frutiger-Light", "", kFontFlagFixedPitch, "Courier New", false, false},
      {"X", "CourierNew,Italic", kFontFlagItalic, "Courier New", false, true},
      {"Arial", "", kFontFlagForceBold | kFontFlagItalic, "Arial", true, true},
      // Unmatched names keep their design, whatever the flags say.
      {"BAAAAA+NotoSerif-Regular", "", kFontFlagSymbolic, "Times New Roman", false, false},
      {"ABCDEF+NotoSans-Bold", "", kFontFlagSerif, "Arial", true, false},
      {"LMMono10-Regular", "", kFontFlagSerif, "Courier New", false, false},
  };
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  // A subset prefix such as ABCDEF+ is ignored and a recognised family name wins over the flags;
  // an unrecognised name like Frutiger-Light falls back by flags to serif, fixed pitch or sans. A
  // non-empty FontName takes precedence over BaseFont, as the X case shows.
  for (const Case& c : cases) {
    TestFont f(c.BaseFont);
    f.SetFontName(c.FontName);
    f.SetFlags(c.Flags);
    State->Font = &f;
    Extractor.UpdateFont(*State);
    Show("A", 0, 0);
    const TFont& out = Writer.Glyphs.back().Font;
    EXPECT_EQ(out.Name, c.Family) << c.BaseFont;
    EXPECT_EQ(out.Style.Contains(fsBold), c.Bold) << c.BaseFont;
    EXPECT_EQ(out.Style.Contains(fsItalic), c.Italic) << c.BaseFont;
    // Points the state back at the fixture font before f is destroyed at the end of the iteration.
    State->Font = &Font;
  }
}

TEST_F(ExtractorTest, ScaledContentKeepsAdvancesInPagePoints) {
  // Content drawn at half size through cm: positions and advances both halve.
  State->ConcatCTM({0.5, 0, 0, 0.5, 0, 0});
  // Halved by the CTM, text-space (200, 1400) lands at (100, 700), each 6-point advance becomes 3
  // and the reported font size becomes 6.
  State->TextMatrix.Set(1, 0, 0, 1, 200, 1400);
  Show("ll", 0, 0);
  ASSERT_EQ(Writer.Glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[0].X, 100);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[0].Y, 700);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[0].Width, 3);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[1].X, 103);
  EXPECT_EQ(Writer.Glyphs[0].Font.Size, 6);
}

TEST_F(ExtractorTest, CharactersFromGlyphNamesAndToUnicode) {
  TestFont subset("ABCDEF+Foo", fkTrueType);
  // bfchar maps 01 to W and 02 to i; the bfrange maps 10 through 12 onto consecutive characters
  // from 0061, so 11 gives 0062, b. Code 05 has no entry.
  subset.SetToUnicode(
      "begincmap 2 beginbfchar <01> <0057> <02> <0069> endbfchar 1 beginbfrange <10> <12> <0061> "
      "endbfrange endcmap");
  State->Font = &subset;
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  Extractor.UpdateFont(*State);
  // The font decoded each code as itself; the map is looked up by the byte.
  Show(std::string("\x01\x02\x11\x05", 4), 0, 0);
  ASSERT_EQ(Writer.Glyphs.size(), 4u);
  EXPECT_EQ(Writer.Glyphs[0].Ch, u'W');
  EXPECT_EQ(Writer.Glyphs[1].Ch, u'i');
  EXPECT_EQ(Writer.Glyphs[2].Ch, u'b');
  EXPECT_EQ(Writer.Glyphs[3].Ch, 5);  // unmapped: as decoded
  // A glyph name gives the character; a Symbol font's Delta is the Greek letter.
  TestFont symbol("Symbol");
  State->Font = &symbol;
  Extractor.UpdateFont(*State);
  Extractor.BeginTextShow(*State);
  Extractor.BeginString(*State, "DW");
  // The glyph name, not the code, decides the character; with no EndString or EndTextShow both
  // glyphs still reach the writer as each DrawGlyph runs.
  Extractor.DrawGlyph(*State, 'D', 0, 0, 6, 0, "Delta");
  Extractor.DrawGlyph(*State, 'W', 6, 0, 6, 0, "Omega");
  ASSERT_EQ(Writer.Glyphs.size(), 6u);
  EXPECT_EQ(Writer.Glyphs[4].Ch, u'\u0394');
  EXPECT_EQ(Writer.Glyphs[5].Ch, u'\u2126');
}

TEST(Extractor, PageStartAndEndReachWriterAndParser) {
  RecordingWriter writer;
  NotifiedParser parser(writer.Log);
  TvlPDFContentExtractor extractor(&writer);
  // The parser hears of page start and end only through these two callbacks.
  extractor.SetPageNotify([&](int N) { parser.DoPageStart(N); }, [&](int N) { parser.DoPageEnd(N); });
  TvlPDRect box(0, 0, 612, 792);
  TvlPDState state(0, 96, 96, &box);
  extractor.StartPage(4, state);
  // The page's size went over in pixels; the writer now speaks points.
  EXPECT_EQ(writer.GetMeasurementUnit(), muPoint);
  // 816 and 1056 are 612 and 792 points times 96 / 72.
  EXPECT_DOUBLE_EQ(writer.GetCurrentPageSettings().WidthPixels(), 816);
  EXPECT_DOUBLE_EQ(writer.GetCurrentPageSettings().HeightPixels(), 1056);
  // Filling and stroking an empty path must leave the logged order and the recorded glyphs
  // unchanged.
  extractor.FillPath(state);
  extractor.StrokePath(state);
  extractor.EndPage();
  // The parser's end notification comes before the writer's own EndPage.
  const std::vector<std::string> expected = {"unit 0", "unit 3", "start 4", "end 4", "end page"};
  EXPECT_EQ(writer.Log, expected);
  EXPECT_TRUE(writer.Glyphs.empty());
}

TEST_F(ExtractorTest, ImagesLandOnTheirUnitSquare) {
  // The CTM maps the image's unit square to x 50 to 250 and y 600 to 700; in y-down page points
  // the top is 792 − 700 = 92 and the bottom is 792 − 600 = 192.
  State->ConcatCTM({200, 0, 0, 100, 50, 600});
  const TvlDoubleRect r = Extractor.ImageBounds(*State);
  EXPECT_DOUBLE_EQ(r.Left, 50);
  EXPECT_DOUBLE_EQ(r.Top, 92);
  EXPECT_DOUBLE_EQ(r.Right, 250);
  EXPECT_DOUBLE_EQ(r.Bottom, 192);
}

TEST_F(ExtractorTest, WordGapsBecomeSpaces) {
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  // Glyphs 6 points wide in a 12-point font, placed with gaps in points.
  struct Case {
    double Gap;
    bool Space;
  } cases[] = {{0, false}, {0.6, false}, {4, true}, {24, true}, {60, false}};
  for (const Case& c : cases) {
    Writer.Glyphs.clear();
    Start();
    State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
    Extractor.BeginTextShow(*State);
    Extractor.BeginString(*State, "ab");
    State->GlyphWidth = 6;
    Extractor.DrawGlyph(*State, 'a', 0, 0, 6, 0, "");
    Extractor.DrawGlyph(*State, 'b', 6 + c.Gap, 0, 6, 0, "");
    std::u16string text;
    for (const Glyph& g : Writer.Glyphs) text += g.Ch;
    EXPECT_EQ(text, c.Space ? u"a b" : u"ab") << c.Gap;
    if (c.Space) {
      // The inserted space starts where a ends, at 100 + 6, and spans exactly the gap.
      EXPECT_DOUBLE_EQ(Writer.Glyphs[1].X, 106);
      EXPECT_NEAR(Writer.Glyphs[1].Width, c.Gap, 1e-9);
    }
  }
}

TEST_F(ExtractorTest, FillAndStrokeOfOnePathBecomeOneDrawnPath) {
  Rect(100, 100, 200, 150);
  // Filling and then stroking the same path yields one drawn path with both flags set; the second
  // rectangle, only stroked, becomes a separate one.
  Extractor.FillPath(*State);
  Extractor.StrokePath(*State);
  State->ClearPath();
  Rect(10, 10, 20, 20);
  Extractor.StrokePath(*State);
  State->ClearPath();
  Extractor.EndPage();
  ASSERT_EQ(Writer.Paths.size(), 2u);
  const TvlDrawnPath& p = Writer.Paths[0];
  EXPECT_TRUE(p.Filled);
  EXPECT_TRUE(p.Stroked);
  EXPECT_FALSE(p.EvenOdd);
  // Page points, y down from the top of the 792-point page.
  EXPECT_NEAR(p.Bounds.Left, 100, 1e-9);
  // The rectangle's y range of 100 to 150 flips to 792 − 150 = 642 at the top and 792 − 100 = 692
  // at the bottom.
  EXPECT_NEAR(p.Bounds.Top, 642, 1e-9);
  EXPECT_NEAR(p.Bounds.Right, 200, 1e-9);
  EXPECT_NEAR(p.Bounds.Bottom, 692, 1e-9);
  EXPECT_NEAR(p.ClipBounds.Right, 612, 1e-9);
  EXPECT_NEAR(p.ClipBounds.Bottom, 792, 1e-9);
  // ClosePath shows up as a fourth line back to the start followed by a close, so there are six
  // verbs but five points; the close carries no point.
  const std::vector<TvlPathVerb> verbs{pvMoveTo, pvLineTo, pvLineTo, pvLineTo, pvLineTo, pvClose};
  EXPECT_EQ(p.Verbs, verbs);
  EXPECT_EQ(p.Points.size(), 5u);
  EXPECT_NEAR(p.LineWidth, 1.0, 1e-9);
  EXPECT_TRUE(Writer.Paths[1].Stroked);
  EXPECT_FALSE(Writer.Paths[1].Filled);
}

TEST_F(ExtractorTest, StrokesFollowTheTransform) {
  State->ConcatCTM(TvlPDMatrix(2, 0, 0, 2, 0, 0));
  State->SetLineWidth(0.5);
  const float dash[2] = {3, 1};
  State->SetDash(dash, 2, 1);
  State->MoveTo(10, 10);
  State->CurveTo(20, 20, 30, 20, 40, 10);
  // Under a scale of 2, width 0.5 becomes 1, the dash {3, 1} becomes {6, 2} and phase 1 becomes 2;
  // the curve's end (40, 10) maps to (80, 20), which is 772 from the top.
  Extractor.StrokePath(*State);
  ASSERT_EQ(Writer.Paths.size(), 1u);
  const TvlDrawnPath& p = Writer.Paths[0];
  const std::vector<TvlPathVerb> verbs{pvMoveTo, pvCurveTo};
  EXPECT_EQ(p.Verbs, verbs);
  ASSERT_EQ(p.Points.size(), 4u);
  EXPECT_NEAR(p.Points[3].X, 80, 1e-9);
  EXPECT_NEAR(p.Points[3].Y, 772, 1e-9);
  EXPECT_NEAR(p.LineWidth, 1.0, 1e-9);
  ASSERT_EQ(p.Dash.size(), 2u);
  EXPECT_NEAR(p.Dash[0], 6, 1e-9);
  EXPECT_NEAR(p.Dash[1], 2, 1e-9);
  EXPECT_NEAR(p.DashPhase, 2, 1e-9);
}

TEST_F(ExtractorTest, PathsThatDrawNothingAreNotHandedOver) {
  struct Case {
    const char* What;
    void (*Prepare)(TvlPDState&);
  };
  // Each case strokes the same 40-point square: shifted 1000 points right it lies beyond the
  // 612-point page, a zero d collapses every y to 0, zero stroke alpha makes it invisible, and a
  // NaN offset makes its coordinates undefined.
  const Case cases[] = {
      {"outside the page", [](TvlPDState& S) { S.ConcatCTM(TvlPDMatrix(1, 0, 0, 1, 1000, 0)); }},
      {"flattened by the matrix", [](TvlPDState& S) { S.ConcatCTM(TvlPDMatrix(1, 0, 0, 0, 0, 0)); }},
      {"transparent", [](TvlPDState& S) { S.SetStrokeAlpha(0); }},
      {"not a number", [](TvlPDState& S) { S.ConcatCTM(TvlPDMatrix(1, 0, 0, 1, std::nan(""), 0)); }},
  };
  for (const Case& c : cases) {
    Start();
    Writer.Paths.clear();
    c.Prepare(*State);
    Rect(10, 10, 50, 50);
    Extractor.StrokePath(*State);
    // EndPage runs before the check so that any path still held back is handed over too.
    Extractor.EndPage();
    EXPECT_TRUE(Writer.Paths.empty()) << c.What;
  }
}

TEST_F(ExtractorTest, HugePathsAndPagesAreCapped) {
  State->MoveTo(0, 0);
  // A single path of 200000 lines must come out with fewer than 100000 points, still one verb per
  // point since it is never closed.
  for (int i = 0; i < 200000; ++i) State->LineTo(i % 600, (i * 7) % 700);
  Extractor.StrokePath(*State);
  State->ClearPath();
  ASSERT_EQ(Writer.Paths.size(), 1u);
  EXPECT_LT(Writer.Paths[0].Points.size(), 100000u);
  EXPECT_EQ(Writer.Paths[0].Points.size(), Writer.Paths[0].Verbs.size());
  // 60000 two-point strokes on one page: the number passed on is capped at 50000, yet more than
  // 1000 must still get through.
  for (int i = 0; i < 60000; ++i) {
    State->MoveTo(10, 10);
    State->LineTo(20, 20);
    Extractor.StrokePath(*State);
    State->ClearPath();
  }
  EXPECT_LE(Writer.Paths.size(), 50000u);
  EXPECT_GT(Writer.Paths.size(), 1000u);
}

TEST_F(ExtractorTest, ScriptsAndLigaturesComeOutAsTheyRead) {
  // n, a lowered subscript 1 in a smaller size, n again right after it; a
  // superscript 2 followed by a word after a word gap; a superscript before
  // a full stop.
  struct Piece {
    char16_t Ch;
    double X, Y, Size;
  };
  const std::vector<Piece> pieces = {{u'n', 0, 0, 12}, {u'1', 6, -3, 8},  {u'n', 10, 0, 12},
                                     {u'y', 16, 0, 12}, {u'2', 22, 5, 8}, {u'a', 30, 0, 12},
                                     {u'm', 36, 0, 12}, {u'2', 42, 5, 8}, {u'.', 46, 0, 12}};
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  Extractor.BeginTextShow(*State);
  Extractor.BeginString(*State, "x");
  // Each piece sets its own size and half-em advance; the expected text has a space after the
  // lowered 1 and after the first raised 2, where a begins 4 points past its end, and none before
  // the full stop.
  for (const Piece& p : pieces) {
    State->FontSize = p.Size;
    Extractor.UpdateFont(*State);
    State->GlyphWidth = p.Size / 2;
    Extractor.DrawGlyph(*State, p.Ch, p.X, p.Y, State->GlyphWidth, 0, "");
  }
  std::u16string text;
  for (const Glyph& g : Writer.Glyphs) text += g.Ch;
  EXPECT_EQ(text, u"n1 ny2 am2.");

  // A ligature glyph is its letters, sharing its advance.
  Writer.Glyphs.clear();
  Start();
  State->TextMatrix.Set(1, 0, 0, 1, 100, 700);
  Extractor.BeginTextShow(*State);
  Extractor.BeginString(*State, "x");
  State->GlyphWidth = 9;
  // U+FB03 with a 9-point advance comes out as f, f, i, each 3 points wide at 100, 103 and 106;
  // only the first glyph starts a new show.
  Extractor.DrawGlyph(*State, 0xFB03, 0, 0, 9, 0, "");
  ASSERT_EQ(Writer.Glyphs.size(), 3u);
  EXPECT_EQ(std::u16string({Writer.Glyphs[0].Ch, Writer.Glyphs[1].Ch, Writer.Glyphs[2].Ch}), u"ffi");
  EXPECT_DOUBLE_EQ(Writer.Glyphs[1].X, 103);
  EXPECT_DOUBLE_EQ(Writer.Glyphs[2].Width, 3);
  EXPECT_FALSE(Writer.Glyphs[0].ContinuesShow);
  EXPECT_TRUE(Writer.Glyphs[2].ContinuesShow);
}

TEST_F(ExtractorTest, GlyphsShowWhenMostlyInsideTheClip) {
  // Glyphs 6 points wide; a clip from Left to Right around the line.
  struct Case {
    double Left, Right, X;
    const char* Shown;
  } cases[] = {
      {100.3, 200, 100.3, "102"},   // a cell's clip starting at the text's origin
      {100.45, 200, 100.4, "102"},  // or a hair after it
      {100, 113, 100, "10"},        // the last glyph mostly outside
      {110, 200, 100, "2"},
  };
  // Glyphs span 6 points from X. With the clip from 100 to 113, the third glyph (112 to 118) has 1
  // of its 6 points inside and is dropped; with the clip from 110, the first two have 0 and 2
  // points inside, leaving only the third.
  for (const Case& c : cases) {
    Writer.Glyphs.clear();
    // The save and restore pair undoes each case's clip before the next case runs.
    Extractor.SaveState(*State);
    Rect(c.Left, 690, c.Right, 720);
    Extractor.ClipPath(*State);
    State->ClearPath();
    State->TextMatrix.Set(1, 0, 0, 1, c.X, 700);
    Show("102", 0, 0);
    Extractor.RestoreState(*State);
    std::string shown;
    for (const auto& g : Writer.Glyphs) shown += static_cast<char>(g.Ch);
    EXPECT_EQ(shown, c.Shown) << c.Left << " " << c.X;
  }
}
