#include "rtf/vlRTFPathPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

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
  r.Put(3);  // handles (16 bits) and a reserved half
  r.Put(0);  // no description
  r.Put(0);
  r.Put(0);  // no palette
  r.Put(14400);
  r.Put(14400);
  r.Put(254);
  r.Put(254);
  r.End(header);
  r.Record(emrSetBkMode, {1});  // dash gaps stay clear

  // (A fill of one figure would be shorter as a polygon record, but
  // LibreOffice snaps a polygon's edges to whole pixels where it does not
  // snap a path's: thin rules came out a pixel thicker or thinner.)
  // What the player holds: the pen and brush objects made and the ones
  // selected, and the fill rule. An object is made, selected or set only
  // when a path needs one other than the player holds: a page of ten
  // thousand marks in one colour makes one brush, not ten thousand.
  enum Selected { kUnknown, kStock, kOwn };
  struct PenValues {
    uint32_t Style, Width, Color;
    bool operator==(const PenValues&) const = default;
  };
  std::optional<PenValues> penMade;
  std::optional<uint32_t> brushMade;
  Selected penSelected = kUnknown, brushSelected = kUnknown;
  uint32_t fillMode = 0;  // 0 while unknown
  auto selectPen = [&](const PenValues* Want) {
    if (!Want) {
      if (penSelected != kStock) r.Record(emrSelectObject, {kNullPen});
      penSelected = kStock;
      return;
    }
    if (penMade != *Want) {
      // An object is deleted only when it is not selected.
      if (penSelected != kStock) r.Record(emrSelectObject, {kNullPen});
      penSelected = kStock;
      if (penMade) r.Record(emrDeleteObject, {kPen});
      r.Record(emrCreatePen, {kPen, Want->Style, Want->Width, 0, Want->Color});
      penMade = *Want;
    }
    if (penSelected != kOwn) r.Record(emrSelectObject, {kPen});
    penSelected = kOwn;
  };
  auto selectBrush = [&](const uint32_t* Want) {
    if (!Want) {
      if (brushSelected != kStock) r.Record(emrSelectObject, {kNullBrush});
      brushSelected = kStock;
      return;
    }
    if (brushMade != *Want) {
      if (brushSelected != kStock) r.Record(emrSelectObject, {kNullBrush});
      brushSelected = kStock;
      if (brushMade) r.Record(emrDeleteObject, {kBrush});
      r.Record(emrCreateBrushIndirect, {kBrush, 0, *Want, 0});
      brushMade = *Want;
    }
    if (brushSelected != kOwn) r.Record(emrSelectObject, {kBrush});
    brushSelected = kOwn;
  };

  for (const TvlDrawnPath* p : drawn) {
    const bool clipped = IsFinite(p->ClipBounds) &&
                         !(p->Bounds.Left >= p->ClipBounds.Left && p->Bounds.Top >= p->ClipBounds.Top &&
                           p->Bounds.Right <= p->ClipBounds.Right && p->Bounds.Bottom <= p->ClipBounds.Bottom);
    if (clipped) {
      r.Record(emrSaveDC, {});
      size_t at = r.Begin(emrIntersectClipRect);
      r.Rect(tx(p->ClipBounds.Left), ty(p->ClipBounds.Top), tx(p->ClipBounds.Right), ty(p->ClipBounds.Bottom));
      r.End(at);
    }
    TPen pen;
    TBrush brush;
    PenOfPath(*p, 1, pen);
    BrushOfPath(*p, brush);
    if (p->Stroked) {
      const double width = std::isfinite(p->LineWidth) ? std::clamp(p->LineWidth * TwipsPerUnit, 0.0, 20000.0) : 0;
      const PenValues values{PenStyle(*p, pen.Style), static_cast<uint32_t>(std::lround(width)), ColorRef(pen.Color)};
      selectPen(&values);
    } else {
      selectPen(nullptr);
    }
    if (p->Filled) {
      const uint32_t color = ColorRef(brush.Color);
      selectBrush(&color);
      const uint32_t mode = p->EvenOdd ? 1u : 2u;
      if (fillMode != mode) r.Record(emrSetPolyFillMode, {mode});
      fillMode = mode;
    } else {
      selectBrush(nullptr);
    }
    const std::vector<TvlDoublePoint>& pts = p->Points;
    // Points in 16 bits where every point of the path fits them.
    bool small = true;
    for (const TvlDoublePoint& q : pts) {
      const int32_t x = tx(q.X), y = ty(q.Y);
      if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) {
        small = false;
        break;
      }
    }
    r.Record(emrBeginPath, {});
    // Runs of lines and of curves go in one record each.
    size_t k = 0;
    size_t run = 0, runCount = 0;
    uint32_t runType = 0;
    auto closeRun = [&] {
      if (!runType) return;
      r.PutAt(run + 24, static_cast<uint32_t>(runCount));
      r.End(run);
      runType = 0;
    };
    auto addPoint = [&](uint32_t Type, const TvlDoublePoint& P) {
      if (runType != Type) {
        closeRun();
        run = r.Begin(Type);
        r.Rect(0, 0, w, h);  // bounds, which readers recompute
        r.Put(0);            // count, set by closeRun
        runType = Type;
        runCount = 0;
      }
      if (small) {
        r.PutShort(static_cast<int16_t>(tx(P.X)));
        r.PutShort(static_cast<int16_t>(ty(P.Y)));
      } else {
        r.PutInt(tx(P.X));
        r.PutInt(ty(P.Y));
      }
      ++runCount;
    };
    const uint32_t lineTo = small ? emrPolyLineTo16 : emrPolyLineTo;
    const uint32_t curveTo = small ? emrPolyBezierTo16 : emrPolyBezierTo;
    for (TvlPathVerb v : p->Verbs) {
      if (v == pvMoveTo && k < pts.size()) {
        closeRun();
        const size_t at = r.Begin(emrMoveToEx);
        r.PutInt(tx(pts[k].X));
        r.PutInt(ty(pts[k].Y));
        r.End(at);
        ++k;
      } else if (v == pvLineTo && k < pts.size()) {
        addPoint(lineTo, pts[k++]);
      } else if (v == pvCurveTo && k + 2 < pts.size()) {
        for (int i = 0; i < 3; ++i) addPoint(curveTo, pts[k++]);
      } else if (v == pvClose) {
        closeRun();
        r.Record(emrCloseFigure, {});
      }
    }
    closeRun();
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
  }
  // Nothing left behind.
  selectPen(nullptr);
  selectBrush(nullptr);
  if (penMade) r.Record(emrDeleteObject, {kPen});
  if (brushMade) r.Record(emrDeleteObject, {kBrush});
  r.Record(emrEof, {0, 16, 20});
  r.PutAt(header + 48, static_cast<uint32_t>(r.Out.size()));
  r.PutAt(header + 52, r.Records);
  pic.Bytes = std::move(r.Out);
  return pic;
}
