// Words of documents written by others, end to end: text in fonts that
// name one of Adobe's CMaps, glyph names outside the glyph list, and glyphs
// at the edge of a clip.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "e2e/ConvertSupport.h"
#include "pdf/fonts/PDCMap.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

// The RTF of a one-page document, and of qpdf's rewrite of it with object
// streams when qpdf is installed.
// Object 5 is a Type 3 glyph procedure drawing a box.
// Object 6 holds ToUnicode when given (a font's map: "/ToUnicode 6 0 R").
std::vector<std::string> Convert(const std::string& Content, const std::string& Resources,
                                 const std::string& PageEntries = "", const std::string& ToUnicode = "") {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + Resources +
                     " /Contents 4 0 R " + PageEntries + " >>")
      .Stream(4, "", Content)
      .Stream(5, "", "500 0 0 0 450 700 d1 0 0 450 700 re f");
  if (!ToUnicode.empty()) b.Stream(6, "", ToUnicode);
  b.Trailer("/Root 1 0 R");
  const std::string pdf = b.Build();
  std::vector<std::string> variants = {pdf};
  if (auto packed = vltest::QpdfTransform(pdf, {"--object-streams=generate"})) variants.push_back(*packed);
  std::vector<std::string> rtfs;
  vltest::TempDir dir;
  for (const std::string& v : variants) {
    const std::string in = dir.File("in.pdf"), out = dir.File("out.rtf");
    std::ofstream(in, std::ios::binary) << v;
    EXPECT_EQ(vltest::ConvertPdf(in, out, "", ""), "");
    rtfs.push_back(vltest::ReadWholeFile(out));
  }
  return rtfs;
}

// A non-embedded CID-keyed font with a predefined CMap; Extra goes into
// its dictionary (a ToUnicode map).
std::string CIDFont(const std::string& Name, const std::string& Encoding, const std::string& Ordering,
                    const std::string& Extra = "") {
  return "/" + Name + " << /Type /Font /Subtype /Type0 /BaseFont /" + Name + " /Encoding /" + Encoding + " " +
         Extra + " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType0 /BaseFont /" + Name +
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + Ordering + ") /Supplement 2 >> /DW 1000"
         " /FontDescriptor << /Type /FontDescriptor /FontName /" + Name +
         " /Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>"
         " >> ] >>";
}

// Characters as the RTF writes them past ASCII.
std::string Rtf(const std::u16string& Text) {
  std::string s;
  for (char16_t c : Text) s += "\\u" + std::to_string(static_cast<int16_t>(c)) + "\\'3f";
  return s;
}

// Whether the text at Pos is set bold: the last \\b before it in its
// paragraph is not \\b0 (a paragraph's runs start from regular type, and
// a run that does not change the weight writes no word for it).
bool BoldAt(const std::string& Rtf, size_t Pos) {
  const size_t paragraph = Rtf.rfind("\\pard", Pos);
  const size_t from = paragraph == std::string::npos ? 0 : paragraph;
  for (size_t at = Rtf.rfind("\\b", Pos); at != std::string::npos && at > from; at = Rtf.rfind("\\b", at - 1)) {
    const char next = at + 2 < Rtf.size() ? Rtf[at + 2] : ' ';
    if (next == '0') return false;
    if (!std::isalpha(static_cast<unsigned char>(next))) return true;
  }
  return false;
}

// Whether Pos lies inside a page header group of Rtf.
bool InHeader(const std::string& Rtf, size_t Pos) { return vltest::InGroup(Rtf, Pos, "{\\header"); }

// Whether Head and Tail stand in Rtf as one word a reader sees: Head+Tail
// is found, and no paragraph, cell, tab or line break lies between them.
bool OneWord(const std::string& Rtf, const std::string& Head, const std::string& Tail) {
  const size_t head = vltest::FindRtfText(Rtf, Head + Tail);
  if (head == std::string::npos) return false;
  const size_t tail = vltest::FindRtfText(Rtf, Tail, head + Head.size());
  if (tail == std::string::npos) return false;
  const std::string between = Rtf.substr(head, tail - head);
  for (const char* stop : {"\\par", "\\cell", "\\tab", "\\line"})
    if (between.find(stop) != std::string::npos) return false;
  return true;
}

const std::string kHelvetica = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

}  // namespace

TEST(Words, FontsNamingAdobeCMapsKeepTheirText) {
  if (!TvlPDCMap::CreatePredefined("UniGB-UCS2-H")) GTEST_SKIP() << "CMap files not installed (poppler-data)";
  const std::string resources = "<< /Font << " + CIDFont("SimSun", "UniGB-UCS2-H", "GB1") + " " +
                                CIDFont("MS-Mincho", "90ms-RKSJ-H", "Japan1") + " >> >>";
  // 中文 as UCS-2 in a hex string; 日本 2026 in Shift-JIS, kanji of two bytes
  // and digits of one, in a literal string.
  const std::string content =
      "BT /SimSun 12 Tf 72 700 Td <4E2D6587> Tj ET "
      "BT /MS-Mincho 12 Tf 72 650 Td (\\223\\372\\226\\173 2026) Tj ET";
  for (const std::string& rtf : Convert(content, resources)) {
    EXPECT_NE(rtf.find(Rtf(u"中文")), std::string::npos);
    const size_t kanji = rtf.find(Rtf(u"日本"));
    ASSERT_NE(kanji, std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, " 2026", kanji), kanji + Rtf(u"日本").size());
  }
}

// Codes its CMap does not map, set between numbers as a form's filler, are
// blanks of a font's width each: the numbers stay words of their own.
TEST(Words, UnmappedCodesOfAFontWithoutProgramAreGaps) {
  if (!TvlPDCMap::CreatePredefined("UniGB-UCS2-H")) GTEST_SKIP() << "CMap files not installed (poppler-data)";
  const std::string resources = "<< /Font << " + CIDFont("SimSun", "UniGB-UCS2-H", "GB1") + " >> >>";
  const std::string content = "BT /SimSun 9 Tf 72 700 Td <00370031000000000031003200000000004100420043> Tj ET";
  for (const std::string& rtf : Convert(content, resources)) {
    EXPECT_NE(vltest::FindRtfText(rtf, "71 12 ABC"), std::string::npos) << rtf.substr(rtf.size() - 200);
  }
}

TEST(Words, GlyphNamesOutsideTheGlyphListGiveTheirLetters) {
  // A Type 3 font whose glyphs are named for ligatures, with suffixes and by
  // uniXXXX sequences, and a Type 1 font with such names in Differences.
  const std::string resources =
      "<< /Font << /T3 << /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
      " /CharProcs << /box 5 0 R >> /FirstChar 1 /LastChar 9 /Widths [500 1500 500 500 1000 500 1000 500 500]"
      " /Encoding << /Differences [1 /o /f_f_i /c /e /T_h /e.sc /uni00660069 /n /d] >> >>"
      " /F1 << /Type /Font /Subtype /Type1 /BaseFont /GaramondPro /FirstChar 1 /LastChar 6"
      " /Widths [600 500 700 500 400 400]"
      " /Encoding << /Differences [1 /f_l /o /w /e.alt /r /uni0073] >> >> >> >>";
  const std::string content =
      "BT /T3 12 Tf 72 700 Td (\\001\\002\\003\\004) Tj 60 0 Td (\\005\\006) Tj 40 0 Td (\\007\\004\\010\\011) Tj ET "
      "BT /F1 12 Tf 72 650 Td (\\001\\002\\003\\004\\005\\006) Tj ET";
  for (const std::string& rtf : Convert(content, resources)) {
    for (const char* word : {"office", "The", "fiend", "flowers"})
      EXPECT_NE(vltest::FindRtfText(rtf, word), std::string::npos) << word;
    EXPECT_EQ(rtf.find("\\u-3"), std::string::npos) << "no U+FFFD";
  }
}

TEST(Words, GlyphsAnEmbeddedFontsToUnicodeLeavesOutComeFromItsProgram) {
  // A subset font as office suites embed it: glyph indices as codes, a
  // ToUnicode map that names some glyphs only. The others take their
  // character from the program's own cmap, not the code read as one.
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << "DejaVu Sans not installed (fonts-dejavu-core)";
  const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
  auto hex = [&](std::u16string_view text) {
    std::string s = "<";
    char buf[8];
    for (char16_t c : text) {
      std::snprintf(buf, sizeof buf, "%04X", FT_Get_Char_Index(face, c));
      s += buf;
    }
    return s + ">";
  };
  const std::string content = "BT /F1 12 Tf 72 700 Td " + hex(u"Hello") + " Tj ET BT /F1 12 Tf 72 670 Td " +
                              hex(u"Straße") + " Tj ET";
  const std::string toUnicode = "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "1 beginbfchar " + hex(u"H") + " <0048> endbfchar endcmap\n";
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
                 " /Contents 4 0 R >>")
      .Stream(4, "", content)
      .Object(5, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H"
                 " /ToUnicode 6 0 R /DescendantFonts [ << /Type /Font /Subtype /CIDFontType2"
                 " /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
                 " /Supplement 0 >> /DW 600 /CIDToGIDMap /Identity /FontDescriptor << /Type /FontDescriptor"
                 " /FontName /ABCDEF+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0"
                 " /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >> >> ] >>")
      .Stream(6, "", toUnicode)
      .FlateStream(7, "", program)
      .Trailer("/Root 1 0 R");
  const std::string rtf = vltest::ConvertBytes(b.Build());
  ASSERT_FALSE(rtf.empty());
  EXPECT_NE(vltest::FindRtfText(rtf, "Hello"), std::string::npos);
  EXPECT_NE(rtf.find("Stra" + Rtf(u"ß") + "e"), std::string::npos);
}

// A glyph that stands for several characters (a Devanagari conjunct, given
// by an array range or a single mapping of the ToUnicode map) gives them
// all, in the order the map gives them.
TEST(Words, AGlyphOfSeveralCharactersGivesThemAll) {
  const std::string toUnicode =
      "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfrange <0001> <0002> [<0915094D0937> <0928>] endbfrange\n"
      "1 beginbfchar <0003> <0924094D0930> endbfchar endcmap\n";
  const std::string resources =
      "<< /Font << " + CIDFont("Annapurna", "Identity-H", "Identity", "/ToUnicode 6 0 R") + " >> >>";
  for (const std::string& rtf :
       Convert("BT /Annapurna 14 Tf 72 700 Td <000100020003> Tj ET", resources, "", toUnicode))
    EXPECT_NE(rtf.find(Rtf(u"\u0915\u094D\u0937\u0928\u0924\u094D\u0930")), std::string::npos) << rtf;
}

// Vertical writing: each string runs down its column, the columns follow
// each other leftwards, and a column's glyphs stand upright in a box whose
// text flows top to bottom.
TEST(Words, VerticalWritingReadsDownTheColumnsFromTheRight) {
  const std::string toUnicode = "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "4 beginbfchar <0001> <65E5> <0002> <672C> <0003> <8A9E> <0004> <5B66> endbfchar"
                                " endcmap\n";
  const std::string resources =
      "<< /Font << " + CIDFont("MS-Mincho", "Identity-V", "Identity", "/ToUnicode 6 0 R") + " >> >>";
  // The right column adjusts its second glyph down by a tenth of the size.
  const std::string content = "BT /MS-Mincho 12 Tf 300 700 Td [<0001> -100 <0002>] TJ ET "
                              "BT /MS-Mincho 12 Tf 280 700 Td <00030004> Tj ET";
  for (const std::string& rtf : Convert(content, resources, "", toUnicode)) {
    const size_t right = rtf.find(Rtf(u"日本")), left = rtf.find(Rtf(u"語学"));
    ASSERT_NE(right, std::string::npos) << rtf;
    ASSERT_NE(left, std::string::npos) << rtf;
    EXPECT_LT(right, left);
    for (size_t at : {right, left}) {
      ASSERT_TRUE(vltest::InGroup(rtf, at, "{\\shp{"));
      const size_t box = rtf.rfind("{\\shp{", at);
      EXPECT_NE(rtf.substr(box, at - box).find("txflTextFlow}{\\sv 1}"), std::string::npos);
    }
  }
}

TEST(Words, GlyphsMostlyInsideAClipShow) {
  const std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // Table cells clipped right at the origin of their text, or a hair after
  // it, and a word at the page's left edge a rounding error left of it; a
  // glyph mostly outside its clip, a word wholly outside, and a word set
  // just below the page stay hidden.
  const std::string content =
      "q 100.3 690 60 24 re W n BT /F1 12 Tf 100.3 700 Td (102.6) Tj ET Q "
      "q 200.45 690 80 24 re W n BT /F1 12 Tf 200.4 700 Td (May-2015) Tj ET Q "
      "q 72 590 30 24 re W n BT /F1 12 Tf 72 600 Td (Cutoff) Tj ET Q "
      "q 400 690 40 24 re W n BT /F1 12 Tf 72 500 Td (Hidden) Tj ET Q "
      "BT /F1 10 Tf 300 -1.5 Td (Offpage) Tj ET BT /F1 10 Tf -0.0000001 550 Td (Claire) Tj ET";
  for (const std::string& rtf : Convert(content, resources)) {
    EXPECT_NE(vltest::FindRtfText(rtf, "102.6"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "May-2015"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "Claire"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "Cutof"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "Cutoff"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "Hidden"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "Offpage"), std::string::npos);
  }
}

TEST(Words, WordsPlacedApartOnATurnedPageKeepTheirSpaces) {
  // Text turned a quarter by its text matrix on a page the viewer turns
  // back reads upright; its words are placed apart by TJ without spaces.
  struct Case {
    const char* Page;
    const char* Content;
  };
  const Case cases[] = {
      {"/Rotate 90", "BT 0 10 -10 0 300 100 Tm /F1 1 Tf [(Bundesministerium) -250 (des) -250 (Innern)] TJ ET"},
      {"/Rotate 270", "BT 0 -10 10 0 300 700 Tm /F1 1 Tf [(Bundesministerium) -250 (des) -250 (Innern)] TJ ET"},
      {"", "q 0 1 -1 0 612 0 cm BT 0 -10 10 0 100 300 Tm /F1 1 Tf [(Bundesministerium) -250 (des) -250 (Innern)] TJ "
           "ET Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Content);
    for (const std::string& rtf : Convert(c.Content, kHelvetica, c.Page))
      EXPECT_NE(vltest::FindRtfText(rtf, "Bundesministerium des Innern"), std::string::npos);
  }
}

TEST(Words, AStringStartingWithASpaceLeftOfTheLineStandsApart) {
  // Figures of a table row set right to left, each string with a space
  // before it: the space is left out, the figure does not join the last one.
  const std::string content = "BT /F1 7 Tf 300 700 Td ( 24.28) Tj -48 0 Td ( 49.88) Tj -90 0 Td (RUS) Tj ET";
  for (const std::string& rtf : Convert(content, kHelvetica)) {
    EXPECT_NE(vltest::FindRtfText(rtf, "24.28"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "49.88"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "24.2849"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "49.88RUS"), std::string::npos);
  }
}

TEST(Words, GlyphsDrawnOverThemselvesReadOnce) {
  // Fake bold: a title drawn three times a fraction of a point apart, and a
  // line whose glyphs are each drawn twice; a layer of text drawn again in
  // another colour at the same place. Glyphs close together but an advance
  // apart (a leader's dots, doubled letters) all stay, and so does a word's
  // space where a blank was drawn on its own before.
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (OBJECTIFS) Tj ET BT /F1 12 Tf 72.3 700 Td (OBJECTIFS) Tj ET "
      "BT /F1 12 Tf 72.3 700.3 Td (OBJECTIFS) Tj ET "
      "BT /F1 12 Tf 72 660 Td [(E) 600 (E) (d) 556 (d) (u) 556 (u)] TJ ET "
      "1 0 0 rg BT /F1 10 Tf 72 620 Td (Circulation) Tj ET 0 0 1 rg BT /F1 10 Tf 72 620 Td (Circulation) Tj ET "
      "0 g BT /F1 10 Tf 72 580 Td (Mississippi.....12) Tj ET "
      "BT /F1 10 Tf 92.01 540 Td ( ) Tj ET BT /F1 10 Tf 72 540 Td (Plan Name) Tj ET";
  for (const std::string& rtf : Convert(content, kHelvetica)) {
    const size_t title = vltest::FindRtfText(rtf, "OBJECTIFS");
    ASSERT_NE(title, std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "OBJECTIFS", title + 1), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "BJECTIFS", title + 2), std::string::npos);
    EXPECT_TRUE(BoldAt(rtf, title));
    const size_t edu = vltest::FindRtfText(rtf, "Edu");
    EXPECT_NE(edu, std::string::npos);
    EXPECT_TRUE(BoldAt(rtf, edu));
    const size_t circulation = vltest::FindRtfText(rtf, "Circulation");
    ASSERT_NE(circulation, std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "Circulation", circulation + 1), std::string::npos);
    // The five dots all stay: as a contents entry's, they lead to its number.
    const size_t entry = vltest::FindRtfText(rtf, "Mississippi ");
    ASSERT_NE(entry, std::string::npos);
    EXPECT_NE(rtf.rfind("\\tldot", entry), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "12", entry), std::string::npos);
    EXPECT_FALSE(BoldAt(rtf, vltest::FindRtfText(rtf, "Mississippi")));
    EXPECT_NE(vltest::FindRtfText(rtf, "Plan Name"), std::string::npos);
  }
}

TEST(Words, WordSpacesStayInTheirTableRowWithTheirLetters) {
  // A ruled table whose text sits a point below a row's rule: the letters'
  // middles are in the upper row, their baseline in the lower one. The word
  // spaces TJ leaves as gaps go where the letters go.
  const std::string content =
      "0.5 w 72 692 m 330 692 l S 72 672 m 330 672 l S 72 652 m 330 652 l S "
      "72 692 m 72 652 l S 200 692 m 200 652 l S 330 692 m 330 652 l S "
      "BT /F1 10 Tf 75 671 Td [(alpha) -300 (beta) -300 (gamma)] TJ ET BT /F1 10 Tf 205 678 Td (two) Tj ET "
      "BT /F1 10 Tf 75 656 Td (one) Tj ET BT /F1 10 Tf 205 656 Td (three) Tj ET";
  for (const std::string& rtf : Convert(content, kHelvetica))
    EXPECT_NE(vltest::FindRtfText(rtf, "alpha beta gamma"), std::string::npos);
}

TEST(Words, DrawnSpacesAreTextOnce) {
  // A list of letters, each letter and each space shown on its own as a
  // typesetter sets characters of two fonts: the drawn spaces are text, not
  // gaps of letter-spaced capitals to be closed. A drawn space placed wider
  // (a justified line) stays one space.
  const std::string content =
      "BT /F1 14 Tf 72 700 Td (A) Tj ( ) Tj (B) Tj ( ) Tj (C) Tj ( ) Tj (D) Tj ( ) Tj (E) Tj ( ) Tj (F) Tj ET "
      "BT /F1 10 Tf 72 660 Td (Rank ) Tj 32 0 Td (Name) Tj ET";
  for (const std::string& rtf : Convert(content, kHelvetica)) {
    EXPECT_NE(vltest::FindRtfText(rtf, "A B C D E F"), std::string::npos) << rtf;
    EXPECT_NE(vltest::FindRtfText(rtf, "Rank Name"), std::string::npos) << rtf;
  }
}

TEST(Words, LargeTypeAHairOffTheBaselineStaysOneWord) {
  // A title in 100-point type set in two fonts, the second piece placed a
  // point lower and a few points back under the first one's last glyph:
  // one word on one line, as the page shows it.
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >>";
  const std::string content = "BT /F1 100 Tf 40 400 Td (Black) Tj ET BT /F2 100 Tf 278 398.9 Td (Arial) Tj ET";
  for (const std::string& rtf : Convert(content, resources)) EXPECT_TRUE(OneWord(rtf, "Black", "Arial")) << rtf;
}

TEST(Words, APagesOnlyLineHoldingItsNumberStaysInTheBody) {
  // Each page holds one line at its top; the third page's cites [2, 3]. The
  // number 3 alone does not make it the page's running head: it is all the
  // page says.
  const std::string rtf = vltest::ConvertBytes(vltest::PdfBuilder::SimpleDocument(
      {"BT /F1 11 Tf 72 710 Td (Example one) Tj ET", "BT /F1 11 Tf 72 710 Td (fine-tuned parameters) Tj ET",
       "BT /F1 11 Tf 72 710 Td (Algorithms [2, 3]) Tj ET"},
      kHelvetica));
  const size_t at = vltest::FindRtfText(rtf, "Algorithms [2, 3]");
  ASSERT_NE(at, std::string::npos) << rtf;
  EXPECT_FALSE(InHeader(rtf, at)) << rtf;
}

TEST(Words, AnAnnotationsDrawingRulesNoTableAcrossTheWords) {
  // A square annotation whose appearance draws a grid over a line of the
  // page: the page has no table there, and the word its middle rule
  // crosses stays one.
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + kHelvetica +
                     " /Contents 4 0 R /Annots [5 0 R] >>")
      .Stream(4, "", "BT /F1 12 Tf 80 715 Td (one) Tj 100 0 Td (two) Tj ET BT /F1 12 Tf 140 695 Td (Alphabetical) Tj ET")
      .Object(5, "<< /Type /Annot /Subtype /Square /F 4 /Rect [72 690 272 730] /AP << /N 6 0 R >> >>")
      .Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 200 40]",
              "1 w 0 0 m 200 0 l S 0 20 m 200 20 l S 0 40 m 200 40 l S 0 0 m 0 40 l S 100 0 m 100 40 l S "
              "200 0 m 200 40 l S")
      .Trailer("/Root 1 0 R");
  const std::string rtf = vltest::ConvertBytes(b.Build());
  EXPECT_TRUE(OneWord(rtf, "Alpha", "betical")) << rtf;
}

TEST(Words, TwoLinesBesideOnePieceStayApart) {
  // Two lines of text and, at the right, a smaller piece standing between
  // their baselines: the second line is not run into the first as a piece
  // of its row, the last word of one glued to the first of the other.
  const std::string content =
      "BT /F1 18 Tf 45.83 660.69 Td (You can open a PDF by PDFill.) Tj 0 -20.69 Td (Here are the drawings) Tj ET "
      "BT /F1 14 Tf 520.43 651.8 Td (Online Help) Tj ET";
  for (const std::string& rtf : Convert(content, kHelvetica)) {
    const size_t first = vltest::FindRtfText(rtf, "by PDFill.");
    const size_t second = vltest::FindRtfText(rtf, "Here are the drawings");
    ASSERT_NE(first, std::string::npos) << rtf;
    ASSERT_NE(second, std::string::npos) << rtf;
    ASSERT_LT(first, second) << rtf;
    // Between them a reader sees a space, a tab or a paragraph's end.
    bool apart = false;
    for (size_t i = first + std::string("by PDFill.").size(); i < second && !apart;) {
      if (rtf[i] == '\\' && i + 1 < second && std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
        size_t e = i + 1;
        while (e < second && std::isalpha(static_cast<unsigned char>(rtf[e]))) ++e;
        const std::string word = rtf.substr(i + 1, e - i - 1);
        apart = word == "par" || word == "tab" || word == "line";
        while (e < second && (rtf[e] == '-' || std::isdigit(static_cast<unsigned char>(rtf[e])))) ++e;
        i = e < second && rtf[e] == ' ' ? e + 1 : e;
      } else {
        apart = rtf[i] == ' ';
        ++i;
      }
    }
    EXPECT_TRUE(apart) << rtf;
  }
}

TEST(Words, AnAccentDrawnOverItsLetterJoinsIt) {
  // A typesetter's accent glyph drawn on its own over the letter that
  // follows it, or over the letter before it: the letter with the accent's
  // combining mark, inside its word, not a spacing accent beside it.
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";
  const std::string content =
      "BT /F1 10 Tf 72 700 Td (Jett) Tj ET BT /F1 10 Tf 89.3 700.05 Td <b4> Tj ET "
      "BT /F1 10 Tf 88.12 700 Td (e, M.) Tj ET "
      "BT /F1 10 Tf 72 680 Td (Este) Tj ET BT /F1 10 Tf 89.3 680 Td <60> Tj ET BT /F1 10 Tf 94.12 680 Td (ve) Tj ET";
  for (const std::string& rtf : Convert(content, resources)) {
    EXPECT_NE(rtf.find("Jette" + Rtf(u"\u0301") + ", M."), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("Este" + Rtf(u"\u0300") + "ve"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find(Rtf(u"\u00B4")), std::string::npos) << rtf;
  }
}
