// Composite fonts: CMaps, 2-byte codes, W/DW widths, ToUnicode, and the
// fonts Chromium and LuaTeX write.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "pdf/fonts/FontFixture.h"
#include "pdf/fonts/PDCIDFont.h"
#include "pdf/fonts/PDCMap.h"
#include "pdf/fonts/PDCMapParser.h"

namespace {

using vltest::FontFixture;
using namespace std::string_literals;

// Tests composite (Type0) fonts end to end. Font dictionaries are written as text into a
// FontFixture, and the streams they reference are registered by object number before Make turns
// the dictionary into a font. DecodeAll drives DecodeChar across a string, checks the per-step
// metric outputs, and collects each step's character, element count and width, and most tests
// compare these steps against tables. Other tests cover CMap codespace parsing, W and W2 width
// arrays, CIDToGIDMap streams, malformed input and predefined CMap names. Tests that need system
// fonts or installed CMap files skip when those are absent.
std::unique_ptr<TvlPDFont> Make(FontFixture& fx, const std::string& text) {
  return TvlPDFont::CreateFont(nullptr, nullptr, fx.Dict(text), "F1");
}

// A Type0 font with Encoding Enc and descendant entries Desc.
std::string Type0(const std::string& Enc, const std::string& Desc, const std::string& Extra = "") {
  // Every font from this helper shares one base font, an Adobe-Identity CIDSystemInfo and a
  // CIDFontType2 descendant. Extra goes into the Type0 dictionary itself, for example /ToUnicode,
  // while Desc goes into the descendant, for example W, DW or FontDescriptor.
  return "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Noto /Encoding " + Enc + " " + Extra +
         " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Noto "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> " +
         Desc + " >> ] >>";
}

// One decoded code: the character (0xFFFF when there is none), how many string elements it used,
// and its width as the W or DW value divided by 1000, so W 500 gives 0.5.
struct Step {
  std::uint16_t unicode;
  int length;
  double width;
};

// Decodes all of Text, one step per code.
std::vector<Step> DecodeAll(const TvlPDFont& f, const WideString& Text) {
  std::vector<Step> out;
  // Positions are 1-based, as DecodeChar takes them, and the loop stops once p passes the last
  // element.
  for (int p = 1; p <= static_cast<int>(Text.size());) {
    int len = 0;
    std::uint16_t u = 0;
    // g starts non-empty and w starts at -1 so that the checks prove DecodeChar clears the glyph
    // name for CID fonts and writes a width.
    std::string_view g = "x";
    // r1 to r3 start at 1, so a sum of 0 in horizontal mode shows they were written. In vertical
    // mode they carry the vertical advance and the position vector, as VerticalMetricsFromW2AndDW2
    // traces.
    double w = -1, r1 = 1, r2 = 1, r3 = 1;
    EXPECT_TRUE(f.DecodeChar(Text, p, len, u, g, w, r1, r2, r3));
    EXPECT_TRUE(g.empty());
    if (f.GetWritingMode() == 1) {
      // Vertical writing: an advance down and a position vector.
      EXPECT_LT(r1, 0);
      EXPECT_GT(r3, 0);
    } else {
      EXPECT_EQ(r1 + r2 + r3, 0);
    }
    out.push_back({u, len, w});
    // Taking the max with 1 keeps the loop moving even if a decode reports length 0, so a bad font
    // cannot hang the test.
    p += std::max(len, 1);
  }
  return out;
}

// The bfrange maps codes 0 to 5 onto consecutive characters starting at 0041, so code 1 gives B.
// The bfchar entries override code 3 with 0058 and give code 0x10 the two-character destination
// 00660069, which the table below expects to decode as 0xFB01.
const char* const kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "1 beginbfrange <0000> <0005> <0041> endbfrange\n"
    "2 beginbfchar <0003> <0058> <0010> <00660069> endbfchar\n"
    "endcmap end end\n";

TEST(PDCIDFont, IdentityCodesWidthsAndUnicode) {
  FontFixture fx;
  // Objects 7 and 8 must be registered before the fonts below resolve their references. Object 7
  // is the ToUnicode map and object 8 is the FontFile2 body.
  fx.Stream(7, "", kToUnicode);
  fx.Stream(8, "", "program");
  // This W uses both forms. 1 [500 600] covers CIDs 1 and 2, 10 20 300 covers CIDs 10 to 20, and
  // the later 2 2 999 does not replace CID 2's width. DW 250 covers every other CID.
  auto plain = Make(fx, Type0("/Identity-H", "/DW 250 /W [1 [500 600] 10 20 300 2 2 999]",
                              "/ToUnicode 7 0 R"));
  auto embedded = Make(fx, Type0("/Identity-H", "/W [3 [700]] /FontDescriptor << /FontFile2 8 0 R >>",
                                 "/ToUnicode 7 0 R"));
  // Identity-V gives writing mode 1, yet W still supplies the horizontal widths decoded below.
  auto vertical = Make(fx, Type0("/Identity-V", "/W [0 100 400]"));
  // Plain /Identity is accepted as a horizontal identity map, and with no DW every width defaults
  // to 1.0.
  auto noDW = Make(fx, Type0("/Identity", ""));
  ASSERT_TRUE(plain && embedded && vertical && noDW);
  EXPECT_TRUE(plain->IsCIDFont());
  EXPECT_EQ(plain->GetWritingMode(), 0);
  EXPECT_EQ(vertical->GetWritingMode(), 1);
  EXPECT_EQ(plain->FontKind(), fkCIDFontType2);
  EXPECT_EQ(plain->EncodingName(), "Identity-H");
  EXPECT_EQ(embedded->EmbedState(), kEmbeddedSubset);

  struct Row {
    const TvlPDFont* font;
    WideString text;
    std::vector<Step> steps;
    const char* what;
  };
  // The s-suffixed literals keep embedded NUL elements, while WideString(ptr, 1) and WideString(1,
  // c) build one-element strings. Traces: 0x0014 is 20, the end of the 10 to 20 range, so it is
  // 0.3 wide; 0x0015 is past that range, so DW gives 250/1000 = 0.25; the embedded font has no DW,
  // so its last code falls back to 1.0.
  const Row rows[] = {
      {plain.get(), u"\x00\x01\x00\x02"s, {{'B', 2, 0.5}, {'C', 2, 0.6}},
       "literal bytes pair up; array form of W; ToUnicode range"},
      {plain.get(), WideString(u"\x0003", 1), {{'X', 2, 0.25}}, "single mapping beats range; DW"},
      {plain.get(), WideString(1, 0x0010), {{0xFB01, 2, 0.3}},
       "a hex element is one code; range form of W; ligature destination"},
      {plain.get(), WideString(1, 0x0014), {{0xFFFF, 2, 0.3}}, "end of a W range; unmapped"},
      {plain.get(), WideString(1, 0x0015), {{0xFFFF, 2, 0.25}}, "after a W range: DW"},
      {plain.get(), u"\x00\x02\x00\x41"s, {{'C', 2, 0.6}, {0xFFFF, 2, 0.25}},
       "an earlier W record wins over a later one"},
      {embedded.get(), u"\x00\x03\x41"s, {{'X', 2, 0.7}, {0xFFFF, 2, 1.0}},
       "embedded program: ToUnicode by code, else no character (the program has no cmap); odd last "
       "byte taken whole"},
      {vertical.get(), u"\x00\x05\x01\x00"s, {{5, 2, 0.4}, {0x100, 2, 1.0}},
       "vertical: the horizontal widths still"},
      {noDW.get(), WideString(u"\x1234", 1), {{0x1234, 2, 1.0}}, "no DW: 1.0"},
  };
  for (const auto& r : rows) {
    std::vector<Step> got = DecodeAll(*r.font, r.text);
    // ASSERT on the count leaves the test before the loop indexes past the shorter vector.
    ASSERT_EQ(got.size(), r.steps.size()) << r.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].unicode, r.steps[i].unicode) << r.what << " #" << i;
      EXPECT_EQ(got[i].length, r.steps[i].length) << r.what << " #" << i;
      EXPECT_DOUBLE_EQ(got[i].width, r.steps[i].width) << r.what << " #" << i;
    }
  }
}

TEST(PDCIDFont, VerticalMetricsFromW2AndDW2) {
  FontFixture fx;
  // DW2 [900 -1100] sets the default vy to 0.9 and the default vertical advance to -1.1. The W2
  // list form gives CID 5 advance -0.5 at (0.2, 0.8), and the range form 7 8 -700 100 600 gives
  // both CIDs 7 and 8 the same three values.
  auto font = Make(fx, Type0("/Identity-V", "/W [0 9 500] /DW2 [900 -1100] /W2 [5 [-500 200 800] 7 8 -700 100 600]"));
  // Without DW2 the defaults are advance -1.0 and vy 0.88, as the last row expects.
  auto plain = Make(fx, Type0("/Identity-V", "/W [0 9 500]"));
  ASSERT_TRUE(font && plain);
  // Where W2 has no entry, vx is half the horizontal width. W gives CID 6 a width of 500, so vx is
  // 0.25.
  struct Row {
    const TvlPDFont* font;
    std::uint16_t code;
    double w1y, vx, vy;
  } rows[] = {
      {font.get(), 5, -0.5, 0.2, 0.8},   // W2's list form
      {font.get(), 8, -0.7, 0.1, 0.6},   // W2's range form
      {font.get(), 6, -1.1, 0.25, 0.9},  // DW2, Vx half the width
      {plain.get(), 6, -1.0, 0.25, 0.88},
  };
  for (const Row& r : rows) {
    int len = 0;
    std::uint16_t u = 0;
    std::string_view g;
    double w = 0, w1y = 0, vx = 0, vy = 0;
    // The last three outputs are the vertical advance and the position vector, and the horizontal
    // width stays 0.5 from W in every row.
    ASSERT_TRUE(r.font->DecodeChar(WideString(1, r.code), 1, len, u, g, w, w1y, vx, vy));
    EXPECT_DOUBLE_EQ(w, 0.5) << r.code;
    EXPECT_DOUBLE_EQ(w1y, r.w1y) << r.code;
    EXPECT_DOUBLE_EQ(vx, r.vx) << r.code;
    EXPECT_DOUBLE_EQ(vy, r.vy) << r.code;
  }
}

TEST(PDCIDFont, EmbeddedCMapAndCIDToGIDMap) {
  FontFixture fx;
  // The codespace is one byte wide. The cidrange maps 0x20 to 0x7E onto CIDs starting at 1, and
  // the cidchar gives 0x41 CID 500, which overrides the range.
  fx.Stream(5, "",
            "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> def\n"
            "/WMode 0 def 1 begincodespacerange <00> <FF> endcodespacerange\n"
            "1 begincidrange <20> <7E> 1 endcidrange\n"
            "1 begincidchar <41> 500 endcidchar endcmap\n");
  // Five bytes: the two whole big-endian pairs give glyphs 7 and 9 to CIDs 0 and 1, and the fifth
  // byte is dropped.
  fx.Stream(6, "", std::string("\x00\x07\x00\x09\x01", 5));
  auto font = Make(fx, Type0("5 0 R", "/DW 600 /W [500 [400]] /CIDToGIDMap 6 0 R"));
  ASSERT_TRUE(font);
  // A font whose Encoding is an embedded CMap stream reports the encoding name Custom.
  EXPECT_EQ(font->EncodingName(), "Custom");
  const auto& cid = dynamic_cast<const TvlPDCIDFont&>(*font);
  ASSERT_TRUE(cid.CMap());
  EXPECT_FALSE(cid.CMap()->IsIdentity());
  // Each element is a code of its own; unmapped codes give 0xFFFF.
  std::vector<Step> got = DecodeAll(*font, u" AB\x05");
  // Trace: space (0x20) is CID 1, A is CID 500 and 400/1000 = 0.4 wide, B (0x42) is 1 + 0x22 = 35,
  // and 0x05 is outside the range so it gives 0xFFFF. With no ToUnicode the character here equals
  // the CID, and DW 600 gives 0.6.
  const std::vector<Step> want = {{1, 1, 0.6}, {500, 1, 0.4}, {35, 1, 0.6}, {0xFFFF, 1, 0.6}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].unicode, want[i].unicode) << i;
    EXPECT_EQ(got[i].length, want[i].length) << i;
    EXPECT_DOUBLE_EQ(got[i].width, want[i].width) << i;
  }
  // The glyph map is read in byte pairs (a trailing byte dropped) and does
  // not change the character: ToUnicode maps are keyed by CID.
  EXPECT_TRUE(cid.HasCIDToGIDMap());
  EXPECT_EQ(cid.GlyphIndex(0), 7);
  EXPECT_EQ(cid.GlyphIndex(1), 9);
  // CID 2 lies past the map's two whole pairs, so the CID itself is used as the glyph index.
  EXPECT_EQ(cid.GlyphIndex(2), 2);
}

// The glyph index of each character of Text in the font file Path, read by
// FreeType; empty when the file or a glyph is missing.
std::vector<unsigned> GlyphsOf(const std::string& Path, std::u16string_view Text) {
  std::vector<unsigned> out;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return out;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, Path.c_str(), 0, &face) == 0) {
    for (char16_t c : Text) out.push_back(FT_Get_Char_Index(face, c));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  // A zero glyph index anywhere clears the whole result, so a caller can index every element once
  // the vector is non-empty.
  for (unsigned g : out)
    if (g == 0) out.clear();
  return out;
}

std::string Hex4(unsigned v) {
  char buf[8];
  // Masking to 16 bits keeps the output at four hex digits, within the 8-byte buffer.
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

TEST(PDCIDFont, GlyphsTheToUnicodeMapLeavesOutTakeTheProgramsCharacters) {
  // The path is fixed, and the test skips when the file cannot be read or lacks a glyph for any of
  // the four characters.
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<unsigned> g = GlyphsOf(path, u"ABCé");
  if (g.empty()) GTEST_SKIP() << "DejaVu Sans not installed (fonts-dejavu-core)";
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file into a string that serves as the FontFile2 stream.
  const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FontFixture fx;
  fx.Stream(8, "", program);
  // The ToUnicode map names only A's glyph, and names it X; CID 1 is C's
  // glyph through the CIDToGIDMap, CID 2 the missing glyph 0.
  fx.Stream(7, "",
            "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "1 beginbfchar <" + Hex4(g[0]) + "> <0058> endbfchar endcmap\n");
  // Six bytes form three big-endian pairs that give CIDs 0, 1 and 2 the glyphs 0, C's glyph and 0.
  std::string gidMap = {0, 0, static_cast<char>(g[2] >> 8), static_cast<char>(g[2] & 0xFF), 0, 0};
  auto identity = Make(fx, Type0("/Identity-H", "/FontDescriptor << /FontFile2 8 0 R >>", "/ToUnicode 7 0 R"));
  // Object 9 is registered after identity is made and before mapped, the font that references it.
  fx.Stream(9, "", gidMap);
  auto mapped = Make(fx, Type0("/Identity-H", "/CIDToGIDMap 9 0 R /FontDescriptor << /FontFile2 8 0 R >>"));
  ASSERT_TRUE(identity && mapped);
  // code is a CID. Under Identity-H with no CIDToGIDMap it is also the glyph index, so g[0]
  // addresses A's glyph directly.
  struct Row {
    const TvlPDFont* font;
    unsigned code;
    std::uint16_t unicode;
    const char* what;
  } rows[] = {
      {identity.get(), g[0], 'X', "the ToUnicode map wins"},
      {identity.get(), g[1], 'B', "a glyph it leaves out: the program's cmap"},
      {identity.get(), g[3], u'é', "past ASCII"},
      {identity.get(), 0, 0xFFFF, "the missing glyph: no character, not the code"},
      {identity.get(), 0xFFF0, 0xFFFF, "past the program's glyphs"},
      {mapped.get(), 1, 'C', "CID to glyph through the CIDToGIDMap"},
      {mapped.get(), 2, 0xFFFF, "a CID mapped to the missing glyph"},
  };
  for (const Row& r : rows) {
    // The cast keeps the code to one element, so each row decodes exactly one step.
    std::vector<Step> got = DecodeAll(*r.font, WideString(1, static_cast<char16_t>(r.code)));
    ASSERT_EQ(got.size(), 1u) << r.what;
    EXPECT_EQ(got[0].unicode, r.unicode) << r.what;
  }
}

TEST(PDCMap, CodesFollowTheCodespaceRanges) {
  // The three codespace ranges are one byte 00 to 7F, two bytes 8140 to 9FFC, and the single code
  // E0E0. Traces: A is 1 + (0x41 - 0x20) = 34, and 0x8141 is 1000 + 1 = 1001.
  const std::string data =
      "begincmap 3 begincodespacerange <00> <7F> <8140> <9FFC> <E0E0> <E0E0> endcodespacerange\n"
      "2 begincidrange <20> <7E> 1 <8140> <817E> 1000 endcidrange endcmap";
  auto map = TvlPDCMap::CreateEmbedded({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  ASSERT_TRUE(map->ReadsBytes());
  // CID -1 means no mapping. Length and Code still report how many elements were used and which
  // code they formed.
  struct Row {
    WideString Text;
    int Length;
    std::uint32_t Code;
    int CID;
  } rows[] = {
      {u"A"s, 1, 0x41, 34},
      {u"\x81\x41"s, 2, 0x8141, 1001},
      {u"\x81\x20"s, 2, 0x8120, -1},   // second byte outside: the length its first byte starts
      {u"\xE0\xE1"s, 2, 0xE0E1, -1},   // outside every range with its first byte of one
      {u"\xF0\x41"s, 1, 0xF0, -1},     // no range starts so: the shortest length
      {u"\x81"s, 1, 0x81, -1},          // cut short by the end of the string
  };
  for (const Row& r : rows) {
    int length = 0;
    std::uint32_t code = 0;
    // Decode returns the CID and writes length and code, and its position argument is 1-based.
    EXPECT_EQ(map->Decode(r.Text, 1, length, code), r.CID) << r.Code;
    EXPECT_EQ(length, r.Length) << r.Code;
    EXPECT_EQ(code, r.Code);
  }
}

TEST(PDCIDFont, UnusableFontsDecodeNothing) {
  FontFixture fx;
  // Object 5 is a CMap with an overflowing CID number. It serves as a non-array DescendantFonts
  // entry, as a number given for Encoding, and, referenced at the end, as an embedded CMap that
  // throws.
  fx.Stream(5, "", "1 begincidrange <00> <FF> 99999999999 endcidrange");
  const std::string noInfo =
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [ << /Subtype /CIDFontType0 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> >> ] >>";
  // Every case still yields a font that reports itself as a CID font but cannot decode. The cases
  // are: no descendants, a Type1 descendant, a number in place of the array, the noInfo
  // descendant, a predefined name that is not installed, a name that is not a CMap name, and a
  // number as Encoding.
  const std::string cases[] = {
      "<< /Subtype /Type0 /Encoding /Identity-H >>",
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [ << /Subtype /Type1 >> ] >>",
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts 5 >>",
      noInfo,
      Type0("/NoSuch-UCS2-H", "/W [1 [500]]"),  // predefined, not installed
      Type0("/..#2F..#2Fetc#2Fpasswd", ""),       // not a CMap name
      Type0("5", "")
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    auto font = Make(fx, text);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsCIDFont());
    int len = 0;
    // u and w start at 7 so the checks show that a failed decode zeroes them while still consuming
    // one element.
    std::uint16_t u = 7;
    std::string_view g;
    double w = 7, r1, r2, r3;
    EXPECT_FALSE(font->DecodeChar(u"\x00\x01"s, 1, len, u, g, w, r1, r2, r3));
    EXPECT_EQ(len, 1);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(font->GetWidth(1), 0);
  }
  // A malformed number in an embedded CMap fails the font.
  EXPECT_THROW(Make(fx, Type0("5 0 R", "")), EConvertError);
}

TEST(PDCIDFont, MalformedWidthsStayBounded) {
  FontFixture fx;
  // Huge and reversed ranges, negative CIDs, non-numbers, a dangling tail,
  // and many overlapping full-range records: the index stays at 64K CIDs
  // and is filled once per CID.
  std::string many;
  // Each of the 20000 records covers CIDs 0 to 2000000000 with a width from 100 to 106. The first
  // record wins, so every CID keeps 100, which reads as 0.1.
  for (int i = 0; i < 20000; ++i) many += "0 2000000000 " + std::to_string(100 + i % 7) + " ";
  // Traces: negative CIDs and records starting past 65535 are skipped; in 40 [100 /z 300] the /z
  // keeps its slot, leaving CID 41 at the 1.0 default; 65535 [11 12] stores 0.011 and drops the
  // overflow; a dangling start or a list with no start is ignored.
  struct Row {
    std::string w;
    std::vector<std::pair<int, double>> expect;  // CID, width
  } rows[] = {
      {"[0 2147483647 100 5 1 900 -5 [1 2 3] /x (y) 7 [8 /z 9] 65535 [11 12]]",
       {{0, 0.1}, {65535, 0.1}, {7, 0.1}}},
      {"[-10 -1 5 70000 80000 5 40 [100 /z 300] 65535 [11 12] 60000]",
       {{40, 0.1}, {41, 1.0}, {42, 0.3}, {65535, 0.011}, {0, 1.0}, {60000, 1.0}}},
      {"[" + many + "]", {{0, 0.1}, {65535, 0.1}}},
      {"[[1 2] 3 [4] 5 6]", {{3, 0.004}, {5, 1.0}}},
  };
  for (const auto& r : rows) {
    auto font = Make(fx, Type0("/Identity-H", "/W " + r.w));
    ASSERT_TRUE(font) << r.w.substr(0, 60);
    for (auto [c, w] : r.expect) EXPECT_DOUBLE_EQ(font->GetWidth(c), w) << r.w.substr(0, 60) << " " << c;
  }
}

TEST(PDCMap, PredefinedNames) {
  // The three identity names give identity maps that take each element as a whole code (ReadsBytes
  // is false), and only Identity-V is vertical.
  for (const char* name : {"Identity-H", "Identity", "Identity-V"}) {
    auto map = TvlPDCMap::CreatePredefined(name);
    ASSERT_TRUE(map) << name;
    EXPECT_TRUE(map->IsIdentity());
    EXPECT_FALSE(map->ReadsBytes());
    EXPECT_EQ(map->IsVertical(), std::string(name) == "Identity-V");
  }
  // Unknown, empty, relative-path and dot-prefixed names all yield nullptr.
  for (const char* name : {"NoSuch-UCS2-H", "", "../Adobe-GB1/UniGB-UCS2-H", ".hidden"})
    EXPECT_EQ(TvlPDCMap::CreatePredefined(name), nullptr) << name;
}

}  // namespace

// Fonts that name one of Adobe's CMaps and carry neither a program nor a
// ToUnicode map: their text comes from the installed CMap files and the
// collections' CID-to-Unicode tables.
TEST(PDCIDFont, NamedCMapsDecodeThroughTheInstalledFiles) {
  // Skipped when the named predefined CMap cannot be loaded.
  if (!TvlPDCMap::CreatePredefined("90ms-RKSJ-H")) GTEST_SKIP() << "CMap files not installed (poppler-data)";
  auto vertical = TvlPDCMap::CreatePredefined("UniJIS-UTF16-V");
  ASSERT_TRUE(vertical);
  EXPECT_TRUE(vertical->IsVertical());
  EXPECT_EQ(vertical->Collection(), "Adobe-Japan1");

  FontFixture fx;
  // Builds a CIDFontType0 font with neither a program nor a ToUnicode map, so characters come only
  // from the named CMap and the collection's tables. Desc adds W or DW.
  auto font = [&](const char* Encoding, const char* Ordering, const std::string& Desc = "") {
    return Make(fx, std::string("<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /") + Encoding +
                        " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho"
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + Ordering + ") /Supplement 2 >> " +
                        Desc + " >> ] >>");
  };
  // Text elements are bytes for the byte-reading maps, and Lengths counts elements per step. For
  // example, the Shift-JIS row splits as A (1), 93FA (2), 967B (2) and 1 (1).
  struct Row {
    const char* Encoding;
    const char* Ordering;
    WideString Text;
    std::u16string Characters;
    std::vector<int> Lengths;
  } rows[] = {
      // Shift-JIS: one byte for ASCII, two for kanji.
      {"90ms-RKSJ-H", "Japan1", u"A\x93\xFA\x96\x7B" u"1"s, u"A日本1", {1, 2, 2, 1}},
      {"90ms-RKSJ-V", "Japan1", u"\x93\xFA"s, u"日", {2}},  // builds on the -H map
      {"UniGB-UCS2-H", "GB1", u"\x4E\x2D\x65\x87"s, u"中文", {2, 2}},
      {"GBK-EUC-H", "GB1", u"\xD6\xD0\xCE\xC4 "s, u"中文 ", {2, 2, 1}},
      {"UniJIS-UTF16-H", "Japan1", u"\x65\xE5\x67\x2C"s, u"日本", {2, 2}},
      {"UniKS-UCS2-H", "Korea1", u"\xD5\x5C"s, u"한", {2}},
      {"UniCNS-UCS2-H", "CNS1", u"\x4E\x2D"s, u"中", {2}},
      // An identity map names the collection's CIDs: CID 1200 is 一 in Japan1.
      {"Identity-H", "Japan1", u"\x04\xB0"s, u"\u4E00", {2}},
  };
  for (const Row& r : rows) {
    auto f = font(r.Encoding, r.Ordering);
    ASSERT_TRUE(f) << r.Encoding;
    ASSERT_TRUE(dynamic_cast<const TvlPDCIDFont&>(*f).CMap()) << r.Encoding;
    // Only the Identity-H row takes elements as whole codes, and every named map here reads bytes.
    EXPECT_EQ(f->ReadsBytes(), std::string(r.Encoding) != "Identity-H") << r.Encoding;
    std::vector<Step> got = DecodeAll(*f, r.Text);
    std::u16string chars;
    std::vector<int> lengths;
    for (const Step& s : got) {
      // A Step holds a single UTF-16 unit, so every expected character here is one unit long.
      chars += static_cast<char16_t>(s.unicode);
      lengths.push_back(s.length);
    }
    EXPECT_EQ(chars, r.Characters) << r.Encoding;
    EXPECT_EQ(lengths, r.Lengths) << r.Encoding;
  }
  // An embedded map that builds on a predefined one.
  const std::string own = "/90ms-RKSJ-H usecmap 1 begincidchar <41> 35 endcidchar endcmap";
  auto extended = TvlPDCMap::CreateEmbedded({reinterpret_cast<const std::uint8_t*>(own.data()), own.size()});
  int length = 0;
  std::uint32_t code = 0;
  EXPECT_EQ(extended->Decode(u"A"s, 1, length, code), 35);
  EXPECT_EQ(extended->Decode(u"\x93\xFA"s, 1, length, code), 3284);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(extended->Collection(), "Adobe-Japan1");

  // Widths are the CID's, not the character's: 日 is CID 3284 in Japan1.
  auto widths = font("UniJIS-UTF16-H", "Japan1", "/DW 1000 /W [3284 [500]]");
  const std::vector<Step> got = DecodeAll(*widths, u"\x65\xE5\x00\x41"s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_DOUBLE_EQ(got[0].width, 0.5);
  EXPECT_DOUBLE_EQ(got[1].width, 1.0);
}
