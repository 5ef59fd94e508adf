#include "platform/vlFontService.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/vlGeometry.h"
#include "writer/vlConvUtils.h"

using namespace vl;

// The suite runs with the fonts.conf of tests/fonts: Liberation and DejaVu only.
TEST(FontService, ReportsInstalledAndMetricCompatibleNames) {
  TvlFontService& fs = TvlFontService::Instance();
  const auto& names = fs.FamilyNames();
  for (const char* n : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans", "Arial", "Helvetica",
                        "Times New Roman", "Times", "Courier New", "Courier", "Arial Narrow"})
    EXPECT_TRUE(fs.HasFamily(n)) << n;
  // No metric-compatible font for these in the test set.
  for (const char* n : {"Symbol", "Tahoma", "Calibri", "Arial Unicode MS"}) EXPECT_FALSE(fs.HasFamily(n)) << n;
  EXPECT_TRUE(fs.HasFamily("arial"));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }));
  EXPECT_EQ(fs.ResolvedFamily("Arial", {}), "Liberation Sans");
  EXPECT_EQ(fs.ResolvedFamily("Times New Roman", {fsBold}), "Liberation Serif");
  EXPECT_NE(fs.ResolvedFile("Courier New", {fsItalic}).find("LiberationMono-Italic"), AnsiString::npos);
  EXPECT_EQ(fs.ResolvedFamily("NoSuchFamily", {}), "DejaVu Sans");
}

TEST(FontService, TextExtentUsesTheCompatibleFont) {
  TFont f;
  f.Name = "Arial";
  f.Size = 12;  // 16 pixels per em
  // Liberation Sans advances (units of 2048): H 1479, e 1139, l 455, o 1139,
  // each rounded to whole pixels: 12 + 9 + 4 + 4 + 9.
  TSize s = TextExtent(AnsiString("Hello"), f);
  EXPECT_EQ(s.cx, 38);
  EXPECT_EQ(s.cy, 17);  // win ascent 1854 + descent 434, each rounded
  TFont lib = f;
  lib.Name = "Liberation Sans";
  EXPECT_EQ(TextExtent(AnsiString("Hello"), lib), s);
  // Courier New: every character 1229/2048 of the em.
  f.Name = "Courier New";
  EXPECT_EQ(TextExtent(WideString(u"iiiii"), f).cx, 5 * 10);
  // Bold is wider than regular for the same text.
  TFont bold = lib;
  bold.Style = {fsBold};
  EXPECT_GT(TextExtent(AnsiString("Hello world"), bold).cx, TextExtent(AnsiString("Hello world"), lib).cx);
  EXPECT_EQ(TextExtent(AnsiString(""), f).cx, 0);
  // A character the font lacks is measured with a font that has it.
  EXPECT_GT(TvlFontService::Instance().CharAdvance(lib, u'\u2200'), 0);
}

TEST(FontService, MetricsAndOutlines) {
  TvlFontService& fs = TvlFontService::Instance();
  TvlFamilyMetrics m;
  ASSERT_TRUE(fs.FamilyMetrics("Arial", {}, m));
  EXPECT_EQ(m.EmHeight, 2048);
  EXPECT_EQ(m.CellAscent, 1854);
  EXPECT_EQ(m.CellDescent, 434);

  // "H" at 2048 pixels per em: the outline spans the cap height above the
  // baseline, which lies at the cell ascent below the origin.
  TvlPath p;
  ASSERT_TRUE(fs.AddCharOutline(p, "Arial", {}, 2048, u'H', 0, 0));
  TRect b = p.IntegerBounds();
  EXPECT_EQ(b.Bottom, 1854);
  EXPECT_NEAR(1854 - b.Top, 1409, 2);  // cap height
  EXPECT_GT(b.Left, 0);
  EXPECT_LT(b.Right, 1479);

  // Scaled and moved by a transform, as the glyph box is measured.
  p.Transform({0.01, 0, 0, 0.01, 100, 50});
  TRect t = p.IntegerBounds();
  EXPECT_EQ(t.Bottom, 50 + 19);
  EXPECT_GE(t.Left, 100);

  TvlPath space;
  EXPECT_TRUE(fs.AddCharOutline(space, "Arial", {}, 12, u' ', 0, 0));
  EXPECT_TRUE(space.Empty());
}

// A character the family lacks is measured with the font a request for it
// chooses, among the fonts that have it; one that no font has keeps the
// family's missing-glyph advance, also after other such characters.
TEST(FontService, CharactersFromOtherFonts) {
  TvlFontService& fs = TvlFontService::Instance();
  TFont lib;
  lib.Name = "Liberation Sans";
  lib.Size = 12;
  TFont dejavu = lib;
  dejavu.Name = "DejaVu Sans";
  for (char16_t ch : {u'\u2200', u'\u0627', u'\u2318', u'\u10D0'}) {
    EXPECT_GT(fs.CharAdvance(dejavu, ch), 0) << int(ch);
    EXPECT_EQ(fs.CharAdvance(lib, ch), fs.CharAdvance(dejavu, ch)) << int(ch);
  }
  // Ideographs, hangul and their punctuation are a full em (16 pixels at
  // 12 pt), as readers set them, whatever face stands in for them here.
  for (char16_t ch : {u'\u4E00', u'\uAC00', u'\u4E8C', u'\u3001', u'\uFF0C'})
    EXPECT_EQ(fs.CharAdvance(lib, ch), 16) << int(ch);
  EXPECT_GT(fs.CharAdvance(lib, u'\u0E01'), 0);
  TvlPath p;
  EXPECT_TRUE(fs.AddCharOutline(p, "Liberation Sans", {}, 100, u'\u0627', 0, 0));
  EXPECT_FALSE(p.Empty());
}

// Conversions on several threads share the service: measuring at once from
// four threads, each going through the fonts in its own order while one of
// them empties the caches now and then, gives what one thread gets.
TEST(FontService, SharedBetweenThreads) {
  TvlFontService& fs = TvlFontService::Instance();
  std::vector<TFont> fonts;
  for (const char* family : {"Arial", "Times New Roman", "Courier New", "DejaVu Sans", "NoSuchFamily"})
    for (TFontStyles style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
      TFont f;
      f.Name = family;
      f.Size = 11;
      f.Style = style;
      fonts.push_back(f);
    }
  const WideString text = u"Quick brown fox \u00FF\u20AC\u0416";
  std::vector<double> serial;
  for (const TFont& f : fonts) serial.push_back(fs.TextWidth(text, f));
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        if (t == 0 && round % 10 == 9) fs.Reset();
        for (size_t k = 0; k < fonts.size(); ++k) {
          const size_t i = (k + t * 5) % fonts.size();
          if (fs.TextWidth(text, fonts[i]) != serial[i]) ++differing;
        }
        if (fs.FamilyNames().empty()) ++differing;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differing, 0);
}
