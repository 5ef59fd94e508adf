#include "formatter/vlFormatterGrid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formatter/vlFormatterLines.h"

namespace vlfmt {

void TvlGlyphRecord::Add(const TFont& Font, const TvlDoubleRect& Rect, double X, double Y, double Width,
                         bool ContinuesString, bool ContinuesShow, WideChar Ch, double CharSpacing) {
  if (FGlyphs.size() >= kMaxGlyphs) {
    FDropped = true;
    return;
  }
  // Glyphs come in runs of one font: the last font is the one to compare.
  if (FFonts.empty() || !(FFonts.back() == Font)) FFonts.push_back(Font);
  TvlPageGlyph g;
  g.Rect = Rect;
  g.X = X;
  g.Y = Y;
  g.Width = Width;
  g.CharSpacing = CharSpacing;
  g.Font = static_cast<uint32_t>(FFonts.size() - 1);
  g.Ch = Ch;
  g.ContinuesString = ContinuesString;
  g.ContinuesShow = ContinuesShow;
  FGlyphs.push_back(g);
}

void TvlGlyphRecord::Embolden(size_t Index) {
  if (Index >= FGlyphs.size() || FFonts[FGlyphs[Index].Font].Style.Contains(fsBold)) return;
  TFont bold = FFonts[FGlyphs[Index].Font];
  bold.Style.Include(fsBold);
  if (FFonts.empty() || !(FFonts.back() == bold)) FFonts.push_back(bold);
  FGlyphs[Index].Font = static_cast<uint32_t>(FFonts.size() - 1);
}

void TvlGlyphRecord::Clear() {
  FGlyphs.clear();
  FFonts.clear();
  FDropped = false;
}

namespace {

// The grid search's tolerances (TvlGridParams).
const TvlGridParams& Tol() { return DefaultLayoutParams().Grid; }

bool NearWhite(TColor Color) {
  const TColor c = ColorToRGB(Color);
  return GetRValue(c) >= 248 && GetGValue(c) >= 248 && GetBValue(c) >= 248;
}

// The corners' box when the points go round an axis-aligned rectangle.
bool RectangleOf(const std::vector<TvlDoublePoint>& Q, TvlDoubleRect& Box) {
  std::vector<TvlDoublePoint> q = Q;
  if (q.size() == 5 && std::fabs(q[4].X - q[0].X) < 0.01 && std::fabs(q[4].Y - q[0].Y) < 0.01) q.pop_back();
  if (q.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    const TvlDoublePoint& a = q[i];
    const TvlDoublePoint& b = q[(i + 1) % 4];
    if (std::fabs(a.X - b.X) > 0.01 && std::fabs(a.Y - b.Y) > 0.01) return false;
  }
  Box = BoundsOf(q.data(), q.size());
  return true;
}

}  // namespace

TvlRuleSet ExtractRules(const std::vector<TvlDrawnPath>& Paths, const TvlDoubleRect& Page) {
  TvlRuleSet out;
  out.Pieces.assign(Paths.size(), 0);
  const double pageArea = std::max(0.0, (Page.Right - Page.Left) * (Page.Bottom - Page.Top));
  for (size_t i = 0; i < Paths.size(); ++i) {
    const TvlDrawnPath& p = Paths[i];
    const size_t h0 = out.H.size(), v0 = out.V.size(), s0 = out.Shades.size();
    const uint32_t path = static_cast<uint32_t>(i);
    // An annotation's drawing lies over the page's: its boxes rule no table.
    bool bad = !IsFinite(p.Bounds) || p.Verbs.empty() || (!p.Stroked && !p.Filled) || p.Overlay;
    uint32_t pieces = 0;

    // The figures: each one's points, and whether a curve is among them.
    std::vector<std::vector<TvlDoublePoint>> figures;
    std::vector<bool> closed;
    size_t k = 0;
    for (size_t v = 0; v < p.Verbs.size() && !bad; ++v) {
      switch (p.Verbs[v]) {
        case pvMoveTo:
          if (k >= p.Points.size() || !std::isfinite(p.Points[k].X) || !std::isfinite(p.Points[k].Y))
            bad = true;
          else
            figures.push_back({p.Points[k++]}), closed.push_back(false);
          break;
        case pvLineTo:
          if (k >= p.Points.size() || figures.empty() || !std::isfinite(p.Points[k].X) || !std::isfinite(p.Points[k].Y))
            bad = true;
          else
            figures.back().push_back(p.Points[k++]);
          break;
        case pvCurveTo:
          bad = true;
          break;
        case pvClose:
          if (!figures.empty()) closed.back() = true;
          break;
      }
    }

    if (!bad && p.Stroked && p.StrokeAlpha > 0) {
      TPen pen;
      PenOfPath(p, 1, pen);
      const double width = std::max(p.LineWidth, 0.25);
      for (size_t f = 0; f < figures.size() && !bad; ++f) {
        const std::vector<TvlDoublePoint>& pts = figures[f];
        const size_t n = pts.size();
        const size_t segments = closed[f] ? n : n - 1;
        for (size_t s = 0; s < segments && n >= 2; ++s) {
          const TvlDoublePoint& a = pts[s];
          const TvlDoublePoint& b = pts[(s + 1) % n];
          const double dx = std::fabs(b.X - a.X), dy = std::fabs(b.Y - a.Y);
          if (dx < 0.01 && dy < 0.01) continue;
          TvlRule r;
          r.Width = width;
          r.Color = pen.Color;
          r.Style = pen.Style;
          r.Path = path;
          if (dy <= Tol().AxisSlack && dx > dy) {
            r.Pos = (a.Y + b.Y) / 2;
            r.From = std::min(a.X, b.X);
            r.To = std::max(a.X, b.X);
            out.H.push_back(r);
          } else if (dx <= Tol().AxisSlack) {
            r.Pos = (a.X + b.X) / 2;
            r.From = std::min(a.Y, b.Y);
            r.To = std::max(a.Y, b.Y);
            out.V.push_back(r);
          } else {
            bad = true;
            break;
          }
          ++pieces;
        }
      }
    }

    if (!bad && p.Filled && p.FillAlpha > 0) {
      TBrush brush;
      BrushOfPath(p, brush);
      for (size_t f = 0; f < figures.size() && !bad; ++f) {
        TvlDoubleRect box;
        if (!RectangleOf(figures[f], box)) {
          bad = true;
          break;
        }
        // A fill cut by its clip shows only the clip's part.
        const TvlDoubleRect& c = p.ClipBounds;
        if (IsFinite(c) && c.Right > c.Left && c.Bottom > c.Top) {
          box.Left = std::max(box.Left, c.Left);
          box.Top = std::max(box.Top, c.Top);
          box.Right = std::min(box.Right, c.Right);
          box.Bottom = std::min(box.Bottom, c.Bottom);
        }
        const double w = box.Right - box.Left, h = box.Bottom - box.Top;
        if (!(w > 0.01 && h > 0.01)) continue;
        // White paints nothing on paper: a background, or a mask over
        // something else; either way no part of a table.
        if (NearWhite(brush.Color)) {
          bad = true;
          break;
        }
        const double thin = std::min(w, h), long_ = std::max(w, h);
        if (thin <= Tol().ThinRule && long_ >= 2 * thin) {
          TvlRule r;
          r.Width = thin;
          r.Color = brush.Color;
          r.Path = path;
          if (w >= h) {
            r.Pos = (box.Top + box.Bottom) / 2;
            r.From = box.Left;
            r.To = box.Right;
            out.H.push_back(r);
          } else {
            r.Pos = (box.Left + box.Right) / 2;
            r.From = box.Top;
            r.To = box.Bottom;
            out.V.push_back(r);
          }
          ++pieces;
          continue;
        }
        if (pageArea > 0 && w * h > 0.5 * pageArea) {
          bad = true;
          break;
        }
        out.Shades.push_back({box, brush.Color, path});
        TvlRule e;
        e.Soft = true;
        e.Path = path;
        e.Pos = box.Top, e.From = box.Left, e.To = box.Right;
        out.H.push_back(e);
        e.Pos = box.Bottom;
        out.H.push_back(e);
        e.Pos = box.Left, e.From = box.Top, e.To = box.Bottom;
        out.V.push_back(e);
        e.Pos = box.Right;
        out.V.push_back(e);
        ++pieces;
      }
    }

    if (bad) {
      out.H.resize(h0);
      out.V.resize(v0);
      out.Shades.resize(s0);
      pieces = 0;
    }
    out.Pieces[i] = pieces;
  }
  return out;
}

int TvlGrid::CellAt(double X, double Y) const {
  if (Xs.size() < 2 || Ys.size() < 2) return -1;
  if (!(X >= Xs.front() && X <= Xs.back() && Y >= Ys.front() && Y <= Ys.back())) return -1;
  const int c = std::clamp(static_cast<int>(std::upper_bound(Xs.begin(), Xs.end(), X) - Xs.begin()) - 1, 0, Cols() - 1);
  const int r = std::clamp(static_cast<int>(std::upper_bound(Ys.begin(), Ys.end(), Y) - Ys.begin()) - 1, 0, Rows() - 1);
  return r * Cols() + c;
}

namespace {

struct TvlLine {
  double Pos = 0, From = 0, To = 0;
  std::vector<uint32_t> Rules;  // sorted by From
  bool Hard = false;
};

class UnionFind {
public:
  explicit UnionFind(size_t n) : P(n) { std::iota(P.begin(), P.end(), 0); }
  size_t Find(size_t x) {
    while (P[x] != x) x = P[x] = P[P[x]];
    return x;
  }
  void Join(size_t a, size_t b) {
    a = Find(a), b = Find(b);
    if (a != b) P[std::max(a, b)] = std::min(a, b);
  }

private:
  std::vector<size_t> P;
};

// Collinear pieces joined into lines: positions within SamePosition, pieces
// that touch or nearly touch along the line.
std::vector<TvlLine> JoinRules(const std::vector<TvlRule>& Rules) {
  std::vector<uint32_t> order(Rules.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Rules[a].Pos < Rules[b].Pos; });
  std::vector<TvlLine> lines;
  size_t i = 0;
  while (i < order.size()) {
    size_t j = i + 1;
    while (j < order.size() && Rules[order[j]].Pos - Rules[order[i]].Pos <= Tol().SamePosition) ++j;
    std::vector<uint32_t> group(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
    std::sort(group.begin(), group.end(), [&](uint32_t a, uint32_t b) { return Rules[a].From < Rules[b].From; });
    TvlLine* cur = nullptr;
    double sum = 0, weight = 0;
    auto finish = [&] {
      if (cur) cur->Pos = weight > 0 ? sum / weight : cur->Pos;
    };
    for (uint32_t r : group) {
      const TvlRule& rule = Rules[r];
      if (!cur || rule.From > cur->To + Tol().PieceGap) {
        finish();
        lines.push_back({rule.Pos, rule.From, rule.To, {}, false});
        cur = &lines.back();
        sum = weight = 0;
      }
      cur->To = std::max(cur->To, rule.To);
      cur->Rules.push_back(r);
      cur->Hard = cur->Hard || !rule.Soft;
      const double w = std::max(rule.To - rule.From, 0.01);
      sum += rule.Pos * w;
      weight += w;
    }
    finish();
    i = j;
  }
  return lines;
}

// Positions closer than SameBoundary taken as one (their mean).
std::vector<double> Boundaries(std::vector<double> Pos) {
  std::sort(Pos.begin(), Pos.end());
  std::vector<double> out;
  size_t i = 0;
  while (i < Pos.size()) {
    size_t j = i + 1;
    double sum = Pos[i];
    while (j < Pos.size() && Pos[j] - Pos[i] <= Tol().SameBoundary) sum += Pos[j++];
    out.push_back(sum / static_cast<double>(j - i));
    i = j;
  }
  return out;
}

// The lines of one component at one boundary, for looking up what covers
// a point along them.
struct TvlBoundaryLines {
  std::vector<const TvlLine*> Lines;  // sorted by From

  // A line covering At (within Meet), or null.
  const TvlLine* Covering(double At) const {
    auto it = std::upper_bound(Lines.begin(), Lines.end(), At + Tol().Meet,
                               [](double v, const TvlLine* l) { return v < l->From; });
    // Lines of one boundary do not overlap (they were joined), so the one
    // starting last before At is the only candidate, but positions joined
    // into one boundary may come from lines that do: look a few back.
    for (int back = 0; back < 4 && it != Lines.begin(); ++back) {
      --it;
      if ((*it)->To + Tol().Meet >= At) return *it;
    }
    return nullptr;
  }
};

// The drawn rule of Line covering At, as a cell side.
TvlGridSide SideAt(const TvlLine* Line, const std::vector<TvlRule>& Rules, double At) {
  TvlGridSide side;
  if (!Line || !Line->Hard) return side;
  const std::vector<uint32_t>& rs = Line->Rules;
  auto it = std::upper_bound(rs.begin(), rs.end(), At, [&](double v, uint32_t r) { return v < Rules[r].From; });
  for (int back = 0; back < 4 && it != rs.begin(); ++back) {
    --it;
    const TvlRule& r = Rules[*it];
    if (r.Soft || r.To < At) continue;
    side.Drawn = true;
    side.Width = r.Width;
    side.Color = r.Color;
    side.Style = r.Style;
    return side;
  }
  return side;
}

int NearestBoundary(const std::vector<double>& B, double Pos) {
  auto it = std::lower_bound(B.begin(), B.end(), Pos);
  int best = -1;
  double dist = Tol().SameBoundary + 1e-9;
  for (auto c : {it, it == B.begin() ? it : it - 1}) {
    if (c == B.end()) continue;
    const double d = std::fabs(*c - Pos);
    if (d <= dist) dist = d, best = static_cast<int>(c - B.begin());
  }
  return best;
}

}  // namespace

namespace {

// The grid's blocks: the cells that missing rules join, each block a
// rectangle; blocks that are not rectangles are taken apart into their cells.
void MakeRegions(TvlGrid& g, UnionFind& cells) {
  const int cols = g.Cols(), rows = g.Rows();
  const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  std::vector<TvlGridRegion> box(n);
  std::vector<size_t> count(n, 0);
  std::vector<bool> seen(n, false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const size_t root = cells.Find(static_cast<size_t>(r) * cols + c);
      TvlGridRegion& b = box[root];
      if (!seen[root]) b = {r, c, r, c}, seen[root] = true;
      b.Row0 = std::min(b.Row0, r), b.Col0 = std::min(b.Col0, c);
      b.Row1 = std::max(b.Row1, r), b.Col1 = std::max(b.Col1, c);
      ++count[root];
    }
  std::vector<int> regionOf(n, -1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const size_t i = static_cast<size_t>(r) * cols + c;
      const size_t root = cells.Find(i);
      const TvlGridRegion& b = box[root];
      const size_t area = static_cast<size_t>(b.Row1 - b.Row0 + 1) * static_cast<size_t>(b.Col1 - b.Col0 + 1);
      if (area != count[root]) {
        g.Cells[i].Region = static_cast<int>(g.Regions.size());
        g.Regions.push_back({r, c, r, c});
        continue;
      }
      if (regionOf[root] < 0) {
        regionOf[root] = static_cast<int>(g.Regions.size());
        g.Regions.push_back(b);
      }
      g.Cells[i].Region = regionOf[root];
    }
}

// Shades inside the grid colour the cells they mostly cover, the last
// painted one on top.
void ShadeCells(TvlGrid& g, const TvlRuleSet& Rules) {
  const int cols = g.Cols(), rows = g.Rows();
  const TvlDoubleRect b = g.Bounds();
  for (size_t s = 0; s < Rules.Shades.size(); ++s) {
    const TvlDoubleRect& sb = Rules.Shades[s].Box;
    if (sb.Left < b.Left - Tol().Meet || sb.Right > b.Right + Tol().Meet || sb.Top < b.Top - Tol().Meet ||
        sb.Bottom > b.Bottom + Tol().Meet)
      continue;
    g.Shades.push_back(static_cast<uint32_t>(s));
    const int c0 = std::max(
        0, static_cast<int>(std::lower_bound(g.Xs.begin(), g.Xs.end(), sb.Left - Tol().Meet) - g.Xs.begin()) - 1);
    const int r0 = std::max(
        0, static_cast<int>(std::lower_bound(g.Ys.begin(), g.Ys.end(), sb.Top - Tol().Meet) - g.Ys.begin()) - 1);
    for (int r = r0; r < rows && g.Ys[r] < sb.Bottom; ++r)
      for (int c = c0; c < cols && g.Xs[c] < sb.Right; ++c) {
        const double w = std::min(sb.Right, g.Xs[c + 1]) - std::max(sb.Left, g.Xs[c]);
        const double h = std::min(sb.Bottom, g.Ys[r + 1]) - std::max(sb.Top, g.Ys[r]);
        const double area = (g.Xs[c + 1] - g.Xs[c]) * (g.Ys[r + 1] - g.Ys[r]);
        if (w > 0 && h > 0 && w * h >= 0.5 * area) {
          TvlGridCell& cell = g.Cells[static_cast<size_t>(r) * cols + c];
          cell.Shaded = true;
          cell.Shade = Rules.Shades[s].Color;
        }
      }
  }
}

// Per elementary cell, the shade whose box holds the cell's middle (the
// last painted one), -1 where none does.
std::vector<int> ShadeOfCells(const TvlGrid& g, const TvlRuleSet& Rules) {
  const int cols = g.Cols(), rows = g.Rows();
  std::vector<int> out(static_cast<size_t>(cols) * static_cast<size_t>(rows), -1);
  for (size_t s = 0; s < Rules.Shades.size(); ++s) {
    const TvlDoubleRect& sb = Rules.Shades[s].Box;
    const int c0 = static_cast<int>(std::lower_bound(g.Xs.begin() + 1, g.Xs.end(), sb.Left) - g.Xs.begin()) - 1;
    const int r0 = static_cast<int>(std::lower_bound(g.Ys.begin() + 1, g.Ys.end(), sb.Top) - g.Ys.begin()) - 1;
    for (int r = r0; r < rows && (g.Ys[r] + g.Ys[r + 1]) / 2 < sb.Bottom; ++r)
      for (int c = c0; c < cols && (g.Xs[c] + g.Xs[c + 1]) / 2 < sb.Right; ++c) {
        const double xm = (g.Xs[c] + g.Xs[c + 1]) / 2, ym = (g.Ys[r] + g.Ys[r + 1]) / 2;
        if (xm > sb.Left && ym > sb.Top) out[static_cast<size_t>(r) * cols + c] = static_cast<int>(s);
      }
  }
  return out;
}

// Whether the row boundary Y runs on through a shade that spans it: a
// spreadsheet's filled column hides its grid lines, so the row rules stop
// at the fill's edges, ruled on both sides. A shaded block that merges
// rows (a group's heading down the side) has no rule across on one side.
bool RowRunsThroughShade(const TvlShade& Shade, const TvlBoundaryLines& AtY, double Y, const TvlGrid& g) {
  const TvlDoubleRect& sb = Shade.Box;
  if (!(sb.Top < Y - Tol().Meet && sb.Bottom > Y + Tol().Meet)) return false;
  if (sb.Left < g.Xs.front() + Tol().Meet || sb.Right > g.Xs.back() - Tol().Meet) return false;
  const TvlLine* left = AtY.Covering(sb.Left - 2 * Tol().Meet);
  const TvlLine* right = AtY.Covering(sb.Right + 2 * Tol().Meet);
  return left && left->Hard && right && right->Hard;
}

}  // namespace

std::vector<TvlGrid> FindGrids(const TvlRuleSet& Rules, size_t Budget, bool* Spent) {
  std::vector<TvlGrid> grids;
  const std::vector<TvlLine> hl = JoinRules(Rules.H), vl = JoinRules(Rules.V);
  if (hl.empty() || vl.empty()) return grids;
  const size_t nh = hl.size(), nv = vl.size();

  // Lines that cross or meet belong to one component.
  std::vector<uint32_t> vOrder(nv);
  std::iota(vOrder.begin(), vOrder.end(), 0);
  std::sort(vOrder.begin(), vOrder.end(), [&](uint32_t a, uint32_t b) { return vl[a].Pos < vl[b].Pos; });
  std::vector<double> vPos(nv);
  for (size_t i = 0; i < nv; ++i) vPos[i] = vl[vOrder[i]].Pos;
  UnionFind uf(nh + nv);
  size_t work = 0;
  for (size_t h = 0; h < nh; ++h) {
    const TvlLine& H = hl[h];
    size_t a = static_cast<size_t>(std::lower_bound(vPos.begin(), vPos.end(), H.From - Tol().Meet) - vPos.begin());
    for (; a < nv && vPos[a] <= H.To + Tol().Meet; ++a) {
      if (++work > Budget) {
        if (Spent) *Spent = true;
        return {};
      }
      const TvlLine& V = vl[vOrder[a]];
      if (H.Pos >= V.From - Tol().Meet && H.Pos <= V.To + Tol().Meet) uf.Join(h, nh + vOrder[a]);
    }
  }
  std::vector<std::vector<uint32_t>> compH(nh + nv), compV(nh + nv);
  for (size_t h = 0; h < nh; ++h) compH[uf.Find(h)].push_back(static_cast<uint32_t>(h));
  for (size_t v = 0; v < nv; ++v) compV[uf.Find(nh + v)].push_back(static_cast<uint32_t>(v));

  for (size_t root = 0; root < nh + nv; ++root) {
    const std::vector<uint32_t>& H = compH[root];
    const std::vector<uint32_t>& V = compV[root];
    if (H.empty() || V.empty() || H.size() + V.size() < 3) continue;
    std::vector<double> hp, vp;
    double hFrom = 1e300, hTo = -1e300, vFrom = 1e300, vTo = -1e300;
    bool anyHard = false;
    for (uint32_t h : H) {
      hp.push_back(hl[h].Pos);
      hFrom = std::min(hFrom, hl[h].From);
      hTo = std::max(hTo, hl[h].To);
      anyHard = anyHard || hl[h].Hard;
    }
    for (uint32_t v : V) {
      vp.push_back(vl[v].Pos);
      vFrom = std::min(vFrom, vl[v].From);
      vTo = std::max(vTo, vl[v].To);
      anyHard = anyHard || vl[v].Hard;
    }
    TvlGrid g;
    g.Xs = Boundaries(vp);
    g.Ys = Boundaries(hp);
    // Rules that run past the outermost crossing rules bound open cells.
    if (hFrom < g.Xs.front() - 3) g.Xs.insert(g.Xs.begin(), hFrom);
    if (hTo > g.Xs.back() + 3) g.Xs.push_back(hTo);
    if (vFrom < g.Ys.front() - 3) g.Ys.insert(g.Ys.begin(), vFrom);
    if (vTo > g.Ys.back() + 3) g.Ys.push_back(vTo);
    const int cols = g.Cols(), rows = g.Rows();
    if (cols < 1 || rows < 1 || cols * rows < 2 || cols > kMaxGridCols || rows > kMaxGridRows) continue;

    // The component's lines by boundary.
    std::vector<TvlBoundaryLines> atX(g.Xs.size()), atY(g.Ys.size());
    for (uint32_t v : V) {
      const int b = NearestBoundary(g.Xs, vl[v].Pos);
      if (b >= 0) atX[b].Lines.push_back(&vl[v]);
    }
    for (uint32_t h : H) {
      const int b = NearestBoundary(g.Ys, hl[h].Pos);
      if (b >= 0) atY[b].Lines.push_back(&hl[h]);
    }
    auto byFrom = [](const TvlLine* a, const TvlLine* b) { return a->From < b->From; };
    for (auto& b : atX) std::sort(b.Lines.begin(), b.Lines.end(), byFrom);
    for (auto& b : atY) std::sort(b.Lines.begin(), b.Lines.end(), byFrom);

    // Cells, their sides, and the blocks that missing rules make.
    const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    g.Cells.assign(n, TvlGridCell{});
    UnionFind cells(n);
    const std::vector<int> shadeOf = ShadeOfCells(g, Rules);
    for (int r = 0; r < rows; ++r) {
      const double ym = (g.Ys[r] + g.Ys[r + 1]) / 2;
      for (int c = 0; c < cols; ++c) {
        const double xm = (g.Xs[c] + g.Xs[c + 1]) / 2;
        TvlGridCell& cell = g.Cells[static_cast<size_t>(r) * cols + c];
        const TvlLine* left = atX[c].Covering(ym);
        const TvlLine* top = atY[r].Covering(xm);
        cell.Sides[0] = SideAt(left, Rules.V, ym);
        cell.Sides[1] = SideAt(top, Rules.H, xm);
        cell.Sides[2] = SideAt(atX[c + 1].Covering(ym), Rules.V, ym);
        cell.Sides[3] = SideAt(atY[r + 1].Covering(xm), Rules.H, xm);
        if (c > 0 && !left) cells.Join(static_cast<size_t>(r) * cols + c, static_cast<size_t>(r) * cols + c - 1);
        const int shade = shadeOf[static_cast<size_t>(r) * cols + c];
        const bool through = !top && r > 0 && shade >= 0 &&
                             RowRunsThroughShade(Rules.Shades[static_cast<size_t>(shade)], atY[r], g.Ys[r], g);
        if (r > 0 && !top && !through)
          cells.Join(static_cast<size_t>(r) * cols + c, static_cast<size_t>(r - 1) * cols + c);
      }
    }
    MakeRegions(g, cells);
    if (g.Regions.size() < 2 || !anyHard) continue;

    for (uint32_t h : H)
      for (uint32_t r : hl[h].Rules) g.HRules.push_back(r);
    for (uint32_t v : V)
      for (uint32_t r : vl[v].Rules) g.VRules.push_back(r);
    ShadeCells(g, Rules);
    grids.push_back(std::move(g));
  }
  std::sort(grids.begin(), grids.end(), [](const TvlGrid& a, const TvlGrid& b) { return a.Ys.front() < b.Ys.front(); });
  return grids;
}

}  // namespace vlfmt

// ---------------------------------------------------------------------------
// Tables without rules

namespace vlfmt {

bool IsFigure(const WideString& Text) {
  bool digit = false;
  for (WideChar c : Text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
      continue;
    }
    if (c == u'.' || c == u',' || c == u'-' || c == u'+' || c == u'%' || c == u' ' || c == u'\u2212' || c == u'(' ||
        c == u')' || c == u'\u00A0' || c == u'\u2009' || c == u'\'')
      continue;
    return false;
  }
  return digit;
}

namespace {

// Pieces of rows one page may look at while looking for such tables.
constexpr size_t kTextGridBudget = 300000;

struct TWord {
  double Left = 0, Right = 0;
  WideString Text;
};

struct TPiece {
  double Left = 0, Right = 0;
  size_t Words = 0;
  WideString Text;
  std::vector<TWord> WordList;
};

struct TRow {
  double Baseline = 0, Top = 0, Bottom = 0, Em = 0;
  size_t Chars = 0;
  std::vector<TPiece> Pieces;
};

using TRange = std::pair<double, double>;

// The ranges covered by the pieces, joined where they come closer than a
// gutter.
std::vector<TRange> Columns(std::vector<TRange> R) {
  std::sort(R.begin(), R.end());
  std::vector<TRange> out;
  for (const TRange& r : R) {
    if (!out.empty() && r.first < out.back().second + Tol().MinGutter)
      out.back().second = std::max(out.back().second, r.second);
    else
      out.push_back(r);
  }
  return out;
}

bool ListMarker(const WideString& T) {
  if (T.size() == 1) return !IsAlnum(T[0]);
  if (T.size() >= 2 && T.size() <= 4) {
    const WideChar last = T.back();
    if (last != u'.' && last != u')') return false;
    size_t i = T[0] == u'(' ? 1 : 0;
    bool digits = true, letters = true;
    for (size_t k = i; k + 1 < T.size(); ++k) {
      digits = digits && T[k] >= u'0' && T[k] <= u'9';
      letters = letters && ((T[k] >= u'a' && T[k] <= u'z') || (T[k] >= u'A' && T[k] <= u'Z'));
    }
    return i + 1 < T.size() && (digits || letters);
  }
  return false;
}

}  // namespace

bool TableShapeTest(const std::vector<std::vector<WideString>>& Cells) {
  size_t cols = 0, full = 0;
  for (const auto& row : Cells) {
    cols = std::max(cols, row.size());
    size_t filled = 0;
    for (const WideString& t : row) filled += !Trim(t).empty();
    full += filled >= 2;
  }
  if (full < 2 || cols < 2) return false;
  size_t shortCols = 0, longCols = 0, lastMedian = 0;
  for (size_t c = 0; c < cols; ++c) {
    std::vector<size_t> words;
    size_t figures = 0;
    for (const auto& row : Cells) {
      if (c >= row.size()) continue;
      const WideString t = Trim(row[c]);
      if (t.empty()) continue;
      size_t w = 1;
      for (size_t i = 1; i < t.size(); ++i) w += t[i] == u' ' && t[i - 1] != u' ';
      words.push_back(w);
      figures += IsFigure(t);
    }
    if (words.empty()) continue;
    std::sort(words.begin(), words.end());
    const size_t median = words[words.size() / 2];
    if (median <= 3 || 10 * figures >= 6 * words.size()) ++shortCols;
    if (median >= 6) ++longCols;
    lastMedian = median;
  }
  if (shortCols == 0 || longCols >= 2) return false;
  // Lists: the first column holds the markers.
  bool markers = true, counting = true, any = false;
  long expect = 1;
  for (const auto& row : Cells) {
    const WideString t = row.empty() ? WideString() : Trim(row[0]);
    if (t.empty()) continue;
    any = true;
    markers = markers && ListMarker(t);
    // A count of 1, 2, 3 ... has at most three digits.
    long v = 0;
    bool number = t.size() <= 3;
    for (size_t k = 0; number && k < t.size(); ++k) {
      number = t[k] >= u'0' && t[k] <= u'9';
      v = v * 10 + (t[k] - u'0');
    }
    counting = counting && number && v == expect++;
  }
  if (any && (markers || (counting && cols == 2 && lastMedian >= 4))) return false;
  return true;
}

namespace {

// The drawn lines of a rule set that no grid has taken.
std::vector<TvlLine> FreeLines(const std::vector<TvlRule>& Rules, const std::vector<uint8_t>* Taken, size_t Offset) {
  std::vector<TvlRule> free;
  std::vector<uint32_t> index;
  for (size_t i = 0; i < Rules.size(); ++i) {
    if (Rules[i].Soft || (Taken && Offset + i < Taken->size() && (*Taken)[Offset + i])) continue;
    free.push_back(Rules[i]);
    index.push_back(static_cast<uint32_t>(i));
  }
  std::vector<TvlLine> lines = JoinRules(free);
  for (TvlLine& l : lines)
    for (uint32_t& r : l.Rules) r = index[r];
  return lines;
}

// Gives a table without rules the rules drawn around and inside it: a rule
// spanning the table's text at most MaxGap outside it becomes an outer
// side, one running in the space between two rows or two columns a side
// between them. ColText and RowText are the text's extents per column and
// row.
void AdoptRules(TvlGrid& G, const std::vector<TRange>& ColText, const std::vector<TRange>& RowText, double MaxGap,
                const TvlRuleSet& Rules, const std::vector<TvlLine>& H, const std::vector<TvlLine>& V) {
  const double left = ColText.front().first, right = ColText.back().second;
  const double top = RowText.front().first, bottom = RowText.back().second;
  std::vector<const TvlLine*> atY(G.Ys.size(), nullptr), atX(G.Xs.size(), nullptr);
  auto adopt = [](std::vector<const TvlLine*>& At, std::vector<double>& B, size_t I, const TvlLine* L, bool Outer,
                  bool First) {
    // Of two rules outside the text, the one nearer to it.
    if (At[I] && Outer && (First ? L->Pos < At[I]->Pos : L->Pos > At[I]->Pos)) return;
    At[I] = L;
    B[I] = L->Pos;
  };
  for (const TvlLine& l : H) {
    if (l.From > left + 2 || l.To < right - 2 || l.From < left - 3 * MaxGap || l.To > right + 3 * MaxGap) continue;
    if (l.Pos < top && l.Pos >= top - MaxGap) {
      adopt(atY, G.Ys, 0, &l, true, true);
    } else if (l.Pos > bottom && l.Pos <= bottom + MaxGap) {
      adopt(atY, G.Ys, G.Ys.size() - 1, &l, true, false);
    } else {
      for (size_t r = 1; r < RowText.size(); ++r)
        if (l.Pos >= RowText[r - 1].second - 1 && l.Pos <= RowText[r].first + 1) adopt(atY, G.Ys, r, &l, false, false);
    }
  }
  for (const TvlLine& l : V) {
    if (l.From > top + 2 || l.To < bottom - 2 || l.From < top - 3 * MaxGap || l.To > bottom + 3 * MaxGap) continue;
    if (l.Pos < left && l.Pos >= left - MaxGap) {
      adopt(atX, G.Xs, 0, &l, true, true);
    } else if (l.Pos > right && l.Pos <= right + MaxGap) {
      adopt(atX, G.Xs, G.Xs.size() - 1, &l, true, false);
    } else {
      for (size_t c = 1; c < ColText.size(); ++c)
        if (l.Pos >= ColText[c - 1].second && l.Pos <= ColText[c].first) adopt(atX, G.Xs, c, &l, false, false);
    }
  }
  const int rows = G.Rows(), cols = G.Cols();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TvlGridCell& cell = G.Cells[static_cast<size_t>(r) * cols + c];
      const double xm = (G.Xs[c] + G.Xs[c + 1]) / 2, ym = (G.Ys[r] + G.Ys[r + 1]) / 2;
      cell.Sides[0] = SideAt(atX[c], Rules.V, ym);
      cell.Sides[1] = SideAt(atY[r], Rules.H, xm);
      cell.Sides[2] = SideAt(atX[c + 1], Rules.V, ym);
      cell.Sides[3] = SideAt(atY[r + 1], Rules.H, xm);
    }
  for (const TvlLine* l : atY)
    if (l) G.HRules.insert(G.HRules.end(), l->Rules.begin(), l->Rules.end());
  for (const TvlLine* l : atX)
    if (l) G.VRules.insert(G.VRules.end(), l->Rules.begin(), l->Rules.end());
}

}  // namespace

namespace {

// Figures set side by side a digit's width or more apart are entries of
// columns of their own (a budget's right-aligned amounts): the pieces cut
// there. A word space inside a figure ("1 540") stays.
std::vector<TPiece> SplitFigures(std::vector<TPiece> Pieces, double Em) {
  std::vector<TPiece> out;
  for (TPiece& p : Pieces) {
    const std::vector<TWord>& w = p.WordList;
    size_t from = 0;
    for (size_t k = 1; k <= w.size(); ++k) {
      const bool cut = k == w.size() || (w[k].Left - w[k - 1].Right >= Tol().FigureGap * Em &&
                                         IsFigure(w[k - 1].Text) && IsFigure(w[k].Text));
      if (!cut) continue;
      if (from == 0 && k == w.size()) {
        out.push_back(std::move(p));
        break;
      }
      TPiece q;
      q.Left = w[from].Left;
      q.WordList.assign(w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(k));
      for (const TWord& x : q.WordList) {
        if (!q.Text.empty()) q.Text.push_back(u' ');
        q.Text += x.Text;
        q.Right = std::max(q.Right, x.Right);
      }
      q.Words = q.WordList.size();
      out.push_back(std::move(q));
      from = k;
    }
  }
  return out;
}

// The rows of the glyphs: glyphs on one baseline, left to right, cut into
// pieces at gaps wider than a word space.
std::vector<TRow> TextRows(const std::vector<TvlGlyphBox>& G, const TvlInkParams& Ink) {
  const double kCapHeight = Ink.CapHeight, kDescent = Ink.Descender;
  std::vector<uint32_t> order(G.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (G[a].Baseline != G[b].Baseline) return G[a].Baseline < G[b].Baseline;
    return G[a].Left < G[b].Left;
  });
  std::vector<TRow> rows;
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && G[order[j]].Baseline - G[order[i]].Baseline <= 1.0) ++j;
    // Subscripts: smaller glyphs set a little below the row's baseline
    // belong to the row, beside their base, not to a row of their own.
    double em = 0;
    for (size_t k = i; k < j; ++k) em = std::max(em, G[order[k]].Em);
    while (j < order.size() && G[order[j]].Baseline - G[order[i]].Baseline <= 0.45 * em &&
           G[order[j]].Em < 0.8 * em)
      ++j;
    std::vector<uint32_t> row(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
    std::sort(row.begin(), row.end(), [&](uint32_t a, uint32_t b) { return G[a].Left < G[b].Left; });
    TRow r;
    r.Baseline = G[row.front()].Baseline;
    r.Top = 1e300;
    r.Bottom = -1e300;
    const TvlGlyphBox* prev = nullptr;
    bool space = false;
    for (uint32_t k : row) {
      const TvlGlyphBox& g = G[k];
      if (g.Ch == u' ' || g.Ch == u'\u00A0') {
        space = true;
        continue;
      }
      const double em = g.Em > 1 ? g.Em : std::max(g.Height, 1.0);
      r.Em = std::max(r.Em, em);
      // The ink: capitals reach about three quarters of the size above the
      // baseline, descenders a fifth below it.
      r.Top = std::min(r.Top, g.Baseline - kCapHeight * em);
      r.Bottom = std::max(r.Bottom, g.Baseline + kDescent * em);
      ++r.Chars;
      const double gap = prev ? g.Left - prev->Right : 0;
      if (!prev || gap >= Tol().TextPieceGap * std::max(em, prev->Em > 1 ? prev->Em : em)) {
        r.Pieces.push_back({g.Left, g.Right, 1, {}, {{g.Left, g.Right, {}}}});
      } else if (space || gap > 0.2 * em) {
        ++r.Pieces.back().Words;
        r.Pieces.back().Text.push_back(u' ');
        r.Pieces.back().WordList.push_back({g.Left, g.Right, {}});
      }
      TPiece& p = r.Pieces.back();
      p.Text.push_back(g.Ch);
      p.Right = std::max(p.Right, g.Right);
      p.WordList.back().Text.push_back(g.Ch);
      p.WordList.back().Right = std::max(p.WordList.back().Right, g.Right);
      prev = &g;
      space = false;
    }
    if (!r.Pieces.empty()) {
      r.Pieces = SplitFigures(std::move(r.Pieces), r.Em);
      rows.push_back(std::move(r));
    }
    i = j;
  }

  return rows;
}

// Rows that are only a mark or two (superscripts) neither make nor end a
// table.
bool MinorRow(const TRow& r) { return r.Chars <= 2 && r.Pieces.size() == 1; }

// The rows of a table that starts at row S: Members, whether each continues
// the row above it, and the columns their pieces make. Work counts the
// pieces looked at.
struct TvlTextTable {
  std::vector<size_t> Members;
  std::vector<bool> Continuation;
  std::vector<TRange> Ranges;
};
TvlTextTable GrowTable(const std::vector<TRow>& rows, size_t s, size_t& work) {
  auto minor = MinorRow;
  // Grow: each row with two or more pieces keeps two columns apart; a row
  // of one piece inside one column continues the row above it.
  // The columns so far are kept joined: joining more pieces to them gives
  // the columns of all the pieces.
  std::vector<size_t> members{s};
  std::vector<bool> continuation{false};
  std::vector<TRange> ranges;
  for (const TPiece& p : rows[s].Pieces) ranges.emplace_back(p.Left, p.Right);
  ranges = Columns(std::move(ranges));
  std::vector<TRange> beforeContinuation;
  for (size_t r = s + 1; r < rows.size() && members.size() < static_cast<size_t>(kMaxGridRows); ++r) {
    const TRow& row = rows[r];
    work += row.Pieces.size() + 1;
    if (minor(row)) continue;
    const TRow& last = rows[members.back()];
    if (row.Baseline - last.Baseline > Tol().MaxRowPitch * std::max(row.Em, last.Em)) break;
    std::vector<TRange> more = ranges;
    for (const TPiece& p : row.Pieces) more.emplace_back(p.Left, p.Right);
    more = Columns(std::move(more));
    // Cells wrapping onto a line of their own: set at the line pitch under
    // the row above, no new column, nothing in the first column (where a
    // row names itself) and no figures (amounts do not wrap).
    const bool close = row.Baseline - last.Baseline <= Tol().WrapLinePitch * std::max(row.Em, last.Em);
    bool wraps = close && more.size() == ranges.size() && row.Pieces.front().Left > ranges.front().second;
    for (const TPiece& p : row.Pieces) wraps = wraps && !IsFigure(p.Text);
    bool cont = row.Pieces.size() < 2 || wraps;
    if (!cont) {
      if (more.size() < 2) break;
    } else if ((continuation.back() && !close) || more.size() < ranges.size()) {
      break;
    }
    if (cont && !continuation.back()) beforeContinuation = ranges;
    members.push_back(r);
    continuation.push_back(cont);
    ranges = std::move(more);
  }
  // Rows of one piece at the end continue no row: they are left out, and
  // the columns go back to what they were before them.
  if (continuation.back()) {
    while (continuation.back()) {
      members.pop_back();
      continuation.pop_back();
    }
    ranges = std::move(beforeContinuation);
  }
  return {std::move(members), std::move(continuation), std::move(ranges)};
}

// Per row group (a row and the rows that continue it) and column, the
// pieces' text and extent.
struct TCell {
  double Left = 1e300, Right = -1e300;
  size_t Words = 0;
  WideString Text;
  bool Used = false;
};
std::vector<std::vector<TCell>> TextCells(const std::vector<TRow>& rows, const TvlTextTable& T) {
  const std::vector<size_t>& members = T.Members;
  const std::vector<bool>& continuation = T.Continuation;
  const std::vector<TRange>& colRanges = T.Ranges;
  const size_t C = colRanges.size();
  std::vector<std::vector<TCell>> cells;
  for (size_t m = 0; m < members.size(); ++m) {
    if (!continuation[m]) cells.emplace_back(C);
    for (const TPiece& p : rows[members[m]].Pieces) {
      size_t c = 0;
      while (c + 1 < C && p.Left > colRanges[c].second) ++c;
      TCell& cell = cells.back()[c];
      cell.Left = std::min(cell.Left, p.Left);
      cell.Right = std::max(cell.Right, p.Right);
      cell.Words += p.Words;
      if (!cell.Text.empty()) cell.Text.push_back(u' ');
      cell.Text += p.Text;
      cell.Used = true;
    }
  }
  return cells;
}

// Entries of a column line up at one of their edges or their middle: the
// alignment of each column (0 left, 1 right, 2 centre); false when a
// column's entries do not line up.
bool AlignColumns(const std::vector<std::vector<TCell>>& cells, size_t C, std::vector<uint8_t>& align) {
  bool ok = true;
  align.assign(C, 0);
  for (size_t c = 0; ok && c < C; ++c) {
    double lLo = 1e300, rHi = -1e300;
    std::vector<double> centres;
    for (const auto& row : cells)
      if (row[c].Used) {
        lLo = std::min(lLo, row[c].Left);
        rHi = std::max(rHi, row[c].Right);
        centres.push_back((row[c].Left + row[c].Right) / 2);
      }
    if (centres.size() < 2) {
      ok = false;
      break;
    }
    std::sort(centres.begin(), centres.end());
    const double mid = centres[centres.size() / 2];
    size_t left = 0, right = 0, centre = 0;
    for (const auto& row : cells) {
      if (!row[c].Used) continue;
      left += row[c].Left - lLo <= 2;
      right += rHi - row[c].Right <= 2;
      centre += std::fabs((row[c].Left + row[c].Right) / 2 - mid) <= 2;
    }
    if (10 * std::max({left, right, centre}) < 6 * centres.size()) ok = false;
    align[c] = left >= right && left >= centre ? 0 : right >= centre ? 1 : 2;
  }
  return ok;
}

// The grid of a table: its columns' and row groups' boundaries, a cell per
// row group and column, the rules drawn around and inside it.
TvlGrid TextGrid(const std::vector<TRow>& rows, const TvlTextTable& T, std::vector<uint8_t> align,
                 const TvlRuleSet* Rules, const std::vector<TvlLine>& freeH, const std::vector<TvlLine>& freeV) {
  const std::vector<size_t>& members = T.Members;
  const std::vector<bool>& continuation = T.Continuation;
  const std::vector<TRange>& colRanges = T.Ranges;
  const size_t C = colRanges.size();
  TvlGrid g;
  g.ColumnAlign = std::move(align);
  g.Xs.push_back(colRanges.front().first - Tol().TextTablePad);
  for (size_t c = 0; c + 1 < C; ++c) g.Xs.push_back((colRanges[c].second + colRanges[c + 1].first) / 2);
  g.Xs.push_back(colRanges.back().second + Tol().TextTablePad);
  // Row boundaries halfway between a group's ink and the next group's.
  double prevBottom = 0;
  for (size_t m = 0; m < members.size(); ++m) {
    const TRow& row = rows[members[m]];
    if (m == 0) {
      g.Ys.push_back(row.Top - Tol().TextTablePad);
    } else if (!continuation[m]) {
      const double y = std::max((prevBottom + row.Top) / 2, g.Ys.back() + 1);
      g.Ys.push_back(y);
    }
    prevBottom = row.Bottom;
  }
  g.Ys.push_back(std::max(rows[members.back()].Bottom + Tol().TextTablePad, g.Ys.back() + 1));
  const size_t n = static_cast<size_t>(g.Rows()) * static_cast<size_t>(g.Cols());
  g.Cells.resize(n);
  for (size_t i = 0; i < n; ++i) {
    g.Cells[i].Region = static_cast<int>(i);
    const int r = static_cast<int>(i) / g.Cols(), c = static_cast<int>(i) % g.Cols();
    g.Regions.push_back({r, c, r, c});
  }
  if (Rules && (!freeH.empty() || !freeV.empty())) {
    std::vector<TRange> rowText;
    double em = 0;
    for (size_t m = 0; m < members.size(); ++m) {
      const TRow& row = rows[members[m]];
      em = std::max(em, row.Em);
      if (!continuation[m])
        rowText.emplace_back(row.Top, row.Bottom);
      else
        rowText.back().second = std::max(rowText.back().second, row.Bottom);
    }
    AdoptRules(g, colRanges, rowText, 1.2 * em, *Rules, freeH, freeV);
  }
  return g;
}

}  // namespace

std::vector<TvlGrid> FindTextGrids(const std::vector<TvlGlyphBox>& G, const TvlRuleSet* Rules,
                                   const std::vector<uint8_t>* Taken, TvlLayoutTrace* Trace, const TvlLayoutParams& P,
                                   bool* Spent) {
  std::vector<TvlGrid> grids;
  if (G.empty()) return grids;
  std::vector<TvlLine> freeH, freeV;
  if (Rules) {
    freeH = FreeLines(Rules->H, Taken, 0);
    freeV = FreeLines(Rules->V, Taken, Rules->H.size());
  }
  const std::vector<TRow> rows = TextRows(G, P.Ink);
  // Each start of a table looks at the rows below it; a page of thousands
  // of rows set in columns (a malformed one) stops being searched here.
  size_t work = 0;
  size_t s = 0;
  while (s < rows.size() && work < kTextGridBudget) {
    if (rows[s].Pieces.size() < 2) {
      ++s;
      continue;
    }
    const TvlTextTable t = GrowTable(rows, s, work);
    const size_t C = t.Ranges.size();
    size_t multi = 0;
    for (bool c : t.Continuation) multi += !c;
    const std::vector<std::vector<TCell>> cells = TextCells(rows, t);
    bool ok = multi >= 3 && C >= 2 && C <= static_cast<size_t>(kMaxGridCols);
    if (ok) {
      std::vector<std::vector<WideString>> texts;
      for (const auto& row : cells) {
        texts.emplace_back();
        for (const TCell& c : row) texts.back().push_back(c.Text);
      }
      ok = TableShapeTest(texts);
      if (!ok && Trace)
        Trace->Add("text table refused at baseline " + std::to_string(std::lround(rows[s].Baseline)) + ": " +
                   std::to_string(multi) + " rows x " + std::to_string(C) + " columns read as prose or a list");
    }
    std::vector<uint8_t> align;
    if (ok && !AlignColumns(cells, C, align)) {
      ok = false;
      if (Trace)
        Trace->Add("text table refused at baseline " + std::to_string(std::lround(rows[s].Baseline)) +
                   ": a column's entries do not line up");
    }
    if (!ok) {
      ++s;
      continue;
    }
    grids.push_back(TextGrid(rows, t, std::move(align), Rules, freeH, freeV));
    if (Trace)
      Trace->Add("text table at baseline " + std::to_string(std::lround(rows[s].Baseline)) + ": " +
                 std::to_string(multi) + " rows x " + std::to_string(C) + " columns");
    s = t.Members.back() + 1;
  }
  if (Spent) *Spent = work >= kTextGridBudget;
  return grids;
}

}  // namespace vlfmt
