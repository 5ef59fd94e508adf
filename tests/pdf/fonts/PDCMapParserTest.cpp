// Character-map reading: tokens, ranges, single mappings, precedence and
// malformed data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/fonts/PDCMapParser.h"

namespace {

// Borrows the string's bytes without copying them, so the span is valid only while that string
// exists.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Calls NextToken until it returns false at the end of the data and collects each token's text, so
// a test can compare whole token sequences.
std::vector<std::string> Tokens(const std::string& s) {
  TvlPSTokenizer tok(Bytes(s));
  std::vector<std::string> out;
  std::string t;
  while (tok.NextToken(t)) out.push_back(t);
  return out;
}

TEST(PDCMapParser, Tokenizer) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Tokens("/Registry (Adobe) def"), (V{"/Registry", "(Adobe)", "def"}));
  // An escaped closing parenthesis does not end the string, and the backslash stays in the token
  // text.
  EXPECT_EQ(Tokens("(a\\)b) x"), (V{"(a\\)b)", "x"}));
  // Whitespace inside a hex token is dropped, so <00 4 1> becomes <0041>. Brackets form tokens of
  // their own even with no space around them.
  EXPECT_EQ(Tokens("<00 4 1>[<01>]"), (V{"<0041>", "[", "<01>", "]"}));
  // A percent sign starts a comment that runs to the line end, after LF or CR LF alike, and no
  // comment text becomes a token.
  EXPECT_EQ(Tokens("% comment\n12 beginbfchar%c\r\nend"), (V{"12", "beginbfchar", "end"}));
  EXPECT_EQ(Tokens("  \t\r\n"), V{});
  // A 300-character run yields one token cut to its first 128 characters; the other 172 give no
  // further token.
  EXPECT_EQ(Tokens(std::string(300, 'a')), V{std::string(128, 'a')});
  // Unterminated string and hex token end with the data.
  EXPECT_EQ(Tokens("(abc"), V{"(abc"});
  EXPECT_EQ(Tokens("<12"), V{"<12"});
}

TEST(PDCMapParser, Mappings) {
  // The map mixes a bfrange with a start value, a bfrange with an array, bfchar entries,
  // overlapping cidranges, and a bfchar placed after endcmap.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "2 beginbfrange <0000> <0005> <0041>\n"
      "<0010> <0012> [<0061> <0062> <00660069>]\n"
      "endbfrange\n"
      "4 beginbfchar <0003> <0058>\n"
      "<0020> <00660069>\n"
      "<0022> <004100420043>\n"
      "<21> <7A>\n"
      "endbfchar\n"
      "1 begincidrange <0100> <01FF> 1000 endcidrange\n"
      "1 begincidrange <0180> <0181> 5 endcidrange\n"
      "1 begincidrange <1000> <FFFF> 70000 endcidrange\n"
      "1 begincidrange <1100> <1101> 7 endcidrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n"
      "1 beginbfchar <0001> <0001> endbfchar\n";
  TvlPDCMapParser p(Bytes(cmap));
  // mapped is the expected MapCode result and ranged the expected MapRange result; -1 means no
  // mapping, and codes mapped only by bfchar give -1 from MapRange.
  struct Row {
    int code, mapped, ranged;
    const char* what;
  };
  const Row rows[] = {
      {0, 0x41, 0x41, "range start"},
      {3, 0x58, 0x44, "single mapping wins over the range"},
      {5, 0x46, 0x46, "range end"},
      {6, -1, -1, "past the range"},
      {0x10, 0x61, 0x61, "array element 0"},
      {0x12, 0xFB01, 0xFB01, "a ligature's letters give its presentation form"},
      {0x13, -1, -1, "past the array"},
      {0x20, 0xFB01, -1, "ligature in a single mapping"},
      {0x22, 0x41, -1, "other letter runs: the first four digits"},
      {0x21, 0x7A, -1, "short hex tokens"},
      {0x17F, 1000 + 0x7F, 1000 + 0x7F, "decimal destination"},
      {0x181, 6, 6, "later range wins"},
      {0x2000, 70000 + 0x1000, 70000 + 0x1000, "long range"},
      {0x1101, 8, 8, "later short range inside a long one"},
      {1, 0x42, 0x42, "nothing after endcmap is read"},
  };
  // Worked cases: code 3 is 0x41 + 3 = 0x44 by the first bfrange, but MapCode returns the bfchar's
  // 0x58. Code 0x17F is 1000 + (0x17F - 0x100). Code 0x181 takes the later range, 5 + (0x181 -
  // 0x180) = 6.
  for (const auto& r : rows) {
    EXPECT_EQ(p.MapCode(r.code), r.mapped) << r.what;
    EXPECT_EQ(p.MapRange(r.code), r.ranged) << r.what;
  }
}

// Registry and Ordering come back without their parentheses, Supplement as its token text, and
// WMode as an integer.
TEST(PDCMapParser, HeaderValues) {
  TvlPDCMapParser p(Bytes("/Registry (Adobe) /Ordering (Japan1) /Supplement 6 /WMode 1"));
  EXPECT_EQ(p.Registry(), "Adobe");
  EXPECT_EQ(p.Ordering(), "Japan1");
  EXPECT_EQ(p.Supplement(), "6");
  EXPECT_EQ(p.WMode(), 1);
}

TEST(PDCMapParser, CodespaceAndUsecmap) {
  TvlPDCMapParser p(Bytes("/90ms-RKSJ-H usecmap 4 begincodespacerange <00> <80> <8140> <9FFC> <A0> <DF>"
                          " <00> <0000> <XY> <ZW> <0102030405> <0102030405> endcodespacerange endcmap"));
  // The name before usecmap is kept without its slash.
  EXPECT_EQ(p.UseCMap(), "90ms-RKSJ-H");
  // Ends of unequal length, non-hex digits and codes past four bytes are no ranges.
  ASSERT_EQ(p.Codespace().size(), 3u);
  // The second valid range, <8140> to <9FFC>, is two bytes wide; Low and High hold its bytes in
  // order.
  EXPECT_EQ(p.Codespace()[1].Bytes, 2);
  EXPECT_EQ(p.Codespace()[1].Low[0], 0x81);
  EXPECT_EQ(p.Codespace()[1].High[1], 0xFC);
  // A thousand pairs with no endcodespacerange: the list stops at kMaxCodespaceRanges instead of
  // failing.
  std::string many = "begincodespacerange ";
  for (int i = 0; i < 1000; ++i) many += "<00> <FF> ";
  EXPECT_EQ(TvlPDCMapParser(Bytes(many)).Codespace().size(), TvlPDCMapParser::kMaxCodespaceRanges);
  EXPECT_EQ(TvlPDCMapParser(Bytes("usecmap")).UseCMap(), "");
}

TEST(PDCMapParser, MalformedData) {
  struct Row {
    const char* data;
    bool throws;
    int probe, mapped;  // when it does not throw
    const char* what;
  };
  // Worked cases: <7FFFFFF0> to <7FFFFFFF> maps the top code to 0x41 + 0xF = 0x50. A reversed
  // range maps nothing between its ends. The cidrange from 0 maps 0x12345 to itself. An unfinished
  // array keeps the elements already read, so code 1 gets 0x42.
  const Row rows[] = {
      {"1 beginbfchar <0041> /A endbfchar", true, 0, 0, "name as destination"},
      {"1 beginbfchar <> <0041> endbfchar", true, 0, 0, "empty hex token"},
      {"1 beginbfchar <00G1> <0041> endbfchar", true, 0, 0, "bad hex digit"},
      {"1 begincidrange <00> <10> 99999999999 endcidrange", true, 0, 0, "decimal beyond 32 bits"},
      {"/WMode x", true, 0, 0, "WMode not a number"},
      {"1 beginbfrange <0000> <0005>", false, 0, -1, "data ends inside a range"},
      {"1 beginbfrange <0000> <0005> [<41> <42>", false, 1, 0x42, "data ends inside an array"},
      {"1 beginbfrange <FFFFFFF0> <FFFFFFFF> <0041> endbfrange", false, 0xFFFF, -1,
       "eight-digit codes lie outside the 16-bit codes"},
      {"1 beginbfrange <7FFFFFF0> <7FFFFFFF> <0041> endbfrange", false, 0x7FFFFFFF, 0x50,
       "range up to the largest code"},
      {"1 beginbfrange <0010> <0001> <0041> endbfrange", false, 0x5, -1, "reversed range"},
      {"1 begincidrange <00000000> <7FFFFFFF> 0 endcidrange", false, 0x12345, 0x12345, "huge range"},
  };
  for (const auto& r : rows) {
    if (r.throws) {
      EXPECT_THROW(TvlPDCMapParser(Bytes(r.data)), EConvertError) << r.what;
    } else {
      EXPECT_EQ(TvlPDCMapParser(Bytes(r.data)).MapCode(r.probe), r.mapped) << r.what;
    }
  }
  // The message names the token that failed integer conversion; the first table row already
  // requires the throw.
  try {
    TvlPDCMapParser(Bytes("1 beginbfchar <0041> /A endbfchar"));
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'/A' is not a valid integer value");
  }
}

}  // namespace

namespace {

// Damaged copies of a real-looking map either parse or raise the integer
// conversion error; nothing else may happen (the sanitizer build checks the
// memory side).
TEST(PDCMapParser, DamagedMapsParseOrRaise) {
  const std::string good =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo\n"
      "<< /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <01> <0041> <02> <00660069> endbfchar\n"
      "2 beginbfrange <10> <1F> <0061> <20> <22> [<0030> <0031> <0032>] endbfrange\n"
      "endcmap";
  // A fixed seed makes the same 3000 damaged maps on every run, so a failure can be reproduced.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::string s = good;
    const int edits = 1 + next() % 4;
    for (int e = 0; e < edits; ++e) {
      std::size_t at = next() % s.size();
      // Each edit either overwrites one byte, cuts out 1 to 8 characters, or truncates at the
      // chosen position.
      switch (next() % 3) {
        case 0: s[at] = static_cast<char>(next()); break;
        case 1: s = s.substr(0, at) + s.substr(std::min(s.size(), at + 1 + next() % 8)); break;
        default: s = s.substr(0, at); break;
      }
      // A truncation at 0 empties the string; a lone '<' keeps the next modulo by s.size() from
      // dividing by zero.
      if (s.empty()) s.assign(1, '<');
    }
    try {
      TvlPDCMapParser p(Bytes(s));
      // Codes 0 to 0x2F cover every source code of the map (01, 02, 10 to 1F, 20 to 22) and their
      // neighbours.
      for (int code = 0; code < 0x30; ++code) (void)p.MapCode(code);
    } catch (const EConvertError&) {
    }
  }
}

}  // namespace
