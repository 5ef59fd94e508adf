// The layout dump: a page's element tree and the layout's reasons, as the
// command line's --dump-layout writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/FormatterTestSupport.h"
#include "formatter/vlFormatterDump.h"
#include "pdf/core/PDWarning.h"

using namespace fmtest;

namespace {

const TFont kBody = MakeFont("Arial", 10);

struct Dumped {
  std::vector<std::string> Pages;
};

// Lays the script's page out and returns the JSON of each page.
Dumped Dump(const GlyphScript& Script) {
  RecordingWriter rec;
  TvlFormatter f(&rec);
  vlfmt::TvlLayoutTrace trace;
  Dumped out;
  f.SetLayoutTrace(&trace);
  f.SetOnPageLaidOut([&](const TvlFormatterPage& Page) {
    out.Pages.push_back(vlfmt::LayoutJson(Page, trace.Reasons));
    trace.Reasons.clear();
  });
  Script.RunPage(f);
  f.EndDoc();
  return out;
}

}  // namespace

TEST(FormatterDump, ParagraphsLinesAndRunsOfAPage) {
  GlyphScript s;
  s.Words(72, 120, "Field notes", kBody);
  s.Words(72, 150, "The wind vane on the roof of the old station house was replaced by", kBody, 576);
  s.Words(72, 162, "in April and reads true.", kBody);
  const Dumped d = Dump(s);
  ASSERT_EQ(d.Pages.size(), 1u);
  const std::string& j = d.Pages[0];
  EXPECT_EQ(j.rfind("{\"page\":1,\"width\":612,\"height\":792,", 0), 0u) << j;
  EXPECT_NE(j.find("\"kind\":\"flow\""), std::string::npos) << j;
  // The two lines of the second paragraph, each with its baseline and run.
  EXPECT_NE(j.find("\"baseline\":150,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"runs\":[{\"text\":\"The wind vane on the roof of the old station house was replaced by\",\"left\":72,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"text\":\"in April and reads true.\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"align\":\"left\",\"lineSpacing\":11.25,\"spaceBefore\":"), std::string::npos) << j;
  EXPECT_NE(j.find("\"font\":\"Arial\",\"size\":10"), std::string::npos) << j;
}

TEST(FormatterDump, TablesFoundAndRefusedSayWhy) {
  GlyphScript s;
  // A ruled table of three rows and two columns.
  s.Grid({72, 200, 330}, {100, 118, 136, 154});
  const char* cells[3][2] = {{"Station", "Rain"}, {"Millbridge", "52.7"}, {"Orchard", "48.1"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) s.Words(c == 0 ? 76 : 204, 112 + 18 * r, cells[r][c], kBody);
  // A box divided in two around two notes: one row of boxes is a frame.
  s.Grid({72, 306, 540}, {300, 340});
  s.Words(80, 320, "A boxed note stands here.", kBody);
  s.Words(314, 320, "Another note beside it.", kBody);
  const Dumped d = Dump(s);
  ASSERT_EQ(d.Pages.size(), 1u);
  const std::string& j = d.Pages[0];
  EXPECT_NE(j.find("\"ruled grid: 3 x 2, text in 6 of 6 blocks\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"kind\":\"table\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"rows\":3,\"cols\":2"), std::string::npos) << j;
  EXPECT_NE(j.find("\"text\":\"Millbridge\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"grid refused: 1 x 2 cells\""), std::string::npos) << j;
}

TEST(FormatterDump, PagesWithTablesHaveTheirRunningHead) {
  RecordingWriter rec;
  TvlFormatter f(&rec);
  for (int page = 0; page < 2; ++page) {
    GlyphScript s;
    s.Words(72, 60, "Weather station report", kBody);
    s.Grid({72, 200, 330}, {100, 118, 136, 154});
    const char* cells[3][2] = {{"Station", "Rain"}, {"Millbridge", "52.7"}, {"Orchard", "48.1"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) s.Words(c == 0 ? 76 : 204, 112 + 18 * r, cells[r][c], kBody);
    s.RunPage(f, page == 0);
  }
  f.EndDoc();
  int heads = 0;
  for (const Para& p : rec.Paras) heads += p.Where == "header" && p.Text == "Weather station report";
  EXPECT_EQ(heads, 1) << rec.Joined();
}

TEST(FormatterDump, LayoutLimitsAreWarnings) {
  GlyphScript s;
  s.Words(72, 60, "A chart of many marks", kBody);
  // Marks in alternating colours, each a shape of its own: past the page's
  // shape budget, the drawing becomes one picture.
  for (int i = 0; i < 200; ++i) s.Line(72 + 2 * i, 100, 72 + 2 * i, 140, 1, i % 2 ? clRed : clBlue);
  std::vector<std::string> warnings;
  TvlWarningScope scope([&](TvlWarningKind Kind, const AnsiString& Detail) {
    if (Kind == wkLayoutLimit) warnings.push_back(Detail);
  });
  Dump(s);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("drawing written as one picture: ", 0), 0u) << warnings[0];
}

TEST(FormatterDump, RightToLeftParagraphsAreAlignedFromTheRight) {
  // Hebrew set justified from the right edge at 540: the first line
  // indented 20 from it, the last ending short of the left edge. Drawn
  // left to right, as a page draws it.
  const TFont hebrew = MakeFont("DejaVu Sans", 10);
  const std::string words = "\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9 ";  // two words, as seen
  std::string full, last = words + words;
  for (int i = 0; i < 6; ++i) full += words;
  full.pop_back();
  last.pop_back();
  GlyphScript s;
  s.Words(72, 150, full, hebrew, 520);
  s.Words(72, 162, full, hebrew, 540);
  s.Words(540 - GlyphScript::Width(last, hebrew), 174, last, hebrew);
  const Dumped d = Dump(s);
  ASSERT_EQ(d.Pages.size(), 1u);
  const std::string& j = d.Pages[0];
  EXPECT_NE(j.find("\"align\":\"justify\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"firstIndent\":20,\"rtl\":true"), std::string::npos) << j;
}

TEST(FormatterDump, ARightToLeftLineThatWrappedStaysInItsParagraph) {
  // Four Hebrew lines set from the right edge at 540. The third ends 30
  // short of the left edge; the fourth's first word (its rightmost, read
  // first) is too wide for that room, so the source wrapped it there: one
  // paragraph. Its leftmost word, the last read, would have fitted.
  const TFont hebrew = MakeFont("DejaVu Sans", 10);
  // Words of 1 to 7 letters in a different order on each line, so that no
  // gaps line up into columns.
  auto line = [](int Start, int Count) {
    std::string t;
    for (int i = 0; i < Count; ++i) {
      const int n = 1 + (Start + 3 * i) % 7;
      for (int k = 0; k < n; ++k) t += vl::WideToUtf8(WideString(1, static_cast<WideChar>(0x05D0 + (i + k) % 20)));
      t += ' ';
    }
    t.pop_back();
    return t;
  };
  const std::string words = "\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9 ";
  const std::string fourth = "\u05D0 " + words + "\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7";
  GlyphScript s;
  s.Words(72, 150, line(0, 17), hebrew, 540);
  s.Words(72, 162, line(2, 17), hebrew, 540);
  s.Words(102, 174, line(5, 15), hebrew, 540);
  s.Words(540 - GlyphScript::Width(fourth, hebrew), 186, fourth, hebrew);
  const Dumped d = Dump(s);
  ASSERT_EQ(d.Pages.size(), 1u);
  const std::string& j = d.Pages[0];
  const size_t first = j.find("\"baseline\":150"), last = j.find("\"baseline\":186");
  ASSERT_NE(first, std::string::npos) << j;
  ASSERT_NE(last, std::string::npos) << j;
  EXPECT_EQ(j.substr(first, last - first).find("\"align\""), std::string::npos) << j;
}
