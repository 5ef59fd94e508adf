// The reader's character state as the runs are written: a run writes only
// what differs from what the reader holds, and what the reader holds is
// known right after \plain-like starts, group ends and style keywords.
#include "rtf/vlRTFCharState.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rtf/vlRTFHeader.h"
#include "rtf/vlRTFParagraph.h"

namespace {

// Builds a format with colour index 1 and the given font, size in half-points (24 is 12 pt) and
// style bits. Width scale and letter spacing stay at their defaults, which the expected output
// writes as \charscalex100 and \expndtw0.
TvlRTFCharFormat Format(int font, int size = 24, uint8_t style = 0) {
  TvlRTFCharFormat f;
  f.Font = font;
  f.Color = 1;
  f.HalfPoints = size;
  f.Style = style;
  return f;
}

}  // namespace

// Each case starts from a state and moves it run by run. MoveTo appends the control words for
// whatever differs from what the state holds, ending with one space when it wrote anything and
// appending nothing otherwise.
TEST(RTFCharState, WritesWhatChanges) {
  struct Step {
    TvlRTFCharFormat want;
    std::string words;  // what MoveTo appends
  };
  struct Case {
    const char* name;
    TvlRTFCharState start;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing known: everything is written",
       TvlRTFCharState(),
       {{Format(0), "\\f0\\cf1\\fs24\\b0\\i0\\ulnone\\strike0\\charscalex100\\expndtw0 "}}},
      {"paragraph start: switches at their defaults, font, size and colour written",
       TvlRTFCharState::ParagraphStart(),
       {{Format(2, 20), "\\f2\\cf1\\fs20 "}}},
      {"a run in the same font as the run before writes nothing",
       TvlRTFCharState::ParagraphStart(),
       {{Format(2, 20), "\\f2\\cf1\\fs20 "}, {Format(2, 20), ""}, {Format(2, 20), ""}}},
      {"a changed font writes the font alone; changing back writes it again",
       TvlRTFCharState::ParagraphStart(),
       {{Format(2), "\\f2\\cf1\\fs24 "}, {Format(3), "\\f3 "}, {Format(2), "\\f2 "}}},
      {"bold on, off; italic on with underline; both off",
       TvlRTFCharState::ParagraphStart(),
       {{Format(0, 24, vlfsBold), "\\f0\\cf1\\fs24\\b "},
        {Format(0), "\\b0 "},
        {Format(0, 24, vlfsItalic | vlfsUnderline), "\\i\\ul "},
        {Format(0), "\\i0\\ulnone "}}},
      {"strike-out ends where its run ends",
       TvlRTFCharState::ParagraphStart(),
       {{Format(0, 24, vlfsStrikeOut), "\\f0\\cf1\\fs24\\strike "}, {Format(0), "\\strike0 "}}},
      {"width scale and letter spacing stay until changed",
       TvlRTFCharState::ParagraphStart(),
       {{[] {
           // An immediately invoked lambda builds a format with scale 110 and spacing -2 inside
           // the initializer list.
           TvlRTFCharFormat f = Format(1);
           f.Scale = 110;
           f.Expand = -2;
           return f;
         }(),
         "\\f1\\cf1\\fs24\\charscalex110\\expndtw-2 "},
        {[] {
           TvlRTFCharFormat f = Format(1);
           f.Scale = 110;
           f.Expand = -2;
           return f;
         }(),
         ""},
        {Format(1), "\\charscalex100\\expndtw0 "}}},
      {"size and colour alone",
       TvlRTFCharState::ParagraphStart(),
       {{Format(1, 24), "\\f1\\cf1\\fs24 "},
        {Format(1, 18), "\\fs18 "},
        {[] {
           TvlRTFCharFormat f = Format(1, 18);
           f.Color = 3;
           return f;
         }(),
         "\\cf3 "}}},
  };
  for (const Case& c : cases) {
    // Copying c.start lets each case begin from its own state, untouched by earlier cases.
    TvlRTFCharState state = c.start;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      AnsiString text;
      state.MoveTo(text, c.steps[i].want);
      EXPECT_EQ(text, c.steps[i].words) << c.name << ", step " << i;
      // After MoveTo the state must hold the requested format, which is why an identical following
      // run writes nothing.
      EXPECT_TRUE(state.Holds(c.steps[i].want)) << c.name << ", step " << i;
    }
  }
}

TEST(RTFCharState, ForgetAndGroups) {
  TvlRTFCharState state = TvlRTFCharState::ParagraphStart();
  AnsiString text;
  state.MoveTo(text, Format(2, 20, vlfsBold));
  EXPECT_EQ(text, "\\f2\\cf1\\fs20\\b ");
  // A group copies the state at its "{" and gets it back at its "}".
  const TvlRTFCharState outside = state;
  text.clear();
  // Only what differs from the bold font-2 run is written, the font and bold off; size 20 and
  // colour 1 are already held.
  state.MoveTo(text, Format(3, 20));
  EXPECT_EQ(text, "\\f3\\b0 ");
  state = outside;
  text.clear();
  state.MoveTo(text, Format(2, 20, vlfsBold));
  EXPECT_EQ(text, "") << "after the group the reader holds the state of before it";
  // After a word whose effect is not tracked, everything is written.
  state.Forget();
  EXPECT_FALSE(state.Holds(Format(2, 20, vlfsBold)));
  text.clear();
  state.MoveTo(text, Format(2, 20, vlfsBold));
  EXPECT_EQ(text, "\\f2\\cf1\\fs20\\b\\i0\\ulnone\\strike0\\charscalex100\\expndtw0 ");
}

// The paragraph's runs: each paragraph's group starts from the paragraph
// state again, a link's field groups give back the state of before them, a
// style keyword makes the next run write everything.
TEST(RTFCharState, ParagraphRuns) {
  TvlRTFHeader header;
  header.FontIndex("Arial", 1);
  header.FontIndex("Times", 1);
  header.Styles.push_back({"s11", "Body", 0, 1, 10, vlfsItalic});
  // Builds a run with colour 1 and the given text, font index, style bits and link; its Size is
  // overwritten before rendering.
  auto run = [](std::u16string text, int font, uint8_t style = 0, std::u16string link = u"") {
    TvlTextItem r;
    r.FontIndex = font;
    r.ColorIndex = 1;
    r.Size = 12;
    r.Text = std::move(text);
    r.Style = style;
    r.Link = std::move(link);
    return r;
  };
  struct Case {
    const char* name;
    std::vector<TvlTextItem> runs;
    int style;
    uint8_t flags;
    std::string expected;
  } cases[] = {
      {"same font twice: one set of words",
       {run(u"a ", 0), run(u"b", 0)},
       -1,
       0,
       "{\\pard\\f0\\cf1\\fs12 a b\\par}"},
      {"font changes and changes back",
       {run(u"a ", 0), run(u"b ", 1), run(u"c", 0)},
       -1,
       0,
       "{\\pard\\f0\\cf1\\fs12 a \\f1 b \\f0 c\\par}"},
      {"inside a link the result's group starts from the state outside; after it that state holds again",
       {run(u"a ", 0), run(u"L", 0, vlfsBold, u"http://x"), run(u" b", 0)},
       -1,
       0,
       "{\\pard\\f0\\cf1\\fs12 a {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{\\b L}}} b\\par}"},
      {"a link's last run changed the font: the run after the field writes nothing",
       {run(u"a ", 0), run(u"L", 1, 0, u"http://x"), run(u" b", 0)},
       -1,
       0,
       "{\\pard\\f0\\cf1\\fs12 a {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{\\f1 L}}} b\\par}"},
      {"a run starting with a blank keeps it after the words",
       {run(u"a", 0), run(u" b", 0, vlfsBold)},
       -1,
       0,
       "{\\pard\\f0\\cf1\\fs12 a\\b  b\\par}"},
      {"a style keyword: the run after it writes everything",
       {run(u"a", 0), run(u"b", 0)},
       0,
       0,
       "{\\pard \\s11\\f0\\cf1\\fs20\\b0\\i\\ulnone\\strike0\\charscalex100\\expndtw0 a"
       " \\s11\\f0\\cf1\\fs20\\b0\\i\\ulnone\\strike0\\charscalex100\\expndtw0 b\\par}"},
      {"a table cell's runs are a group of their own, from the paragraph state",
       {run(u"a", 1), run(u"b", 1, vlfsItalic)},
       -1,
       vlpfInTable,
       "\\pard\\intbl{\\f1\\cf1\\fs12 a\\i b"},
  };
  for (const Case& c : cases) {
    TvlRTFParagraph p(&header, 15.0);
    // Line spacing is off, so no \sl word appears in the expected text.
    p.Item.TextFormatting.UseLineSpacing = false;
    p.Item.Runs = c.runs;
    // Every run's Size becomes 6 points, written as \fs12 since RTF font sizes are in half-points.
    for (TvlTextItem& r : p.Item.Runs) r.Size = 6;
    p.StyleIndex = c.style;
    p.Flags = c.flags;
    AnsiString text;
    p.Render(text);
    // Render wraps the paragraph's output in a CRLF before and after.
    EXPECT_EQ(text, "\r\n" + c.expected + "\r\n") << c.name;
  }
}
