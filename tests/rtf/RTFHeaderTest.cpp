/*
 * Checks the RTF header that TvlRTFHeader renders: the font and colour tables built by FontIndex
 * and ColorIndex, the code page, the list and list override tables built by AddList, and the style
 * sheet held in Styles. Each test fills a fresh header and compares the Render output, whole or as
 * a substring, with varying ids masked to '#' by MaskIds. One test writes a whole document and
 * reads it back through an office suite, and it is skipped when none is installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "RTFTestSupport.h"
#include "rtf/vlRTFHeader.h"
#include "support/OfficeText.h"

using rtftest::MaskIds;

namespace {

// Renders any element into a string so that tests can compare or search its output.
std::string Render(const TvlRTFElement& e) {
  AnsiString s;
  e.Render(s);
  return s;
}

// Builds a numbered list. In ListTable, Numbered(0, 2, 1, 3) shows up on every level as
// \levelnfc0, \leveljc1, \levelfollow1 and \levelstartat3.
std::unique_ptr<TvlRTFList> Numbered(uint8_t format, uint8_t alignment, uint8_t follow, int start) {
  auto list = std::make_unique<TvlRTFList>();
  list->NumberFormat = format;
  list->Alignment = alignment;
  list->Follow = follow;
  list->StartAt = start;
  return list;
}

}  // namespace

TEST(RTFHeader, FontAndColourTables) {
  TvlRTFHeader h;
  // Font indices count from 0 in order of first request. A repeated name and character set returns
  // its earlier index instead of adding an entry.
  EXPECT_EQ(h.FontIndex("Arial", 1), 0);
  EXPECT_EQ(h.FontIndex("Symbol", 2), 1);
  EXPECT_EQ(h.FontIndex("Arial", 1), 0);
  EXPECT_EQ(h.FontIndex("arial", 1), 2);  // exact, case-sensitive names
  EXPECT_EQ(h.FontIndex("Arial", 0), 3);  // character set is part of the key
  // Colour indices count from 1 because the table's first entry is the empty automatic colour,
  // seen as the bare ';' after \colortbl. 0x0000FF renders as \red255, so the low byte is red.
  EXPECT_EQ(h.ColorIndex(0), 1);
  EXPECT_EQ(h.ColorIndex(0x0000FF), 2);
  EXPECT_EQ(h.ColorIndex(0), 1);
  // Here the second argument decides the entry, which renders as \red192\green192\blue192.
  EXPECT_EQ(h.ColorIndex(0x7F00FF10 /* resolves to another value */, 0x00C0C0C0), 3);
  // Character set 1 writes no \fcharset, while 0 and 2 are written. The header is left open, since
  // the body follows it.
  EXPECT_EQ(Render(h),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab0\r\n\r\n"
            "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech\\fcharset2 Symbol;}{\\f2\\fswiss arial;}{\\f3\\fswiss\\fcharset0 Arial;}}"
            "\r\n\r\n"
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red192\\green192\\blue192;}"
            "\r\n");
}

TEST(RTFHeader, FontsNameTheirFamilyClass) {
  // A reader without the font falls back within its class: serif stays
  // serif (TeX's short names too), fixed pitch stays fixed pitch; a name
  // that tells nothing gets no class.
  TvlRTFHeader h;
  // Each name is requested with character set 1, so no \fcharset appears and only the family class
  // word differs.
  for (const char* name : {"Times", "cmr10", "Courier New", "NimbusMonoPS", "Helvetica", "Fancy Initials"})
    h.FontIndex(name, 1);
  const std::string text = Render(h);
  EXPECT_NE(text.find("{\\fonttbl{\\f0\\froman Times;}{\\f1\\froman cmr10;}{\\f2\\fmodern Courier New;}"
                      "{\\f3\\fmodern NimbusMonoPS;}{\\f4\\fswiss Helvetica;}{\\f5 Fancy Initials;}}"),
            std::string::npos)
      << text;
}

TEST(RTFHeader, CodePageFixesCharset) {
  struct Case {
    int codePage;
    std::string fonts;
  } cases[] = {
      {1251, "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\ftech\\fcharset204 Symbol;}}"},
      {932, "{\\fonttbl{\\f0\\fswiss\\fcharset128 Arial;}{\\f1\\ftech\\fcharset128 Symbol;}}"},
      {437, "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\ftech\\fcharset0 Symbol;}}"},
  };
  for (const auto& c : cases) {
    TvlRTFHeader h;
    // Setting CodePage writes \ansicpgN and replaces the character set of every font, even
    // Symbol's 2, with the one for that code page: 1251 gives 204, 932 gives 128 and 437 gives 0.
    h.CodePage = c.codePage;
    h.FontIndex("Arial", 1);
    h.FontIndex("Symbol", 2);
    const std::string text = Render(h);
    // rfind from position 0 can match only at the start, so this checks that the output opens with
    // the code page.
    EXPECT_EQ(text.rfind("{\\rtf1\\ansi\\ansicpg" + std::to_string(c.codePage) + "\\deff0", 0), 0u);
    EXPECT_NE(text.find(c.fonts), std::string::npos) << text;
  }
}

TEST(RTFHeader, NamesAreEscaped) {
  TvlRTFHeader h;
  h.FontIndex("Odd{Font}\\", 1);
  // Braces and backslashes in a font name are escaped with a backslash. A name with no known
  // family gets no class word.
  EXPECT_NE(Render(h).find("{\\f0 Odd\\{Font\\}\\\\;}"), std::string::npos);
}

TEST(RTFHeader, ListTable) {
  TvlRTFHeader h;
  // An empty header writes no list table at all.
  EXPECT_EQ(Render(h).find("listtable"), std::string::npos);
  // AddList returns a 0-based index, while the list's name counts from 1, so index 1 is "ls2".
  // ListAt gives null past the end.
  EXPECT_EQ(h.AddList(Numbered(0, 2, 1, 3)), 0);
  auto bullet = std::make_unique<TvlRTFList>();
  bullet->IsBullet = true;
  bullet->NumberFormat = 23;
  bullet->Bullet = u'\u2022';
  bullet->BulletFont = 4;
  EXPECT_EQ(h.AddList(std::move(bullet)), 1);
  EXPECT_EQ(h.ListAt(1)->Name, "ls2");
  EXPECT_EQ(h.ListAt(2), nullptr);

  std::string expected = "{\\*\\listtable{\\list\\listtemplateid#\\listhybrid";
  for (int level = 0; level <= 8; ++level)
    expected += "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc1\\leveljcn1\\levelfollow1\\levelstartat3"
                "{\\leveltext\\leveltemplateid#\\'02\\'0" + std::to_string(level) +
                ".;}{\\levelnumbers\\'01;}"
                "\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fbias0\\hres0\\chhres0 \\fi-360\\li720\\lin720}\r\n";
  expected += "{\\listname ;}\\listid#}\r\n"
              "{\\list\\listtemplateid#\\listhybrid";
  for (int level = 0; level <= 8; ++level)
    expected += "{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
                "{\\leveltext\\leveltemplateid#\\'01\\u8226\\'3f;}{\\levelnumbers;}\\f4"
                "\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fbias0\\hres0\\chhres0 \\fi-360\\li720\\lin720}\r\n";
  // One override table after the list table binds every list.
  expected += "{\\listname ;}\\listid#}\r\n}\r\n"
              "{\\*\\listoverridetable{\\listoverride\\listid#\\listoverridecount0\\ls1}"
              "{\\listoverride\\listid#\\listoverridecount0\\ls2}}\r\n";
  const std::string text = MaskIds(Render(h));
  // The list table follows a line break, and skipping those two characters lets the rest of the
  // output be compared whole.
  const size_t at = text.find("\r\n{\\*\\listtable");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at + 2), expected);
}

TEST(RTFHeader, ListIdsAreDistinct) {
  // Hundreds of lists drawn from 0..99999 collide often unless collisions
  // are redrawn; a shared id would merge two lists in a reader.
  TvlRTFHeader h;
  // Numbered lists never share a definition, so 400 lists must give 400 distinct \listid values.
  for (int i = 0; i < 400; ++i) h.AddList(Numbered(0, 0, 0, 1));
  const std::string text = Render(h);
  std::set<std::string> ids;
  size_t pos = 0;
  while ((pos = text.find("}\\listid", pos)) != std::string::npos) {
    // Skip the 8 characters of "}\listid" and take the digits up to the closing brace. Override
    // entries write "\listoverride\listid", which this search does not match.
    pos += 8;
    ids.insert(text.substr(pos, text.find('}', pos) - pos));
  }
  EXPECT_EQ(ids.size(), 400u);
}

// Bullet lists of one format share one definition; numbered lists keep one
// each, so that a reader starts every list's numbers afresh.
TEST(RTFHeader, BulletListsShareADefinition) {
  auto bullet = [](WideChar ch) {
    auto list = std::make_unique<TvlRTFList>();
    list->IsBullet = true;
    list->NumberFormat = 23;
    list->Bullet = ch;
    return list;
  };
  TvlRTFHeader h;
  h.AddList(bullet(u'\u2022'));
  h.AddList(Numbered(0, 0, 0, 1));
  h.AddList(bullet(u'\u2022'));
  h.AddList(Numbered(0, 0, 0, 1));
  h.AddList(bullet(u'-'));
  const std::string text = Render(h);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  };
  // Five lists give four definitions: the two U+2022 bullet lists share one, while each numbered
  // list and the '-' bullet list has its own. Four definitions times 9 levels gives 36 levels.
  EXPECT_EQ(count("{\\list\\listtemplateid"), 4u);
  EXPECT_EQ(count("{\\listlevel"), 36u);
  // The definition each list's override names.
  auto idOf = [&](const std::string& name) {
    const size_t end = text.find("\\listoverridecount0\\" + name + "}");
    EXPECT_NE(end, std::string::npos) << name;
    const size_t start = text.rfind("\\listid", end);
    return text.substr(start, end - start);
  };
  EXPECT_EQ(idOf("ls1"), idOf("ls3"));
  EXPECT_NE(idOf("ls2"), idOf("ls4"));
  EXPECT_NE(idOf("ls1"), idOf("ls5"));
  EXPECT_NE(idOf("ls1"), idOf("ls2"));
}

// As an office suite reads the list table: every numbered list counts from
// its start, also after another list of its format; bullet lists that share
// a definition keep their bullets.
TEST(RTFHeader, OfficeRestartsEveryNumberedList) {
  if (!vltest::HaveOffice()) GTEST_SKIP() << "no soffice";
  TvlRTFHeader h;
  // This becomes font 0, the default named by \deff0.
  h.FontIndex("Arial", 0);
  for (int i = 0; i < 2; ++i) {
    h.AddList(Numbered(0, 0, 0, 1));
    auto bullet = std::make_unique<TvlRTFList>();
    bullet->IsBullet = true;
    bullet->NumberFormat = 23;
    bullet->Bullet = u'\u2022';
    h.AddList(std::move(bullet));
  }
  // The header is left open, so the paragraphs follow it and the final brace closes the document.
  std::string rtf = Render(h);
  // ls1 and ls3 are the two numbered lists, and ls2 and ls4 are the bullet lists sharing one
  // definition.
  for (const char* p : {"ls1 a", "ls1 b", "ls2 c", "ls3 d", "ls3 e", "ls4 f"})
    rtf += std::string("{\\pard\\") + p + "\\par}\r\n";
  rtf += "{\\pard end\\par}}";
  vltest::TempDir dir;
  std::ofstream(dir.File("lists.rtf"), std::ios::binary) << rtf;
  const auto text = vltest::OfficeReadText({dir.File("lists.rtf")}, dir.Path());
  ASSERT_TRUE(text[0].has_value());
  std::string lines;
  // Spaces are dropped and line breaks become '|', so the expected text does not depend on how the
  // reader spaces the number from the text.
  for (char c : *text[0])
    if (c != ' ') lines += c == '\n' ? '|' : c;
  EXPECT_EQ(lines, "1.a|2.b|\u2022c|1.d|2.e|\u2022f|end|");
}

TEST(RTFHeader, StyleSheet) {
  TvlRTFHeader h;
  h.FontIndex("Arial", 1);
  h.ColorIndex(0);
  h.Styles.push_back({"s11", "Body", 0, 1, 11, vlfsBold | vlfsUnderline});
  h.Styles.push_back({"s12", "2nd", 0, 1, 10, 0});
  const std::string text = MaskIds(Render(h));
  // A name beginning with a digit is set off by a space, because a digit straight after \styrsid's
  // number would be read as part of it. With styles but no lists, an empty list table ends the
  // header.
  const std::string styles =
      "\r\n{\\stylesheet"
      "{\\s11 \\ql \\li0\\ri0\\sa200\\sl276\\slmult1\\wrapdefault\\aspalpha\\aspnum\\faauto"
      "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\alang1025 \\ltrch\\fcs0 \\f0\\cf1\\fs22 \\b\\i0 \\ul"
      "\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033\\sbasedon222 \\sqformat \\spriority0 "
      "\\styrsid#Body;}"
      "{\\s12 \\ql \\li0\\ri0\\sa200\\sl276\\slmult1\\wrapdefault\\aspalpha\\aspnum\\faauto"
      "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\alang1025 \\ltrch\\fcs0 \\f0\\cf1\\fs20\\b0\\i0"
      "\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033\\sbasedon222 \\sqformat \\spriority0 "
      "\\styrsid# 2nd;}}"
      "{\\*\\listtable}\r\n";
  ASSERT_GE(text.size(), styles.size());
  EXPECT_EQ(text.substr(text.size() - styles.size()), styles);

  // With lists as well, the list table is written once, after the style
  // sheet and with no empty one.
  h.AddList(Numbered(0, 0, 0, 1));
  const std::string both = Render(h);
  const size_t first = both.find("{\\*\\listtable");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(first, both.find("{\\stylesheet"));
  EXPECT_EQ(both.find("{\\*\\listtable", first + 1), std::string::npos);
  EXPECT_EQ(both.find("{\\*\\listtable}"), std::string::npos);
  EXPECT_NE(both.find("{\\*\\listoverridetable{\\listoverride"), std::string::npos);
}
