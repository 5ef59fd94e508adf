// The formatter's small geometric and text tests, and glyph collection.
#include <gtest/gtest.h>

#include "formatter/FormatterTestSupport.h"
#include "formatter/vlFormatterLines.h"

using namespace vlfmt;
using namespace fmtest;

// A fresh rect's zero Left and Top count as unset, so the first call takes its values as they are.
// The second call then keeps the outer edges: Left drops from 10 to 5, Top stays 20 rather than
// 25, Right stays 30 rather than 25, and Bottom stays 40 rather than 35.
TEST(FormatterElements, RectExtendTreatsZeroLeftAndTopAsUnset) {
  TvlFormatterRect r;
  r.Extend(40, 30, 20, 10);
  EXPECT_EQ(std::vector<double>({r.Left, r.Top, r.Right, r.Bottom}), std::vector<double>({10, 20, 30, 40}));
  r.Extend(35, 25, 25, 5);
  EXPECT_EQ(std::vector<double>({r.Left, r.Top, r.Right, r.Bottom}), std::vector<double>({5, 20, 30, 40}));
}

// Each case shows the gap cut into filler paragraphs of at most 10 points, with the remainder
// last: 25 gives 10, 10 and 5, and 30 gives three 10s. A zero or negative gap gives no fillers at
// all.
TEST(FormatterElements, FillerParagraphsReproduceGap) {
  struct Case {
    double Gap;
    std::vector<double> Spacings;
  } cases[] = {{25, {10, 10, 5}}, {30, {10, 10, 10}}, {8, {8}}, {0, {}}, {-4, {}}};
  for (auto& c : cases) {
    std::vector<std::unique_ptr<TvlFormatterParagraph>> list;
    // Each filler holds one line, a single space in Times New Roman, with its LineSpacing carrying
    // its share of the gap.
    MakeFillerParagraphs(list, nullptr, c.Gap);
    std::vector<double> got;
    for (auto& p : list) {
      got.push_back(p->LineSpacing);
      EXPECT_TRUE(p->IsFiller);
      ASSERT_EQ(p->Count(), 1);
      EXPECT_EQ(p->Lines[0]->GetLineText(), " ");
      EXPECT_EQ(p->Lines[0]->Texts[0]->Font.Name, "Times New Roman");
    }
    EXPECT_EQ(got, c.Spacings) << c.Gap;
  }
}

TEST(FormatterElements, LineTextAccessAndDuplicates) {
  TvlFormatterTextLine line;
  // The runs are added in order, so the line's text reads them as stored until duplicates are
  // removed.
  auto add = [&](const char16_t* t, double left) {
    auto r = std::make_unique<TvlFormatterText>();
    r->Text = t;
    r->Left = left;
    line.AddText(std::move(r));
  };
  // "Bo" starts at the same Left as "Bold" and is a prefix of it. RemoveDuplicates drops it,
  // turning "BoldBo text" into "Bold text".
  add(u"Bold", 10);
  add(u"Bo", 10);
  add(u" text", 40);
  // An index equal to Count() is one past the last run and yields nullptr.
  EXPECT_EQ(line.GetText(line.Count()), nullptr);
  EXPECT_EQ(line.GetLineText(), "BoldBo text");
  line.RemoveDuplicates();
  EXPECT_EQ(line.GetLineText(), "Bold text");
}

// ListNumber and Column are checked separately and can disagree. "10." is no list number while
// collecting, yet it still scores column 2 as a numbered marker. Column 1 marks a symbol bullet, 2
// a number or letter with punctuation, and 0 plain text.
TEST(FormatterLines, MarkerTests) {
  struct Case {
    const char16_t* Text;
    bool ListNumber;  // while collecting, on the first run
    int Column;       // column list test on the first word
  } cases[] = {
      {u"\u2022", true, 1}, {u"1.", true, 2},     {u"a)", true, 2},   {u"10.", false, 2},
      {u"1. Intro", false, 0}, {u"-", true, 1},   {u"ab", false, 0},  {u"x", false, 0},
      {u"0.", false, 0},    {u"Z.", true, 2},     {u"word", false, 0},
      // A listing's comment or prompt, an amount: text, not a bullet.
      {u"#", false, 0},     {u"$", false, 0},     {u"\u20AC", false, 0}, {u"*", true, 1},
  };
  TFont plain = MakeFont("Times New Roman", 11);
  for (auto& c : cases) {
    EXPECT_EQ(ListNumberTest(c.Text), c.ListNumber) << vl::WideToUtf8(c.Text);
    EXPECT_EQ(ColumnListTest(c.Text, plain), c.Column) << vl::WideToUtf8(c.Text);
  }
  TFont symbol = MakeFont("Symbol", 11);
  // In a Symbol font even a plain letter scores as a bullet.
  EXPECT_EQ(ColumnListTest(u"x", symbol), 1);
}

// FindColumn gives the index of the range holding [L, R], or -1 when the span crosses two ranges,
// lies outside all of them, or the list is empty.
TEST(FormatterLines, FindColumnAmongRanges) {
  std::vector<TvlFormatterRect> two = {{72, 0, 290, 0}, {322, 0, 540, 0}};
  std::vector<TvlFormatterRect> three = {{72, 0, 200, 0}, {220, 0, 380, 0}, {400, 0, 540, 0}};
  struct Case {
    const std::vector<TvlFormatterRect>* Ranges;
    double L, R;
    int Want;
  } cases[] = {
      {&two, 72, 250, 0},    {&two, 330, 500, 1}, {&two, 72, 540, -1}, {&two, 100, 330, -1},
      {&two, 600, 650, -1},  {&three, 230, 370, 1}, {&three, 205, 215, 0}, {&three, 410, 560, 2},
  };
  std::vector<TvlFormatterRect> one = {{72, 0, 290, 0}};
  EXPECT_EQ(FindColumn({}, 10, 20), -1);
  // Edges a fraction of a point inside the range still count as inside.
  EXPECT_EQ(FindColumn(one, 72.4, 289.6), 0);
  EXPECT_EQ(FindColumn(one, 72, 300), -1);
  for (auto& c : cases) EXPECT_EQ(FindColumn(*c.Ranges, c.L, c.R), c.Want) << c.L << " " << c.R;
}

TEST(FormatterLines, SideBySide) {
  // Each line is built from its left, right, top and height, as the SideBySide cases need.
  auto line = [](double left, double right, double top, double height) {
    auto l = std::make_unique<TvlFormatterTextLine>();
    l->Left = left;
    l->Top = top;
    l->SetHeight(height);
    l->SetRight(right);
    return l;
  };
  auto a = line(72, 290, 100, 12);
  // Lines are side by side when their vertical bands overlap within the tolerance of 2 and their
  // horizontal spans do not. A top 14 lower counts as the next line down.
  EXPECT_TRUE(SideBySide(*a, *line(72, 290, 100, 12), 2));    // same baseline
  EXPECT_TRUE(SideBySide(*a, *line(322, 540, 104, 12), 2));   // overlapping bands, apart
  EXPECT_FALSE(SideBySide(*a, *line(100, 540, 104, 12), 2));  // overlapping horizontally
  EXPECT_FALSE(SideBySide(*a, *line(322, 540, 114, 12), 2));  // next line down
}

namespace {

// The collector must start a page, here 792 points high, before any glyph is collected. Play feeds
// each scripted glyph with all its continuation flags.
struct Collected {
  std::unique_ptr<TvlFormatterPage> Page = std::make_unique<TvlFormatterPage>();
  TvlGlyphCollector C;
  Collected() { C.StartPage(Page.get(), 792); }
  void Play(const GlyphScript& s) {
    for (auto& g : s.Glyphs) C.Collect(g.Font, g.Rect, g.X, g.Y, g.Width, g.ContinuesString, g.ContinuesShow, g.Ch, 0);
  }
  // Runs lists one string per collected line, with its runs joined by '|', so a font change shows
  // up as a separator.
  std::vector<std::string> Runs() const {
    std::vector<std::string> out;
    for (auto& l : Page->Lines) {
      std::string s;
      for (auto& r : l->Texts) {
        if (!s.empty()) s += '|';
        s += vl::WideToUtf8(r->Text);
      }
      out.push_back(s);
    }
    return out;
  }
};

}  // namespace

TEST(FormatterLines, GlyphsJoinIntoRunsAndLines) {
  const TFont f = MakeFont("Times New Roman", 11);
  const TFont b = MakeFont("Times New Roman", 11, true);
  struct Step {
    double Dx;  // distance from the previous piece's end
    double Baseline;
    const char* Text;
    TFont Font;
  };
  struct Case {
    std::vector<Step> Steps;
    std::vector<std::string> Lines;
  } cases[] = {
      {{{0, 100, "ab", f}, {1, 100, "cd", f}}, {"abcd"}},          // 1 pt apart: no space
      {{{0, 100, "ab", f}, {5, 100, "cd", f}}, {"ab cd"}},         // wider than a space: one space
      {{{0, 100, "ab", f}, {1, 100, "cd", b}}, {"ab|cd"}},         // font change: new run
      {{{0, 100, "ab", f}, {60, 100, "cd", f}}, {"ab", "cd"}},     // big gap: new line, same baseline
      {{{0, 100, "ab", f}, {1, 97, "2", f}}, {"ab2"}},             // raised glyph near the end
      {{{0, 100, "ab", f}, {0, 120, "cd", f}}, {"ab", "cd"}},      // next line
  };
  for (auto& c : cases) {
    GlyphScript s;
    double x = 72;
    for (auto& st : c.Steps) {
      // x goes back to the margin only for the "next line" case at baseline 120. The raised glyph
      // at 97 goes on from the end of "ab".
      if (st.Baseline != c.Steps[0].Baseline && st.Baseline > 110) x = 72;
      x = s.Show(x + st.Dx, st.Baseline, st.Text, st.Font);
    }
    Collected col;
    col.Play(s);
    EXPECT_EQ(col.Runs(), c.Lines) << c.Steps[1].Text;
  }
}

TEST(FormatterLines, GlyphsOutsideThePageAreDropped) {
  Collected col;
  TFont f = MakeFont("Times New Roman", 11);
  // Collect returns false for an x left of the page or a y below the page's 792-point height, and
  // a dropped glyph starts no line.
  EXPECT_FALSE(col.C.Collect(f, {}, -1, 100, 5, false, false, u'a', 0));
  EXPECT_FALSE(col.C.Collect(f, {}, 10, 800, 5, false, false, u'a', 0));
  EXPECT_TRUE(col.C.Collect(f, {}, 10, 100, 5, false, false, u'a', 0));
  EXPECT_EQ(col.Page->Lines.size(), 1u);
}
