/*
 * Checks the extractor's font helpers against tables of inputs and expected results. It covers
 * name normalisation with its bold and italic flags, the choice of an installed family for a PDF
 * font name, the rounding of colour components to bytes, and the one-letter design read from a
 * name. Each failure prints the input that caused it.
 */
#include <gtest/gtest.h>

#include "extract/vlExtractorFonts.h"

using vlextract::NormaliseFontName;
using vlextract::TvlInstalledFonts;

TEST(ExtractorFonts, NormalisesNamesAndTakesStyleWords) {
  struct Case {
    const char* in;
    const char* out;
    bool bold, italic;
  } cases[] = {
      {"ABCDEF+TimesNewRomanPS-BoldMT", "ABCDEFTimesNewRoman", true, false},
      {"Arial,BoldItalic", "Arial", true, true},
      {"Helvetica-Oblique", "HelveticaOblique", false, false},
      // The style word is found in its exact case, removed in any case.
      {"boldFace-Bold", "FaceBold", true, false},
      {"Frutiger-bold", "Frutigerbold", false, false},
      // Only the first PS and MT go.
      {"PSPSMTMT", "PSMT", false, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    // Each flag starts as the opposite of its expected value, so a call that left either flag
    // untouched would fail.
    bool bold = !c.bold, italic = !c.italic;
    EXPECT_EQ(NormaliseFontName(c.in, bold, italic), c.out) << c.in;
    EXPECT_EQ(bold, c.bold) << c.in;
    EXPECT_EQ(italic, c.italic) << c.in;
  }
}

TEST(ExtractorFonts, MatchesInstalledFamilies) {
  const TvlInstalledFonts fonts({"Arial", "Times New Roman", "Times", "Courier New", "Arial Black"});
  EXPECT_TRUE(fonts.ArialUnicodeListed());
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {
      {"ABCDEFTimesNewRoman", "Times New Roman"},  // longest candidate wins
      {"timesnewroman", "Times New Roman"},        // case is ignored
      {"ArialBlack", "Arial Black"},
      {"CourierNew", "Courier New"},
      {"FrutigerLight", "Arial"},  // no candidate: the name contained in "Arial Unicode MS"
  };
  // Both "Times" and "Times New Roman" fit "ABCDEFTimesNewRoman", and the longer one wins; spaces
  // in a family name do not take part in the match.
  for (const Case& c : cases) EXPECT_EQ(fonts.Match(c.name), c.family) << c.name;

  // found starts true, so the false result shows that Match clears it when it falls back.
  bool found = true;
  fonts.Match("FrutigerLight", &found);
  EXPECT_FALSE(found);
  fonts.Match("ArialBlack", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(TvlInstalledFonts({"Arial", "Arial Unicode MS"}).Match("Frutiger"), "Arial Unicode MS");

  // Without "Arial Unicode MS" the fallback is the first installed name, here the empty string.
  const TvlInstalledFonts others({"", "DejaVu Sans", "Liberation Serif"});
  EXPECT_FALSE(others.ArialUnicodeListed());
  EXPECT_EQ(others.Match("FrutigerLight"), "");  // the first installed name
  EXPECT_EQ(TvlInstalledFonts({"DejaVu Sans"}).Match("Frutiger"), "DejaVu Sans");
  EXPECT_EQ(TvlInstalledFonts({}).Match("Frutiger"), "");
  // The first of equally long candidates wins.
  EXPECT_EQ(TvlInstalledFonts({"Ab C", "AbC ", "AbC"}).Match("xabcx"), "Ab C");
}

// The expected values fit in × 255 / 65536, rounded half to even and clamped to 0..255. For
// example, 32768 gives 127.5, which rounds to 128; 257 gives 0.99998, which rounds to 1; 128 gives
// 0.498, which rounds to 0.
TEST(ExtractorFonts, RoundsColourComponentsHalfToEven) {
  struct Case {
    int32_t in;
    int out;
  } cases[] = {{0, 0}, {32768, 128}, {65536, 255}, {-100, 0}, {70000, 255}, {257, 1}, {128, 0}};
  for (const Case& c : cases) EXPECT_EQ(vlextract::ColorComponentToByte(c.in), c.out) << c.in;
}

// Subset tags of six capitals before the name do not hide the design. TeX short names count too:
// CMR and CMBX give 'r', CMSS 's', CMTT 'm', and CMSY gives 0.
TEST(ExtractorFonts, DesignFromName) {
  struct Case {
    const char* name;
    char design;
  } cases[] = {{"BAAAAANotoSerifRegular", 'r'}, {"EVYXLFLMRoman9Regular", 'r'},
               {"NotoSansDisplay", 's'},        {"DejaVuSansMono", 'm'},
               {"LMMono10Regular", 'm'},        {"CourierStd", 'm'},
               {"Frutiger", 0},                 {"HelveticaNeue", 's'},
               // TeX's short names, with and without a subset tag.
               {"CMR10", 'r'},                  {"QWERTYCMBX12", 'r'},
               {"CMSS10", 's'},                 {"CMTT9", 'm'},
               {"SFRM1000", 'r'},               {"ABCDEFPTMR8R", 'r'},
               {"PHVB8R", 's'},                 {"CMSY10", 0},
               {"Comic", 0},                    {"Sfx", 0}};
  for (const Case& c : cases) EXPECT_EQ(vlextract::DesignFromName(c.name), c.design) << c.name;
}
