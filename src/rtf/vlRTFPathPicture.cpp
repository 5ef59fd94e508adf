#include "rtf/vlRTFPathPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Record types of the enhanced metafile format.
enum : uint32_t {
  emrHeader = 1,
  emrPolyBezierTo = 5,
  emrPolyLineTo = 6,
  emrEof = 14,
  emrSetBkMode = 18,
  emrSetPolyFillMode = 19,
  emrMoveToEx = 27,
  emrIntersectClipRect = 30,
  emrSaveDC = 33,
  emrRestoreDC = 34,
  emrSelectObject = 37,
  emrCreatePen = 38,
  emrCreateBrushIndirect = 39,
  emrDeleteObject = 40,
  emrBeginPath = 59,
  emrEndPath = 60,
  emrCloseFigure = 61,
  emrFillPath = 62,
  emrStrokeAndFillPath = 63,
  emrStrokePath = 64,
  emrPolyBezierTo16 = 88,
  emrPolyLineTo16 = 89,
  emrPolyPolygon16 = 91,
  emrPolyPolygon = 8,
};

// Pen style bits: end caps and joins (geometric pens). The dash kinds are
// the values of TPenStyle (psSolid .. psDashDot, psClear).
enum : uint32_t {
  psCapRound = 0x000,
  psCapSquare = 0x100,
  psCapFlat = 0x200,
  psJoinRound = 0x0000,
  psJoinBevel = 0x1000,
  psJoinMiter = 0x2000,
  psGeometric = 0x10000,
};

constexpr uint32_t kNullBrush = 0x80000005, kNullPen = 0x80000008;  // stock objects
constexpr uint32_t kPen = 1, kBrush = 2;

class Recorder {
public:
  std::vector<uint8_t> Out;
  uint32_t Records = 0;

  size_t Begin(uint32_t Type) {
    const size_t at = Out.size();
    Put(Type);
    Put(0);  // size, set by End
    return at;
  }
  void End(size_t At) {
    PutAt(At + 4, static_cast<uint32_t>(Out.size() - At));
    ++Records;
  }
  void PutAt(size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i) Out[At + i] = static_cast<uint8_t>(V >> (8 * i));
  }
  void Put(uint32_t V) {
    for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
  }
  void PutInt(int32_t V) { Put(static_cast<uint32_t>(V)); }
  void PutShort(int16_t V) {
    Out.push_back(static_cast<uint8_t>(V));
    Out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(V) >> 8));
  }
  // A point in the 16-bit records' shorts or the others' longs.
  void PutPoint(int32_t X, int32_t Y, bool Small) {
    if (Small) {
      PutShort(static_cast<int16_t>(X));
      PutShort(static_cast<int16_t>(Y));
    } else {
      PutInt(X);
      PutInt(Y);
    }
  }
  void Record(uint32_t Type, std::initializer_list<uint32_t> Values) {
    const size_t at = Begin(Type);
    for (uint32_t v : Values) Put(v);
    End(at);
  }
  void Rect(int32_t L, int32_t T, int32_t R, int32_t B) {
    PutInt(L);
    PutInt(T);
    PutInt(R);
    PutInt(B);
  }
};

uint32_t ColorRef(TColor Color) { return static_cast<uint32_t>(ColorToRGB(Color)) & 0xFFFFFF; }

TvlDoubleRect Unite(const TvlDoubleRect& A, const TvlDoubleRect& B) {
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
          std::max(A.Bottom, B.Bottom)};
}

// The part of a path's box that shows: within its clip, widened by half its
// line width.
TvlDoubleRect Showing(const TvlDrawnPath& P) {
  const double half = P.Stroked && std::isfinite(P.LineWidth) ? std::max(P.LineWidth, 0.0) / 2 : 0;
  TvlDoubleRect r{P.Bounds.Left - half, P.Bounds.Top - half, P.Bounds.Right + half, P.Bounds.Bottom + half};
  if (IsFinite(P.ClipBounds)) {
    r = {std::max(r.Left, P.ClipBounds.Left), std::max(r.Top, P.ClipBounds.Top),
         std::min(r.Right, P.ClipBounds.Right), std::min(r.Bottom, P.ClipBounds.Bottom)};
  }
  return r;
}

uint32_t PenStyle(const TvlDrawnPath& P, TPenStyle Dash) {
  uint32_t style = psGeometric | static_cast<uint32_t>(Dash);
  style |= P.LineCap == 1 ? psCapRound : P.LineCap == 2 ? psCapSquare : psCapFlat;
  style |= P.LineJoin == 1 ? psJoinRound : P.LineJoin == 2 ? psJoinBevel : psJoinMiter;
  return style;
}

struct PenValues {
  uint32_t Style = 0, Width = 0, Color = 0;
  bool operator==(const PenValues&) const = default;
};

struct Point32 {
  int32_t X, Y;
};

// A path as it is written: its look, its points in twips, and for a fill
// the convex hull of its points (which holds its curves too) with the
// hull's box.
struct Painted {
  const TvlDrawnPath* Path = nullptr;
  PenValues Pen;
  uint32_t Brush = 0, FillMode = 0;
  bool Small = true;  // every point fits 16 bits
  bool Dot = false;   // a figure of no length: stroked, a dot of the pen's cap
  std::vector<Point32> Points;
  std::vector<Point32> Hull;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Paths in one bracket at most, and brackets open at once for a run of
// fills painted alike, which bound the overlap tests.
constexpr size_t kMaxGroup = 512;
constexpr size_t kMaxLayers = 4;

int64_t Cross(const Point32& O, const Point32& A, const Point32& B) {
  return (static_cast<int64_t>(A.X) - O.X) * (static_cast<int64_t>(B.Y) - O.Y) -
         (static_cast<int64_t>(A.Y) - O.Y) * (static_cast<int64_t>(B.X) - O.X);
}

void MakeHull(Painted& G) {
  std::vector<Point32> p = G.Points;
  std::sort(p.begin(), p.end(),
            [](const Point32& A, const Point32& B) { return A.X < B.X || (A.X == B.X && A.Y < B.Y); });
  p.erase(std::unique(p.begin(), p.end(), [](const Point32& A, const Point32& B) { return A.X == B.X && A.Y == B.Y; }),
          p.end());
  std::vector<Point32> h;
  if (p.size() < 3) {
    h = p;
  } else {
    // Monotone chain: the lower hull, then the upper.
    h.resize(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
      h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
      while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
      h[k++] = p[i - 1];
    }
    h.resize(k - 1);
  }
  G.Hull = std::move(h);
  if (G.Hull.empty()) return;
  G.Left = G.Right = G.Hull[0].X;
  G.Top = G.Bottom = G.Hull[0].Y;
  for (const Point32& q : G.Hull) {
    G.Left = std::min(G.Left, q.X);
    G.Right = std::max(G.Right, q.X);
    G.Top = std::min(G.Top, q.Y);
    G.Bottom = std::max(G.Bottom, q.Y);
  }
}

// Whether some edge of A's hull has A on one side and B on the other (they
// may touch along it).
bool EdgeSeparates(const std::vector<Point32>& A, const std::vector<Point32>& B) {
  const size_t n = A.size();
  for (size_t i = 0; i < n; ++i) {
    const Point32& p = A[i];
    const Point32& q = A[(i + 1) % n];
    const int64_t nx = -(static_cast<int64_t>(q.Y) - p.Y), ny = static_cast<int64_t>(q.X) - p.X;
    auto range = [&](const std::vector<Point32>& H, int64_t& Lo, int64_t& Hi) {
      Lo = INT64_MAX;
      Hi = INT64_MIN;
      for (const Point32& v : H) {
        const int64_t d = nx * v.X + ny * v.Y;
        Lo = std::min(Lo, d);
        Hi = std::max(Hi, d);
      }
    };
    int64_t aLo, aHi, bLo, bHi;
    range(A, aLo, aHi);
    range(B, bLo, bHi);
    if (aHi <= bLo || bHi <= aLo) return true;
  }
  return false;
}

// Corners of a hull compared edge by edge at most; a fill with more, whose
// box meets another's, is taken to overlap it. With the picture's budget
// of such comparisons (Work, in corner pairs) this bounds the time a
// drawing of many large fills in one colour takes.
constexpr size_t kMaxHullCorners = 64;

// Whether the areas of two fills' hulls do not overlap.
bool Apart(const Painted& A, const Painted& B, size_t& Work) {
  if (A.Hull.size() < 2 || B.Hull.size() < 2) return true;  // no area
  if (A.Right <= B.Left || B.Right <= A.Left || A.Bottom <= B.Top || B.Bottom <= A.Top) return true;
  const size_t cost = (A.Hull.size() + B.Hull.size()) * (A.Hull.size() + B.Hull.size());
  if (A.Hull.size() > kMaxHullCorners || B.Hull.size() > kMaxHullCorners || cost > Work) return false;
  Work -= cost;
  return EdgeSeparates(A.Hull, B.Hull) || EdgeSeparates(B.Hull, A.Hull);
}

// Whether a figure of the path has no length: all its points are its start.
bool HasDot(const TvlDrawnPath& P, const std::vector<Point32>& Points) {
  size_t k = 0, start = 0;
  bool open = false, flat = true;
  for (TvlPathVerb v : P.Verbs) {
    const size_t n = v == pvMoveTo || v == pvLineTo ? 1 : v == pvCurveTo ? 3 : 0;
    if (k + n > Points.size()) break;
    if (v == pvMoveTo) {
      if (open && flat) return true;
      start = k;
      open = false;
      flat = true;
    }
    for (size_t i = k; i < k + n && v != pvMoveTo; ++i) {
      open = true;
      flat = flat && Points[i].X == Points[start].X && Points[i].Y == Points[start].Y;
    }
    k += n;
  }
  return open && flat;
}

// Whether B is painted like A and may share a bracket with it: fills
// without a stroke, or strokes of one solid pen without a fill. A fill
// and stroke keeps its own, since a fill over an earlier stroke would go
// under it.
bool Alike(const Painted& A, const Painted& B) {
  const TvlDrawnPath& a = *A.Path;
  const TvlDrawnPath& b = *B.Path;
  if (a.Stroked != b.Stroked || a.Filled != b.Filled || !(a.ClipBounds == b.ClipBounds)) return false;
  if (a.Stroked && a.Filled) return false;
  // LibreOffice draws a figure of no length as a dot only in a path of its
  // own.
  if (a.Stroked) return A.Pen == B.Pen && a.Dash.empty() && b.Dash.empty() && !A.Dot && !B.Dot;
  return A.Brush == B.Brush && A.FillMode == B.FillMode;
}

// Figures of lines only, gathered into one record of many.
struct PolyList {
  std::vector<uint32_t> Counts;
  std::vector<Point32> Points;
};

void WritePolys(Recorder& R, uint32_t Type, const PolyList& L, bool Small, int32_t W, int32_t H) {
  if (L.Counts.empty()) return;
  const size_t at = R.Begin(Type);
  R.Rect(0, 0, W, H);  // bounds, which readers recompute
  R.Put(static_cast<uint32_t>(L.Counts.size()));
  R.Put(static_cast<uint32_t>(L.Points.size()));
  for (uint32_t c : L.Counts) R.Put(c);
  for (const Point32& q : L.Points) R.PutPoint(q.X, q.Y, Small);
  R.End(at);
}

// The figures of a bracket's paths. A fill's figures of lines only go
// into one polygon record (a fill closes them anyway); the others are
// written segment by segment: LibreOffice joins the figures of a polyline
// record of many into one when it strokes them.
void WriteFigures(Recorder& R, const std::vector<Painted>& Group, bool Small, bool Stroked, int32_t W, int32_t H) {
  PolyList polygons;
  const uint32_t lineTo = Small ? emrPolyLineTo16 : emrPolyLineTo;
  const uint32_t curveTo = Small ? emrPolyBezierTo16 : emrPolyBezierTo;
  for (const Painted& g : Group) {
    const std::vector<Point32>& pts = g.Points;
    struct Seg {
      TvlPathVerb Verb;
      size_t At;
    };
    std::vector<Seg> segs;
    size_t start = SIZE_MAX;
    bool closed = false;
    auto endFigure = [&] {
      if (start != SIZE_MAX && !segs.empty()) {
        const bool curves = std::any_of(segs.begin(), segs.end(), [](const Seg& s) { return s.Verb == pvCurveTo; });
        // A fill's figure of lines on one line covers nothing (the last of
        // the triangles a plotting program draws each hexagonal mark of).
        bool flat = !Stroked && !curves;
        const Point32* other = nullptr;  // a point apart from the start
        for (size_t i = 0; flat && i < segs.size(); ++i) {
          const Point32& q = pts[segs[i].At];
          if (!other) {
            if (q.X != pts[start].X || q.Y != pts[start].Y) other = &q;
          } else {
            flat = Cross(pts[start], *other, q) == 0;
          }
        }
        if (flat) {
          // left out
        } else if (!curves && !Stroked) {
          polygons.Counts.push_back(static_cast<uint32_t>(segs.size() + 1));
          polygons.Points.push_back(pts[start]);
          for (const Seg& s : segs) polygons.Points.push_back(pts[s.At]);
        } else {
          size_t at = R.Begin(emrMoveToEx);
          R.PutInt(pts[start].X);
          R.PutInt(pts[start].Y);
          R.End(at);
          size_t i = 0;
          while (i < segs.size()) {
            const TvlPathVerb v = segs[i].Verb;
            size_t j = i;
            while (j < segs.size() && segs[j].Verb == v) ++j;
            at = R.Begin(v == pvCurveTo ? curveTo : lineTo);
            R.Rect(0, 0, W, H);
            const size_t per = v == pvCurveTo ? 3 : 1;
            R.Put(static_cast<uint32_t>((j - i) * per));
            for (size_t s = i; s < j; ++s)
              for (size_t m = 0; m < per; ++m) R.PutPoint(pts[segs[s].At + m].X, pts[segs[s].At + m].Y, Small);
            R.End(at);
            i = j;
          }
          if (closed) R.Record(emrCloseFigure, {});
        }
      }
      segs.clear();
      closed = false;
    };
    size_t k = 0;
    for (TvlPathVerb v : g.Path->Verbs) {
      if (v == pvMoveTo && k < pts.size()) {
        endFigure();
        start = k++;
      } else if ((v == pvLineTo && k < pts.size()) || (v == pvCurveTo && k + 2 < pts.size())) {
        if (closed) {
          // Drawing on after a close starts a new figure at the same start.
          const size_t s = start;
          endFigure();
          start = s;
        }
        if (start == SIZE_MAX)
          start = k;  // no start point: begin at the first one
        else
          segs.push_back({v, k});
        k += v == pvCurveTo ? 3 : 1;
      } else if (v == pvClose) {
        closed = !segs.empty();
      }
    }
    endFigure();
  }
  WritePolys(R, Small ? emrPolyPolygon16 : emrPolyPolygon, polygons, Small, W, H);
}

}  // namespace

TvlPathPicture PathsToEMF(const std::vector<const TvlDrawnPath*>& Paths, double TwipsPerUnit) {
  TvlPathPicture pic;
  if (!(TwipsPerUnit > 0) || !std::isfinite(TwipsPerUnit)) return pic;
  // What is drawn: paths that paint something within the point budget.
  std::vector<const TvlDrawnPath*> drawn;
  size_t points = 0;
  bool any = false;
  for (const TvlDrawnPath* p : Paths) {
    if (!p || (!p->Stroked && !p->Filled) || p->Points.size() < 2 || !IsFinite(p->Bounds)) continue;
    if (points + p->Points.size() > kMaxPathPicturePoints) continue;
    const TvlDoubleRect s = Showing(*p);
    if (!(s.Right >= s.Left && s.Bottom >= s.Top)) continue;
    points += p->Points.size();
    pic.Bounds = any ? Unite(pic.Bounds, s) : s;
    any = true;
    drawn.push_back(p);
  }
  if (!any) return pic;
  // Coordinates in twips from the box's top left, kept within 32 bits.
  constexpr double kLimit = 1e8;
  const TvlDoubleRect box = pic.Bounds;
  auto tx = [&](double X) {
    return static_cast<int32_t>(std::lround(std::clamp((X - box.Left) * TwipsPerUnit, -kLimit, kLimit)));
  };
  auto ty = [&](double Y) {
    return static_cast<int32_t>(std::lround(std::clamp((Y - box.Top) * TwipsPerUnit, -kLimit, kLimit)));
  };
  const int32_t w = std::max(1, tx(box.Right)), h = std::max(1, ty(box.Bottom));

  Recorder r;
  // Header. The reference device is ten inches at 1,440 dots an inch, so a
  // logical unit (one device unit) is a twip; the frame is in 0.01 mm.
  const size_t header = r.Begin(emrHeader);
  r.Rect(0, 0, w, h);
  r.Rect(0, 0, static_cast<int32_t>(std::lround(w * 2540.0 / 1440)),
         static_cast<int32_t>(std::lround(h * 2540.0 / 1440)));
  r.Put(0x464D4520);  // " EMF"
  r.Put(0x10000);
  r.Put(0);  // bytes, set below
  r.Put(0);  // records, set below
  r.Put(0);  // handles (16 bits, set below) and a reserved half
  r.Put(0);  // no description
  r.Put(0);
  r.Put(0);  // no palette
  r.Put(14400);
  r.Put(14400);
  r.Put(254);
  r.Put(254);
  r.End(header);
  r.Record(emrSetBkMode, {1});  // dash gaps stay clear

  // (Figures are always written within a path bracket, polygon records
  // too: LibreOffice snaps the edges of a polygon drawn on its own to whole
  // pixels where it does not snap a path's, and thin rules came out a pixel
  // thicker or thinner.)
  // What the player holds: the pen and brush objects made and the ones
  // selected, and the fill rule. An object is made, selected or set only
  // when a path needs one other than the player holds: a page of ten
  // thousand marks in one colour makes one brush, not ten thousand. An
  // object is kept while the picture needs it: a mesh drawn one segment at
  // a time in a few dozen colours makes a few dozen pens, and each change
  // of colour is one selection.
  std::vector<PenValues> pens;     // the pen held by each handle, when it holds one
  std::vector<uint32_t> brushes;   // likewise the brush
  std::vector<uint8_t> kinds;      // per handle: 0 free, kPen, kBrush
  std::vector<uint64_t> used;      // per handle: when it was last selected
  uint64_t clock = 0;
  constexpr uint32_t kUnknown = 0;
  uint32_t penSelected = kUnknown, brushSelected = kUnknown;  // a handle, a stock object or unknown
  uint32_t fillMode = 0;  // 0 while unknown
  // The handle to make an object in: a free one, a new one, or (past the
  // cap) the one used longest ago that is not selected.
  auto handleFor = [&]() -> uint32_t {
    constexpr size_t kMaxObjects = 256;
    for (size_t i = 0; i < kinds.size(); ++i)
      if (kinds[i] == 0) return static_cast<uint32_t>(i + 1);
    if (kinds.size() < kMaxObjects) {
      kinds.push_back(0);
      used.push_back(0);
      pens.emplace_back();
      brushes.push_back(0);
      return static_cast<uint32_t>(kinds.size());
    }
    // An object is deleted only when it is not selected; after a restore
    // which ones are is not known.
    if (penSelected == kUnknown) r.Record(emrSelectObject, {penSelected = kNullPen});
    if (brushSelected == kUnknown) r.Record(emrSelectObject, {brushSelected = kNullBrush});
    size_t victim = SIZE_MAX;
    for (size_t i = 0; i < kinds.size(); ++i) {
      const uint32_t handle = static_cast<uint32_t>(i + 1);
      if (handle == penSelected || handle == brushSelected) continue;
      if (victim == SIZE_MAX || used[i] < used[victim]) victim = i;
    }
    r.Record(emrDeleteObject, {static_cast<uint32_t>(victim + 1)});
    kinds[victim] = 0;
    return static_cast<uint32_t>(victim + 1);
  };
  // Selects the kept object of Kind that Matches its slot, made by Make in
  // a slot of its own where none is kept; the stock object without Want.
  auto select = [&](uint8_t Kind, bool Want, auto Matches, auto Make, uint32_t Stock, uint32_t& Selected) {
    uint32_t handle = Stock;
    if (Want) {
      handle = 0;
      for (size_t i = 0; i < kinds.size() && !handle; ++i)
        if (kinds[i] == Kind && Matches(i)) handle = static_cast<uint32_t>(i + 1);
      if (!handle) {
        handle = handleFor();
        Make(handle);
        kinds[handle - 1] = Kind;
      }
      used[handle - 1] = ++clock;
    }
    if (Selected != handle) r.Record(emrSelectObject, {handle});
    Selected = handle;
  };
  auto selectPen = [&](const PenValues* Want) {
    select(
        kPen, Want != nullptr, [&](size_t i) { return pens[i] == *Want; },
        [&](uint32_t h) {
          r.Record(emrCreatePen, {h, Want->Style, Want->Width, 0, Want->Color});
          pens[h - 1] = *Want;
        },
        kNullPen, penSelected);
  };
  auto selectBrush = [&](const uint32_t* Want) {
    select(
        kBrush, Want != nullptr, [&](size_t i) { return brushes[i] == *Want; },
        [&](uint32_t h) {
          r.Record(emrCreateBrushIndirect, {h, 0, *Want, 0});
          brushes[h - 1] = *Want;
        },
        kNullBrush, brushSelected);
  };

  // Consecutive paths painted alike go into few path brackets. LibreOffice
  // fills a path of many figures by the even-odd rule whatever the
  // metafile asks, so fills share a bracket only where no two of them
  // overlap (their hulls at most touch); strokes of one solid pen may
  // overlap, since each figure is stroked alike.
  std::vector<std::vector<Painted>> layers;  // the brackets open, all painted alike
  size_t work = 50'000'000;                  // corner pairs the overlap tests may compare
  auto flush = [&](std::vector<Painted>& group) {
    if (group.empty()) return;
    const TvlDrawnPath* p = group.front().Path;
    const bool clipped = IsFinite(p->ClipBounds) &&
                         std::any_of(group.begin(), group.end(), [](const Painted& g) {
                           const TvlDrawnPath& q = *g.Path;
                           return !(q.Bounds.Left >= q.ClipBounds.Left && q.Bounds.Top >= q.ClipBounds.Top &&
                                    q.Bounds.Right <= q.ClipBounds.Right && q.Bounds.Bottom <= q.ClipBounds.Bottom);
                         });
    if (clipped) {
      r.Record(emrSaveDC, {});
      size_t at = r.Begin(emrIntersectClipRect);
      r.Rect(tx(p->ClipBounds.Left), ty(p->ClipBounds.Top), tx(p->ClipBounds.Right), ty(p->ClipBounds.Bottom));
      r.End(at);
    }
    const Painted& look = group.front();
    if (p->Stroked)
      selectPen(&look.Pen);
    else
      selectPen(nullptr);
    if (p->Filled) {
      selectBrush(&look.Brush);
      if (fillMode != look.FillMode) r.Record(emrSetPolyFillMode, {look.FillMode});
      fillMode = look.FillMode;
    } else {
      selectBrush(nullptr);
    }
    const bool small = std::all_of(group.begin(), group.end(), [](const Painted& g) { return g.Small; });
    r.Record(emrBeginPath, {});
    WriteFigures(r, group, small, p->Stroked, w, h);
    r.Record(emrEndPath, {});
    const size_t at = r.Begin(p->Filled && p->Stroked ? emrStrokeAndFillPath
                              : p->Filled               ? emrFillPath
                                                        : emrStrokePath);
    r.Rect(0, 0, w, h);
    r.End(at);
    if (clipped) {
      // Restoring brings back the selections and fill rule of before.
      r.Record(emrRestoreDC, {static_cast<uint32_t>(-1)});
      penSelected = brushSelected = kUnknown;
      fillMode = 0;
    }
    group.clear();
  };
  for (const TvlDrawnPath* p : drawn) {
    Painted g;
    g.Path = p;
    TPen pen;
    TBrush brush;
    PenOfPath(*p, 1, pen);
    BrushOfPath(*p, brush);
    if (p->Stroked) {
      const double width = std::isfinite(p->LineWidth) ? std::clamp(p->LineWidth * TwipsPerUnit, 0.0, 20000.0) : 0;
      g.Pen = {PenStyle(*p, pen.Style), static_cast<uint32_t>(std::lround(width)), ColorRef(pen.Color)};
    }
    if (p->Filled) {
      g.Brush = ColorRef(brush.Color);
      g.FillMode = p->EvenOdd ? 1u : 2u;
    }
    g.Small = true;
    g.Points.reserve(p->Points.size());
    for (const TvlDoublePoint& q : p->Points) {
      const int32_t x = tx(q.X), y = ty(q.Y);
      if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) g.Small = false;
      g.Points.push_back({x, y});
    }
    const bool fillOnly = p->Filled && !p->Stroked;
    if (fillOnly) MakeHull(g);
    if (p->Stroked) g.Dot = HasDot(*p, g.Points);
    if (!layers.empty() && Alike(layers.front().front(), g)) {
      // Fills of one colour may be painted in any order: a fill goes into
      // the first bracket where it overlaps no other, a stroke into the
      // one bracket of its pen.
      auto fits = [&](const std::vector<Painted>& Group) {
        return Group.size() < kMaxGroup &&
               (!fillOnly ||
                std::all_of(Group.begin(), Group.end(), [&](const Painted& m) { return Apart(m, g, work); }));
      };
      auto it = std::find_if(layers.begin(), layers.end(), fits);
      if (it != layers.end()) {
        it->push_back(std::move(g));
        continue;
      }
      if (fillOnly && layers.size() < kMaxLayers) {
        layers.emplace_back().push_back(std::move(g));
        continue;
      }
    }
    for (std::vector<Painted>& group : layers) flush(group);
    layers.clear();
    layers.emplace_back().push_back(std::move(g));
  }
  for (std::vector<Painted>& group : layers) flush(group);
  // Nothing left behind.
  selectPen(nullptr);
  selectBrush(nullptr);
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i]) r.Record(emrDeleteObject, {static_cast<uint32_t>(i + 1)});
  r.Record(emrEof, {0, 16, 20});
  r.PutAt(header + 48, static_cast<uint32_t>(r.Out.size()));
  r.PutAt(header + 52, r.Records);
  r.PutAt(header + 56, static_cast<uint32_t>(kinds.size() + 1));  // handles, the table's own included
  pic.Bytes = std::move(r.Out);
  return pic;
}
