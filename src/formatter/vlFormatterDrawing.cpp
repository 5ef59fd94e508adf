#include "formatter/vlFormatterDrawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formatter/vlFormatterElements.h"
#include "pdf/core/PDWarning.h"

namespace vlfmt {

namespace {

// Shares of the font size: a gap that ends the line, and how far off its
// baseline a glyph may sit (the word gap is the extractor's, kWordGapShare;
// the box around a turned glyph is the layout parameters' TurnedAscent and
// TurnedDescent).
constexpr double kLineGap = 3.0;
constexpr double kBaselineTolerance = 0.3;

double SizeOf(const TvlTurnedGlyph& g) { return g.Font.Size > 0 ? g.Font.Size : 10.0; }

struct Frame {
  double ux, uy;  // along the baseline, y down
  double vx, vy;  // across it: the page's "down" for the turned text
  explicit Frame(double angle) {
    const double r = angle * M_PI / 180;
    ux = std::cos(r);
    uy = -std::sin(r);
    vx = std::sin(r);
    vy = std::cos(r);
  }
  double Along(double x, double y) const { return x * ux + y * uy; }
  double Across(double x, double y) const { return x * vx + y * vy; }
};

}  // namespace

void TvlPageDrawing::AddTurnedGlyph(const TvlTurnedGlyph& Glyph) {
  if (FTurned.size() >= kMaxTurnedGlyphs) {
    if (!FTurnedCapped)
      ReportWarning(wkLayoutLimit, "turned glyphs past the first " + std::to_string(kMaxTurnedGlyphs) + " left out");
    FTurnedCapped = true;
    return;
  }
  if (!std::isfinite(Glyph.X) || !std::isfinite(Glyph.Y) || !std::isfinite(Glyph.Angle) ||
      !std::isfinite(Glyph.Advance))
    return;
  FTurned.push_back(Glyph);
}

std::vector<TvlTurnedLine> TvlPageDrawing::TurnedLines() const {
  std::vector<TvlTurnedLine> lines;
  if (FTurned.empty()) return lines;
  struct Item {
    size_t index;
    long bucket;  // the direction in whole degrees
    double along, across;
    // Lines of mirrored text follow one another the other way across their
    // baselines: Order is across, or its negative for them.
    bool mirrored;
    double order;
  };
  std::vector<Item> items;
  items.reserve(FTurned.size());
  for (size_t i = 0; i < FTurned.size(); ++i) {
    const TvlTurnedGlyph& g = FTurned[i];
    double a = std::fmod(g.Angle, 360.0);
    if (a < 0) a += 360;
    const long bucket = std::lround(a) % 360;
    const Frame f(static_cast<double>(bucket));
    const double across = f.Across(g.X, g.Y);
    // A glyph stands up from its baseline, its box before its origin across
    // the line; a mirrored glyph's box lies past it.
    const bool mirrored = f.Across((g.Box.Left + g.Box.Right) / 2, (g.Box.Top + g.Box.Bottom) / 2) > across;
    items.push_back({i, bucket, f.Along(g.X, g.Y), across, mirrored, mirrored ? -across : across});
  }
  std::sort(items.begin(), items.end(), [](const Item& A, const Item& B) {
    if (A.bucket != B.bucket) return A.bucket < B.bucket;
    if (A.mirrored != B.mirrored) return B.mirrored;
    return A.order < B.order;
  });
  // Baselines: runs of glyphs of one direction whose across values stay
  // within the tolerance of the run's first glyph.
  size_t start = 0;
  while (start < items.size()) {
    size_t end = start + 1;
    const double tolerance = kBaselineTolerance * SizeOf(FTurned[items[start].index]);
    while (end < items.size() && items[end].bucket == items[start].bucket &&
           items[end].mirrored == items[start].mirrored && items[end].order - items[start].order <= tolerance)
      ++end;
    std::stable_sort(items.begin() + static_cast<long>(start), items.begin() + static_cast<long>(end),
                     [](const Item& A, const Item& B) { return A.along < B.along; });
    const Frame f(static_cast<double>(items[start].bucket));
    TvlTurnedLine* line = nullptr;
    double lineEnd = 0, lineAcross = 0, size = 0;
    const TvlTurnedGlyph* first = nullptr;
    auto finish = [&] {
      if (!line || !first) return;
      // The box: the text's own length (with room for a reader's wider
      // font) by one line cell, standing where the glyphs stood.
      const double length = lineEnd - line->Along;
      const double room = length * 0.12 + size;
      const double h = (DefaultLayoutParams().Ink.TurnedAscent + DefaultLayoutParams().Ink.TurnedDescent) * size * 1.6;
      const double mid = line->Along + (length + room) / 2;
      const double up = items[start].mirrored ? -1 : 1;
      const double midAcross =
          lineAcross -
          up * (DefaultLayoutParams().Ink.TurnedAscent - DefaultLayoutParams().Ink.TurnedDescent) * size / 2;
      const double cx = mid * f.ux + midAcross * f.vx, cy = mid * f.uy + midAcross * f.vy;
      const long quarter = std::lround(items[start].bucket / 90.0) % 4;
      const double w = quarter % 2 == 1 ? h : length + room;
      const double hh = quarter % 2 == 1 ? length + room : h;
      line->Box = {cx - w / 2, cy - hh / 2, cx + w / 2, cy + hh / 2};
      // Trailing spaces would only push the text out of its box.
      line->Size = size;
      line->Length = length;
      while (!line->Text.empty() && line->Text.back() == u' ') line->Text.pop_back();
      if (line->Text.empty()) lines.pop_back();
      line = nullptr;
    };
    for (size_t k = start; k < end; ++k) {
      const TvlTurnedGlyph& g = FTurned[items[k].index];
      const double s = SizeOf(g);
      if (line && (items[k].along - lineEnd > kLineGap * size || items[k].along < lineEnd - 2 * size)) finish();
      if (!line) {
        lines.push_back({});
        line = &lines.back();
        line->Font = g.Font;
        line->Angle = static_cast<double>(items[k].bucket);
        line->Along = items[k].along;
        line->X = g.X;
        line->Y = g.Y;
        lineEnd = items[k].along;
        lineAcross = items[k].across;
        size = s;
        first = &g;
      } else if (items[k].along - lineEnd > kWordGapShare * size && g.Ch != u' ' && !line->Text.empty() &&
                 line->Text.back() != u' ') {
        line->Text.push_back(u' ');
      }
      line->Text.push_back(g.Ch);
      lineEnd = std::max(lineEnd, items[k].along + g.Advance);
      size = std::max(size, s);
    }
    finish();
    start = end;
  }
  return lines;
}

bool ReadsUpward(const TvlTurnedLine& Line) { return std::fabs(Line.Angle - 90) < 0.5; }

namespace {

// The middle of an upward line, y down.
double Middle(const TvlTurnedLine& Line) { return Line.Y - Line.Length / 2; }

void PlainParagraphFormat(TvlTextFormatting& tf) {
  tf.SetAlignment(0);
  tf.SetLeftIndent(0);
  tf.SetRightIndent(0);
  tf.SetFirstLineIndent(0);
  tf.SetSpaceBefore(0);
}

}  // namespace

void TvlPageDrawing::WriteTurnedText(TvlDocumentWriter& Writer, const std::vector<TvlDoubleRect>& Figures) {
  std::vector<TvlTurnedLine> lines = TurnedLines();
  FFlow.clear();
  FNextFlow = 0;
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  for (TvlTurnedLine& line : lines) {
    const TvlDoubleRect& b = line.Box;
    const bool onFigure = std::any_of(Figures.begin(), Figures.end(), [&](const TvlDoubleRect& f) {
      return b.Left >= f.Left - 3 && b.Right <= f.Right + 3 && b.Top >= f.Top - 3 && b.Bottom <= f.Bottom + 3;
    });
    if (ReadsUpward(line) && !onFigure && FFlow.size() < kMaxFlowLines) {
      FFlow.push_back(std::move(line));
      continue;
    }
    Writer.BeginTurnedTextBox(line.Box, line.Angle);
    PlainParagraphFormat(tf);
    tf.SetUseLineSpacing(false);
    Writer.BeginParagraph("");
    Writer.SetFont(line.Font);
    Writer.WriteText(line.Text, 0, 0);
    Writer.EndParagraph();
    Writer.EndTextBox();
  }
  std::stable_sort(FFlow.begin(), FFlow.end(),
                   [](const TvlTurnedLine& A, const TvlTurnedLine& B) { return Middle(A) < Middle(B); });
}

size_t TvlPageDrawing::WriteFlowLines(TvlDocumentWriter& Writer, double Top, double LeftMargin) {
  size_t written = 0;
  for (; FNextFlow < FFlow.size() && !(Middle(FFlow[FNextFlow]) >= Top); ++FNextFlow, ++written)
    WriteUpwardLine(Writer, FFlow[FNextFlow], LeftMargin);
  return written;
}

void WriteUpwardLine(TvlDocumentWriter& Writer, const TvlTurnedLine& Line, double LeftMargin) {
  const TFont font = Writer.GetFont();
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  PlainParagraphFormat(tf);
  // The turned characters stand on the line, their tops to the left: the
  // line starts an ascent left of the glyphs' origin.
  tf.SetLeftIndent(Line.X - DefaultLayoutParams().Ink.TurnedAscent * Line.Size - LeftMargin);
  tf.SetUseLineSpacing(true);
  tf.SetLineSpacingAtLeast(false);
  tf.SetLineSpacing(1);
  Writer.BeginParagraph("");
  Writer.SetFont(Line.Font);
  Writer.WriteUpwardText(Line.Text);
  Writer.EndParagraph();
  Writer.SetFont(font);
}

namespace {

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// The figure's points when the path is one figure of straight lines (a
// closing line back to the start dropped), else empty.
std::vector<TvlDoublePoint> SingleLineFigure(const TvlDrawnPath& p, bool& Closed) {
  std::vector<TvlDoublePoint> pts;
  Closed = false;
  if (p.Verbs.empty() || p.Verbs[0] != pvMoveTo) return {};
  size_t k = 0;
  for (size_t i = 0; i < p.Verbs.size(); ++i) {
    const TvlPathVerb v = p.Verbs[i];
    if (v == pvMoveTo && i > 0) return {};
    if (v == pvCurveTo) return {};
    if (v == pvClose) {
      if (i + 1 != p.Verbs.size()) return {};
      Closed = true;
      break;
    }
    if (k >= p.Points.size()) return {};
    pts.push_back(p.Points[k++]);
  }
  if (pts.size() > 2 && pts.back() == pts.front()) {
    pts.pop_back();
    Closed = true;
  }
  return pts;
}

// An axis-aligned rectangle's corners, as four points going round.
bool IsRectangle(const std::vector<TvlDoublePoint>& q) {
  if (q.size() != 4) return false;
  const double tol = 0.01;
  for (int i = 0; i < 4; ++i) {
    const TvlDoublePoint& a = q[i];
    const TvlDoublePoint& b = q[(i + 1) % 4];
    if (!Near(a.X, b.X, tol) && !Near(a.Y, b.Y, tol)) return false;
  }
  return (Near(q[0].X, q[1].X, tol) && Near(q[1].Y, q[2].Y, tol)) ||
         (Near(q[0].Y, q[1].Y, tol) && Near(q[1].X, q[2].X, tol));
}

// Four curves whose ends sit at the middles of the box's sides: an ellipse.
bool IsEllipse(const TvlDrawnPath& p) {
  size_t curves = 0;
  for (size_t i = 0; i < p.Verbs.size(); ++i) {
    const TvlPathVerb v = p.Verbs[i];
    if (i == 0 ? v != pvMoveTo : (v == pvMoveTo || v == pvLineTo)) return false;
    if (v == pvClose && i + 1 != p.Verbs.size()) return false;
    if (v == pvCurveTo) ++curves;
  }
  if (curves != 4 || p.Points.size() != 13) return false;
  const TvlDoubleRect& b = p.Bounds;
  const double w = b.Right - b.Left, h = b.Bottom - b.Top;
  if (!(w > 0 && h > 0)) return false;
  const double cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2, tol = 0.02 * std::max(w, h);
  for (size_t k = 0; k <= 12; k += 3) {
    const TvlDoublePoint& e = p.Points[k];
    const bool side = (Near(e.X, b.Left, tol) || Near(e.X, b.Right, tol)) && Near(e.Y, cy, tol);
    const bool end = (Near(e.Y, b.Top, tol) || Near(e.Y, b.Bottom, tol)) && Near(e.X, cx, tol);
    if (!side && !end) return false;
  }
  return true;
}

void DrawOne(TvlDocumentWriter& Writer, const TvlDrawnPath& p, double Factor) {
  bool closed = false;
  const std::vector<TvlDoublePoint> figure = SingleLineFigure(p, closed);
  const bool simpleLook = p.FillAlpha >= 1 && p.StrokeAlpha >= 1;
  if (!figure.empty() || IsEllipse(p)) {
    PenOfPath(p, Factor, Writer.GetPen());
    BrushOfPath(p, Writer.GetBrush());
  }
  if (figure.size() == 2 && !p.Filled) {
    Writer.Line(figure[0].X, figure[0].Y, figure[1].X, figure[1].Y);
  } else if (IsRectangle(figure) && (closed || p.Filled)) {
    TvlDoubleRect r = p.Bounds;
    // A fill cut by its clip shows only the clip's part.
    const TvlDoubleRect& c = p.ClipBounds;
    if (p.Filled && !p.Stroked && IsFinite(c) && c.Right > c.Left && c.Bottom > c.Top) {
      r.Left = std::max(r.Left, c.Left);
      r.Top = std::max(r.Top, c.Top);
      r.Right = std::min(r.Right, c.Right);
      r.Bottom = std::min(r.Bottom, c.Bottom);
      if (!(r.Right > r.Left && r.Bottom > r.Top)) return;
    }
    Writer.Rectangle(p.Filled, r.Left, r.Top, r.Right, r.Bottom);
  } else if (IsEllipse(p) && simpleLook) {
    Writer.Ellipse(p.Filled, p.Bounds.Left, p.Bounds.Top, p.Bounds.Right, p.Bounds.Bottom);
  } else if (figure.size() >= 2 && (closed || p.Filled)) {
    Writer.Polygon(figure, p.Filled);
  } else if (figure.size() >= 2) {
    Writer.PolyLine(figure);
  } else {
    Writer.DrawPath(p);
  }
}

// What paths painted one after another must share to be drawn as one shape.
struct Look {
  bool Stroked, Filled;
  TColor Stroke, Fill;
  long Width, Alpha;
  size_t Dashes;
  bool operator==(const Look&) const = default;
};

Look LookOf(const TvlDrawnPath& p) {
  return {p.Stroked,
          p.Filled,
          p.Stroked ? ColorToRGB(p.StrokeColor) : 0,
          p.Filled ? ColorToRGB(p.FillColor) : 0,
          p.Stroked ? std::lround(p.LineWidth * 4) : 0,
          std::lround((p.Filled ? p.FillAlpha : p.StrokeAlpha) * 16),
          p.Dash.size()};
}

bool Inside(const TvlDoubleRect& r, const TvlDoubleRect& c) {
  return r.Left >= c.Left - 0.5 && r.Top >= c.Top - 0.5 && r.Right <= c.Right + 0.5 && r.Bottom <= c.Bottom + 0.5;
}

bool Overlap(const TvlDoubleRect& a, const TvlDoubleRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Figures a merged run takes at most.
constexpr size_t kMaxRunFigures = 200;

// The end of the run of paths from Start that one shape can draw: paths
// painted one after the other in one look, each whole inside its clip, and
// fills that do not overlap (a reader fills a shape of many figures by the
// even-odd rule, which would cut the overlaps out). LibreOffice opens a
// document in a time that grows with the square of the drawing objects in
// its page headers, and the rules of a table are dozens of such paths.
size_t RunEnd(const std::vector<const TvlDrawnPath*>& Drawn, size_t Start) {
  const TvlDrawnPath& first = *Drawn[Start];
  auto fits = [](const TvlDrawnPath& p) { return !IsFinite(p.ClipBounds) || Inside(p.Bounds, p.ClipBounds); };
  if (!fits(first)) return Start + 1;
  const Look look = LookOf(first);
  size_t end = Start + 1;
  while (end < Drawn.size() && end - Start < kMaxRunFigures) {
    const TvlDrawnPath& p = *Drawn[end];
    if (!(LookOf(p) == look) || !fits(p) || p.EvenOdd != first.EvenOdd) break;
    bool overlaps = false;
    for (size_t k = Start; k < end && p.Filled && !overlaps; ++k) overlaps = Overlap(p.Bounds, Drawn[k]->Bounds);
    if (overlaps) break;
    ++end;
  }
  return end;
}

}  // namespace

void WritePointParagraph(TvlDocumentWriter& Writer) {
  const TFont font = Writer.GetFont();
  TFont tiny = font;
  tiny.Size = 1;
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  tf.SetAlignment(0);
  tf.SetLeftIndent(0);
  tf.SetRightIndent(0);
  tf.SetFirstLineIndent(0);
  tf.SetSpaceBefore(0);
  tf.SetUseLineSpacing(true);
  tf.SetLineSpacingAtLeast(false);
  tf.SetLineSpacing(1);
  Writer.BeginParagraph("");
  Writer.SetFont(tiny);
  Writer.WriteText(u"", 0, 0);
  Writer.EndParagraph();
  Writer.SetFont(font);
}

void WriteShapes(const TvlLayoutContext& Ctx, TvlDocumentWriter& Writer, const std::vector<TvlDrawnPath>& Paths,
                 const std::vector<uint8_t>& Used) {
  std::vector<const TvlDrawnPath*> drawn;
  for (size_t i = 0; i < Paths.size(); ++i) {
    const TvlDrawnPath& p = Paths[i];
    if (i < Used.size() && Used[i]) continue;
    if ((!p.Stroked && !p.Filled) || p.Points.size() < 2 || p.Verbs.empty() || !IsFinite(p.Bounds)) continue;
    // A fill with no area and no outline shows nothing.
    if (!p.Stroked && !(p.Bounds.Right > p.Bounds.Left && p.Bounds.Bottom > p.Bounds.Top)) continue;
    drawn.push_back(&p);
  }
  if (drawn.empty()) return;
  const double factor = Factor(Writer.GetMeasurementUnit());
  const TPen pen = Writer.GetPen();
  const TBrush brush = Writer.GetBrush();
  // The shapes: runs of one look drawn as one shape each, the rest one by
  // one; their cost counts long figures as several shapes.
  std::vector<size_t> runEnds;
  double cost = 0;
  for (size_t i = 0; i < drawn.size();) {
    const size_t end = RunEnd(drawn, i);
    size_t points = 0;
    for (size_t k = i; k < end; ++k) points += drawn[k]->Points.size();
    cost += 1 + static_cast<double>(points) / kPointsPerShape;
    runEnds.push_back(end);
    i = end;
  }
  double none = 0;
  double& spent = Ctx.ShapeCost ? *Ctx.ShapeCost : none;
  const bool asShapes = cost <= kMaxPageShapes && spent + cost <= kMaxDocumentShapes;
  if (!asShapes)
    Ctx.GiveUp("drawing written as one picture: " + std::to_string(std::lround(cost)) + " shapes" +
               (cost <= kMaxPageShapes ? " past the document's budget" : " on the page"));
  // The page's header is the layer behind the body's text: a reader puts a
  // shape of the body itself in front of the text after the page's first
  // paragraph, whatever the shape asks for.
  Writer.BeginHeader();
  if (asShapes) {
    spent += cost;
    size_t i = 0;
    for (size_t end : runEnds) {
      if (end - i == 1) {
        DrawOne(Writer, *drawn[i], factor);
      } else {
        TvlDrawnPath merged = *drawn[i];
        for (size_t k = i + 1; k < end; ++k) {
          merged.Verbs.insert(merged.Verbs.end(), drawn[k]->Verbs.begin(), drawn[k]->Verbs.end());
          merged.Points.insert(merged.Points.end(), drawn[k]->Points.begin(), drawn[k]->Points.end());
        }
        Writer.DrawPath(merged);
      }
      i = end;
    }
  } else {
    Writer.DrawPathPicture(drawn);
  }
  // The shapes' anchor: a paragraph one point high, so the header takes no
  // room from the body.
  WritePointParagraph(Writer);
  Writer.EndHeader();
  Writer.SetPen(pen);
  Writer.SetBrush(brush);
}

}  // namespace vlfmt
