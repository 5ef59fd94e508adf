// Right-to-left text: visual order (as a page draws it) back to logical
// order (as it is read), the classes that decide it, and Arabic
// presentation forms as their letters.
#include <gtest/gtest.h>

#include <algorithm>

#include "formatter/vlFormatterBidi.h"
#include "formatter/vlFormatterRender.h"

using namespace vlfmt;

namespace {

// A readable form of a string for failure messages: code points in hex.
std::string Hex(const WideString& S) {
  std::string out;
  for (char16_t c : S) {
    char buf[8];
    snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// The characters of S in reverse order (a right-to-left word as a page
// draws it, left to right).
WideString Rev(WideString S) {
  std::reverse(S.begin(), S.end());
  return S;
}

const WideString kShalom = u"\u05E9\u05DC\u05D5\u05DD";  // שלום
const WideString kOlam = u"\u05E2\u05D5\u05DC\u05DD";    // עולם
const WideString kSafha = u"\u0635\u0641\u062D\u0629";   // صفحة
const WideString kKitab = u"\u0643\u062A\u0627\u0628";   // كتاب

}  // namespace

TEST(FormatterBidi, VisualLinesComeBackInLogicalOrder) {
  struct Case {
    const char* Name;
    WideString Visual;
    bool RtlBase;
    WideString Logical;
  } cases[] = {
      {"one Hebrew word", Rev(kShalom), true, kShalom},
      {"two words: the rightmost is read first", Rev(kOlam) + u" " + Rev(kShalom), true, kShalom + u" " + kOlam},
      {"a number keeps its digits' order", u"12 " + Rev(kSafha), true, kSafha + u" 12"},
      {"Arabic-Indic digits too", u"\u0666\u0665 " + Rev(kSafha), true, kSafha + u" \u0666\u0665"},
      {"separators inside a number", Rev(kKitab) + u" 1,000.50 " + Rev(kSafha), true, kSafha + u" 1,000.50 " + kKitab},
      {"a Latin word inside", Rev(kOlam) + u" PDF " + Rev(kShalom), true, kShalom + u" PDF " + kOlam},
      {"a Latin name with its number stays one stretch", Rev(kOlam) + u" Windows 10 " + Rev(kShalom), true,
       kShalom + u" Windows 10 " + kOlam},
      {"a percentage is part of the number", u"50% " + Rev(kSafha), true, kSafha + u" 50%"},
      {"brackets turn over in right-to-left text", u"(" + Rev(kOlam) + u") " + Rev(kShalom), true,
       kShalom + u" (" + kOlam + u")"},
      {"a full stop at the line's left ends the sentence", u"." + Rev(kShalom), true, kShalom + u"."},
      {"marks follow their letters (visual order puts them first)", u"\u0645\u0650\u062F\u062E\u064F\u062A", true,
       u"\u062A\u064F\u062E\u062F\u0650\u0645"},
      {"a Hebrew word in English text", u"say " + Rev(kShalom) + u" now", false, u"say " + kShalom + u" now"},
      {"a number between right-to-left words belongs to them", u"abc " + Rev(kOlam) + u" 12 " + Rev(kShalom) + u" def",
       false, u"abc " + kShalom + u" 12 " + kOlam + u" def"},
      {"a number after Latin text stays with it", u"page 12 " + Rev(kShalom), false, u"page 12 " + kShalom},
      {"left-to-right text alone is left as it is", u"Hello, world (1)", false, u"Hello, world (1)"},
      {"Latin text alone in a right-to-left paragraph", u"abc 123", true, u"abc 123"},
      {"a character of two code units stays whole", u"\U0001F600 " + Rev(kShalom), true, kShalom + u" \U0001F600"},
      {"empty", u"", true, u""},
  };
  for (const Case& c : cases) {
    const WideString got = LogicalText(c.Visual, c.RtlBase);
    EXPECT_EQ(got, c.Logical) << c.Name << ": got " << Hex(got) << " want " << Hex(c.Logical);
  }
}

TEST(FormatterBidi, LevelsOfAVisualLine) {
  // 12 reads left to right inside the right-to-left text: level 2; the
  // letters and the blank between them level 1.
  const TvlBidiOrder o = VisualToLogical(u"12 " + Rev(kSafha), true);
  EXPECT_EQ(o.Levels, (std::vector<uint8_t>{2, 2, 1, 1, 1, 1, 1}));
  EXPECT_EQ(o.Logical, (std::vector<size_t>{6, 5, 4, 3, 2, 0, 1}));
  // In left-to-right text a right-to-left word is level 1, the rest 0.
  const TvlBidiOrder l = VisualToLogical(u"a " + Rev(kShalom), false);
  EXPECT_EQ(l.Levels, (std::vector<uint8_t>{0, 0, 1, 1, 1, 1}));
}

TEST(FormatterBidi, ClassesAndParagraphDirection) {
  struct Case {
    char32_t C;
    TvlBidiClass Class;
  } cases[] = {
      {U'a', TvlBidiClass::Ltr},          {U'\u00E9', TvlBidiClass::Ltr},     {U'\u0416', TvlBidiClass::Ltr},
      {U'\u4E2D', TvlBidiClass::Ltr},     {U'\u05D0', TvlBidiClass::Rtl},     {U'\u0627', TvlBidiClass::Rtl},
      {U'\u0710', TvlBidiClass::Rtl},     {U'\u0780', TvlBidiClass::Rtl},     {U'\u07CA', TvlBidiClass::Rtl},
      {U'\uFB50', TvlBidiClass::Rtl},     {U'\uFEFB', TvlBidiClass::Rtl},     {U'\U0001E900', TvlBidiClass::Rtl},
      {U'5', TvlBidiClass::Digit},        {U'\u0665', TvlBidiClass::Digit},   {U'\u06F5', TvlBidiClass::Digit},
      {U'\u064E', TvlBidiClass::Mark},    {U'\u05B4', TvlBidiClass::Mark},    {U'\u0301', TvlBidiClass::Mark},
      {U' ', TvlBidiClass::Neutral},      {U'.', TvlBidiClass::Neutral},      {U'\u060C', TvlBidiClass::Neutral},
      {U'\u2014', TvlBidiClass::Neutral}, {U'\uFEFF', TvlBidiClass::Neutral},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(BidiClassOf(c.C)), static_cast<int>(c.Class)) << std::hex << static_cast<uint32_t>(c.C);
  EXPECT_TRUE(HasRtl(u"abc " + kShalom));
  EXPECT_FALSE(HasRtl(u"abc \u00E9 123"));
  EXPECT_TRUE(HasRtl(u"\U0001E900"));
  TvlStrongCount count;
  count.Add(kShalom + u" " + kOlam + u" PDF 2024");
  EXPECT_TRUE(count.RightToLeft());
  TvlStrongCount latin;
  latin.Add(u"The word " + kShalom + u" means peace");
  EXPECT_FALSE(latin.RightToLeft());
}

TEST(FormatterBidi, PiecesOfALineInLogicalOrder) {
  // Two runs as a page shows them: a Latin word in its own font left of
  // the Hebrew text. The Hebrew run is read first; the Latin one follows.
  const std::vector<TvlLogicalPiece> pieces = LogicalPieces({u"PDF ", Rev(kOlam) + u" " + Rev(kShalom)}, true);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].Source, 1u);
  EXPECT_TRUE(pieces[0].Rtl);
  EXPECT_EQ(pieces[0].Text, kShalom + u" " + kOlam);
  EXPECT_EQ(pieces[1].Source, 0u);
  EXPECT_TRUE(pieces[1].Rtl);  // the blank between the words
  EXPECT_EQ(pieces[1].Text, u" ");
  EXPECT_EQ(pieces[2].Source, 0u);
  EXPECT_FALSE(pieces[2].Rtl);
  EXPECT_EQ(pieces[2].Text, u"PDF");
}

TEST(FormatterBidi, PresentationFormsBecomeLetters) {
  // Lam-alef, the word Allah, a final and an initial form; other text as it is.
  EXPECT_EQ(UnshapeArabic(u"\uFEFB"), u"\u0644\u0627");
  EXPECT_EQ(UnshapeArabic(u"\uFDF2"), u"\u0627\u0644\u0644\u0647");
  EXPECT_EQ(UnshapeArabic(u"\uFE8E\uFE91"), u"\u0627\u0628");
  EXPECT_EQ(UnshapeArabic(u"abc \u0628"), u"abc \u0628");
  // Visual order of shaped forms: the ligature's letters come out in
  // reading order once the line is reordered.
  const std::vector<TvlLogicalPiece> p = LogicalPieces({u"\uFEFB\uFEDF"}, true);  // ﻟﻼ: lam, then lam-alef
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Text, u"\u0644\u0644\u0627");
}
