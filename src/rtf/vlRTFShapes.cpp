/*
 * Turns TvlRTFShapes into RTF drawing objects. Each is a shape instruction group with its box,
 * placement words and shape properties, followed by a \shprslt fallback in the older
 * drawing-object words. RenderTo writes lines, rectangles, rounded rectangles, ellipses, polygons
 * and polylines itself. It hands path shapes to RenderPathShape, which first turns the verb list
 * into segment codes. Both write nothing when the points cannot make a figure, and each early
 * return comes before the first append, so Text is left untouched.
 */
#include "rtf/vlRTFShapes.h"

#include <algorithm>
#include <cmath>

#include "rtf/vlRTFHeader.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

namespace {

// Shape segment codes of the drawing object's path: a move, n lines, one
// curve, the closing line and the end of a figure.
constexpr int kSegMoveTo = 0x4000;
constexpr int kSegCurve = 0x2001;
constexpr int kSegClose = 0x6001;
constexpr int kSegEnd = 0x8000;
// Longest run a single line-segment entry may count; AppendLineRun splits longer runs, so 10000
// lines become 8191 and 1809.
constexpr int kMaxLineRun = 0x1FFF;

// Polygons, polylines and any unlisted kind get "0" and are described by their vertex and segment
// properties instead.
const char* ShapeTypeOf(int kind) {
  switch (kind) {
    case vlskLine: return "20";
    case vlskRectangle: return "1";
    case vlskRoundRect: return "2";
    case vlskEllipse: return "3";
    default: return "0";
  }
}

// A rounded rectangle is a rectangle plus the rounding word, and any unlisted kind falls back to a
// polyline.
const char* ResultWordOf(int kind) {
  switch (kind) {
    case vlskLine: return "\\dpline";
    case vlskRectangle: return "\\dprect";
    case vlskRoundRect: return "\\dprect\\dproundr";
    case vlskEllipse: return "\\dpellipse";
    case vlskPolygon: return "\\dppolygon";
    default: return "\\dppolyline";
  }
}

bool Finite(const TvlDoublePoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

void AppendLineRun(std::vector<int>& segs, int count) {
  while (count > 0) {
    const int n = std::min(count, kMaxLineRun);
    segs.push_back(n);
    count -= n;
  }
}

}  // namespace

namespace vl::rtf {

void AppendShapeProperty(AnsiString& Text, std::string_view Name, std::string_view Value) {
  Text.append("{\\sp{\\sn ");
  Text.append(Name);
  Text.append("}{\\sv ");
  Text.append(Value);
  Text.append("}}");
  Text.append(CRLF);
}

void AppendShapeProperty(AnsiString& Text, std::string_view Name, int64_t Value) {
  AnsiString v;
  AppendInt(v, Value);
  AppendShapeProperty(Text, Name, v);
}

void AppendLineProperties(AnsiString& Text, const TPen& Pen, double LineWidth) {
  AppendShapeProperty(Text, "lineType", "0");
  AppendShapeProperty(Text, "lineStyle", "0");
  const char* dashing = "0";
  switch (Pen.Style) {
    case psDash: dashing = "1"; break;
    case psDot: dashing = "2"; break;
    case psDashDot: dashing = "3"; break;
    default: break;
  }
  AppendShapeProperty(Text, "lineDashing", dashing);
  // Only the low 24 bits of the RGB value are written.
  AppendShapeProperty(Text, "lineColor", static_cast<int64_t>(ColorToRGB(Pen.Color) & 0xFFFFFF));
  // A clear pen draws nothing; written as a solid line it would outline
  // every filled shape.
  if (Pen.Style == psClear || Pen.Color == clNone) AppendShapeProperty(Text, "fLine", "0");
  // A positive LineWidth overrides the pen's width. A width of one, zero, a negative or a
  // non-finite width writes no lineWidth, leaving the reader's default. With ScreenPixelsPerInch
  // at 96, a 2-pixel line gives 19050.
  const double width = LineWidth > 0 ? LineWidth : Pen.Width;
  if (width != 1 && std::isfinite(width) && width > 0) {
    // English metric units: 914400 per inch.
    AppendShapeProperty(Text, "lineWidth", RoundHalfEven(width * 914400.0 / ScreenPixelsPerInch));
  }
}

AnsiString LineProperties(const TPen& Pen, double LineWidth) {
  AnsiString text;
  AppendLineProperties(text, Pen, LineWidth);
  return text;
}

}  // namespace vl::rtf

// Starts with a default pen and JPEG image settings; Brush stays null until the caller sets one.
TvlRTFShapes::TvlRTFShapes(int Kind, double ATwipsPerPixel)
    : ShapeKind(Kind),
      TwipsPerPixel(ATwipsPerPixel),
      Pen(std::make_unique<TPen>()),
      ImageSettings(std::make_unique<TvlImageSettings>()) {
  ImageSettings->OutputImageFormat = ifJPEG;
  TvlRTFRandom random;
  ShapeId = random.Next(10000);
}

TvlDoubleRect TvlRTFShapes::ComputeBounds() const {
  size_t count = Points.size();
  // The third point of a rounded rectangle is the size of its corners, not
  // a place on the page.
  if (ShapeKind == vlskRectangle || ShapeKind == vlskRoundRect || ShapeKind == vlskEllipse)
    count = std::min<size_t>(count, 2);
  return BoundsOf(Points.data(), count);
}

void TvlRTFShapes::RenderTo(AnsiString& Text) const {
  // Arcs and pies are never written; fewer than two points, or any infinite or NaN coordinate,
  // also writes nothing.
  if (ShapeKind == vlskArc || ShapeKind == vlskPie) return;
  if (Points.size() < 2) return;
  if (!std::all_of(Points.begin(), Points.end(), Finite)) return;
  if (ShapeKind == vlskBezier) {
    RenderPathShape(Text);
    return;
  }
  const double t = TwipsPerPixel;
  // BoundingBox is mutable so rendering can leave the box it used for callers to read afterwards.
  BoundingBox = ComputeBounds();
  const TvlDoubleRect& bb = BoundingBox;
  // Every kind but a line sits in an extra \lang1024 group, closed by the last brace below.
  const bool wrapped = ShapeKind != vlskLine;

  Text.append(CRLF);
  if (wrapped) Text.append("{\\lang1024 ");
  Text.append("{\\shp{\\*\\shpinst ");
  AppendTwips(Text, "\\shpleft", bb.Left, t);
  AppendTwips(Text, "\\shptop", bb.Top, t);
  AppendTwips(Text, "\\shpright", bb.Right, t);
  AppendTwips(Text, "\\shpbottom", bb.Bottom, t);
  Text.append(CRLF);
  Text.append(InHeader ? "\\shpfhdr1" : "\\shpfhdr0");
  AppendWord(Text, "\\shplid", ShapeId);
  Text.append("\\shpwr3\\shpwrk0\\shpfblwtxt1");
  AppendWord(Text, "\\shpz", ZOrder);
  Text.append("\\shpbxpage\\shpbypage");
  AppendShapeProperty(Text, "shapeType", ShapeTypeOf(ShapeKind));
  const bool poly = ShapeKind == vlskPolygon || ShapeKind == vlskPolyLine;
  if (ShapeKind == vlskLine || poly) {
    // Never zero: a flat figure still needs a coordinate space.
    AppendShapeProperty(Text, "geoRight", std::max<int64_t>(1, Twips(bb.Right - bb.Left, t)));
    AppendShapeProperty(Text, "geoBottom", std::max<int64_t>(1, Twips(bb.Bottom - bb.Top, t)));
  }
  {
    // Vertices are written in twips relative to the box's top left, so the top-left point of the
    // box becomes (0,0).
    AnsiString v = "8;";
    AppendInt(v, static_cast<int64_t>(Points.size()));
    v.push_back(';');
    for (const TvlDoublePoint& p : Points) {
      v.push_back('(');
      AppendInt(v, Twips(p.X - bb.Left, t));
      v.push_back(',');
      AppendInt(v, Twips(p.Y - bb.Top, t));
      v.append(");");
    }
    AppendShapeProperty(Text, "pVerticies", v);
  }
  if (poly) {
    // The closing edge belongs to a polygon; without it a reader leaves the
    // outline open. A polyline says it is open: without segments a reader
    // closes every free-form figure.
    std::vector<int> segs{kSegMoveTo};
    // A four-point polygon yields 0x4000, 3, 0x6001, 0x8000; a polyline of the same points drops
    // the 0x6001.
    AppendLineRun(segs, static_cast<int>(Points.size()) - 1);
    if (ShapeKind == vlskPolygon) segs.push_back(kSegClose);
    segs.push_back(kSegEnd);
    AnsiString v = "2;";
    AppendInt(v, static_cast<int64_t>(segs.size()));
    for (int s : segs) {
      v.push_back(';');
      AppendInt(v, s);
    }
    AppendShapeProperty(Text, "pSegmentInfo", v);
  }
  // A line runs from the top left to the bottom right of its box unless it
  // is flipped: a rising line is.
  if (ShapeKind == vlskLine && (Points[1].X - Points[0].X) * (Points[1].Y - Points[0].Y) < 0)
    AppendShapeProperty(Text, "fFlipV", "1");
  // Kept so the fallback result can repeat it; a line gets neither fill properties nor fFilled.
  AnsiString fill;
  if (Filled && Brush) {
    AppendShapeProperty(fill, "fillColor", static_cast<int64_t>(ColorToRGB(Brush->Color) & 0xFFFFFF));
    AppendShapeProperty(fill, "fillType", "0");
    Text.append(fill);
  } else if (ShapeKind != vlskLine) {
    // Without this a reader paints the shape's inside white.
    AppendShapeProperty(Text, "fFilled", "0");
  }
  AnsiString line;
  AppendLineProperties(line, *Pen, LineWidth);
  Text.append(line);
  AppendShapeProperty(Text, "fBehindDocument", "1");
  // Closes the instruction group and opens the fallback, which repeats the box in the older words
  // plus the same line and fill text.
  Text.append("}{\\shprslt{\\*\\do\\dobxpage\\dobypage");
  Text.append(ResultWordOf(ShapeKind));
  if (poly) {
    AppendWord(Text, "\\dppolycount", static_cast<int64_t>(Points.size()));
    for (const TvlDoublePoint& p : Points) {
      AppendTwips(Text, "\\dpptx", p.X - bb.Left, t);
      AppendTwips(Text, "\\dppty", p.Y - bb.Top, t);
    }
    AppendTwips(Text, "\\dpx", bb.Left, t);
    AppendTwips(Text, "\\dpy", bb.Top, t);
    AppendTwips(Text, "\\dpxsize", bb.Right - bb.Left, t);
    AppendTwips(Text, "\\dpysize", bb.Bottom - bb.Top, t);
  } else {
    const TvlDoublePoint& a = Points[0];
    const TvlDoublePoint& b = Points[1];
    AppendTwips(Text, "\\dpx", a.X, t);
    AppendTwips(Text, "\\dpy", a.Y, t);
    AppendTwips(Text, "\\dpxsize", b.X - a.X, t);
    AppendTwips(Text, "\\dpysize", b.Y - a.Y, t);
  }
  Text.append(line);
  if (ShapeKind != vlskLine) Text.append(fill);
  Text.append("}}}");
  if (wrapped) Text.push_back('}');
}

// A figure list of moves, lines and curves (or a plain curve list) as one
// free-form shape; readers without shapes get its points as a polyline.
void TvlRTFShapes::RenderPathShape(AnsiString& Text) const {
  const double t = TwipsPerPixel;
  std::vector<int> segs;
  size_t used = 0;
  if (Verbs.empty()) {
    // A start point, then three points per curve, with leftovers ignored: 5 points give one curve
    // using 4, and fewer than 4 give none.
    const size_t curves = (Points.size() - 1) / 3;
    if (curves == 0) return;
    segs = {kSegMoveTo, kSegCurve};
    segs.reserve(curves + 2);
    for (size_t i = 1; i < curves; ++i) segs.push_back(kSegCurve);
    segs.push_back(kSegEnd);
    used = 1 + 3 * curves;
  } else {
    // Consecutive line verbs are counted and flushed as one run when another verb arrives or the
    // list ends.
    bool open = false;
    int lines = 0;
    for (TvlPathVerb v : Verbs) {
      if (v != pvLineTo) {
        AppendLineRun(segs, lines);
        lines = 0;
      }
      switch (v) {
        case pvMoveTo:
          // A move while a figure is open ends that figure first. Close does not end it, so Move,
          // Line, Line, Close gives 0x4000, 2, 0x6001, then 0x8000 at the end.
          if (open) segs.push_back(kSegEnd);
          segs.push_back(kSegMoveTo);
          open = true;
          used += 1;
          break;
        case pvLineTo:
          // Lines or curves before any move leave the whole path unwritten.
          if (!open) return;
          ++lines;
          used += 1;
          break;
        case pvCurveTo:
          if (!open) return;
          segs.push_back(kSegCurve);
          used += 3;
          break;
        case pvClose:
          if (open) segs.push_back(kSegClose);
          break;
      }
      if (used > Points.size()) return;  // verbs promise more points than there are
    }
    AppendLineRun(segs, lines);
    if (open) segs.push_back(kSegEnd);
  }
  // A lone move uses one point and is not written.
  if (used < 2) return;
  // The box covers only the points the segments use, not any extra trailing points.
  BoundingBox = BoundsOf(Points.data(), used);
  const TvlDoubleRect& bb = BoundingBox;

  Text.append(CRLF);
  Text.append("{\\lang1024 {\\shp{\\*\\shpinst ");
  AppendTwips(Text, "\\shpleft", bb.Left, t);
  AppendTwips(Text, "\\shptop", bb.Top, t);
  AppendTwips(Text, "\\shpright", bb.Right, t);
  AppendTwips(Text, "\\shpbottom", bb.Bottom, t);
  Text.append(CRLF);
  Text.append(InHeader ? "\\shpfhdr1" : "\\shpfhdr0");
  AppendWord(Text, "\\shplid", ShapeId);
  Text.append("\\shpwr3\\shpwrk0\\shpfblwtxt1");
  AppendWord(Text, "\\shpz", ZOrder);
  Text.append("\\shpbxpage\\shpbypage");
  AppendShapeProperty(Text, "shapeType", "0");
  AppendShapeProperty(Text, "geoRight", std::max<int64_t>(1, Twips(bb.Right - bb.Left, t)));
  AppendShapeProperty(Text, "geoBottom", std::max<int64_t>(1, Twips(bb.Bottom - bb.Top, t)));
  AnsiString v = "8;";
  AppendInt(v, static_cast<int64_t>(used));
  v.push_back(';');
  for (size_t i = 0; i < used; ++i) {
    v.push_back('(');
    AppendInt(v, Twips(Points[i].X - bb.Left, t));
    v.push_back(',');
    AppendInt(v, Twips(Points[i].Y - bb.Top, t));
    v.append(");");
  }
  AppendShapeProperty(Text, "pVerticies", v);
  v = "2;";
  AppendInt(v, static_cast<int64_t>(segs.size()));
  for (int s : segs) {
    v.push_back(';');
    AppendInt(v, s);
  }
  AppendShapeProperty(Text, "pSegmentInfo", v);
  // Unlike RenderTo, the fallback result here repeats only the line properties, not the fill.
  if (Filled && Brush) {
    AppendShapeProperty(Text, "fillColor", static_cast<int64_t>(ColorToRGB(Brush->Color) & 0xFFFFFF));
    AppendShapeProperty(Text, "fillType", "0");
  } else {
    AppendShapeProperty(Text, "fFilled", "0");
  }
  AnsiString line;
  AppendLineProperties(line, *Pen, LineWidth);
  Text.append(line);
  AppendShapeProperty(Text, "fBehindDocument", "1");
  // The fallback is one polyline through the used points, so curve control points become corners
  // and figure breaks are lost.
  Text.append("}{\\shprslt{\\*\\do\\dobxpage\\dobypage\\dppolyline");
  AppendWord(Text, "\\dppolycount", static_cast<int64_t>(used));
  for (size_t i = 0; i < used; ++i) {
    AppendTwips(Text, "\\dpptx", Points[i].X - bb.Left, t);
    AppendTwips(Text, "\\dppty", Points[i].Y - bb.Top, t);
  }
  AppendTwips(Text, "\\dpx", bb.Left, t);
  AppendTwips(Text, "\\dpy", bb.Top, t);
  AppendTwips(Text, "\\dpxsize", bb.Right - bb.Left, t);
  AppendTwips(Text, "\\dpysize", bb.Bottom - bb.Top, t);
  Text.append(line);
  // Four braces close the drawing object, the result, the shape and the \lang1024 group.
  Text.append("}}}}");
}
