#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "platform/vlBase.h"

TEST(Base, Utf8RoundTrip) {
  const std::string s = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
  const WideString w = vl::Utf8ToWide(s);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], u'\u00E9');
  EXPECT_EQ(w[2], u'\u20AC');
  EXPECT_EQ(w[3], 0xD83D);
  EXPECT_EQ(vl::WideToUtf8(w), s);
}

TEST(Base, SaturatingIntegerConversions) {
  // Truncation and rounding part where the fraction is .5 or more and for
  // negatives; both saturate, and NaN goes to the bottom.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double V;
    int32_t Trunc, Round;
  } cases[] = {
      {0.0, 0, 0},           {2.4, 2, 2},
      {2.5, 2, 2},           {3.5, 3, 4},  // halves to even
      {2.7, 2, 3},           {-2.7, -2, -3},
      {-0.5, 0, 0},          {65535.99998, 65535, 65536},
      {2147483646.6, 2147483646, INT32_MAX},
      {2147483647.0, INT32_MAX, INT32_MAX},
      {1e300, INT32_MAX, INT32_MAX},
      {-2147483648.0, INT32_MIN, INT32_MIN},
      {-2147483647.6, -2147483647, INT32_MIN},
      {-1e300, INT32_MIN, INT32_MIN},
      {nan, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.V);
    EXPECT_EQ(vl::TruncToInt32(c.V), c.Trunc);
    EXPECT_EQ(vl::RoundToInt32(c.V), c.Round);
  }
}
