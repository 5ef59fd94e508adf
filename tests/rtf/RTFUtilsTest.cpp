#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

TEST(RTFUtils, EncodeText) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"a{b}\\c\u0416", "a\\{b\\}\\\\c\\u1046\\'3f"},
      {u"\uFFFD", "\\u-3\\'3f"},
      {u"\u00E9\u00FF", "\\u233\\'3f\\u255\\'3f"},
      {u"\u0100\u7FFF\u8000", "\\u256\\'3f\\u32767\\'3f\\u-32768\\'3f"},
      {u"\U0001F600", "\\u-10179\\'3f\\u-8704\\'3f"},  // surrogate pair, unit by unit
      {u"", ""},
      // Codes without a character are left out; a tab is a tab.
      {std::u16string(u"a\0b\x02\x08\x1F\x7F\x80\x9F" u"c", 11), "abc"},
      {u"x\ty", "x\\tab y"},
      {u"\xD800z\xDC00\uFFFE\uFFFF", "z"},
      {u"~ !", "~ !"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeText(c.in), c.out);
}

TEST(RTFUtils, ShapeTextHasNoSubstituteCharacters) {
  AnsiString out;
  AppendShapeText(out, "{\\pard\\ul a\\u183\\'3fb\\\\u12?\\u-3\\'3f\\uc1 c\\u5\\par}");
  EXPECT_EQ(out, "{\\pard\\ul a\\uc0\\u183 b\\\\u12?\\uc0\\u-3 \\uc1 c\\u5\\par}");
}

TEST(RTFUtils, EscapedAnsiIsSevenBit) {
  AnsiString out;
  AppendEscapedAnsi(out, std::string("Caf\xE9{\x01}\\", 9));
  EXPECT_EQ(out, "Caf\\'e9\\{\\}\\\\");
}

TEST(RTFUtils, RoundHalfEvenAndTwips) {
  struct Case {
    double in;
    int64_t out;
  } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0}, {3e12, 2147483647},
      {-1e300, -2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // 14 pt at 96 pixels per inch is 18.67 pixels; at 15 twips a pixel that
  // must come back as exactly 280 twips.
  EXPECT_EQ(Twips(14 * 96.0 / 72.0, 15.0), 280);
  EXPECT_EQ(Twips(96, 15.0), 1440);
}
