// Simple fonts built from font dictionaries of the kinds producers write.
#include <gtest/gtest.h>

#include "pdf/fonts/PD8bitFont.h"
#include "pdf/fonts/PDCMapParser.h"
#include "pdf/fonts/FontFixture.h"

namespace {

using vltest::FontFixture;

// Builds a font from dictionary text with null first and second arguments and resource name "F1";
// the result is null for dictionaries CreateFont rejects, such as one with no Subtype.
std::unique_ptr<TvlPDFont> Make(FontFixture& fx, std::string_view text) {
  return TvlPDFont::CreateFont(nullptr, nullptr, fx.Dict(text), "F1");
}

// The reference dynamic_cast throws std::bad_cast when the font is not a TvlPD8bitFont, so a wrong
// kind fails the test.
const TvlPD8bitFont& Simple(const std::unique_ptr<TvlPDFont>& f) {
  return dynamic_cast<const TvlPD8bitFont&>(*f);
}

struct Decoded {
  std::uint16_t unicode;
  double width;
  std::string glyph;
};

// Decodes one code as a one-character string. The outputs are preset (u to 0xFFFF, w to -99, the
// three trailing values to 1), so any output DecodeChar leaves unset shows up. A simple font must
// consume exactly one character and bring the three trailing values back to a sum of zero.
Decoded Decode(const TvlPDFont& f, int code) {
  WideString text(1, static_cast<char16_t>(code));
  int len = 0;
  std::uint16_t u = 0xFFFF;
  std::string_view g;
  double w = -99, r1 = 1, r2 = 1, r3 = 1;
  EXPECT_TRUE(f.DecodeChar(text, 1, len, u, g, w, r1, r2, r3));
  EXPECT_EQ(len, 1);
  EXPECT_EQ(r1 + r2 + r3, 0);
  return {u, w, std::string(g)};
}

const char* const kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const char* const kSymbol = "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>";
// Widths from 32 to 128: space 352, exclam 394, A 684, Euro 636, others 0.
const std::string kWinAnsiTrueType = [] {
  // One width for each code from 32 to 128, 97 entries, matching LastChar - FirstChar + 1.
  std::string widths;
  for (int c = 32; c <= 128; ++c)
    widths += c == 32 ? "352 " : c == 33 ? "394 " : c == 65 ? "684 " : c == 128 ? "636 " : "0 ";
  return "<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /Encoding /WinAnsiEncoding"
         " /FirstChar 32 /LastChar 128 /Widths [" + widths + "]"
         " /FontDescriptor << /Type /FontDescriptor /FontName /Verdana /Flags 32 /Ascent 1005"
         " /Descent -210 /FontBBox [-49 -206 1446 1000] >> >>";
}();
// A subset name with an embedded program in object 9. Differences give A and B to 65 and 66, then
// fi, uni20AC and quoteright to 68, 69 and 70, leaving 67 without a name. Widths cover only 65 to
// 67, so later codes use MissingWidth 333. Flags 4 sets the symbolic bit.
const char* const kSubsetType1 =
    "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FirstChar 65 /LastChar 67"
    " /Widths [750 708.3 722.2]"
    " /Encoding << /Type /Encoding /Differences [65 /A /B 68 /fi /uni20AC /quoteright] >>"
    " /FontDescriptor << /FontName /ABCDEF+CMR10 /Flags 4 /FontFile 9 0 R /Ascent 694"
    " /Descent 194 /MissingWidth 333 >> >>";

// Decoding per code: a table of font, code, character, width, glyph name.
TEST(PD8bitFont, DecodesProducerFonts) {
  FontFixture fx;
  // Object 9 is the program stream that the embedded descriptors below point at.
  fx.Stream(9, "/Length1 5", "%!PS-AdobeFont");
  auto helvetica = Make(fx, kHelvetica);
  auto symbol = Make(fx, kSymbol);
  auto symbolDiff = Make(fx,
      "<< /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [97 /alpha 65 /Delta /Euro] >> >>");
  auto winAnsi = Make(fx, kWinAnsiTrueType);
  auto subset = Make(fx, kSubsetType1);
  auto arialTT = Make(fx, "<< /Subtype /TrueType /BaseFont /Arial >>");
  auto embeddedTT = Make(fx,
      "<< /Subtype /TrueType /BaseFont /ABCDEF+Calibri /Encoding /WinAnsiEncoding"
      " /FontDescriptor << /Flags 32 /FontFile2 9 0 R >> >>");
  auto zapf = Make(fx, "<< /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  auto type3 = Make(fx,
      "<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 1 /LastChar 2"
      " /Widths [50 75] /Encoding << /Differences [1 /a /uni20AC] >> >>");
  auto macRoman = Make(fx, "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>");
  auto verdanaMono = Make(fx,
      "<< /Subtype /TrueType /BaseFont /Verdana /FontDescriptor << /Flags 1 >> >>");
  auto verdanaSerif = Make(fx, "<< /Subtype /TrueType /BaseFont /Verdana >>");
  auto boldByName = Make(fx, "<< /Subtype /TrueType /BaseFont /Arial,Bold >>");

  struct Row {
    const TvlPDFont* font;
    int code;
    std::uint16_t unicode;
    double width;
    const char* glyph;
    const char* what;
  };
  // Widths are in thousandths: the Widths entry 684 gives 0.684, and the Type3 width 50 is scaled
  // by the FontMatrix factor 0.01 to 0.5.
  const Row rows[] = {
      {helvetica.get(), 0x41, 'A', 0.667, "A", "standard 14 without Widths: AFM widths"},
      {helvetica.get(), 0x27, 0x2019, 0.222, "quoteright", "StandardEncoding quote"},
      {helvetica.get(), 0x80, 0, -0.001, "", "code without glyph"},
      {symbol.get(), 0x61, 0x61, 0.631, "alpha", "Symbol keeps its codes"},
      {symbolDiff.get(), 0x61, 0x61, 0.631, "alpha", "Symbol Differences map back to Symbol codes"},
      {symbolDiff.get(), 0x41, 0x44, 0.612, "Delta", "Delta to the Symbol code of Delta"},
      {symbolDiff.get(), 0x42, 0xA0, 0.75, "Euro", "Euro to the Symbol code of Euro"},
      {winAnsi.get(), 0x80, 0x20AC, 0.636, "", "WinAnsi Euro through its glyph name"},
      {winAnsi.get(), 0x20, ' ', 0.352, "", "first width"},
      {winAnsi.get(), 0x41, 'A', 0.684, "", "Widths entry"},
      {winAnsi.get(), 0x81, 0x2022, 0, "", "beyond LastChar: MissingWidth"},
      {subset.get(), 0x41, 'A', 0.75, "A", "subset Differences"},
      {subset.get(), 0x42, 'B', 0.7083, "B", "real width"},
      {subset.get(), 0x44, 0xFB01, 0.333, "fi", "ligature name, MissingWidth"},
      {subset.get(), 0x45, 0x20AC, 0.333, "uni20AC", "uniXXXX names (past the glyph list)"},
      {subset.get(), 0x43, 0x43, 0.7222, "", "symbolic without a name keeps the code"},
      {arialTT.get(), 0x27, 0x2019, 0.222, "", "non-embedded Arial uses Helvetica's StandardEncoding"},
      {embeddedTT.get(), 0x80, 0x80, 0.556, "", "embedded TrueType keeps every code"},
      {embeddedTT.get(), 0x41, 0x41, 0.667, "", "no Widths: sans-serif substitute widths"},
      {zapf.get(), 0x21, 0x2701, 0.974, "a1", "ZapfDingbats names through the dingbats list"},
      {type3.get(), 1, 'a', 0.5, "", "Type3 widths scaled by FontMatrix"},
      {type3.get(), 2, 0x20AC, 0.75, "", "Type3 uniXXXX name (our extension)"},
      {macRoman.get(), 0xDB, 0x00A4, 0.5, "currency", "MacRoman currency"},
      {macRoman.get(), 0x80, 0x00C4, 0.722, "Adieresis", "MacRoman Adieresis"},
      {verdanaMono.get(), 0x41, 0x41, 0.6, "", "fixed-pitch substitute: Courier widths"},
      {verdanaSerif.get(), 0x61, 0x61, 0.444, "", "serif substitute: Times widths"},
      {boldByName.get(), 0x41, 'A', 0.722, "", "Arial,Bold: Helvetica-Bold metrics"},
  };
  // Each row checks both DecodeChar and GetWidth for the same code, so the two routes to a width
  // must agree.
  for (const auto& r : rows) {
    ASSERT_TRUE(r.font) << r.what;
    Decoded d = Decode(*r.font, r.code);
    EXPECT_EQ(d.unicode, r.unicode) << r.what;
    EXPECT_DOUBLE_EQ(d.width, r.width) << r.what;
    EXPECT_EQ(d.glyph, r.glyph) << r.what;
    EXPECT_DOUBLE_EQ(r.font->GetWidth(r.code), r.width) << r.what;
  }
}

TEST(PD8bitFont, Properties) {
  FontFixture fx;
  // Objects 9 to 12 are programs with no subtype, Type1C, OpenType and again no subtype; the kind
  // rows below reach them through FontFile, FontFile2 and FontFile3.
  fx.Stream(9, "", "program");
  fx.Stream(10, "/Subtype /Type1C", "cff");
  fx.Stream(11, "/Subtype /OpenType", "otf");
  fx.Stream(12, "", "no subtype");

  auto helvetica = Make(fx, kHelvetica);
  // A Helvetica with no descriptor reports the name Arial, yet still gives ascent, descent and box
  // values; it has no FontMatrix and no program.
  EXPECT_EQ(helvetica->BaseFont(), "Arial");
  EXPECT_EQ(helvetica->FontKind(), fkType1);
  EXPECT_EQ(helvetica->EncodingName(), "StandardEncoding");
  EXPECT_TRUE(helvetica->HasEncoding());
  EXPECT_FALSE(helvetica->HasDifferences());
  EXPECT_EQ(helvetica->EmbedState(), kNotEmbedded);
  EXPECT_DOUBLE_EQ(helvetica->Ascent(), 0.718);
  EXPECT_DOUBLE_EQ(helvetica->Descent(), -0.207);
  EXPECT_DOUBLE_EQ(helvetica->FontBBox().Top, 0.931);
  EXPECT_EQ(helvetica->FontMatrix(), nullptr);
  EXPECT_EQ(helvetica->GetFontFileStream(), nullptr);
  EXPECT_EQ(helvetica->ResourceName(), "F1");
  EXPECT_FALSE(helvetica->IsCIDFont());
  EXPECT_EQ(helvetica->GetWritingMode(), 0);

  auto subset = Make(fx, kSubsetType1);
  EXPECT_EQ(subset->BaseFont(), "ABCDEF+CMR10");
  EXPECT_EQ(subset->EmbedState(), kEmbeddedSubset);
  EXPECT_EQ(subset->EncodingName(), "CustomEncoding");
  EXPECT_TRUE(subset->HasDifferences());
  EXPECT_TRUE(subset->IsSymbolic());
  EXPECT_FALSE(subset->IsSerif());
  EXPECT_FALSE(subset->IsFixedPitch());  // widths differ
  EXPECT_DOUBLE_EQ(subset->Ascent(), 0.694);
  EXPECT_DOUBLE_EQ(subset->Descent(), -0.194);  // a positive Descent is negated
  EXPECT_EQ(subset->MissingWidth(), 333);
  ASSERT_NE(subset->FontMatrix(), nullptr);  // no built-in metrics: identity
  EXPECT_EQ(*subset->FontMatrix(), TvlPDMatrix());
  // The program bytes are loaded by the first call; the second call returns the same pointer.
  const std::vector<std::uint8_t>* program = subset->GetFontFileStream();
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(std::string(program->begin(), program->end()), "program");
  EXPECT_EQ(subset->GetFontFileStream(), program);  // loaded once

  auto winAnsi = Make(fx, kWinAnsiTrueType);
  EXPECT_EQ(winAnsi->FontKind(), fkTrueType);
  EXPECT_EQ(winAnsi->EncodingName(), "WinAnsiEncoding");
  EXPECT_TRUE(winAnsi->HasEncoding());
  // Flags 32 sets only the nonsymbolic bit, so neither italic nor bold is on.
  EXPECT_TRUE(winAnsi->IsItalic() == false && winAnsi->IsBold() == false);
  EXPECT_DOUBLE_EQ(winAnsi->Ascent(), 1.005);
  EXPECT_DOUBLE_EQ(winAnsi->FontBBox().Left, -49);  // descriptor box as given
  EXPECT_EQ(Simple(winAnsi).FirstChar(), 32);
  EXPECT_EQ(Simple(winAnsi).LastChar(), 128);

  // TrueType without Encoding: WinAnsi names either way, but an embedded
  // subset (as LibreOffice writes them, codes from 0) names no encoding, so
  // its ToUnicode map is what gives its text.
  auto subsetTT = Make(fx, "<< /Subtype /TrueType /BaseFont /BAAAAA+LiberationSans /FirstChar 0 /LastChar 1"
                           " /Widths [0 610] /FontDescriptor << /Flags 4 /FontFile2 9 0 R >> >>");
  EXPECT_EQ(subsetTT->EncodingName(), "");
  EXPECT_FALSE(subsetTT->HasEncoding());
  EXPECT_EQ(subsetTT->EmbedState(), kEmbeddedSubset);
  EXPECT_EQ(Make(fx, "<< /Subtype /TrueType /BaseFont /Verdana >>")->EncodingName(), "WinAnsiEncoding");

  // Kinds from the font program entries.
  struct KindRow {
    const char* dict;
    TvlFontKind kind;
    std::uint8_t embed;
    bool program;
  };
  // The kind follows both Subtype and the program entry. FontFile3 with Type1C gives fkType1C;
  // FontFile3 with OpenType gives fkTrueTypeOT or fkType1COT, depending on the font's Subtype;
  // FontFile2 gives fkTrueType even under Type1. A FontFile3 with no subtype (12) and a reference
  // to object 77, which has no stream, still count as embedded but load no program. A bare number
  // 9 is not a reference and counts as not embedded.
  const KindRow kinds[] = {
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile3 10 0 R >> >>", fkType1C, kEmbedded, true},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontFile3 11 0 R >> >>", fkTrueTypeOT, kEmbedded, true},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile3 11 0 R >> >>", fkType1COT, kEmbedded, true},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile2 9 0 R >> >>", fkTrueType, kEmbedded, true},
      {"<< /Subtype /Type1 /BaseFont /ABCDEF+X /FontDescriptor << /FontFile3 12 0 R >> >>", fkType1, kEmbeddedSubset, false},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 9 0 R >> >>", fkType1, kEmbedded, true},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 77 0 R >> >>", fkType1, kEmbedded, false},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 9 >> >>", fkType1, kNotEmbedded, false},
      {"<< /Subtype /MMType1 /BaseFont /X >>", fkType1, kNotEmbedded, false},
      {"<< /Subtype /Type1C /BaseFont /X >>", fkType1C, kNotEmbedded, false},
      {"<< /Subtype /Type3 >>", fkType3, kNotEmbedded, false},
      {"<< /Subtype /Unknown >>", fkUnknown, kNotEmbedded, false},
  };
  for (const auto& k : kinds) {
    auto f = Make(fx, k.dict);
    ASSERT_TRUE(f) << k.dict;
    EXPECT_EQ(f->FontKind(), k.kind) << k.dict;
    EXPECT_EQ(f->EmbedState(), k.embed) << k.dict;
    EXPECT_EQ(f->GetFontFileStream() != nullptr, k.program) << k.dict;
  }
  // A null dictionary and a dictionary with no Subtype both give null.
  EXPECT_EQ(TvlPDFont::CreateFont(nullptr, nullptr, nullptr, "F1"), nullptr);
  EXPECT_EQ(Make(fx, "<< /Type /Font /BaseFont /Helvetica >>"), nullptr);
}

TEST(PD8bitFont, DescriptorAndNames) {
  FontFixture fx;
  struct Row {
    const char* dict;
    const char* fontName;
    bool bold, italic;
    int missingWidth;
  };
  // Without a program, standard names become substitutes (Helvetica becomes Arial, Courier becomes
  // CourierNew), and Bold or Italic in a name sets the style. Flags 262144 (bit 19) sets bold and
  // 64 (bit 7) sets italic. MissingWidth is rounded half to even: 250.5 gives 250 and 251.5 gives
  // 252.
  const Row rows[] = {
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontName /Helvetica >> >>", "Arial", false, false, 0},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontName /Courier >> >>", "CourierNew", false, false, 0},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontName /Arial-BoldItalicMT >> >>",
       "Arial-BoldItalicMT", true, true, 0},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /Flags 262144 /MissingWidth 250.5 >> >>", "", true,
       false, 250},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /Flags 64 /MissingWidth 251.5 >> >>", "", false, true,
       252},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /MissingWidth 300 >> >>", "", false, false, 300},
  };
  for (const auto& r : rows) {
    auto f = Make(fx, r.dict);
    EXPECT_EQ(f->FontName(), r.fontName) << r.dict;
    EXPECT_EQ(f->IsBold(), r.bold) << r.dict;
    EXPECT_EQ(f->IsItalic(), r.italic) << r.dict;
    EXPECT_EQ(f->MissingWidth(), r.missingWidth) << r.dict;
  }
  // An embedded program keeps the descriptor's name as it is.
  fx.Stream(9, "", "x");
  auto embedded = Make(fx, "<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontName /Helvetica-Bold"
                           " /FontFile2 9 0 R >> >>");
  // With an embedded program the descriptor name stays Helvetica-Bold, and its Bold part sets no
  // bold style.
  EXPECT_EQ(embedded->FontName(), "Helvetica-Bold");
  EXPECT_FALSE(embedded->IsBold());
}

TEST(PD8bitFont, WidthsAndDifferencesEdges) {
  FontFixture fx;
  auto widths = [&](const char* entries) {
    return Make(fx, (std::string("<< /Subtype /TrueType /BaseFont /X ") + entries + " >>").c_str());
  };
  // Fixed pitch is judged from the Widths: three equal entries give it, while 500 and 600 do not.
  EXPECT_TRUE(widths("/FirstChar 32 /LastChar 34 /Widths [500 500 500]")->IsFixedPitch());
  EXPECT_FALSE(widths("/FirstChar 32 /LastChar 33 /Widths [500 600]")->IsFixedPitch());
  // LastChar absent: no widths are read.
  auto noLast = widths("/FirstChar 32 /Widths [500] /FontDescriptor << /MissingWidth 100 >>");
  EXPECT_DOUBLE_EQ(noLast->GetWidth(32), 0.1);
  // A short array shortens LastChar; out-of-range FirstChar/LastChar fall back.
  auto shortArray = widths("/FirstChar 65 /LastChar 90 /Widths [700 (x) 650]");
  EXPECT_EQ(Simple(shortArray).LastChar(), 67);
  EXPECT_DOUBLE_EQ(shortArray->GetWidth(65), 0.7);
  EXPECT_DOUBLE_EQ(shortArray->GetWidth(66), 0);  // not a number
  EXPECT_DOUBLE_EQ(shortArray->GetWidth(67), 0.65);
  // FirstChar 300 falls back to 0 and LastChar -5 to the end of the array, 0 + 3 - 1 = 2; so code
  // 2 has width 3, which is 0.003, and code 300 has none.
  auto badRange = widths("/FirstChar 300 /LastChar -5 /Widths [1 2 3]");
  EXPECT_EQ(Simple(badRange).FirstChar(), 0);
  EXPECT_EQ(Simple(badRange).LastChar(), 2);
  EXPECT_DOUBLE_EQ(badRange->GetWidth(2), 0.003);
  EXPECT_DOUBLE_EQ(badRange->GetWidth(300), 0);

  // In Differences, 32 /space /a fill 32 and 33, and 254 /y /z fill 254 and 255, while /ignored
  // would fall at 256, outside the table; -3 /neg is dropped. Codes without a Differences name,
  // such as 66 and 128, take their WinAnsi names.
  auto diff = Make(fx, "<< /Subtype /Type1 /BaseFont /X /Encoding << /BaseEncoding /WinAnsiEncoding"
                       " /Differences [32 /space /a 65 /B 254 /y /z /ignored -3 /neg (s) /c 0 /zero] >> >>");
  struct NameRow {
    int code;
    const char* name;
  };
  const NameRow names[] = {{32, "space"}, {33, "a"}, {65, "B"}, {66, "B"}, {254, "y"}, {255, "z"},
                           {0, "zero"}, {1, ""}, {128, "Euro"}, {-1, ""}, {256, ""}};
  // GetGlyphName overwrites the preset "unset" even for codes that have no name or lie outside 0
  // to 255, leaving an empty name.
  for (const auto& n : names) {
    std::string name = "unset";
    Simple(diff).GetGlyphName(n.code, name);
    EXPECT_EQ(name, n.name) << n.code;
  }
  EXPECT_EQ(diff->EncodingName(), "CustomEncoding");
  // Index outside the string decodes nothing.
  int len = 0;
  std::uint16_t u = 7;
  std::string_view g;
  double w = 1, r1, r2, r3;
  // Index 1 is past the empty string: DecodeChar returns false but still sets len to 1.
  EXPECT_FALSE(diff->DecodeChar(u"", 1, len, u, g, w, r1, r2, r3));
  EXPECT_EQ(len, 1);
  // A code above 255 in the string is read as its low byte.
  EXPECT_EQ(Decode(*diff, 0x121).glyph, "a");
}

TEST(PD8bitFont, ToUnicodeMap) {
  FontFixture fx;
  // Object 20 maps code 0x41 to U+0391; object 21 has a name where a hex string belongs.
  fx.Stream(20, "", "1 beginbfchar <41> <0391> endbfchar");
  fx.Stream(21, "", "1 beginbfchar <41> /bad endbfchar");
  auto good = Make(fx, "<< /Subtype /TrueType /BaseFont /X /ToUnicode 20 0 R >>");
  ASSERT_NE(good->ToUnicode(), nullptr);
  EXPECT_EQ(good->ToUnicode()->MapCode(0x41), 0x391);
  // DecodeChar leaves the map to its caller.
  EXPECT_EQ(Decode(*good, 0x41).unicode, 0x41);
  // A malformed map is dropped; the font still decodes.
  auto bad = Make(fx, "<< /Subtype /TrueType /BaseFont /X /ToUnicode 21 0 R >>");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->ToUnicode(), nullptr);
}

}  // namespace

namespace {

// Every entry a simple font reads, given values of every wrong kind: the
// font is still built and decodes all 256 codes.
TEST(PD8bitFont, WrongKindsOfEntriesFallBack) {
  FontFixture fx;
  // Object 9 is a stream whose Subtype is a number, and object 77 is given no stream, so both
  // kinds of bad reference are tried.
  fx.Stream(9, "/Subtype 5", "x");
  const char* const keys[] = {"BaseFont", "Encoding", "FirstChar", "LastChar", "Widths", "FontMatrix",
                              "ToUnicode", "FontDescriptor"};
  const char* const values[] = {"(s)", "1", "-1", "2147483647", "-2147483648", "1.5", "[]", "[1 (x) /n]",
                                "<< >>", "<< /Differences 5 /BaseEncoding 3 >>", "<< /Differences [-5 /a 999999 /b] >>",
                                "/Name", "null", "true", "9 0 R", "77 0 R"};
  const char* const descriptorValues[] = {
      "<< /Flags (x) /FontName 3 /MissingWidth 1e308 /Ascent /x /Descent [] /FontBBox [1 2] >>",
      "<< /FontFile 9 0 R /FontFile2 9 0 R >>", "<< /FontFile3 9 0 R >>", "<< /FontFile3 77 0 R >>",
      "<< /FontFile -1 0 R >>", "<< /MissingWidth 3000000000.0 /FontBBox [(a) 1 2 3] >>"};
  auto check = [&](const std::string& dict) {
    auto f = Make(fx, dict);
    ASSERT_TRUE(f) << dict;
    for (int c = 0; c < 256; ++c) {
      WideString text(1, static_cast<char16_t>(c));
      int len;
      std::uint16_t u;
      std::string_view g;
      double w, r1, r2, r3;
      EXPECT_TRUE(f->DecodeChar(text, 1, len, u, g, w, r1, r2, r3)) << dict;
    }
    (void)f->GetFontFileStream();
  };
  // Each subtype is tried with each key set to each of the 16 values, plus the 6 descriptors: 3 ×
  // (8 × 16 + 6) = 402 fonts, each decoding every code from 0 to 255.
  for (const char* subtype : {"Type1", "TrueType", "Type3"}) {
    for (const char* key : keys)
      for (const char* value : values)
        check(std::string("<< /Subtype /") + subtype + " /BaseFont /Helvetica /" + key + " " + value + " >>");
    for (const char* value : descriptorValues)
      check(std::string("<< /Subtype /") + subtype + " /BaseFont /X /FontDescriptor " + value + " >>");
  }
}

}  // namespace

TEST(PD8bitFont, Type3TextComesFromGlyphNamesThatCarryTheirCode) {
  FontFixture fx;
  // Differences put a11, a12, a34 and a65 at their own codes and names from 66 to 78 one per code
  // (f_f_i at 73, T_h at 74, e.sc at 75, uni00410042 at 78), then a123 and a136. Widths [50]
  // covers only code 11, and 50 × 0.01 = 0.5.
  auto f = Make(fx,
                "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100]"
                " /FirstChar 11 /LastChar 136 /Widths [50] /CharProcs << >>"
                " /Encoding << /Differences [11 /a11 12 /a12 34 /a34 65 /a65 66 /uni0042 67 /g67 68 /c68 69 /A"
                " 70 /u1F600 71 /g3 72 /g99 73 /f_f_i /T_h /e.sc /glyph76 /cid77 /uni00410042 123 /a123 136 /a136] >> >>");
  struct {
    int Code;
    std::uint16_t Unicode;
  } cases[] = {
      {11, 0xFB00},  // pdfTeX's bitmap fonts: TeX's text layout below 32 ...
      {12, 0xFB01},
      {34, 0x201D},  // ... and for TeX's quotes and dashes
      {123, 0x2013},
      {65, u'A'},    // the name carries the code
      {66, u'B'},    // uniXXXX
      {67, u'C'},    // another letter, the glyph's own code
      {68, u'D'},
      {69, u'A'},    // a glyph-list name
      {70, 0xFFFD},  // beyond 16 bits
      {71, 0xFFFD},  // a number that is not the glyph's code
      {72, 0xFFFD},
      {73, 0xFB03},  // a ligature of glyph-list names: its presentation form ...
      {74, u'T'},    // ... or, for others, the first letter
      {75, u'e'},    // a variant suffix
      {76, u'L'},    // glyph<code>, cid<code>
      {77, u'M'},
      {78, u'A'},
      {136, 0xFFFD},  // a bitmap and nothing else
      {128, 0xFFFD},  // no name at all
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(*f, c.Code).unicode, c.Unicode) << c.Code;
  // All the letters of a name that carries several.
  EXPECT_EQ(Simple(f).NameText(73), u"ffi");
  EXPECT_EQ(Simple(f).NameText(74), u"Th");
  EXPECT_EQ(Simple(f).NameText(78), u"AB");
  EXPECT_EQ(Simple(f).NameText(75), u"");
  // Widths go through the font matrix.
  EXPECT_DOUBLE_EQ(Decode(*f, 11).width, 0.5);
}

TEST(PD8bitFont, EmbeddedType1ProgramGivesItsBuiltInEncoding) {
  FontFixture fx;
  // The clear-text part sets codes 11, 12, 65, 123 and 39; the bytes after "currentfile eexec"
  // include "dup 66 /B put", which code 66 shows is not read.
  fx.Stream(5, "/Length1 200 /Length2 0 /Length3 0",
            "%!PS-AdobeFont-1.0: CMR10\n/FontName /CMR10 def\n/Encoding 256 array\n"
            "0 1 255 {1 index exch /.notdef put} for\ndup 11 /ff put\ndup 12 /fi put\n"
            "dup 65 /A put\ndup 123 /endash put\ndup 39 /quoteright put\nreadonly def\n"
            "currentdict end\ncurrentfile eexec\n\xD9\xD6\x4F\x00\x12 not text dup 66 /B put");
  const std::string descriptor = " /FontDescriptor << /FontName /ABCDEF+CMR10 /Flags 4 /FontFile 5 0 R >>";
  auto builtIn = Make(fx, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10" + descriptor + " >>");
  EXPECT_EQ(Decode(*builtIn, 12).unicode, 0xFB01);
  EXPECT_EQ(Decode(*builtIn, 12).glyph, "fi");
  EXPECT_EQ(Decode(*builtIn, 65).unicode, u'A');
  EXPECT_EQ(Decode(*builtIn, 123).unicode, 0x2013);
  EXPECT_EQ(Decode(*builtIn, 39).unicode, 0x2019);
  EXPECT_EQ(Decode(*builtIn, 66).glyph, "");  // past eexec nothing is read
  // Differences apply on top of the built-in encoding.
  auto diff = Make(fx, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /Encoding << /Differences [65 /Z] >>" +
                           descriptor + " >>");
  EXPECT_EQ(Decode(*diff, 65).unicode, u'Z');
  EXPECT_EQ(Decode(*diff, 11).unicode, 0xFB00);
  // A program that names StandardEncoding.
  fx.Stream(6, "", "%!FontType1\n/Encoding StandardEncoding def\ncurrentfile eexec\n");
  auto standard = Make(fx, "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /Flags 4 /FontFile 6 0 R >> >>");
  EXPECT_EQ(Decode(*standard, 0x27).unicode, 0x2019);
}

TEST(PD8bitFont, GlyphNamesOutsideTheGlyphListInSimpleFonts) {
  FontFixture fx;
  fx.Stream(9, "/Length1 5", "program");
  // A Type 1 font drawn with a system font, and a symbolic TrueType program
  // whose Differences say more than its codes.
  auto type1 = Make(fx, "<< /Type /Font /Subtype /Type1 /BaseFont /GaramondPro /Encoding << /Differences"
                        " [65 /g65 /uni0042 /f_l /e.alt /glyph9 /a.sc.alt /uniD800 /.notdef] >> >>");
  auto trueType = Make(fx, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Wingnut /Encoding << /Differences"
                           " [1 /uni0041 /g2 /f_f] >> /FontDescriptor << /Flags 4 /FontFile2 9 0 R >> >>");
  struct {
    const TvlPDFont* Font;
    int Code;
    std::uint16_t Unicode;
  } cases[] = {
      {type1.get(), 65, u'A'},     // the glyph's own code
      {type1.get(), 66, u'B'},     // uniXXXX
      {type1.get(), 67, 0xFB02},   // f_l
      {type1.get(), 68, u'e'},     // a variant suffix
      {type1.get(), 69, 0},        // a number that is not the code
      {type1.get(), 70, u'a'},     // only the first dot counts
      {type1.get(), 71, 0},        // a surrogate is no character
      {type1.get(), 72, 0},
      {trueType.get(), 1, u'A'},   // the name beats the code
      {trueType.get(), 2, 2},      // an index: the code stays
      {trueType.get(), 3, 0xFB00},
      {trueType.get(), 4, 4},      // no name
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(*c.Font, c.Code).unicode, c.Unicode) << c.Code;
}

// The text of a code: glyph name first (the Symbol font's Delta is the
// Greek capital), then the ToUnicode map, then the decoded character with
// the letters of a name that carries several. Kept per code, the answer is
// the one worked out from what DecodeChar gives, for every code.
TEST(PD8bitFont, CodeCharacterIsTheTextOfTheDecodedCode) {
  FontFixture fx;
  // Object 20 declares one-byte codes and maps 0x41 to U+0391 and 0x62 to itself.
  fx.Stream(20, "", "1 begincodespacerange <00> <FF> endcodespacerange "
                    "2 beginbfchar <41> <0391> <62> <0062> endbfchar");
  struct Case {
    std::string font;
    int code;
    std::uint16_t text;
    std::u16string letters;
  };
  // Differences put f_f_i, D.sc, uni00410042 and g3 at codes 1 to 4, over Helvetica's encoding.
  const std::string differences =
      "<< /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 20 0 R"
      " /Encoding << /Differences [1 /f_f_i /D.sc /uni00410042 /g3] >> >>";
  const std::string mapped = "<< /Subtype /TrueType /BaseFont /X /ToUnicode 20 0 R >>";
  const std::string trueType =
      "<< /Subtype /TrueType /BaseFont /X /ToUnicode 20 0 R /Encoding << /Differences [66 /Euro] >> >>";
  fx.Stream(9, "/Length1 5", "true");
  // Flags 32 marks macEmbedded as a text font and Flags 4 marks macSymbolic as symbolic; both
  // embed object 9.
  const std::string macEmbedded =
      "<< /Subtype /TrueType /BaseFont /ABCDEF+ArialMT /Encoding /MacRomanEncoding"
      " /FontDescriptor << /Flags 32 /FontFile2 9 0 R >> >>";
  const std::string macSymbolic =
      "<< /Subtype /TrueType /BaseFont /ABCDEF+Wingdings /Encoding /MacRomanEncoding"
      " /FontDescriptor << /Flags 4 /FontFile2 9 0 R >> >>";
  const Case cases[] = {
      {macEmbedded, 0xD2, 0x201C, u""},  // an embedded text font: the encoding's quotedblleft
      {macEmbedded, 'A', 'A', u""},
      {macSymbolic, 0xD2, 0xD2, u""},    // a symbolic one keeps its code
      {differences, 1, 0xFB03, u"ffi"},  // several letters: the ligature, with its letters
      {differences, 2, 'D', u""},
      {differences, 3, 'A', u"AB"},
      {differences, 4, 0, u""},          // a glyph index says nothing
      {differences, 'A', 'A', u""},      // a name comes before the map
      {mapped, 'A', 0x391, u""},         // no name: the map
      {mapped, 'C', 'C', u""},           // neither: the decoded code
      {trueType, 'A', 'A', u""},         // Differences: the base encoding's name
      {trueType, 'B', 0x20AC, u""},
      {kSymbol, 0x44, 0x0394, u""},      // Delta
  };
  for (const Case& c : cases) {
    auto font = Make(fx, c.font);
    std::uint16_t text = 0xFFFF;
    std::u16string_view letters;
    // CodeCharacter gives the text character and, for a name with several letters, those letters
    // as a view.
    ASSERT_TRUE(font->CodeCharacter(c.code, text, letters)) << c.font;
    EXPECT_EQ(text, c.text) << c.font << " code " << c.code;
    EXPECT_EQ(std::u16string(letters), c.letters) << c.font << " code " << c.code;
  }
  // Every code of each font: the kept answer is the one worked out afresh.
  for (const std::string& f : {differences, mapped, trueType, std::string(kSymbol), kWinAnsiTrueType}) {
    auto font = Make(fx, f);
    for (int code = 0; code < 256; ++code) {
      const Decoded d = Decode(*font, code);
      std::u16string_view kept, fresh;
      std::uint16_t keptText = 0;
      ASSERT_TRUE(font->CodeCharacter(code, keptText, kept));
      EXPECT_EQ(keptText, font->TextCharacter(code, d.unicode, d.glyph, fresh)) << f << " code " << code;
      EXPECT_EQ(kept, fresh) << f << " code " << code;
    }
  }
  std::uint16_t text = 0;
  std::u16string_view letters;
  // 256 is outside a one-byte font's codes, so CodeCharacter returns false.
  EXPECT_FALSE(Make(fx, differences)->CodeCharacter(256, text, letters));
}
