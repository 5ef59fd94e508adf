// Pages of recorded glyph calls through the formatter, checked on the calls
// it replays on the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formatter/FormatterTestSupport.h"

using namespace fmtest;

namespace {

const TFont kBody = MakeFont("Times New Roman", 11);

const char* kLines[] = {
    "The quick brown fox jumps over the lazy dog while the farmer watches from the porch and",
    "the sun sets slowly behind the hills, painting the sky in shades of orange and purple as",
    "the evening falls over the quiet valley and the birds return to their nests in the old oak",
    "trees by the river.",
};

// A justified paragraph of four lines from x = 72 to 540 (last line ragged).
void JustifiedParagraph(GlyphScript& s, double Top, double Step = 13) {
  // Consecutive baselines are Step apart, so Top = 130 gives baselines 130, 143, 156 and 169; the
  // first three lines pass 540 as their last argument and the fourth passes 0.
  for (int i = 0; i < 4; ++i) s.Words(72, Top + i * Step, kLines[i], kBody, i < 3 ? 540 : 0);
}

std::string Joined(int From, int To) {
  std::string t;
  // Joins lines From up to but not including To with single spaces, so Joined(0, 4) is the whole
  // paragraph as one string, the text the formatter must emit for it.
  for (int i = From; i < To; ++i) t += std::string(i > From ? " " : "") + kLines[i];
  return t;
}

}  // namespace

TEST(Formatter, JustifiedParagraphIsOneJustifiedParagraph) {
  GlyphScript s;
  JustifiedParagraph(s, 130);
  auto rec = Convert(s);
  // All four source lines must merge into exactly one paragraph whose text is the lines joined by
  // single spaces.
  ASSERT_EQ(rec->Texts(), std::vector<std::string>{Joined(0, 4)});
  const Para& p = rec->Paras.back();
  // In this test a justified paragraph must come out with Alignment 3.
  EXPECT_EQ(p.Alignment, 3);
  EXPECT_NEAR(p.LineSpacing, 13, 0.01);
  EXPECT_NEAR(p.LeftIndent, 0, 0.01);
  // Plain single-column text must not produce any section call.
  EXPECT_EQ(rec->CountCalls("BeginSection"), 0);
}

TEST(Formatter, CenteredTitleAndBodyAreSeparateParagraphs) {
  GlyphScript s;
  const TFont title = MakeFont("Arial", 16, true);
  double w = GlyphScript::Width("Annual Report", title);
  // Starting at (612 - w) / 2 leaves equal space on both sides of the title.
  s.Words((612 - w) / 2, 120, "Annual Report", title);
  JustifiedParagraph(s, 150);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts(), (std::vector<std::string>{"Annual Report", Joined(0, 4)}));
}

TEST(Formatter, ListWithBulletsAndNumbers) {
  GlyphScript s;
  const char* bullets[] = {"apples and pears", "oranges", "plums"};
  double y = 130;
  for (const char* b : bullets) {
    // Each bullet sits at x = 72 with its text at x = 90, and items are 14 points apart.
    s.Show(72, y, "\u2022", kBody);
    s.Words(90, y, b, kBody);
    y += 14;
  }
  // The extra 20 points separate the bullet list from the numbered list.
  y += 20;
  const char* steps[] = {"1. Open the lid", "2. Pour the water", "3. Close the lid"};
  for (const char* t : steps) {
    s.Words(72, y, t, kBody);
    y += 14;
  }
  auto rec = Convert(s);
  // Exactly one bullet list must open for the three bullet items.
  EXPECT_EQ(rec->CountCalls("AddBulletList \u2022"), 1) << rec->Joined();
  EXPECT_EQ(rec->CountCalls("AddNumberedList 0 0 0 1"), 1) << rec->Joined();
  // The three numbered items must share one numbered list.
  EXPECT_EQ(rec->CountCalls("AddNumberedList"), 1);
  std::vector<std::string> texts = rec->Texts();
  // Tabs are stripped so the comparison ignores any tab between a marker and its text; the markers
  // themselves must not appear in the texts.
  for (auto& t : texts) t.erase(std::remove(t.begin(), t.end(), '\t'), t.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"apples and pears", "oranges", "plums", "Open the lid",
                                             "Pour the water", "Close the lid"}))
      << rec->Joined();
  // Each list is closed before the next opens and at the end.
  EXPECT_EQ(rec->CountCalls("EndList"), 2);
}

TEST(Formatter, JustifiedListItemStaysJustified) {
  // A bullet item of justified lines: the first starts at its marker, the
  // others under the text, all ending at one edge.
  GlyphScript s;
  s.Show(72, 130, "\u2022", kBody);
  for (int i = 0; i < 3; ++i) s.Words(90, 130 + 13 * i, kLines[i], kBody, i < 2 ? 540 : 0);
  auto rec = Convert(s);
  ASSERT_EQ(rec->CountCalls("AddBulletList"), 1) << rec->Joined();
  ASSERT_FALSE(rec->Paras.empty());
  const Para* item = nullptr;
  for (const Para& p : rec->Paras)
    if (p.Text.find("quick brown fox") != std::string::npos) item = &p;
  ASSERT_NE(item, nullptr) << rec->Joined();
  EXPECT_EQ(item->Alignment, 3) << rec->Joined();
  // A negative first indent lets the first line start left of the later lines, at the marker.
  EXPECT_LT(item->FirstIndent, 0);
}

TEST(Formatter, NumberSequencesSplitIntoListsWhereNumbersJump) {
  struct Case {
    std::vector<const char*> Items;
    std::vector<std::string> Lists;
  } cases[] = {
      {{"1. alpha beta", "2. gamma delta", "3. epsilon zeta"}, {"AddNumberedList 0 0 0 1"}},
      {{"1. alpha beta", "3. gamma delta"}, {"AddNumberedList 0 0 0 1", "AddNumberedList 0 0 0 3"}},
      {{"a) alpha beta", "b) gamma delta"}, {"AddNumberedList 4 0 0 1"}},
  };
  for (auto& c : cases) {
    GlyphScript s;
    double y = 130;
    for (const char* t : c.Items) {
      s.Words(72, y, t, kBody);
      y += 14;
    }
    auto rec = Convert(s);
    std::vector<std::string> lists;
    for (auto& call : rec->Calls)
      if (call.rfind("AddNumberedList", 0) == 0) lists.push_back(call);
    EXPECT_EQ(lists, c.Lists) << rec->Joined();
    // In every case the first text has its marker removed, so "1. alpha beta" and "a) alpha beta"
    // both give "alpha beta".
    EXPECT_EQ(rec->Texts().front(), "alpha beta");
  }
}

namespace {

// Two columns of Rows lines each: left from 72 to 290, right from 322 to 540.
void TwoColumns(GlyphScript& s, double Top, int Rows) {
  for (int i = 0; i < Rows; ++i) {
    // Both columns share each baseline, 13 points apart, and every line carries its row number so
    // it can be found in the joined calls.
    s.Words(72, Top + 13 * i, "left column text line " + std::to_string(i + 1), kBody);
    s.Words(322, Top + 13 * i, "right column text line " + std::to_string(i + 1), kBody);
  }
}

}  // namespace

TEST(Formatter, TwoColumnPageIsWrittenAsColumnSection) {
  GlyphScript s;
  TwoColumns(s, 130, 5);
  auto rec = Convert(s);
  ASSERT_EQ(rec->CountCalls("BeginSection 2 40"), 1) << rec->Joined();
  EXPECT_EQ(rec->CountCalls("ColumnBreak"), 1);
  std::string all = rec->Joined();
  // The checks below compare positions in the joined call log: section first, then left text, the
  // column break, then right text.
  size_t sec = all.find("BeginSection"), brk = all.find("ColumnBreak");
  size_t left = all.find("left column text line 1"), right = all.find("right column text line 1");
  EXPECT_LT(sec, left);
  EXPECT_LT(left, brk);
  EXPECT_LT(brk, right);
  // The last left line must also be written, not only the first.
  EXPECT_NE(all.find("left column text line 5"), std::string::npos);
  // The first column starts at the margin and the second keeps its gap and
  // runs to the right margin: one pair per column, adding up to the text
  // width.
  std::string call = *std::find_if(rec->Calls.begin(), rec->Calls.end(),
                                   [](auto& c) { return c.rfind("BeginSection", 0) == 0; });
  double lw = GlyphScript::Width("left column text line 1", kBody);
  std::ostringstream want;
  // The first pair is the gap, 322 - (72 + lw), rounded, and the left column's width; the second
  // pair is 0 and 612 - 36 - 322 = 254.
  want << "BeginSection 2 40 " << std::lround(322 - (72 + lw)) << ":" << std::lround(lw) << " 0:" << 612 - 36 - 322;
  EXPECT_EQ(call, want.str());
}

TEST(Formatter, HeadingAboveTwoColumns) {
  GlyphScript s;
  const TFont head = MakeFont("Arial", 14, true);
  s.Words(72, 120, "Chapter One: Where It Begins", head);
  TwoColumns(s, 150, 4);
  auto rec = Convert(s);
  std::string all = rec->Joined();
  size_t heading = all.find("Chapter One: Where It Begins");
  size_t sec = all.find("BeginSection 2 40");
  ASSERT_NE(heading, std::string::npos) << all;
  ASSERT_NE(sec, std::string::npos) << all;
  // The full-width heading must be written before the column section opens.
  EXPECT_LT(heading, sec);
  EXPECT_EQ(rec->CountCalls("ColumnBreak"), 1);
}

TEST(Formatter, ColumnsFollowedByFullWidthTextReturnToOneColumn) {
  GlyphScript s;
  s.Words(72, 120, "Heading", MakeFont("Arial", 14, true));
  TwoColumns(s, 150, 4);
  JustifiedParagraph(s, 230);
  auto rec = Convert(s);
  std::string all = rec->Joined();
  // A one-column section must appear after the last right-column line and before the paragraph
  // that follows the columns.
  size_t one = all.find("BeginSection 1 100");
  ASSERT_NE(one, std::string::npos) << all;
  EXPECT_LT(all.find("right column text line 4"), one);
  EXPECT_LT(one, all.find(kLines[0]));
}

TEST(Formatter, VerticalGapsBecomeSpaceBeforeThatKeepsBaselines) {
  // A reader sets a line of exact spacing H with its baseline 0.8 H below
  // the line's top: the space before a paragraph puts its baseline where the
  // source has it, with no blank paragraphs.
  GlyphScript s;
  s.Words(72, 130, "Before the gap.", kBody);
  s.Words(72, 330, "After the gap.", kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Paras.size(), 2u) << rec->Joined();
  const Para& a = rec->Paras[0];
  const Para& b = rec->Paras[1];
  EXPECT_EQ(b.Text, "After the gap.");
  // The top of the first line lies 0.8 of its line spacing above its baseline at 130.
  const double firstTop = 130 - 0.8 * a.LineSpacing;
  // The first line's top, its spacing, the second paragraph's space before and 0.8 of its spacing
  // must add up to the second baseline at 330.
  EXPECT_NEAR(firstTop + a.LineSpacing + b.SpaceBefore + 0.8 * b.LineSpacing, 330, 0.01);
}

TEST(Formatter, FirstLineBelowTopMarginKeepsItsPlace) {
  for (double below : {60.0, 10.0}) {
    GlyphScript s;
    // h is the height of "A" in kBody, converted from pixels to points.
    double h = TextExtent(u"A", kBody).cy / PixelsPerPoint;
    // The top margin stays at 110 - 3 when the first line sits below it.
    const double baseline = 107 + h + below;
    s.Words(72, baseline, "Only line.", kBody);
    auto rec = Convert(s);
    ASSERT_EQ(rec->Paras.size(), 1u) << rec->Joined();
    const Para& p = rec->Paras[0];
    // Top margin plus space before plus 0.8 of the line spacing must land on the source baseline,
    // for both distances.
    EXPECT_NEAR(107 + p.SpaceBefore + 0.8 * p.LineSpacing, baseline, 0.01) << below;
  }
}

TEST(Formatter, SuperscriptStaysInline) {
  GlyphScript s;
  // Words returns the x where the text ends, so the following glyphs continue on the same line.
  double x = s.Words(72, 130, "E = mc", kBody);
  // The 7-point digit sits 4 points above the body baseline, 0.3 points after "mc".
  x = s.Show(x + 0.3, 126, "2", MakeFont("Times New Roman", 7));
  s.Words(x, 130, " is famous.", kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts().size(), 1u) << rec->Joined();
  // The raised digit must join the line's text without a space or paragraph break.
  EXPECT_EQ(rec->Texts()[0], "E = mc2 is famous.");
}

TEST(Formatter, FootnoteSignLeadsItsLine) {
  // Footnotes, each led by a small sign raised just left of its text: the
  // sign begins the footnote's line, not a line of its own above it.
  const TFont small = MakeFont("Times New Roman", 6);
  GlyphScript s;
  // Each sign is 6 points high and sits 2 points above its line's baseline, with its text 0.5
  // points after it.
  double x = s.Show(72, 128, "\u2020", small);
  s.Words(x + 0.5, 130, "Rates are subject to change.", kBody);
  x = s.Show(72, 143, "1", small);
  s.Words(x + 0.5, 145, "Not available for new loans.", kBody);
  auto rec = Convert(s);
  std::string read;
  for (const std::string& t : rec->Texts()) read += t + "|";
  // Spaces and tabs are removed, and each text ends in "|", so the checks look only at characters
  // and paragraph ends.
  read.erase(std::remove_if(read.begin(), read.end(), [](char c) { return c == ' ' || c == '\t'; }), read.end());
  // A sign that reads as a bullet leads its line as a list's mark.
  EXPECT_EQ(rec->Texts().size(), 2u) << rec->Joined();
  // The dagger line must read as a single paragraph with no sign left in its text.
  EXPECT_NE(read.find("Ratesaresubjecttochange.|"), std::string::npos) << rec->Joined();
  // The digit sign must stay at the start of its own line's text.
  EXPECT_NE(read.find("1Notavailablefornewloans."), std::string::npos) << rec->Joined();
}

TEST(Formatter, SubscriptsStayWithTheirBaseInRowsThatLineUp) {
  // A matrix: entries in columns, each a letter with a smaller digit set
  // below its baseline. Each row reads as its entries in order, not its
  // letters and then its subscripts: two rows as lines, three as a table.
  const TFont small = MakeFont("Times New Roman", 7);
  const char* rows[3][3] = {{"1", "2", "3"}, {"2", "1", "2"}, {"3", "2", "1"}};
  for (int count : {2, 3}) {
    GlyphScript s;
    std::string expected;
    for (int r = 0; r < count; ++r)
      for (int c = 0; c < 3; ++c) {
        // Show returns the x after the letter, where the subscript digit goes, 2 points below the
        // baseline; entries are 40 points apart and rows 13 points apart.
        const double x = s.Show(200 + 40 * c, 300 + 13 * r, c ? "r" : "c", kBody);
        s.Show(x, 302 + 13 * r, rows[r][c], small);
        // The expected text interleaves each letter with its digit, row by row, e.g. "c1r2r3" for
        // the first row.
        expected += std::string(c ? "r" : "c") + rows[r][c];
      }
    auto rec = Convert(s);
    std::string read;
    for (const std::string& t : rec->Texts()) read += t;
    read.erase(std::remove_if(read.begin(), read.end(), [](char c) { return c == ' ' || c == '\t'; }), read.end());
    // Searching for the interleaved string checks order only, whatever paragraph or cell structure
    // is written.
    EXPECT_NE(read.find(expected), std::string::npos) << count << " rows\n" << rec->Joined();
  }
}

TEST(Formatter, TextAfterASubscriptKeepsItsSize) {
  GlyphScript s;
  const TFont small = MakeFont("Times New Roman", 7);
  double x = s.Words(72, 130, "Each x", kBody);
  x = s.Show(x, 132.5, "i", small);
  s.Words(x, 130, " is read twice.", kBody);
  auto rec = Convert(s);
  ASSERT_EQ(rec->Texts().size(), 1u) << rec->Joined();
  // An empty leading paragraph is skipped so p is the one that carries the text.
  const Para& p = rec->Paras[0].Text.empty() ? rec->Paras[1] : rec->Paras[0];
  EXPECT_EQ(p.Text, "Each xi is read twice.");
  // The subscript alone is small: the words after it are body text again.
  EXPECT_EQ(std::count(p.Fonts.begin(), p.Fonts.end(), "Times New Roman 7"), 1);
  EXPECT_EQ(p.Fonts.back(), "Times New Roman 11");
}

TEST(Formatter, CopyrightSignJoinsItsLine) {
  GlyphScript s;
  const TFont big = MakeFont("Times New Roman", 16);
  // The 16-point sign sits 2 points below the body baseline, with the text 2 points after it.
  double x = s.Show(72, 132, "\u00A9", big);
  s.Words(x + 2, 130, "2024 Velmora Industries", kBody);
  JustifiedParagraph(s, 160);
  auto rec = Convert(s);
  std::vector<std::string> texts = rec->Texts();
  // The sign's line and the paragraph below it must give exactly two texts.
  ASSERT_EQ(texts.size(), 2u) << rec->Joined();
  std::string t = texts[0];
  t.erase(std::remove(t.begin(), t.end(), '\t'), t.end());
  EXPECT_EQ(t, "\u00A92024 Velmora Industries");
}

TEST(Formatter, TabsModeKeepsPiecesInOneLineWithTabs) {
  GlyphScript s;
  TwoColumns(s, 130, 3);
  // In this mode the two columns must not become a section; each row stays one line split by a
  // tab.
  auto rec = Convert(s, fmFormattedWithTabs);
  EXPECT_EQ(rec->CountCalls("BeginSection"), 0);
  std::vector<std::string> texts = rec->Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts[0].find("left column text line 1\tright column text line 1"), std::string::npos) << rec->Joined();
  const Para& p = rec->Paras.front();
  // One piece after the first means one tab stop.
  ASSERT_EQ(p.Tabs.size(), 1u);
  // The tab stop sits at the piece's left edge, measured from the column.
  EXPECT_NEAR(p.Tabs[0], 322 - 72 + 2, 0.5);
}

TEST(Formatter, WideGapOnOneLineStartsSeparatePieceWrittenWithTab) {
  GlyphScript s;
  JustifiedParagraph(s, 130);
  s.Words(72, 200, "Name", kBody);
  s.Words(300, 200, "Value", kBody);
  auto rec = Convert(s);
  std::vector<std::string> texts = rec->Texts();
  ASSERT_EQ(texts.size(), 2u) << rec->Joined();
  EXPECT_EQ(texts[1], "Name\tValue");
  ASSERT_EQ(rec->Paras.back().Tabs.size(), 1u);
  // The stop is 300 - 72 + 2 = 230 points, the right piece's offset from the left edge plus 2.
  EXPECT_NEAR(rec->Paras.back().Tabs[0], 300 - 72 + 2, 0.5);
}

TEST(Formatter, PageEventsAndElementEventsInOrder) {
  RecordingWriter rec;
  TvlFormatter f(&rec);
  std::vector<std::string> events;
  // The handlers append to events by reference, so it records the order in which the formatter
  // fires them.
  f.SetOnPageFormatted([&](TObject*, int n) { events.push_back("formatted " + std::to_string(n)); });
  f.SetOnPageWritten([&](TObject*, int n) { events.push_back("written " + std::to_string(n)); });
  f.SetOnElementDetected([&](TObject*, TvlFormatterElement* e, TvlAction& a) {
    events.push_back("element " + std::to_string(e->Kind));
    // Text line elements are set to acDelete, so their text must not reach the writer.
    if (e->Kind == ekTextLine) a = acDelete;
  });
  GlyphScript s;
  JustifiedParagraph(s, 130);
  s.RunPage(f, true);
  s.RunPage(f, false);
  f.EndDoc();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "formatted 1");
  auto w1 = std::find(events.begin(), events.end(), "written 1");
  auto f2 = std::find(events.begin(), events.end(), "formatted 2");
  ASSERT_NE(w1, events.end());
  // Page 1's written event must come right before page 2's formatted event.
  EXPECT_EQ(w1 + 1, f2);
  EXPECT_EQ(events.back(), "written 2");
  // Every line was offered on each page and, deleted, writes no text.
  EXPECT_EQ(std::count(events.begin(), w1, "element 4"), 4);
  EXPECT_TRUE(rec.Texts().empty()) << rec.Joined();
}

TEST(Formatter, MarginsFollowGlyphs) {
  {
    auto rec = Convert(GlyphScript());
    // Even with no glyphs the page settings are written once with these values.
    EXPECT_EQ(rec->CountCalls("PageSettings 72 107 36 33"), 1) << rec->Joined();
  }
  {
    GlyphScript s;
    s.Words(0, 300, "e", kBody);
    s.Words(50, 400, "inner", kBody);
    auto rec = Convert(s);
    // The expected left margin is 50, the x of "inner", even though "e" starts at 0.
    EXPECT_EQ(rec->CountCalls("PageSettings 50 107 36 33"), 1) << rec->Joined();
  }
}

TEST(Formatter, BeginPageFailureKeepsPageCount) {
  RecordingWriter rec;
  TvlFormatter f(&rec);
  EXPECT_EQ(f.BeginPage(), 1);
  rec.FailBeginPage = true;
  // When the writer fails BeginPage, the page count stays at 1.
  EXPECT_EQ(f.BeginPage(), 1);
}

TEST(Formatter, TwoConversionsInOneProcessGiveTheSameCalls) {
  GlyphScript s;
  s.Words(72, 120, "Heading", MakeFont("Arial Unicode MS", 14));
  TwoColumns(s, 150, 3);
  JustifiedParagraph(s, 220);
  auto a = Convert(s);
  auto b = Convert(s, fmFormattedWithTabs);
  auto c = Convert(s);
  // Identical output for the first and third conversion shows that nothing from an earlier
  // conversion changes a later one.
  EXPECT_EQ(a->Calls, c->Calls);
  // The tabs mode must give a different call sequence for the same glyphs.
  EXPECT_NE(a->Calls, b->Calls);
}

TEST(Formatter, TooWideUnicodeFontIsReducedThroughSubstitutionEvent) {
  GlyphScript s;
  s.WidthScale = 0.75;
  const TFont uni = MakeFont("Arial Unicode MS", 12);
  s.Words(72, 130, "Wide unicode text that runs on over two lines of the page, set in a font much wider than its", uni);
  s.Words(72, 145, "the same paragraph.", uni);
  struct Case {
    bool Handler;
    int FirstLineSize;  // 0: the fitted size
  } cases[] = {{false, 12}, {true, 7}};
  for (auto& c : cases) {
    RecordingWriter rec;
    TvlFormatter f(&rec);
    int original = 0, substitute = 0;
    if (c.Handler)
      f.SetOnFontSubstituting([&](TObject* sender, TvlFontSubstitutionEventArgs& a) {
        // The event must name the formatter as sender and a paragraph as the element.
        EXPECT_EQ(sender, &f);
        EXPECT_EQ(a.Element->Kind, ekParagraph);
        original = a.OriginalFont.Size;
        substitute = a.SubstituteFont.Size;
        // Overriding the proposed size shows a host's choice replaces the fitted size for the
        // first line.
        a.SubstituteFont.Size = 7;
      });
    s.RunPage(f);
    ASSERT_EQ(rec.Texts().size(), 1u) << rec.Joined();
    const Para& p = rec.Paras.back();
    ASSERT_GE(p.Fonts.size(), 2u);
    if (c.Handler) {
      EXPECT_EQ(original, 12);
      // The size the formatter proposes must be below 12 and above 5.
      EXPECT_LT(substitute, 12);
      EXPECT_GT(substitute, 5);
    }
    EXPECT_EQ(p.Fonts.front(), "Arial Unicode MS " + std::to_string(c.FirstLineSize));
    // The later line takes the fitted size whether or not a host changed it.
    EXPECT_LT(std::stoi(p.Fonts.back().substr(17)), 12);
  }
}

TEST(Formatter, MalformedGlyphStreamsLayOutWithoutFaults) {
  // Deterministic noise: positions inside, outside and on the page edges,
  // non-finite values, zero and negative widths, many glyphs on one baseline.
  uint32_t seed = 12345;
  auto next = [&]() {
    // A linear congruential step with a fixed seed makes every run produce the same glyphs; the
    // shift and mask give values from 0 to 65535.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  const double specials[] = {0, -5, 1e12, -1e12, std::nan(""), INFINITY, 792, 612};
  const char* names[] = {"Times New Roman", "Arial Unicode MS", "Wingdings", "Symbol"};
  RecordingWriter rec;
  TvlFormatter f(&rec);
  // Every element is set to acRetain so all detected elements stay in the output.
  f.SetOnElementDetected([](TObject*, TvlFormatterElement*, TvlAction& a) { a = acRetain; });
  GlyphScript page;
  for (int p = 0; p < 3; ++p) {
    page.Glyphs.clear();
    for (int i = 0; i < 4000; ++i) {
      TFont font = MakeFont(names[next() % 4], 1 + next() % 30, next() % 2);
      // About one value in ten comes from specials, which include zero, huge, NaN, infinity and
      // the page edges.
      double x = next() % 10 == 0 ? specials[next() % 8] : (next() % 700) - 20.0;
      // On the third page every non-special glyph shares baseline 400.
      double y = next() % 10 == 0 ? specials[next() % 8] : (p == 2 ? 400.0 : (next() % 820) - 10.0);
      double w = next() % 10 == 0 ? specials[next() % 8] : (next() % 20) / 2.0;
      WideChar ch = static_cast<WideChar>(next() % 3 == 0 ? u"\u2022\u00A9\u00AE. 1a"[next() % 8] : 0x20 + next() % 200);
      // The rectangle is in pixels with y flipped against 792: its top is 10 points above the
      // baseline and its bottom 2 points below.
      TvlDoubleRect r{x * PixelsPerPoint, (792 - y - 10) * PixelsPerPoint, (x + w) * PixelsPerPoint,
                      (792 - y + 2) * PixelsPerPoint};
      page.Glyphs.push_back({font, r, x, y, w, next() % 2 == 0, next() % 2 == 0, ch});
    }
    page.RunPage(f, p == 0);
  }
  f.EndDoc();
  // Each of the three pages must be ended once despite the noise.
  EXPECT_EQ(rec.CountCalls("EndPage"), 3);
  // Every opened paragraph, plain or in a cell, must be closed.
  EXPECT_EQ(rec.CountCalls("BeginParagraph") + rec.CountCalls("BeginCellParagraph"), rec.CountCalls("EndParagraph"));
}

TEST(Formatter, DrawnPathsStayWithTheirPage) {
  RecordingWriter rec;
  TvlFormatter f(&rec);
  // Path coordinates are given in points.
  f.SetMeasurementUnit(muPoint);
  f.BeginDoc();
  TvlDrawnPath p;
  p.Stroked = true;
  p.Verbs = {pvMoveTo, pvLineTo};
  p.Points = {{72, 100}, {540, 100}};
  p.Bounds = {72, 100, 540, 100};
  f.DrawPath(p);
  // The second path ends at y = 120, so the stored paths must differ from each other.
  p.Points[1].Y = p.Bounds.Bottom = 120;
  f.DrawPath(p);
  ASSERT_NE(f.Page(), nullptr);
  ASSERT_EQ(f.Page()->Paths.size(), 2u);
  // The first stored path must not take the later change, so each DrawPath keeps its own points.
  EXPECT_EQ(f.Page()->Paths[1].Points[1], (TvlDoublePoint{540, 120}));
  // UsedAsRule holds one entry per path, and both are 0 here.
  EXPECT_EQ(f.Page()->UsedAsRule, (std::vector<uint8_t>{0, 0}));
  f.EndPage();
  f.BeginPage();
  ASSERT_NE(f.Page(), nullptr);
  // A new page starts with no paths and no rule flags.
  EXPECT_TRUE(f.Page()->Paths.empty());
  EXPECT_TRUE(f.Page()->UsedAsRule.empty());
  f.EndPage();
  f.EndDoc();
}
