// A page's paths as one enhanced metafile: records that add up, figures in
// twips from the picture's corner, and bounded size on hostile paths.
#include "rtf/vlRTFPathPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

uint32_t U32(const std::vector<uint8_t>& B, size_t At) {
  return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}
int32_t I32(const std::vector<uint8_t>& B, size_t At) { return static_cast<int32_t>(U32(B, At)); }

struct Record {
  uint32_t Type;
  size_t At, Size;
};

// The records, checked to tile the metafile exactly as its header says.
std::vector<Record> Records(const std::vector<uint8_t>& B) {
  std::vector<Record> out;
  for (size_t at = 0; at + 8 <= B.size();) {
    const uint32_t size = U32(B, at + 4);
    EXPECT_GE(size, 8u);
    EXPECT_EQ(size % 4, 0u);
    if (size < 8 || at + size > B.size()) {
      ADD_FAILURE() << "record overruns at " << at;
      break;
    }
    out.push_back({U32(B, at), at, size});
    at += size;
  }
  EXPECT_FALSE(out.empty());
  if (out.empty()) return out;
  EXPECT_EQ(out.front().Type, 1u);
  EXPECT_EQ(U32(B, 40), 0x464D4520u);
  EXPECT_EQ(U32(B, 48), B.size());
  EXPECT_EQ(U32(B, 52), out.size());
  EXPECT_EQ(out.back().Type, 14u);
  EXPECT_EQ(out.back().At + out.back().Size, B.size());
  return out;
}

TvlDrawnPath Rect(double L, double T, double R, double B) {
  TvlDrawnPath p;
  p.Verbs = {pvMoveTo, pvLineTo, pvLineTo, pvLineTo, pvClose};
  p.Points = {{L, T}, {R, T}, {R, B}, {L, B}};
  p.Bounds = {L, T, R, B};
  p.ClipBounds = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  return p;
}

}  // namespace

TEST(RTFPathPicture, FillsStrokesCurvesAndClipsInTwipsFromTheCorner) {
  TvlDrawnPath fill = Rect(100, 200, 150, 230);
  fill.Filled = true;
  fill.FillColor = static_cast<TColor>(0x0000FF);  // red, as BGR
  TvlDrawnPath curve;
  curve.Stroked = true;
  curve.LineWidth = 2;
  curve.Dash = {6, 3};
  curve.Verbs = {pvMoveTo, pvCurveTo, pvLineTo};
  curve.Points = {{100, 300}, {120, 250}, {160, 250}, {180, 300}, {200, 300}};
  curve.Bounds = {100, 250, 200, 300};
  curve.ClipBounds = fill.ClipBounds;
  TvlDrawnPath clipped = Rect(90, 190, 300, 310);
  clipped.Filled = clipped.EvenOdd = true;
  clipped.ClipBounds = {100, 200, 200, 300};

  const TvlPathPicture pic = PathsToEMF({&fill, &curve, &clipped}, 20);
  const std::vector<Record> recs = Records(pic.Bytes);
  // The box: the paths within their clips, strokes widened by half a width.
  EXPECT_EQ(pic.Bounds, (TvlDoubleRect{99, 200, 201, 301}));
  // The frame is the box in 0.01 mm: 102 pt wide is 3598 of them.
  EXPECT_EQ(I32(pic.Bytes, 32), 3598);
  std::map<uint32_t, int> count;
  std::vector<std::pair<int32_t, int32_t>> moves;
  uint32_t bezierPoints = 0, fillModes = 0;
  for (const Record& r : recs) {
    ++count[r.Type];
    if (r.Type == 27) moves.push_back({I32(pic.Bytes, r.At + 8), I32(pic.Bytes, r.At + 12)});
    if (r.Type == 5) bezierPoints += U32(pic.Bytes, r.At + 24);
    if (r.Type == 19) fillModes = fillModes * 10 + U32(pic.Bytes, r.At + 8);
  }
  EXPECT_EQ(count[59], 3);  // a path each
  EXPECT_EQ(count[62], 2);  // two fills
  EXPECT_EQ(count[64], 1);  // one stroke
  EXPECT_EQ(count[61], 2);  // the rectangles are closed
  EXPECT_EQ(count[30], 1);  // one clip, kept to its path
  EXPECT_EQ(count[33], count[34]);
  EXPECT_EQ(count[38], 3);
  EXPECT_EQ(count[40], count[38] + count[39]);  // nothing left behind
  EXPECT_EQ(bezierPoints, 3u);
  EXPECT_EQ(fillModes, 21u);  // nonzero, then even-odd
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0], std::make_pair(20, 0));  // (100, 200) from (99, 200), 20 twips a point
  EXPECT_EQ(moves[1], std::make_pair(20, 2000));
  // The red fill's brush is red.
  for (const Record& r : recs)
    if (r.Type == 39) {
      EXPECT_EQ(U32(pic.Bytes, r.At + 16), 0x0000FFu);
      break;
    }
}

TEST(RTFPathPicture, HostilePathsStayBounded) {
  TvlDrawnPath huge;
  huge.Stroked = true;
  huge.Verbs.assign(kMaxPathPicturePoints + 1, pvLineTo);
  huge.Verbs[0] = pvMoveTo;
  huge.Points.assign(kMaxPathPicturePoints + 1, {10, 10});
  huge.Points[1] = {20, 20};
  huge.Bounds = {10, 10, 20, 20};
  TvlDrawnPath nan = Rect(0, 0, 10, 10);
  nan.Filled = true;
  nan.Bounds.Right = std::nan("");
  TvlDrawnPath far = Rect(0, 0, 1e300, 1e300);
  far.Filled = true;
  TvlDrawnPath small = Rect(0, 0, 10, 10);
  small.Filled = true;
  // The huge path and the NaN one are left out; the far one is drawn,
  // clamped; the small one still comes after them.
  const TvlPathPicture pic = PathsToEMF({&huge, &nan, &far, &small}, 20);
  const std::vector<Record> recs = Records(pic.Bytes);
  EXPECT_LT(pic.Bytes.size(), 4096u);
  int paths = 0;
  for (const Record& r : recs) paths += r.Type == 59;
  EXPECT_EQ(paths, 2);
  // Nothing drawable: no picture.
  EXPECT_TRUE(PathsToEMF({&nan}, 20).Bytes.empty());
  EXPECT_TRUE(PathsToEMF({&small}, std::nan("")).Bytes.empty());
}
