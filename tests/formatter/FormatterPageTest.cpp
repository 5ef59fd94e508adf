// A page written as its source sets it: heights that never pass the source's,
// columns a reader can set, runs as wide as on the source, lists hanging
// from their markers, lines broken where the source broke them, running
// heads and feet in the page's header and footer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formatter/FormatterTestSupport.h"

using namespace fmtest;

namespace {

const TFont kBody = MakeFont("Times New Roman", 11);

// The last page settings the writer got, as "left top right bottom".
std::vector<double> LastMargins(const RecordingWriter& Rec) {
  std::vector<double> m(4, 0);
  for (const std::string& c : Rec.Calls)
    if (c.rfind("PageSettings ", 0) == 0) std::sscanf(c.c_str(), "PageSettings %lf %lf %lf %lf", &m[0], &m[1], &m[2], &m[3]);
  return m;
}

bool HasCall(const RecordingWriter& Rec, const std::string& Prefix) { return Rec.CountCalls(Prefix) > 0; }

}  // namespace

TEST(FormatterPage, TextDownToTheFootStaysOnItsPage) {
  // Lines from the top down to the page's foot, with a gap in the middle:
  // every paragraph's space before and its lines add up to no more than
  // the page holds below its top margin, with a few points to spare at the
  // foot, taken from the gap.
  for (const double last : {780.0, 790.0}) {
    GlyphScript s;
    for (double y = 100; y < last; y += 14)
      if (y < 300 || y > 420) s.Words(72, y, "A line of body text that stands on its own line here.", kBody);
    auto rec = Convert(s);
    const std::vector<double> m = LastMargins(*rec);
    double used = m[1];
    for (const Para& p : rec->Paras) used += p.SpaceBefore + p.LineSpacing;
    EXPECT_LE(used, 792 - m[3] - 6 + 0.01) << last << rec->Joined();
    EXPECT_GE(m[3], 0);
  }
}

TEST(FormatterPage, BandWithANarrowColumnIsWrittenAsOneColumn) {
  // Three pieces a row; the middle one is a few points wide, too narrow
  // for a column of text: no column section; each row stays one line, or
  // the rows become a table's.
  GlyphScript s;
  for (int i = 0; i < 5; ++i) {
    s.Words(72, 150 + 14 * i, "left piece of row " + std::to_string(i), kBody);
    s.Words(260, 150 + 14 * i, std::to_string(i), kBody);
    s.Words(320, 150 + 14 * i, "right piece of row " + std::to_string(i), kBody);
  }
  auto rec = Convert(s);
  EXPECT_FALSE(HasCall(*rec, "BeginSection")) << rec->Joined();
  const std::vector<std::string> texts = rec->Texts();
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    const std::string row = "left piece of row " + n + "\t" + n + "\tright piece of row " + n;
    const bool line = std::find(texts.begin(), texts.end(), row) != texts.end();
    const std::string all = rec->Joined();
    const bool cells = all.find("left piece of row " + n) != std::string::npos &&
                       all.find("right piece of row " + n) != std::string::npos;
    EXPECT_TRUE(line || cells) << row << "\n" << rec->Joined();
  }
}

TEST(FormatterPage, RunsKeepTheirSourceWidth) {
  // Advances ten percent wider than on another page of the same text: the
  // characters are widened ten percent more.
  auto scale = [](double widthScale) {
    GlyphScript s;
    s.WidthScale = widthScale;
    s.Words(72, 130, "Words set in a wider font than the one they are written in.", kBody);
    auto rec = Convert(s);
    EXPECT_EQ(rec->Paras.size(), 1u);
    return rec->Paras.empty() || rec->Paras[0].Scales.empty() ? 0 : rec->Paras[0].Scales[0];
  };
  EXPECT_NEAR(scale(1.1), scale(1.0) * 1.1, 2);
}

TEST(FormatterPage, RunsInAnotherFontAndLetterSpacedCapitalsStayText) {
  GlyphScript s;
  const TFont bold = MakeFont("Times New Roman", 11, true);
  double x = s.Show(72, 130, "The new ", kBody);
  x = s.Show(x, 130, "water pipe", bold);
  s.Show(x + GlyphScript::Advance(u' ', kBody), 130, "along the path", kBody);
  // Capitals 5 points apart, wider than a space: one word, not six.
  const TFont caps = MakeFont("Liberation Sans", 12);
  x = 72;
  for (char c : std::string("PLANTS")) x = s.Show(x, 170, std::string(1, c), caps) + 5;
  auto rec = Convert(s);
  const std::vector<std::string> texts = rec->Texts();
  ASSERT_EQ(texts.size(), 2u) << rec->Joined();
  EXPECT_EQ(texts[0], "The new water pipe along the path");
  EXPECT_EQ(texts[1], "PLANTS");
}

TEST(FormatterPage, SignBeforeANumberIsNoBullet) {
  GlyphScript s;
  double x = s.Show(72, 130, "\u2212", MakeFont("DejaVu Sans", 11));
  s.Words(x, 130, "7.9 degrees below freezing on the coldest night of the year.", kBody);
  s.Words(72, 150, "Followed by an ordinary line of text for the paragraph.", kBody);
  auto rec = Convert(s);
  EXPECT_FALSE(HasCall(*rec, "AddBulletList")) << rec->Joined();
  ASSERT_FALSE(rec->Texts().empty());
  EXPECT_EQ(rec->Texts()[0].rfind("\u22127.9 degrees", 0), 0u) << rec->Texts()[0];
}

TEST(FormatterPage, ListItemsHangFromTheirMarkers) {
  GlyphScript s;
  const char* items[] = {"Plough the soil", "Sow the seeds", "Bring in the harvest"};
  for (int i = 0; i < 3; ++i) {
    s.Words(72, 130 + 14 * i, std::to_string(i + 1) + ".", kBody);
    s.Words(90, 130 + 14 * i, items[i], kBody);
  }
  auto rec = Convert(s);
  ASSERT_EQ(rec->CountCalls("AddNumberedList"), 1) << rec->Joined();
  ASSERT_EQ(rec->Paras.size(), 3u);
  for (const Para& p : rec->Paras) {
    EXPECT_NEAR(p.LeftIndent, 18, 0.5) << p.Text;
    EXPECT_NEAR(p.FirstIndent, -18, 0.5) << p.Text;
  }
}

TEST(FormatterPage, ListItemTextIsFittedFromWhereItStarts) {
  // An item's text is set as wide as the same text outside the list: the
  // marker's width is not the text's.
  GlyphScript s;
  const std::string text = "Plough the soil before the first frost of the year comes";
  s.Words(72, 130, "1.", kBody);
  s.Words(90, 130, text, kBody);
  s.Words(72, 144, "2.", kBody);
  s.Words(90, 144, "Sow the seeds", kBody);
  s.Words(72, 190, text, kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Paras.size(), 3u) << rec->Joined();
  ASSERT_FALSE(rec->Paras[2].Scales.empty());
  EXPECT_EQ(rec->Paras[0].Text, text);
  EXPECT_EQ(rec->Paras[0].Scales.back(), rec->Paras[2].Scales.back());
}

TEST(FormatterPage, MarkerWithLinesRunningBackUnderItStaysText) {
  // The item's second line starts under its number, not under its text: a
  // list label would hang the item and set that line narrower.
  GlyphScript s;
  s.Words(72, 130, "4. Limin Fu and Weizhong Li. Accelerated for clustering the next generation sequencing", kBody,
          540);
  s.Words(72, 145, "data in Bioinformatics of the year two thousand and twelve, pages one to three.", kBody);
  auto rec = Convert(s);
  EXPECT_FALSE(HasCall(*rec, "AddNumberedList")) << rec->Joined();
  ASSERT_EQ(rec->Paras.size(), 1u) << rec->Joined();
  EXPECT_EQ(rec->Paras[0].Text.rfind("4. Limin", 0), 0u) << rec->Paras[0].Text;
  EXPECT_NEAR(rec->Paras[0].FirstIndent, 0, 0.5);
}

TEST(FormatterPage, LinesBrokenOnPurposeStayBroken) {
  // Short lines a reader would run together (an address): each its own
  // paragraph. Full lines of a wrapped paragraph stay one paragraph.
  GlyphScript s;
  s.Words(72, 130, "Millbridge", kBody);
  s.Words(72, 144, "14 Station Road,", kBody);
  s.Words(72, 158, "MB1 2AB", kBody);
  s.Words(72, 200, "The quick brown fox jumps over the lazy dog while the farmer watches from the porch and",
          kBody, 540);
  s.Words(72, 214, "the sun sets slowly behind the hills.", kBody);
  auto rec = Convert(s);
  EXPECT_EQ(rec->Texts(), (std::vector<std::string>{
                              "Millbridge", "14 Station Road,", "MB1 2AB",
                              "The quick brown fox jumps over the lazy dog while the farmer watches from the porch "
                              "and the sun sets slowly behind the hills."}));
}

TEST(FormatterPage, ShortLinesOfAWideColumnStayLines) {
  // Lines of a settings file under full-width text: each ends far short of
  // the column, where the next line's first word would have fitted.
  GlyphScript s;
  s.Words(72, 130, "The quick brown fox jumps over the lazy dog while the farmer watches from the porch and",
          kBody, 540);
  s.Words(72, 144, "the sun sets slowly behind the hills.", kBody);
  s.Words(72, 170, "[tiger]", kBody);
  s.Words(72, 184, "speed=1234 knots", kBody);
  s.Words(72, 198, "depth=5678 knots", kBody);
  s.Words(72, 212, "level=9 marks", kBody);
  auto rec = Convert(s);
  const std::vector<std::string> texts = rec->Texts();
  ASSERT_EQ(texts.size(), 5u) << rec->Joined();
  EXPECT_EQ(texts[2], "speed=1234 knots");
  EXPECT_EQ(texts[4], "level=9 marks");
}

TEST(FormatterPage, HyphenatedLineEndsJoinTheirWord) {
  // "pack-" ends a line and "ages" starts the next: one word with an
  // optional hyphen. A dash before a capital and a number range stay.
  GlyphScript s;
  s.Words(72, 130, "Installing the software is easy with the Debian pack-", kBody, 540);
  s.Words(72, 144, "ages, which the administrator keeps up to date by the week ten-", kBody, 540);
  s.Words(72, 158, "Twelve and the range 10-", kBody, 540);
  s.Words(72, 172, "20 of the list.", kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts().size(), 1u) << rec->Joined();
  EXPECT_EQ(rec->Texts()[0], "Installing the software is easy with the Debian pack\u00ADages, which the administrator "
                             "keeps up to date by the week ten- Twelve and the range 10- 20 of the list.");
}

TEST(FormatterPage, ListingLinesInAFixedPitchFontStayLines) {
  // Lines of a diagram drawn in characters, as wide as each other: each
  // stays a line of its own, not a justified paragraph a reader rewraps.
  GlyphScript s;
  const TFont mono = MakeFont("Courier New", 10);
  s.Words(72, 130, "| 1  1  0  1  0|  |  |  |  |  |  | skip", mono);
  s.Words(72, 140, "+--+--+--+--+--+--+--+--+--+--+--+-----", mono);
  s.Words(72, 150, "|     |  |  +---------------- AC < 0  ", mono);
  auto rec = Convert(s);
  EXPECT_EQ(rec->Texts().size(), 3u) << rec->Joined();
}

TEST(FormatterPage, ShortLinesAreNotSpreadAsJustifiedText) {
  // A short line over a longer last line is no justified line; a list item
  // broken on purpose keeps its break without being spread by the reader.
  GlyphScript s;
  s.Words(120, 277, "; any # from 1 to 16", kBody);
  s.Words(120, 289, "1=fixed waypoints for the categories of the list", kBody);
  const TFont symbol = MakeFont("Times New Roman", 11);
  s.Words(120, 330, "\u2022", symbol);
  s.Words(130, 330, "Common filter settings.", kBody);
  s.Words(130, 350, "As above, but for filters in the settings file of the program.", kBody);
  auto rec = Convert(s);
  ASSERT_FALSE(rec->Paras.empty()) << rec->Joined();
  for (const Para& p : rec->Paras) EXPECT_NE(p.Alignment, 3) << p.Text;
}

TEST(FormatterPage, JustifiedIdeographLinesLeaveTheReaderRoom) {
  // A reader breaks between any two ideographs: a justified line of them
  // is fitted a little short, or one a hair too wide loses its last
  // character to a line of its own.
  GlyphScript s;
  const TFont mincho = MakeFont("MS Mincho", 12);  // a whole 16 pixels a character
  const std::string line = "日本語の文章は単語の間に空白を置かずに書かれるので行末でも続けて読みます文章";
  s.Words(72, 130, line, mincho);
  s.Words(72, 146, line, mincho);
  s.Words(72, 162, "最後の行", mincho);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Paras.size(), 1u) << rec->Joined();
  EXPECT_EQ(rec->Paras[0].Alignment, 3);
  const std::vector<double>& spacings = rec->Paras[0].Spacings;
  ASSERT_FALSE(spacings.empty());
  EXPECT_LT(*std::min_element(spacings.begin(), spacings.end()), 0) << rec->Joined();
}

TEST(FormatterPage, GlyphsWithoutCharactersLeaveTheRestAtItsWidth) {
  // Shaped forms that no map names are not written: the words beside them
  // are neither squeezed to make room for them nor spread over their place.
  GlyphScript s;
  s.Words(300, 130, "(default regular) \uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF \uFFFF\uFFFF\uFFFF", kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Paras.size(), 1u) << rec->Joined();
  for (int scale : rec->Paras[0].Scales) EXPECT_EQ(scale, 100) << rec->Joined();
  for (double spacing : rec->Paras[0].Spacings) EXPECT_LE(std::abs(spacing), 0.05) << rec->Joined();
}

TEST(FormatterPage, IdeographsJoinAcrossTheLineEndWithoutASpace) {
  GlyphScript s;
  const TFont mincho = MakeFont("MS Mincho", 10);
  const std::string line = "日本語の文章は単語の間に空白を置かずに書かれるので行末でも続けて読みます";
  s.Words(72, 130, line, mincho);
  s.Words(72, 144, "次の行", mincho);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts().size(), 1u) << rec->Joined();
  EXPECT_EQ(rec->Texts()[0], line + "次の行");
}

TEST(FormatterPage, ContentsEntriesLeadToTheirPageNumbersByTabs) {
  // Rows of dots between a title and its page number, as their own run,
  // inside the title's run, or with the number in the dots' run: a tab stop
  // at the number's right end with a dot leader, and no dots written; the
  // dots keep a space from the title and the number.
  GlyphScript s;
  s.Words(72, 130, "Introduction to the system", kBody);
  s.Words(220, 130, ". . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .", kBody);
  s.Words(528, 130, "12", kBody);
  s.Words(96, 144, "Getting started quickly ......................................................................", kBody);
  s.Words(528, 144, "xiv", kBody);
  s.Words(96, 158, "Building ..............................................................................  A-3", kBody);
  // Blanks set out to the margin under the dots, which carry the number.
  s.Words(96, 172, "Padded title" + std::string(120, ' '), kBody);
  s.Words(200, 172, " . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 9", kBody);
  auto rec = Convert(s);
  std::vector<std::string> texts = rec->Texts();
  ASSERT_EQ(texts.size(), 4u) << rec->Joined();
  for (std::string& t : texts) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    t.erase(0, t.find_first_not_of(' '));
  }
  EXPECT_EQ(texts[0], "Introduction to the system \t 12");
  EXPECT_EQ(texts[1], "Getting started quickly \t xiv");
  EXPECT_EQ(texts[2], "Building \t A-3");
  EXPECT_EQ(texts[3], "Padded title \t 9");
  EXPECT_EQ(rec->CountCalls("DotLeaders"), 4) << rec->Joined();
  // The stop stands at the number's right end: within a point of the
  // margin for the first two.
  ASSERT_EQ(rec->Paras[0].Tabs.size(), 1u);
  EXPECT_NEAR(rec->Paras[0].Tabs[0] + 72, 528 + GlyphScript::Width("12", kBody), 1.5);
}

TEST(FormatterPage, NumberedContentsAreNoTable) {
  // Section numbers in a column of their own, titles beside them, dots to
  // the pages: a list of contents, whose entries lead to their numbers.
  GlyphScript s;
  const char* const entries[][2] = {{"1.2.1", "Elementary Calculations"},
                                    {"1.2.2", "Creating a Matrix"},
                                    {"1.2.3", "Matrix Arithmetic"},
                                    {"1.2.4", "Solving Systems of Linear Equations"},
                                    {"1.2.5", "Integrating Differential Equations"}};
  for (int i = 0; i < 5; ++i) {
    s.Words(90, 130 + 13.0 * i, entries[i][0], kBody);
    const double end = s.Words(126, 130 + 13.0 * i, entries[i][1], kBody);
    s.Words(end + 4, 130 + 13.0 * i, std::string(static_cast<size_t>((512 - end) / 2.8), '.'), kBody);
    s.Words(530, 130 + 13.0 * i, std::to_string(7 + i), kBody);
  }
  auto rec = Convert(s);
  EXPECT_EQ(rec->CountCalls("BeginTable"), 0) << rec->Joined();
  EXPECT_EQ(rec->CountCalls("DotLeaders"), 5) << rec->Joined();
}

TEST(FormatterPage, SizesOffByOnePointInOneFaceAreEvenedOut) {
  GlyphScript s;
  const TFont ten = MakeFont("Times New Roman", 10), eleven = MakeFont("Times New Roman", 11);
  s.Words(72, 130, "A paragraph of text in one face where one of the lines comes out a point larger", ten, 540);
  s.Words(72, 143, "than the others, as rounding a size of ten and a half points either way would give,", eleven, 540);
  s.Words(72, 156, "and the reader should see one size.", ten);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Paras.size(), 1u) << rec->Joined();
  for (const std::string& f : rec->Paras[0].Fonts) EXPECT_EQ(f, "Times New Roman 10");
}

TEST(FormatterPage, RunningHeadAndFootGoToHeaderAndFooter) {
  std::vector<GlyphScript> pages(3);
  for (int i = 0; i < 3; ++i) {
    GlyphScript& s = pages[i];
    s.Words(72, 40, "Quarterly Review of the Allotments", kBody);
    if (i < 2) s.Words(72, 130, "Body text on page " + std::to_string(i + 1) + ", a line of it.", kBody);
    s.Words(280, 770, "Page " + std::to_string(i + 1) + " of 3", kBody);
  }
  // The third page has no head: its header must not repeat the second's.
  pages[2].Glyphs.erase(std::remove_if(pages[2].Glyphs.begin(), pages[2].Glyphs.end(),
                                       [](const GlyphScript::Glyph& g) { return g.Y == 792 - 40.0; }),
                        pages[2].Glyphs.end());
  pages[2].Words(72, 300, "Last page text.", kBody);
  auto rec = ConvertPages(pages);
  // A page number is known on any page; a repeated line from the second
  // page on.
  EXPECT_EQ(rec->TextsIn("footer"), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
  EXPECT_EQ(rec->TextsIn("header"), std::vector<std::string>{"Quarterly Review of the Allotments"});
  EXPECT_EQ(rec->TextsIn("body"), (std::vector<std::string>{"Quarterly Review of the Allotments",
                                                              "Body text on page 1, a line of it.",
                                                              "Body text on page 2, a line of it.",
                                                              "Last page text."}));
  EXPECT_EQ(rec->CountCalls("BeginHeader"), 2) << rec->Joined();
}

TEST(FormatterPage, PieceBesideARunningPageNumberRunsWithIt) {
  // Each foot holds the section's title, which changes, and the page's
  // number at the right: the title goes to the footer with its number,
  // not to the body's end, where a fuller page would carry it over.
  std::vector<GlyphScript> pages(2);
  const char* titles[] = {"Pan to the Origin", "Zooming"};
  for (int i = 0; i < 2; ++i) {
    pages[i].Words(72, 130, "Body text on page " + std::to_string(i + 1) + ", a line of it.", kBody);
    pages[i].Words(72, 770, titles[i], kBody);
    pages[i].Words(530, 770, std::to_string(i + 1), kBody);
  }
  auto rec = ConvertPages(pages);
  EXPECT_EQ(rec->TextsIn("body"), (std::vector<std::string>{"Body text on page 1, a line of it.",
                                                              "Body text on page 2, a line of it."}));
  const std::vector<std::string> foot = rec->TextsIn("footer");
  ASSERT_EQ(foot.size(), 2u) << rec->Joined();
  EXPECT_EQ(foot[1].rfind("Zooming", 0), 0u) << foot[1];
}

TEST(FormatterPage, LinesFarApartAreNotOneParagraph) {
  // A line of text, a rule and a picture's height below it the next line:
  // two paragraphs, each at its own text's spacing, not one paragraph set
  // at the distance between them (which would push the first line down).
  GlyphScript s;
  s.Words(108, 312, "depth, pen color, fill color, fill style, line width, line style", kBody, 540);
  s.Line(72, 320, 540, 320);
  s.Words(72, 354, "(REGULAR POLYGON)", kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts().size(), 2u) << rec->Joined();
  for (const Para& p : rec->Paras) EXPECT_LT(p.LineSpacing, 20) << p.Text;
}

TEST(FormatterPage, OneLineParagraphsSetLineUnderLineKeepTheirPitch) {
  // Entries of a contents list, each a paragraph of its own, 11 points
  // apart in 11-point type: set at 11 points, not at the text's height,
  // which would add a point or two a line and push the page's end down.
  GlyphScript s;
  const char* entries[] = {"Introduction", "Starting the program", "Main menus", "File menu", "Edit menu"};
  for (int i = 0; i < 5; ++i) s.Words(i % 2 ? 96 : 72, 130 + 11 * i, entries[i], kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts().size(), 5u) << rec->Joined();
  for (const Para& p : rec->Paras) EXPECT_NEAR(p.LineSpacing, 11, 0.01) << p.Text;
}

TEST(FormatterPage, PageNumberFlushRightStaysOnItsLine) {
  // A foot with the page number flush with the text's right edge after a
  // tab: the tab stop leaves the number room before the line's end.
  GlyphScript s;
  s.Words(72, 130, "A line of body text that reaches over to the right edge of the text area here.", kBody, 540);
  const double numberWidth = GlyphScript::Advance(u'1', kBody) + GlyphScript::Advance(u'7', kBody);
  s.Words(72, 760, "Circles", kBody);
  s.Words(540 - numberWidth, 760, "17", kBody);
  auto rec = Convert(s);
  const Para* foot = nullptr;
  for (const Para& p : rec->Paras)
    if (p.Text.find("17") != std::string::npos) foot = &p;
  ASSERT_TRUE(foot) << rec->Joined();
  ASSERT_EQ(foot->Tabs.size(), 1u) << foot->Text;
  const std::vector<double> m = LastMargins(*rec);
  const double lineEnd = 612 - m[0] - m[2] - foot->RightIndent;
  EXPECT_LE(foot->Tabs[0] + numberWidth, lineEnd) << foot->Text << " " << m[0] << " " << m[2];
}

TEST(FormatterPage, AnOverfullPageClosesUpItsLines) {
  // Short lines, each a paragraph of its own, set closer than their font
  // size from the top of the page to its foot: at their text's height they
  // would run a hundred points past the page, so their lines close up, but
  // not below the font size.
  GlyphScript s;
  const TFont bold = MakeFont("Times New Roman", 11, true);
  for (int i = 0; i < 72; ++i)
    s.Words(i % 2 ? 96 : 72, 62 + 10 * i, i % 2 ? "Sub-entry" : "Entry of the list", bold);
  auto rec = Convert(s);
  ASSERT_GE(rec->Texts().size(), 70u) << rec->Joined();
  for (const Para& p : rec->Paras) {
    EXPECT_GE(p.LineSpacing, 10 - 0.01) << p.Text;
    EXPECT_LT(p.LineSpacing, 11.8) << p.Text;
  }
}
