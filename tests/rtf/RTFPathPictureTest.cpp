// A page's paths as one enhanced metafile: records that add up, figures in
// twips from the picture's corner, and bounded size on hostile paths.
#include "rtf/vlRTFPathPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A circle's outline of N corners about (100, 100), radius 100.
std::vector<TvlDoublePoint> Round(int N) {
  std::vector<TvlDoublePoint> p;
  for (int i = 0; i < N; ++i)
    p.push_back({100 + 100 * std::cos(i * 6.283185 / N), 100 + 100 * std::sin(i * 6.283185 / N)});
  return p;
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
    if (r.Type == 88) bezierPoints += U32(pic.Bytes, r.At + 24);  // in 16 bits: the box is small
    if (r.Type == 19) fillModes = fillModes * 10 + U32(pic.Bytes, r.At + 8);
  }
  EXPECT_EQ(count[59], 3);  // a path each
  EXPECT_EQ(count[62], 2);  // two fills
  EXPECT_EQ(count[64], 1);  // one stroke
  EXPECT_EQ(count[91], 2);  // the rectangles as polygons in 16 bits, which close them
  EXPECT_EQ(count[30], 1);  // one clip, kept to its path
  EXPECT_EQ(count[33], count[34]);
  EXPECT_EQ(count[38], 1);  // a pen for the one stroke; the fills select the stock null pen
  EXPECT_EQ(count[39], 2);  // a brush for each fill colour
  EXPECT_EQ(count[40], count[38] + count[39]);  // nothing left behind
  EXPECT_EQ(count[5] + count[6], 0);            // no 32-bit points
  EXPECT_EQ(bezierPoints, 3u);
  EXPECT_EQ(fillModes, 21u);  // nonzero, then even-odd
  ASSERT_EQ(moves.size(), 1u);                     // the curve's start
  EXPECT_EQ(moves[0], std::make_pair(20, 2000));  // (100, 300) from (99, 200), 20 twips a point
  // The red rectangle: one polygon of its four corners.
  const Record& red = *std::find_if(recs.begin(), recs.end(), [](const Record& r) { return r.Type == 91; });
  ASSERT_EQ(red.Size, 32u + 4 + 4 * 4);
  EXPECT_EQ(U32(pic.Bytes, red.At + 24), 1u);
  EXPECT_EQ(U32(pic.Bytes, red.At + 28), 4u);
  EXPECT_EQ(U32(pic.Bytes, red.At + 32), 4u);
  EXPECT_EQ(U32(pic.Bytes, red.At + 36), 20u);                     // (20, 0)
  EXPECT_EQ(U32(pic.Bytes, red.At + 44), 20u * 51 | 600u << 16);  // (1020, 600)
  // The red fill's brush is red.
  for (const Record& r : recs)
    if (r.Type == 39) {
      EXPECT_EQ(U32(pic.Bytes, r.At + 16), 0x0000FFu);
      break;
    }
}

// Paths in one look share the player's objects: ten thousand marks in one
// colour make one brush, selected once, and no pen.
TEST(RTFPathPicture, PathsOfOneLookShareTheirObjects) {
  std::vector<TvlDrawnPath> marks;
  for (int i = 0; i < 100; ++i) {
    marks.push_back(Rect(i * 3, 10, i * 3 + 2, 12));
    marks.back().Filled = true;
    marks.back().FillColor = static_cast<TColor>(0xBD7200);
  }
  TvlDrawnPath line;
  line.Stroked = true;
  line.LineWidth = 1;
  line.Verbs = {pvMoveTo, pvLineTo};
  line.Points = {{0, 20}, {300, 20}};
  line.Bounds = {0, 20, 300, 20};
  line.ClipBounds = marks[0].ClipBounds;
  std::vector<const TvlDrawnPath*> paths;
  for (const TvlDrawnPath& m : marks) paths.push_back(&m);
  paths.push_back(&line);
  paths.push_back(&marks[0]);  // a fill again after the stroke: the brush is still there
  const TvlPathPicture pic = PathsToEMF(paths, 20);
  std::map<uint32_t, int> count;
  for (const Record& r : Records(pic.Bytes)) ++count[r.Type];
  EXPECT_EQ(count[39], 1);  // one brush
  EXPECT_EQ(count[38], 1);  // one pen, for the line
  EXPECT_EQ(count[19], 1);  // the fill rule set once
  // The marks apart from each other share one path, the line has its own,
  // and the last mark (in a new run of fills) its own.
  EXPECT_EQ(count[59], 3);
  EXPECT_EQ(count[91], 2);  // the marks as polygons in 16 bits
  EXPECT_EQ(count[27], 1);  // the line from its start
  EXPECT_EQ(count[89], 1);  // to its end in 16 bits
  EXPECT_EQ(count[61], 0);
  EXPECT_EQ(count[40], count[38] + count[39]);
  // Selections: the brush, the null pen, then for the line the null brush
  // and the pen, and for the last fill the brush and the null pen again;
  // the null brush before the objects are deleted at the end.
  EXPECT_EQ(count[37], 7);
  // A mark costs its count and four points (20 bytes), not path records of
  // its own (which took 106).
  EXPECT_LT(pic.Bytes.size(), 100u * 20 + 600);
}

// Fills share a path only where they do not overlap: the reader fills a
// path of many figures by the even-odd rule, which would leave a hole where
// two overlap. Triangles that only touch share one; strokes of one solid
// pen share one whether they cross or not, each figure from its own start
// (the reader joins the figures of one polyline record), except dots, which
// the reader draws only in a path of their own.
TEST(RTFPathPicture, OverlappingFillsKeepPathsOfTheirOwn) {
  auto shape = [](std::vector<TvlDoublePoint> Points, bool Stroke) {
    TvlDrawnPath p = Rect(0, 0, 1, 1);
    p.Verbs.assign(Points.size(), pvLineTo);
    p.Verbs[0] = pvMoveTo;
    p.Points = Points;
    p.Filled = !Stroke;
    p.Stroked = Stroke;
    p.LineWidth = 1;
    p.Bounds = {1e9, 1e9, -1e9, -1e9};  // then the points'  box
    for (const TvlDoublePoint& q : Points)
      p.Bounds = {std::min(p.Bounds.Left, q.X), std::min(p.Bounds.Top, q.Y), std::max(p.Bounds.Right, q.X),
                  std::max(p.Bounds.Bottom, q.Y)};
    return p;
  };
  auto square = [](double L, double T, double R, double B) {
    TvlDrawnPath p = Rect(L, T, R, B);
    p.Filled = true;
    return p;
  };
  struct Case {
    const char* What;
    std::vector<TvlDrawnPath> Paths;
    int Brackets, Polygons, Moves;
  };
  const std::vector<Case> cases = {
      {"triangles along a shared edge",
       {shape({{0, 0}, {10, 0}, {0, 10}}, false), shape({{10, 0}, {10, 10}, {0, 10}}, false)},
       1, 2, 0},
      {"overlapping squares", {square(0, 0, 10, 10), square(5, 5, 15, 15)}, 2, 2, 0},
      {"triangles whose boxes overlap but not they",
       {shape({{0, 0}, {10, 0}, {0, 10}}, false), shape({{10, 10}, {9, 10}, {10, 9}}, false)},
       1, 2, 0},
      {"a triangle over a square's corner", {square(0, 0, 10, 10), shape({{9, 9}, {20, 9}, {9, 20}}, false)}, 2, 2, 0},
      {"a flat triangle, which covers nothing",
       {square(0, 0, 10, 10), shape({{20, 0}, {30, 0}, {25, 0}}, false)},
       1, 1, 0},
      {"a round fill of many corners beside a square in its box, taken to overlap it",
       {shape(Round(100), false), square(0, 0, 20, 20)},
       2, 2, 0},
      {"crossing strokes", {shape({{0, 0}, {10, 10}}, true), shape({{0, 10}, {10, 0}}, true)}, 1, 0, 2},
      {"dots, strokes of no length", {shape({{0, 0}, {0, 0}}, true), shape({{5, 5}, {5, 5}}, true)}, 2, 0, 2},
  };
  for (const Case& c : cases) {
    std::vector<const TvlDrawnPath*> paths;
    for (const TvlDrawnPath& p : c.Paths) paths.push_back(&p);
    int brackets = 0, polygons = 0, moves = 0;
    const TvlPathPicture pic = PathsToEMF(paths, 20);
    for (const Record& r : Records(pic.Bytes)) {
      brackets += r.Type == 59;
      moves += r.Type == 27;
      if (r.Type == 91) polygons += static_cast<int>(U32(pic.Bytes, r.At + 24));
    }
    EXPECT_EQ(brackets, c.Brackets) << c.What;
    EXPECT_EQ(polygons, c.Polygons) << c.What;
    EXPECT_EQ(moves, c.Moves) << c.What;  // a stroke's figures each from its start
  }
}

// A picture drawn in a few colours, one segment at a time, makes a pen per
// colour once and afterwards only selects it.
TEST(RTFPathPicture, PensAreMadeOncePerLook) {
  std::vector<TvlDrawnPath> segments;
  for (int i = 0; i < 60; ++i) {
    TvlDrawnPath s = Rect(0, 0, 1, 1);
    s.Verbs = {pvMoveTo, pvLineTo};
    s.Points = {{0.0 + i, 0}, {1.0 + i, 5}};
    s.Bounds = {0.0 + i, 0, 1.0 + i, 5};
    s.Stroked = true;
    s.LineWidth = 1;
    s.StrokeColor = static_cast<TColor>(0x100000 * (i % 3));
    segments.push_back(s);
  }
  std::vector<const TvlDrawnPath*> paths;
  for (const TvlDrawnPath& s : segments) paths.push_back(&s);
  const TvlPathPicture pic = PathsToEMF(paths, 20);
  std::map<uint32_t, int> count;
  for (const Record& r : Records(pic.Bytes)) ++count[r.Type];
  EXPECT_EQ(count[38], 3);   // a pen per colour
  EXPECT_EQ(count[40], 3);   // each deleted at the end
  EXPECT_EQ(count[37], 62);  // a pen per segment, the null brush once, the null pen at the end
  EXPECT_EQ(U32(pic.Bytes, 56) & 0xFFFF, 4u);  // three handles and the table's own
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
  int paths = 0, wide = 0;
  for (const Record& r : recs) {
    paths += r.Type == 59;
    wide += r.Type == 8;
  }
  EXPECT_EQ(paths, 2);
  EXPECT_EQ(wide, 1);  // the far one's points do not fit 16 bits: a polygon of 32-bit points
  // Nothing drawable: no picture.
  EXPECT_TRUE(PathsToEMF({&nan}, 20).Bytes.empty());
  EXPECT_TRUE(PathsToEMF({&small}, std::nan("")).Bytes.empty());
}
