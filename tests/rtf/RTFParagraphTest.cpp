/*
 * Checks how TvlRTFParagraph renders one paragraph into RTF against a header that holds one font,
 * one colour, one list and one style. Each table case starts from a fresh paragraph with 14-point
 * exact line spacing and a single "Hello" run. Its setup changes formatting, flags, runs or
 * indices, and the rendered text, framed by line breaks, is compared with the expected string.
 * Lengths are given in points, turned into pixels by Pt and into twips by the 15 twips-per-pixel
 * scale passed to the paragraph.
 */
#include <gtest/gtest.h>

#include <functional>

#include "rtf/vlRTFHeader.h"
#include "rtf/vlRTFParagraph.h"

namespace {

// 1440 twips per inch divided by 96 pixels per inch.
constexpr double kTwipsPerPixel = 15.0;
// Converts points to pixels at 96 dpi: Pt(14) is about 18.67 pixels, which at 15 twips each is 280
// twips.
double Pt(double points) { return points * 96.0 / 72.0; }

// Font 0, colour 1 and size 12 render as \f0\cf1\fs24, with the size in half points.
TvlTextItem MakeRun(std::u16string text, uint8_t style = 0, double tab = 0) {
  TvlTextItem r;
  r.FontIndex = 0;
  r.ColorIndex = 1;
  r.Size = 12;
  r.Text = std::move(text);
  r.Style = style;
  r.TabPosition = tab;
  return r;
}

}  // namespace

TEST(RTFParagraph, Render) {
  TvlRTFHeader header;
  header.FontIndex("Arial", 1);
  header.ColorIndex(0);
  // List index 0 of the header renders as \ls1 in a list item.
  header.AddList(std::make_unique<TvlRTFList>());
  // Style index 0 is "s11", with size 10 and italic, which the paragraph style case relies on.
  header.Styles.push_back({"s11", "Body", 0, 1, 10, vlfsItalic});

  using Setup = std::function<void(TvlRTFParagraph&)>;
  struct Case {
    const char* name;
    Setup setup;
    std::string expected;
  } cases[] = {
      {"plain exact spacing", [](TvlRTFParagraph&) {},
       "{\\pard\\sl-280\\f0\\cf1\\fs24 Hello\\par}"},
      {"indents, at-least spacing, justify",
       [](TvlRTFParagraph& p) {
         auto& f = p.Item.TextFormatting;
         f.Alignment = 3;
         // Pt(-18) is -24 pixels, or -360 twips. 36 points is 720 twips, 7.25 is 145, 6 is 120 and
         // 0.5 is 10. The default exact spacing renders as \sl-280, while this at-least value
         // renders as \sl300.
         f.FirstLineIndent = Pt(-18);
         f.LeftIndent = Pt(36);
         f.RightIndent = Pt(7.25);
         f.SpaceBefore = Pt(6);
         f.LineSpacing = Pt(-15);
         f.LineSpacingAtLeast = true;
         p.Item.Runs[0].CharSpacing = Pt(0.5);
       },
       "{\\pard\\qj\\fi-360\\li720\\ri145\\sb120\\sl300\\f0\\cf1\\fs24\\expndtw10 Hello\\par}"},
      {"no line spacing, right and centre words",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.TextFormatting.Alignment = 1;
       },
       "{\\pard\\qr\\f0\\cf1\\fs24 Hello\\par}"},
      {"unknown alignment is left",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         // Alignment 1 is right and 3 is justified. An unknown value such as 9 writes no alignment
         // word, which reads as left.
         p.Item.TextFormatting.Alignment = 9;
       },
       "{\\pard\\f0\\cf1\\fs24 Hello\\par}"},
      {"borders",
       [](TvlRTFParagraph& p) {
         auto& f = p.Item.TextFormatting;
         f.UseLineSpacing = false;
         f.BorderLeft = f.BorderBottom = true;
         // Two points is 40 twips. Each border side carries that spacing, and \brdrbtw follows
         // with the same spacing.
         f.BorderSpacing = Pt(2);
       },
       "{\\pard\\brdrl\\brsp40\\brdrb\\brsp40\\brdrbtw\\brsp40\\f0\\cf1\\fs24 Hello\\par}"},
      {"list item",
       [](TvlRTFParagraph& p) {
         // A list item names its list 1-based and zeroes the first-line and left indents. An index
         // the header lacks, such as 5 below, writes no list words.
         p.Flags = vlpfListItem;
         p.ListIndex = 0;
         p.Item.TextFormatting.UseLineSpacing = false;
       },
       "{\\pard\\ls1\\fi0\\li0\\f0\\cf1\\fs24 Hello\\par}"},
      {"list item with unknown list",
       [](TvlRTFParagraph& p) {
         p.Flags = vlpfListItem;
         p.ListIndex = 5;
         p.Item.TextFormatting.UseLineSpacing = false;
       },
       "{\\pard\\f0\\cf1\\fs24 Hello\\par}"},
      {"tab stops lead the paragraph, tabs stay with their runs",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         // Tab positions are in pixels: 144 is 2160 twips and 300 is 4500. All stops come before
         // the run words, a repeated position is written once, and each run with a position gets
         // \tab before its text.
         p.Item.Runs.push_back(MakeRun(u"B", 0, 144));
         p.Item.Runs.push_back(MakeRun(u"C", 0, 300));
         p.Item.Runs.push_back(MakeRun(u"D", 0, 144));
       },
       "{\\pard\\tx2160\\tx4500\\f0\\cf1\\fs24 Hello\\tab B\\tab C\\tab D\\par}"},
      {"styles of runs end where the run ends",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.Runs[0].Style = vlfsBold | vlfsItalic | vlfsUnderline | vlfsStrikeOut;
         // Only styles that change are switched, so x turns off bold, italic and strike-out, and y
         // turns off the underline.
         p.Item.Runs.push_back(MakeRun(u"x", vlfsUnderline));
         p.Item.Runs.push_back(MakeRun(u"y"));
       },
       "{\\pard\\f0\\cf1\\fs24\\b\\i\\ul\\strike Hello\\b0\\i0\\strike0 x\\ulnone y\\par}"},
      {"paragraph style replaces the run formatting",
       [](TvlRTFParagraph& p) {
         // With a paragraph style, the formatting comes from the style (size 10 as \fs20, and
         // italic), and every other run setting is reset explicitly.
         p.StyleIndex = 0;
         p.Item.TextFormatting.UseLineSpacing = false;
       },
       "{\\pard \\s11\\f0\\cf1\\fs20\\b0\\i\\ulnone\\strike0\\charscalex100\\expndtw0 Hello\\par}"},
      {"bookmark and escaped text",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.Runs[0].Text = u"{\u0416}";
         p.Item.Runs[0].IsBookmark = true;
         p.Item.Runs[0].BookmarkName = u"m\u00E9";
       },
       "{\\pard\\f0\\cf1\\fs24 {\\*\\bkmkstart m\\u233\\'3f}"
       "\\{\\u1046\\'3f\\}{\\*\\bkmkend m\\u233\\'3f}\\par}"},
      {"a soft hyphen is the optional hyphen",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         // U+00AD becomes the RTF optional hyphen \-.
         p.Item.Runs[0].Text = u"pack\u00ADages";
       },
       "{\\pard\\f0\\cf1\\fs24 pack\\-ages\\par}"},
      {"width scale stays until changed; a line separator breaks the line",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.Runs[0].Scale = 110;
         // U+2028 becomes \line. A width scale of 110 is written once and stays for x, and y
         // writes \charscalex100 to go back.
         p.Item.Runs[0].Text = u"Hello\u2028";
         p.Item.Runs.push_back(MakeRun(u"x"));
         p.Item.Runs.back().Scale = 110;
         p.Item.Runs.push_back(MakeRun(u"y"));
       },
       "{\\pard\\f0\\cf1\\fs24\\charscalex110 Hello\\line x\\charscalex100 y\\par}"},
      {"table cell form, no bookmark words",
       [](TvlRTFParagraph& p) {
         // In a table cell, the paragraph opens with \pard\intbl and an unclosed group, ends with
         // no \par, and leaves out the bookmark.
         p.Flags = vlpfInTable;
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.Runs[0].IsBookmark = true;
         p.Item.Runs[0].BookmarkName = u"m";
       },
       "\\pard\\intbl{\\f0\\cf1\\fs24 Hello"},
      {"right-to-left paragraph: indents at its start and end, each run's direction",
       [](TvlRTFParagraph& p) {
         auto& f = p.Item.TextFormatting;
         f.UseLineSpacing = false;
         f.Alignment = 1;
         f.RightToLeft = true;
         // In a right-to-left paragraph, the left indent is written as \ri and the right one as
         // \li: 36 points gives \ri720 and 7.25 gives \li145.
         f.LeftIndent = Pt(36);
         f.RightIndent = Pt(7.25);
         p.Item.Runs[0].Text = u"\u05E9\u05DC";
         // A right-to-left run adds \rtlch with \af, \afs and bold and italic words for its
         // associated font. The next left-to-right run switches back with \ltrch.
         p.Item.Runs[0].Style = vlfsBold;
         p.Item.Runs[0].RightToLeft = true;
         p.Item.Runs.push_back(MakeRun(u" PDF"));
       },
       "{\\pard\\qr\\rtlpar\\li145\\ri720\\ltrch\\f0\\cf1\\fs24\\b \\rtlch\\af0\\afs24\\ab\\ai0 "
       "\\u1513\\'3f\\u1500\\'3f\\ltrch\\b0  PDF\\par}"},
      {"a right-to-left paragraph flush left says so",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         // With alignment 0, a right-to-left paragraph writes \ql explicitly.
         p.Item.TextFormatting.RightToLeft = true;
       },
       "{\\pard\\ql\\rtlpar\\ltrch\\f0\\cf1\\fs24 Hello\\par}"},
      {"a right-to-left run in a left-to-right paragraph",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.Runs.push_back(MakeRun(u"\u05D0"));
         p.Item.Runs.back().RightToLeft = true;
       },
       "{\\pard\\ltrch\\f0\\cf1\\fs24 Hello"
       "\\ltrch\\rtlch\\af0\\afs24\\ab0\\ai0 \\u1488\\'3f\\par}"},
      {"runs of a right-to-left paragraph that change nothing still say their direction",
       [](TvlRTFParagraph& p) {
         p.Item.TextFormatting.UseLineSpacing = false;
         p.Item.TextFormatting.RightToLeft = true;
         p.Item.Runs.push_back(MakeRun(u"x"));
         p.Item.Runs.push_back(MakeRun(u"y"));
       },
       "{\\pard\\ql\\rtlpar\\ltrch\\f0\\cf1\\fs24 Hello\\ltrch x\\ltrch y\\par}"},
  };
  // Every case gets its own paragraph, so setups do not add up.
  for (const auto& c : cases) {
    TvlRTFParagraph p(&header, kTwipsPerPixel);
    p.Item.TextFormatting.LineSpacing = Pt(14);
    p.Item.Runs.push_back(MakeRun(u"Hello"));
    c.setup(p);
    AnsiString text;
    p.Render(text);
    EXPECT_EQ(text, "\r\n" + c.expected + "\r\n") << c.name;
  }
}
