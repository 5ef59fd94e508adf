#include "formatter/vlFormatterGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <string>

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

// Whether a fill of Color over Box adds nothing to what the page shows:
// the last fill painted under it in the same colour holds it whole (a
// word processor shades a cell and then each line of its text again). Its
// edges bound no cells; a wrapped cell would be cut at its lines.
bool HiddenByShade(const std::vector<TvlShade>& Shades, const TvlDoubleRect& Box, TColor Color) {
  constexpr double kSlack = 0.01;
  // Only the last few fills: the one underneath comes just before.
  constexpr size_t kLookBack = 32;
  for (size_t i = Shades.size(), seen = 0; i-- > 0 && seen < kLookBack; ++seen) {
    const TvlDoubleRect& b = Shades[i].Box;
    if (b.Right <= Box.Left || b.Left >= Box.Right || b.Bottom <= Box.Top || b.Top >= Box.Bottom) continue;
    return ColorToRGB(Shades[i].Color) == ColorToRGB(Color) && b.Left <= Box.Left + kSlack &&
           b.Right >= Box.Right - kSlack && b.Top <= Box.Top + kSlack && b.Bottom >= Box.Bottom - kSlack;
  }
  return false;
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
        const bool hidden = HiddenByShade(out.Shades, box, brush.Color);
        out.Shades.push_back({box, brush.Color, path});
        ++pieces;
        if (hidden) continue;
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

// Each cell's block from Key (a number per block, below Keys): the box its
// cells span where they fill it, else the cell alone.
void AssignRegions(TvlGrid& g, const std::vector<size_t>& Key, size_t Keys) {
  const int cols = g.Cols(), rows = g.Rows();
  std::vector<TvlGridRegion> box(Keys);
  std::vector<size_t> count(Keys, 0);
  std::vector<bool> seen(Keys, false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const size_t k = Key[static_cast<size_t>(r) * cols + c];
      TvlGridRegion& b = box[k];
      if (!seen[k]) b = {r, c, r, c}, seen[k] = true;
      b.Row0 = std::min(b.Row0, r), b.Col0 = std::min(b.Col0, c);
      b.Row1 = std::max(b.Row1, r), b.Col1 = std::max(b.Col1, c);
      ++count[k];
    }
  std::vector<int> regionOf(Keys, -1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const size_t i = static_cast<size_t>(r) * cols + c;
      const size_t k = Key[i];
      const TvlGridRegion& b = box[k];
      const size_t area = static_cast<size_t>(b.Row1 - b.Row0 + 1) * static_cast<size_t>(b.Col1 - b.Col0 + 1);
      if (area != count[k]) {
        g.Cells[i].Region = static_cast<int>(g.Regions.size());
        g.Regions.push_back({r, c, r, c});
        continue;
      }
      if (regionOf[k] < 0) {
        regionOf[k] = static_cast<int>(g.Regions.size());
        g.Regions.push_back(b);
      }
      g.Cells[i].Region = regionOf[k];
    }
}

// The grid's blocks: the cells that missing rules join, each block a
// rectangle; blocks that are not rectangles are taken apart into their cells.
void MakeRegions(TvlGrid& g, UnionFind& cells) {
  const size_t n = static_cast<size_t>(g.Cols()) * static_cast<size_t>(g.Rows());
  std::vector<size_t> key(n);
  for (size_t i = 0; i < n; ++i) key[i] = cells.Find(i);
  AssignRegions(g, key, n);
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

namespace {

// Old bands (rows or columns) grouped into new ones: the first old band of
// each new band, and one past the last.
struct TvlBands {
  std::vector<int> Start;  // size new + 1
  int Count() const { return static_cast<int>(Start.size()) - 1; }
};

// Groups the bands of boundaries B: a band thinner than MaxThin whose
// Empty(from, to) is true joins the neighbour across the boundary that
// Drawn(old boundary) counts fewer drawn sides along.
template <class EmptyFn, class DrawnFn>
TvlBands GroupBands(const std::vector<double>& B, double MaxThin, EmptyFn Empty, DrawnFn Drawn) {
  TvlBands g;
  for (int i = 0; i < static_cast<int>(B.size()); ++i) g.Start.push_back(i);
  for (bool again = true; again && g.Count() > 1;) {
    again = false;
    for (int j = 0; j < g.Count(); ++j) {
      const int a = g.Start[j], b = g.Start[j + 1];
      if (B[b] - B[a] >= MaxThin || !Empty(a, b)) continue;
      // Drop boundary a (join the band before) or b (join the band after).
      bool dropLeft;
      if (j == 0)
        dropLeft = false;
      else if (j + 1 == g.Count())
        dropLeft = true;
      else
        dropLeft = Drawn(a) < Drawn(b);
      g.Start.erase(g.Start.begin() + (dropLeft ? j : j + 1));
      again = true;
      break;
    }
  }
  return g;
}

}  // namespace

bool JoinThinBands(TvlGrid& G, const std::vector<uint8_t>& Occupied, double MaxThin) {
  const int rows = G.Rows(), cols = G.Cols();
  if (rows < 1 || cols < 1 || Occupied.size() != G.Cells.size()) return false;
  auto cell = [&](int r, int c) -> const TvlGridCell& { return G.Cells[static_cast<size_t>(r) * cols + c]; };
  auto occupied = [&](int r, int c) { return Occupied[static_cast<size_t>(r) * cols + c] != 0; };
  const TvlBands cg = GroupBands(
      G.Xs, MaxThin,
      [&](int a, int b) {
        for (int c = a; c < b; ++c)
          for (int r = 0; r < rows; ++r)
            if (occupied(r, c)) return false;
        return true;
      },
      [&](int x) {
        int n = 0;
        for (int r = 0; r < rows; ++r)
          n += (x > 0 && cell(r, x - 1).Sides[2].Drawn) || (x < cols && cell(r, x).Sides[0].Drawn);
        return n;
      });
  const TvlBands rg = GroupBands(
      G.Ys, MaxThin,
      [&](int a, int b) {
        for (int r = a; r < b; ++r)
          for (int c = 0; c < cols; ++c)
            if (occupied(r, c)) return false;
        return true;
      },
      [&](int y) {
        int n = 0;
        for (int c = 0; c < cols; ++c)
          n += (y > 0 && cell(y - 1, c).Sides[3].Drawn) || (y < rows && cell(y, c).Sides[1].Drawn);
        return n;
      });
  if (cg.Count() == cols && rg.Count() == rows) return false;
  const int R = rg.Count(), C = cg.Count();
  if (R < 1 || C < 1) return false;
  TvlGrid out;
  for (int s : cg.Start) out.Xs.push_back(G.Xs[static_cast<size_t>(s)]);
  for (int s : rg.Start) out.Ys.push_back(G.Ys[static_cast<size_t>(s)]);
  // The widest old band of each new one stands for it.
  auto widest = [](const std::vector<double>& B, int a, int b) {
    int best = a;
    for (int i = a; i < b; ++i)
      if (B[static_cast<size_t>(i) + 1] - B[static_cast<size_t>(i)] >
          B[static_cast<size_t>(best) + 1] - B[static_cast<size_t>(best)])
        best = i;
    return best;
  };
  out.Cells.resize(static_cast<size_t>(R) * C);
  std::vector<size_t> key(out.Cells.size());
  for (int r = 0; r < R; ++r) {
    const int r0 = rg.Start[r], r1 = rg.Start[r + 1] - 1, rw = widest(G.Ys, r0, r1 + 1);
    for (int c = 0; c < C; ++c) {
      const int c0 = cg.Start[c], c1 = cg.Start[c + 1] - 1, cw = widest(G.Xs, c0, c1 + 1);
      TvlGridCell& n = out.Cells[static_cast<size_t>(r) * C + c];
      const TvlGridCell& rep = cell(rw, cw);
      n.Shaded = rep.Shaded;
      n.Shade = rep.Shade;
      n.Sides[0] = cell(rw, c0).Sides[0];
      n.Sides[1] = cell(r0, cw).Sides[1];
      n.Sides[2] = cell(rw, c1).Sides[2];
      n.Sides[3] = cell(r1, cw).Sides[3];
      key[static_cast<size_t>(r) * C + c] = static_cast<size_t>(rep.Region);
    }
  }
  // Blocks: the new cells whose standing cells shared a block, where they
  // still make a rectangle.
  AssignRegions(out, key, G.Regions.size());
  out.HRules = std::move(G.HRules);
  out.VRules = std::move(G.VRules);
  out.Shades = std::move(G.Shades);
  out.ColumnAlign.clear();
  G = std::move(out);
  return true;
}

bool SplitRuledBands(TvlGrid& G, const std::vector<TvlCellGlyph>& Glyphs) {
  // Glyphs on one line lie within this of its first baseline (pt).
  constexpr double kSameLine = 1.0;
  const int rows = G.Rows(), cols = G.Cols();
  // A single band (rules over and under a table set in type) is no table
  // ruled every few lines.
  if (rows < 2 || cols < 2) return false;
  std::vector<std::vector<size_t>> inRow(static_cast<size_t>(rows));
  for (size_t i = 0; i < Glyphs.size(); ++i) {
    const TvlCellGlyph& g = Glyphs[i];
    if (g.Ch == u' ' || g.Ch == u'\u00A0') continue;
    const int cell = G.CellAt(g.X, g.Y);
    if (cell >= 0) inRow[static_cast<size_t>(cell / cols)].push_back(i);
  }
  // Per row, the boundaries between its lines (none when it stays whole).
  std::vector<std::vector<double>> cuts(static_cast<size_t>(rows));
  bool any = false;
  for (int r = 0; r < rows; ++r) {
    std::vector<size_t>& in = inRow[static_cast<size_t>(r)];
    bool within = !in.empty();
    for (int c = 0; c < cols && within; ++c) {
      const TvlGridRegion& b = G.Regions[static_cast<size_t>(G.Cells[static_cast<size_t>(r) * cols + c].Region)];
      within = b.Row0 == r && b.Row1 == r;
    }
    if (!within) continue;
    std::sort(in.begin(), in.end(), [&](size_t a, size_t b) { return Glyphs[a].Baseline < Glyphs[b].Baseline; });
    std::vector<double> starts;  // each line's first baseline
    for (size_t i : in)
      if (starts.empty() || Glyphs[i].Baseline - starts.back() > kSameLine) starts.push_back(Glyphs[i].Baseline);
    const size_t k = starts.size();
    if (k < 2) continue;
    auto lineOf = [&](double Baseline) {
      return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), Baseline) - starts.begin()) - 1;
    };
    // Per block of the row and line: its glyphs left to right.
    std::map<int, std::vector<std::vector<std::pair<double, WideChar>>>> text;
    std::vector<double> ys(k, 0);
    std::vector<size_t> count(k, 0);
    for (size_t i : in) {
      const TvlCellGlyph& g = Glyphs[i];
      const size_t l = lineOf(g.Baseline);
      auto& lines = text[G.Cells[static_cast<size_t>(G.CellAt(g.X, g.Y))].Region];
      lines.resize(k);
      lines[l].emplace_back(g.X, g.Ch);
      ys[l] += g.Y, ++count[l];
    }
    size_t entries = 0, figures = 0;
    bool full = text.size() >= 2;
    for (auto& [region, lines] : text)
      for (auto& line : lines) {
        if (line.empty()) {
          full = false;
          break;
        }
        std::sort(line.begin(), line.end());
        WideString t;
        for (const auto& x : line) t.push_back(x.second);
        ++entries, figures += IsFigure(t);
      }
    if (!full || 2 * figures < entries) continue;
    std::vector<double> at;
    for (size_t l = 0; l + 1 < k; ++l) at.push_back((ys[l] / count[l] + ys[l + 1] / count[l + 1]) / 2);
    if (!(at.front() > G.Ys[r] && at.back() < G.Ys[r + 1])) continue;
    cuts[static_cast<size_t>(r)] = std::move(at);
    any = true;
  }
  if (!any) return false;
  TvlGrid out;
  out.Xs = G.Xs;
  std::vector<int> first(static_cast<size_t>(rows));  // each old row's first new row
  for (int r = 0; r < rows; ++r) {
    first[static_cast<size_t>(r)] = static_cast<int>(out.Ys.size());
    out.Ys.push_back(G.Ys[r]);
    for (double y : cuts[static_cast<size_t>(r)]) out.Ys.push_back(y);
  }
  out.Ys.push_back(G.Ys.back());
  // Each block of a split row becomes a block per line; others keep their
  // rows, renumbered.
  std::vector<int> base(G.Regions.size());
  for (size_t j = 0; j < G.Regions.size(); ++j) {
    const TvlGridRegion& b = G.Regions[j];
    base[j] = static_cast<int>(out.Regions.size());
    const size_t n = cuts[static_cast<size_t>(b.Row0)].size();
    const int r0 = first[static_cast<size_t>(b.Row0)];
    if (b.Row0 == b.Row1 && n > 0) {
      for (size_t s = 0; s <= n; ++s)
        out.Regions.push_back({r0 + static_cast<int>(s), b.Col0, r0 + static_cast<int>(s), b.Col1});
    } else {
      const int r1 = first[static_cast<size_t>(b.Row1)] + static_cast<int>(cuts[static_cast<size_t>(b.Row1)].size());
      out.Regions.push_back({r0, b.Col0, r1, b.Col1});
    }
  }
  for (int r = 0; r < rows; ++r) {
    const size_t n = cuts[static_cast<size_t>(r)].size();
    for (size_t s = 0; s <= n; ++s)
      for (int c = 0; c < cols; ++c) {
        TvlGridCell cell = G.Cells[static_cast<size_t>(r) * cols + c];
        if (s > 0) cell.Sides[1] = TvlGridSide{};
        if (s < n) cell.Sides[3] = TvlGridSide{};
        cell.Region = base[static_cast<size_t>(cell.Region)] + static_cast<int>(n > 0 ? s : 0);
        out.Cells.push_back(cell);
      }
  }
  out.HRules = std::move(G.HRules);
  out.VRules = std::move(G.VRules);
  out.Shades = std::move(G.Shades);
  out.ColumnAlign = std::move(G.ColumnAlign);
  out.GlyphRegions = std::move(G.GlyphRegions);
  G = std::move(out);
  return true;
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
  std::vector<uint32_t> Glyphs;  // its glyph boxes
  double Em = 0;                 // its largest size
};

struct TPiece {
  double Left = 0, Right = 0;
  size_t Words = 0;
  WideString Text;
  std::vector<TWord> WordList;
  double Em = 0;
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
  // A citation's key: "[12]", "[Cop05]".
  if (T.size() >= 3 && T.size() <= 12 && T.front() == u'[' && T.back() == u']' &&
      T.find(u' ') == WideString::npos)
    return true;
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
    // Numbered lines count on from their first number (a transcript's).
    if (number && expect == 1 && v > 1) expect = v;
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

// Words From to To (exclusive) as a piece of their own.
TPiece PieceOf(const std::vector<TWord>& W, size_t From, size_t To) {
  TPiece q;
  q.Left = W[From].Left;
  q.WordList.assign(W.begin() + static_cast<long>(From), W.begin() + static_cast<long>(To));
  for (const TWord& x : q.WordList) {
    if (!q.Text.empty()) q.Text.push_back(u' ');
    q.Text += x.Text;
    q.Right = std::max(q.Right, x.Right);
    q.Em = std::max(q.Em, x.Em);
  }
  q.Words = q.WordList.size();
  return q;
}

// Figures set side by side a digit's width or more apart are entries of
// columns of their own (a budget's right-aligned amounts): the pieces cut
// there. A word space inside a figure ("1 540") stays.
std::vector<TPiece> SplitFigures(std::vector<TPiece> Pieces) {
  std::vector<TPiece> out;
  for (TPiece& p : Pieces) {
    const std::vector<TWord>& w = p.WordList;
    size_t from = 0;
    for (size_t k = 1; k <= w.size(); ++k) {
      const bool cut = k == w.size() || (w[k].Left - w[k - 1].Right >= Tol().FigureGap * std::max(w[k].Em, w[k - 1].Em) &&
                                         IsFigure(w[k - 1].Text) && IsFigure(w[k].Text));
      if (!cut) continue;
      if (from == 0 && k == w.size()) {
        out.push_back(std::move(p));
        break;
      }
      out.push_back(PieceOf(w, from, k));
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
  auto emOf = [&](const TvlGlyphBox& g) { return g.Em > 1 ? g.Em : std::max(g.Height, 1.0); };
  // The glyphs of each baseline, with their ink's extent and horizontal
  // spans.
  struct TLine {
    std::vector<uint32_t> Glyphs;
    double Baseline = 0, Top = 1e300, Bottom = -1e300;
    std::vector<TRange> Spans;
  };
  std::vector<TLine> lines;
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
    TLine l;
    l.Glyphs.assign(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
    l.Baseline = G[order[i]].Baseline;
    for (uint32_t k : l.Glyphs) {
      const TvlGlyphBox& g = G[k];
      if (g.Ch == u' ' || g.Ch == u'\u00A0') continue;
      l.Top = std::min(l.Top, g.Baseline - kCapHeight * emOf(g));
      l.Bottom = std::max(l.Bottom, g.Baseline + kDescent * emOf(g));
      l.Spans.emplace_back(g.Left, g.Right);
    }
    l.Spans = Columns(std::move(l.Spans));
    lines.push_back(std::move(l));
    i = j;
  }
  // A line in a smaller size whose ink lies within the height of the line
  // next to it, beside its text rather than under or over it, is set on
  // the same row when the lines around pair up alike, at the same offset
  // (a table's labels beside larger glyphs, each set on its own baseline):
  // one row of the table, its baseline the larger text's. A chart's labels
  // beside a table come at a pitch of their own and meet its rows by chance.
  auto within = [](const TLine& Small, const TLine& Large) {
    return Small.Top >= Large.Top - 0.5 && Small.Bottom <= Large.Bottom + 0.5;
  };
  auto apart = [](const TLine& A, const TLine& B) {
    for (const TRange& a : A.Spans)
      for (const TRange& b : B.Spans)
        if (a.first < b.second && b.first < a.second) return false;
    return true;
  };
  // Per line, whether it pairs with the next (1 the smaller above, 2
  // below) and how far apart their baselines are.
  std::vector<uint8_t> pairs(lines.size(), 0);
  std::vector<double> offset(lines.size(), 0);
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const TLine &a = lines[k], &b = lines[k + 1];
    if (a.Spans.empty() || b.Spans.empty() || !apart(a, b)) continue;
    pairs[k] = within(a, b) ? 1 : within(b, a) ? 2 : 0;
    offset[k] = b.Baseline - a.Baseline;
  }
  auto alike = [&](size_t k, size_t j) {
    return pairs[j] == pairs[k] && std::fabs(offset[j] - offset[k]) <= 0.5;
  };
  std::vector<TLine> joined;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (pairs[k]) {
      // The nearest pairs before and after it.
      size_t before = k, after = k;
      for (size_t j = k; j-- > 0;)
        if (pairs[j]) {
          before = j;
          break;
        }
      for (size_t j = k + 2; j + 1 < lines.size(); ++j)
        if (pairs[j]) {
          after = j;
          break;
        }
      if ((before != k && alike(k, before)) || (after != k && alike(k, after))) {
        TLine& a = lines[k];
        const TLine& b = lines[k + 1];
        if (pairs[k] == 1) a.Baseline = b.Baseline;
        a.Glyphs.insert(a.Glyphs.end(), b.Glyphs.begin(), b.Glyphs.end());
        joined.push_back(std::move(a));
        ++k;
        continue;
      }
    }
    joined.push_back(std::move(lines[k]));
  }
  std::vector<TRow> rows;
  for (TLine& line : joined) {
    std::vector<uint32_t>& row = line.Glyphs;
    std::sort(row.begin(), row.end(), [&](uint32_t a, uint32_t b) { return G[a].Left < G[b].Left; });
    TRow r;
    r.Baseline = line.Baseline;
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
      const double em = emOf(g);
      r.Em = std::max(r.Em, em);
      // The ink: capitals reach about three quarters of the size above the
      // baseline, descenders a fifth below it.
      r.Top = std::min(r.Top, g.Baseline - kCapHeight * em);
      r.Bottom = std::max(r.Bottom, g.Baseline + kDescent * em);
      ++r.Chars;
      const double gap = prev ? g.Left - prev->Right : 0;
      if (!prev || gap >= Tol().TextPieceGap * std::max(em, prev->Em > 1 ? prev->Em : em)) {
        r.Pieces.push_back({g.Left, g.Right, 1, {}, {{g.Left, g.Right, {}, {}, em}}, em});
      } else if (space || gap > 0.2 * em) {
        ++r.Pieces.back().Words;
        r.Pieces.back().Text.push_back(u' ');
        r.Pieces.back().WordList.push_back({g.Left, g.Right, {}, {}, em});
      }
      TPiece& p = r.Pieces.back();
      p.Text.push_back(g.Ch);
      p.Right = std::max(p.Right, g.Right);
      p.Em = std::max(p.Em, em);
      p.WordList.back().Text.push_back(g.Ch);
      p.WordList.back().Right = std::max(p.WordList.back().Right, g.Right);
      p.WordList.back().Em = std::max(p.WordList.back().Em, em);
      p.WordList.back().Glyphs.push_back(k);
      prev = &g;
      space = false;
    }
    if (!r.Pieces.empty()) {
      r.Pieces = SplitFigures(std::move(r.Pieces));
      rows.push_back(std::move(r));
    }
  }

  return rows;
}

// Rows that are only a mark or two (superscripts) neither make nor end a
// table.
bool MinorRow(const TRow& r) { return r.Chars <= 2 && r.Pieces.size() == 1; }

std::vector<TRange> WithPieces(std::vector<TRange> Ranges, const TRow& Row) {
  for (const TPiece& p : Row.Pieces) Ranges.emplace_back(p.Left, p.Right);
  return Columns(std::move(Ranges));
}

// Whether each piece of the row falls in one of the columns and in no gap.
bool FitsColumns(const std::vector<TRange>& Ranges, const TRow& Row) {
  for (const TPiece& p : Row.Pieces) {
    size_t n = 0;
    for (const TRange& r : Ranges) n += p.Left < r.second + Tol().MinGutter && p.Right > r.first - Tol().MinGutter;
    if (n != 1) return false;
  }
  return true;
}

// The rows of a table that starts at row S: Members, whether each continues
// the row above it or is a row of one entry that heads the rows below, and
// the columns the other rows' pieces make.
struct TvlTextTable {
  std::vector<size_t> Members;
  std::vector<bool> Continuation;
  std::vector<bool> Heading;
  std::vector<TRange> Ranges;
};

// Whether row R, a row of one piece under Last in a table whose columns
// are Ranges, is a row of its own (a group's heading, a row with a single
// entry) rather than a cell's text running on: a short entry that reaches
// across a gutter, stands apart from the row above or starts left of the
// first entry above it; rows of the table, their entries in its columns,
// follow it (a caption over a drawing set in type heads no rows).
bool HeadingRow(const std::vector<TRow>& Rows, size_t R, const TRow& Last, const std::vector<TRange>& Ranges,
                bool Close, bool Across) {
  const TRow& row = Rows[R];
  const TPiece& p = row.Pieces.front();
  if (p.Words > Tol().HeadingWords || Ranges.size() < 2) return false;
  const bool outdented = p.Left <= Ranges.front().second && p.Left < Last.Pieces.front().Left - Tol().FlushEdge;
  if (Close && !Across && !outdented) return false;
  size_t prev = R, singles = 0;
  for (size_t k = R + 1; k < Rows.size(); ++k) {
    const TRow& n = Rows[k];
    if (MinorRow(n)) continue;
    if (n.Baseline - Rows[prev].Baseline > Tol().MaxRowPitch * std::max(n.Em, Rows[prev].Em)) return false;
    if (n.Pieces.size() >= 2) return FitsColumns(Ranges, n);
    if (++singles > 1) return false;
    prev = k;
  }
  return false;
}

// How many pieces each of New holds, where Old (holding OldN) and the
// pieces of Row were joined into New.
std::vector<size_t> CountIn(const std::vector<TRange>& New, const std::vector<TRange>& Old,
                            const std::vector<size_t>& OldN, const TRow& Row) {
  std::vector<size_t> n(New.size(), 0);
  auto at = [&](double L) {
    size_t c = 0;
    while (c + 1 < New.size() && L > New[c].second) ++c;
    return c;
  };
  for (size_t i = 0; i < Old.size(); ++i) n[at(Old[i].first)] += OldN[i];
  for (const TPiece& p : Row.Pieces) ++n[at(p.Left)];
  return n;
}

TvlTextTable GrowTable(const std::vector<TRow>& rows, size_t s, size_t& work) {
  auto minor = MinorRow;
  // Grow: each row with two or more pieces keeps two columns apart; a row
  // of one piece inside one column continues the row above it.
  // The columns so far are kept joined: joining more pieces to them gives
  // the columns of all the pieces.
  TvlTextTable t;
  std::vector<TRange> ranges = WithPieces({}, rows[s]);
  std::vector<size_t> counts = CountIn(ranges, {}, {}, rows[s]);
  t.Members.push_back(s);
  t.Continuation.push_back(false);
  t.Heading.push_back(false);
  // The columns after each member, for going back to them.
  std::vector<std::vector<TRange>> after{ranges};
  size_t multi = 1;
  // The table's size: the size most of the first row's pieces have.
  double em0 = rows[s].Em;
  {
    size_t best = 0;
    for (const TPiece& p : rows[s].Pieces) {
      size_t n = 0;
      for (const TPiece& q : rows[s].Pieces) n += std::fabs(q.Em - p.Em) < 0.5;
      if (n > best) best = n, em0 = p.Em;
    }
  }
  for (size_t r = s + 1; r < rows.size() && t.Members.size() < static_cast<size_t>(kMaxGridRows); ++r) {
    const TRow& row = rows[r];
    work += row.Pieces.size() + 1;
    if (minor(row)) continue;
    // Text in a size of its own (a chart's labels, a note) is no row of
    // the table; a table's rows keep one size.
    bool sized = false;
    for (const TPiece& p : row.Pieces)
      sized = sized || (p.Em >= Tol().SameSize * em0 && em0 >= Tol().SameSize * p.Em);
    if (!sized) continue;
    const TRow& last = rows[t.Members.back()];
    const double em = std::max(row.Em, last.Em);
    const double pitch = row.Baseline - last.Baseline;
    // Text beside the table on its right (a chart's labels, a note in the
    // margin): a row whose pieces all stand right of the columns that a
    // quarter of the rows fill is no row of the table.
    double right = -1e300;
    for (size_t c = 0; c < ranges.size(); ++c)
      if (4 * counts[c] >= multi) right = std::max(right, ranges[c].second);
    if (row.Pieces.front().Left > right + Tol().MinGutter) continue;
    std::vector<TRange> more = WithPieces(ranges, row);
    // Groups of rows set apart still belong to a table of three columns or
    // more when their entries fall in its columns.
    if (pitch > Tol().MaxRowPitch * em &&
        !(pitch <= Tol().FarRowPitch * em && multi >= 3 && ranges.size() >= 3 && row.Pieces.size() >= 2 &&
          !t.Continuation.back() && !t.Heading.back() && FitsColumns(ranges, row)))
      break;
    // Cells wrapping onto a line of their own: set at the line pitch under
    // the row above, no new column, nothing in the first column (where a
    // row names itself) and no figures (amounts do not wrap).
    const bool close = pitch <= Tol().WrapLinePitch * em;
    bool wraps = close && more.size() == ranges.size() && row.Pieces.front().Left > ranges.front().second;
    for (const TPiece& p : row.Pieces) wraps = wraps && !IsFigure(p.Text);
    if (row.Pieces.size() == 1 && !wraps &&
        HeadingRow(rows, r, last, ranges, close, more.size() < ranges.size())) {
      t.Members.push_back(r);
      t.Continuation.push_back(false);
      t.Heading.push_back(true);
      after.push_back(ranges);
      continue;
    }
    bool cont = row.Pieces.size() < 2 || wraps;
    if (!cont) {
      if (more.size() < 2) break;
    } else if ((t.Continuation.back() && !close) || more.size() < ranges.size()) {
      break;
    }
    t.Members.push_back(r);
    t.Continuation.push_back(cont);
    t.Heading.push_back(false);
    multi += !cont;
    counts = CountIn(more, ranges, counts, row);
    ranges = std::move(more);
    after.push_back(ranges);
  }
  // Rows of one piece at the end continue no row and head none: they are
  // left out, and the columns go back to what they were before them.
  while (t.Continuation.back() || t.Heading.back()) {
    t.Members.pop_back();
    t.Continuation.pop_back();
    t.Heading.pop_back();
    after.pop_back();
  }
  t.Ranges = std::move(after.back());
  return t;
}

// An entry of a table: a piece of one of its rows (or a part of one) and
// the columns it stands in.
struct TEntry {
  size_t Row = 0;    // index into the page's rows
  size_t Group = 0;  // the row group (a row and the rows continuing it)
  TPiece Piece;
  bool Figure = false;
  int C0 = 0, C1 = 0;
  bool Dropped = false;
};

TRange RangeOf(const std::vector<TEntry>& E, const std::vector<size_t>& In) {
  TRange r{1e300, -1e300};
  for (size_t i : In) r.first = std::min(r.first, E[i].Piece.Left), r.second = std::max(r.second, E[i].Piece.Right);
  return r;
}

// The columns inside one range of a table's entries, in order into Out.
// Where a gutter runs through all the range's rows but a few whose entries
// reach across it (a heading over several columns, a group's title, a
// caption, a figure wider than the others), the range is two columns when
// the rows on both sides of it agree: GutterRows rows or more have entries
// on both sides, three times as many as reach across, and one side holds
// figures (both sides, where the gutter is narrower than MinGutter, a digit
// or two wide); and no text reaching across shares its row with another
// entry, which would leave it no cell to span.
void SplitColumn(const std::vector<TEntry>& E, const std::vector<size_t>& In, size_t RowCount, double Em,
                 std::vector<TRange>& Out, size_t& Work, int Depth) {
  if (In.empty()) return;
  const size_t need = Tol().GutterRows;
  if (In.size() < 2 * need || Depth > kMaxGridCols) {
    Out.push_back(RangeOf(E, In));
    return;
  }
  const double W = std::min(Tol().MinGutter, Tol().FigureGap * Em);
  // Window starts x for which [x, x + W] meets few entries.
  std::vector<std::pair<double, int>> ev;
  for (size_t i : In) {
    ev.emplace_back(E[i].Piece.Left - W, 1);
    ev.emplace_back(E[i].Piece.Right, -1);
  }
  std::sort(ev.begin(), ev.end());
  Work += ev.size();
  struct TCand {
    double X;
    int K;
  };
  std::vector<TCand> cands;
  int k = 0;
  for (size_t j = 0; j < ev.size(); ++j) {
    k += ev[j].second;
    if (j + 1 < ev.size() && ev[j + 1].first > ev[j].first + 1e-6 && 3 * static_cast<size_t>(k) <= In.size())
      cands.push_back({(ev[j].first + ev[j + 1].first) / 2, k});
  }
  std::stable_sort(cands.begin(), cands.end(), [](const TCand& a, const TCand& b) { return a.K < b.K; });
  std::vector<uint8_t> side(RowCount, 0);
  std::vector<double> nearL(RowCount), nearR(RowCount);
  std::vector<uint8_t> figL(RowCount), figR(RowCount);
  std::vector<size_t> crossing;  // the rows of text reaching across
  double bestX = 0;
  size_t bestCross = 0, bestBoth = 0, tried = 0;
  bool found = false;
  for (const TCand& c : cands) {
    if (found && static_cast<size_t>(c.K) > bestCross) break;
    if (++tried > 16) break;
    std::fill(side.begin(), side.end(), 0);
    crossing.clear();
    size_t cross = 0, nl = 0, nr = 0;
    double maxL = -1e300, minR = 1e300;
    for (size_t i : In) {
      const TEntry& e = E[i];
      const size_t row = e.Group;
      if (e.Piece.Right <= c.X) {
        if (!(side[row] & 1) || e.Piece.Right > nearL[row]) nearL[row] = e.Piece.Right, figL[row] = e.Figure;
        side[row] |= 1;
        maxL = std::max(maxL, e.Piece.Right);
        ++nl;
      } else if (e.Piece.Left >= c.X + W) {
        if (!(side[row] & 2) || e.Piece.Left < nearR[row]) nearR[row] = e.Piece.Left, figR[row] = e.Figure;
        side[row] |= 2;
        minR = std::min(minR, e.Piece.Left);
        ++nr;
      } else {
        ++cross;
        if (!e.Figure) crossing.push_back(row);
      }
    }
    Work += In.size();
    if (nl == 0 || nr == 0) continue;
    // Text reaching across the gutter in a row with another entry beside it
    // (a title before its leader dots and page number) could neither span
    // both columns nor keep to one: no gutter of the table.
    bool blocked = false;
    for (size_t row : crossing) blocked = blocked || side[row] != 0;
    if (blocked) continue;
    size_t both = 0, rowsL = 0, rowsR = 0, figsL = 0, figsR = 0;
    for (size_t r = 0; r < RowCount; ++r) {
      both += side[r] == 3;
      if (side[r] & 1) ++rowsL, figsL += figL[r];
      if (side[r] & 2) ++rowsR, figsR += figR[r];
    }
    const double free = minR - maxL;
    if (cross > 0 || free < Tol().MinGutter) {
      if (both < need || 3 * cross > both) continue;
      const bool numL = 10 * figsL >= 6 * rowsL, numR = 10 * figsR >= 6 * rowsR;
      if (!(numL || numR) || (free < Tol().MinGutter && !(numL && numR))) continue;
    }
    if (!found || cross < bestCross || both > bestBoth) {
      found = true;
      bestX = c.X;
      bestCross = cross;
      bestBoth = both;
    }
  }
  if (!found) {
    Out.push_back(RangeOf(E, In));
    return;
  }
  std::vector<size_t> left, right;
  for (size_t i : In) {
    if (E[i].Piece.Right <= bestX)
      left.push_back(i);
    else if (E[i].Piece.Left >= bestX + W)
      right.push_back(i);
  }
  SplitColumn(E, left, RowCount, Em, Out, Work, Depth + 1);
  SplitColumn(E, right, RowCount, Em, Out, Work, Depth + 1);
}

// The entry's words from From to To (exclusive) as a piece of its own.
TPiece PartOf(const TPiece& P, size_t From, size_t To) { return PieceOf(P.WordList, From, To); }

// Places the entries in the columns: each in the columns it overlaps. An
// entry reaching across a gutter is cut there when figures stand on both
// sides of a word space inside the gutter; a figure flush with the right
// edge of a column of figures belongs to that column; any other stands in
// all the columns it reaches (a cell spanning them).
void PlaceEntries(std::vector<TEntry>& E, const std::vector<TRange>& R) {
  const int C = static_cast<int>(R.size());
  std::vector<TEntry> more;
  for (TEntry& e : E) {
    const TPiece& p = e.Piece;
    int c0 = -1, c1 = -1;
    for (int c = 0; c < C; ++c)
      if (p.Left < R[c].second - 0.5 && p.Right > R[c].first + 0.5) {
        if (c0 < 0) c0 = c;
        c1 = c;
      }
    if (c0 < 0) {
      // In a gutter: the nearest column.
      const double mid = (p.Left + p.Right) / 2;
      double best = 1e300;
      for (int c = 0; c < C; ++c) {
        const double d = mid < R[c].first ? R[c].first - mid : mid > R[c].second ? mid - R[c].second : 0;
        if (d < best) best = d, c0 = c1 = c;
      }
    }
    e.C0 = c0, e.C1 = c1;
    if (c0 == c1) continue;
    // Figures side by side: cut at the word spaces in the gutters.
    const std::vector<TWord>& w = p.WordList;
    std::vector<size_t> cuts;
    for (int c = c0; c < c1; ++c) {
      size_t at = 0;
      for (size_t k = 1; k < w.size() && !at; ++k)
        if (w[k - 1].Right <= R[c + 1].first + 0.5 && w[k].Left >= R[c].second - 0.5 && IsFigure(w[k - 1].Text) &&
            IsFigure(w[k].Text) && (cuts.empty() || k > cuts.back()))
          at = k;
      if (!at) break;
      cuts.push_back(at);
    }
    if (cuts.size() == static_cast<size_t>(c1 - c0)) {
      cuts.push_back(w.size());
      size_t from = 0;
      for (size_t k = 0; k < cuts.size(); ++k) {
        TEntry part = e;
        part.Piece = PartOf(p, from, cuts[k]);
        part.Figure = IsFigure(part.Piece.Text);
        part.C0 = part.C1 = c0 + static_cast<int>(k);
        more.push_back(std::move(part));
        from = cuts[k];
      }
      e.Dropped = true;
      continue;
    }
    if (e.Figure && std::fabs(p.Right - R[c1].second) <= Tol().FlushEdge) e.C0 = c1;
  }
  for (TEntry& m : more) E.push_back(std::move(m));
  E.erase(std::remove_if(E.begin(), E.end(), [](const TEntry& e) { return e.Dropped; }), E.end());
}

// Per row group and column, the entries' text and extent; Span is the last
// column a cell spans (its own when it spans none).
struct TCell {
  double Left = 1e300, Right = -1e300;
  size_t Words = 0;
  WideString Text;
  bool Used = false;
  int Span = -1;
};

// The table's shape once its entries are placed: its members grouped into
// rows (a row and the rows continuing it), the columns, and the cells.
struct TvlTextLayout {
  std::vector<size_t> Members;
  std::vector<bool> Continuation;
  std::vector<TRange> Ranges;
  std::vector<TEntry> Entries;
  std::vector<std::vector<TCell>> Cells;
  size_t Rows = 0;  // rows of entries (groups)
};

// Groups Members into rows, leaving out members without entries, a title
// or a caption at the table's top or foot and text under it whose entries
// reach across its columns, and fills the cells.
void Regroup(TvlTextLayout& L) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    std::vector<size_t> count(L.Members.size(), 0);
    auto memberOf = [&](size_t Row) {
      return static_cast<size_t>(std::lower_bound(L.Members.begin(), L.Members.end(), Row) - L.Members.begin());
    };
    for (const TEntry& e : L.Entries) {
      const size_t m = memberOf(e.Row);
      if (m < L.Members.size() && L.Members[m] == e.Row) ++count[m];
    }
    std::vector<size_t> members;
    std::vector<bool> cont;
    for (size_t m = 0; m < L.Members.size(); ++m) {
      if (!count[m]) continue;
      // A row whose group lost its first row begins a group of its own.
      cont.push_back(L.Continuation[m] && !members.empty());
      members.push_back(L.Members[m]);
    }
    L.Members = std::move(members);
    L.Continuation = std::move(cont);
    if (L.Members.empty()) break;
    std::vector<size_t> group(L.Members.size());
    size_t g = 0;
    for (size_t m = 0; m < L.Members.size(); ++m) group[m] = g += m > 0 && !L.Continuation[m];
    L.Rows = g + 1;
    for (TEntry& e : L.Entries) e.Group = group[memberOf(e.Row)];
    // A title or a caption at either end: a row of one entry spanning
    // columns from the first; at the foot, text under the table: a row
    // whose entries mostly reach across columns.
    for (size_t end : {size_t(0), L.Rows - 1}) {
      size_t n = 0, across = 0;
      bool title = false;
      for (const TEntry& e : L.Entries)
        if (e.Group == end) ++n, across += e.C1 > e.C0, title = title || (e.C0 == 0 && e.C1 > e.C0);
      if (L.Rows > 1 && ((n == 1 && title) || (end > 0 && 2 * across >= n) ||
                         (end == 0 && title && (n <= 2 || 2 * n <= L.Ranges.size())))) {
        L.Entries.erase(std::remove_if(L.Entries.begin(), L.Entries.end(),
                                       [&](const TEntry& e) { return e.Group == end; }),
                        L.Entries.end());
        trimmed = true;
        break;
      }
    }
  }
  const size_t C = L.Ranges.size();
  L.Cells.assign(L.Rows, std::vector<TCell>(C));
  std::stable_sort(L.Entries.begin(), L.Entries.end(), [](const TEntry& a, const TEntry& b) {
    if (a.Group != b.Group) return a.Group < b.Group;
    return a.Row < b.Row;
  });
  for (const TEntry& e : L.Entries) {
    TCell& cell = L.Cells[e.Group][static_cast<size_t>(e.C0)];
    cell.Left = std::min(cell.Left, e.Piece.Left);
    cell.Right = std::max(cell.Right, e.Piece.Right);
    cell.Words += e.Piece.Words;
    if (!cell.Text.empty()) cell.Text.push_back(u' ');
    cell.Text += e.Piece.Text;
    cell.Used = true;
  }
  // Spans, where the cells they cover hold nothing else.
  std::vector<std::vector<bool>> covered(L.Rows, std::vector<bool>(C, false));
  for (const TEntry& e : L.Entries) {
    if (e.C1 <= e.C0) continue;
    bool free = L.Cells[e.Group][static_cast<size_t>(e.C0)].Span < 0 && !covered[e.Group][static_cast<size_t>(e.C0)];
    for (int c = e.C0 + 1; c <= e.C1 && free; ++c)
      free = !L.Cells[e.Group][static_cast<size_t>(c)].Used && !covered[e.Group][static_cast<size_t>(c)];
    if (!free) continue;
    L.Cells[e.Group][static_cast<size_t>(e.C0)].Span = e.C1;
    for (int c = e.C0 + 1; c <= e.C1; ++c) covered[e.Group][static_cast<size_t>(c)] = true;
  }
}

// Columns at the table's right, beyond a gutter of two ems or more, with
// entries in few of its rows and none in its first rows, are text beside
// the table (a chart's labels): their entries are left out.
// So are columns there whose entries stand mostly on lines of their own
// between the table's rows rather than on the rows' lines, or are all set
// smaller than the table's text.
bool DropStrayColumns(TvlTextLayout& L, double Em) {
  const size_t C = L.Ranges.size();
  size_t groups = 0;
  for (const TEntry& e : L.Entries) groups = std::max(groups, e.Group + 1);
  // The first member of each group: the row's own line.
  std::vector<size_t> lead(groups, SIZE_MAX);
  for (const TEntry& e : L.Entries) lead[e.Group] = std::min(lead[e.Group], e.Row);
  for (size_t k = 2; k < C; ++k) {
    if (L.Ranges[k].first - L.Ranges[k - 1].second < 2 * Em) continue;
    std::vector<uint8_t> rows(groups, 0);  // 1 an entry on the row's line, 2 only between
    bool apart = true;
    for (const TEntry& e : L.Entries) {
      if (e.C1 < static_cast<int>(k)) continue;
      if (e.C0 < static_cast<int>(k)) apart = false;
      rows[e.Group] = e.Row == lead[e.Group] ? 1 : rows[e.Group] == 1 ? 1 : 2;
    }
    if (!apart) continue;
    // Entries in a smaller size than the table's (a chart's axis labels).
    bool small = true;
    for (const TEntry& e : L.Entries)
      if (e.C0 >= static_cast<int>(k)) small = small && e.Piece.Em < Tol().SameSize * Em;
    size_t on = 0, between = 0, early = 0;
    for (size_t g = 0; g < groups; ++g) on += rows[g] == 1, between += rows[g] == 2, early += g < 2 && rows[g];
    const bool sparse = early == 0 && 6 * (on + between) <= groups;
    const bool offset = between >= 3 && between > on;
    if (!sparse && !offset && !small) continue;
    L.Entries.erase(std::remove_if(L.Entries.begin(), L.Entries.end(),
                                   [&](const TEntry& e) { return e.C0 >= static_cast<int>(k); }),
                    L.Entries.end());
    L.Ranges.resize(k);
    return true;
  }
  return false;
}

// The value most of Edges lie within Tol above.
double ModeOf(std::vector<double> Edges, double Tol) {
  std::sort(Edges.begin(), Edges.end());
  size_t best = 0;
  double at = Edges.empty() ? 0 : Edges.front();
  for (size_t i = 0, j = 0; i < Edges.size(); ++i) {
    while (Edges[i] - Edges[j] > Tol) ++j;
    if (i - j + 1 > best) best = i - j + 1, at = Edges[j];
  }
  return at;
}

// Columns set as prose: most entries are lines of three words or more flush
// with both the column's common left and right edges (justified), or lines
// of four words or more of which many go on with a sentence (they begin in
// lower case).
size_t ProseColumns(const TvlTextLayout& L) {
  size_t prose = 0;
  for (size_t c = 0; c < L.Ranges.size(); ++c) {
    std::vector<double> lefts, rights;
    std::vector<size_t> words;
    size_t lower = 0;
    for (const TEntry& e : L.Entries)
      if (e.C0 == static_cast<int>(c) && e.C1 == e.C0) {
        lefts.push_back(e.Piece.Left), rights.push_back(e.Piece.Right), words.push_back(e.Piece.Words);
        const WideChar first = e.Piece.Text.empty() ? 0 : e.Piece.Text.front();
        lower += first >= u'a' && first <= u'z';
      }
    if (lefts.size() < 3) continue;
    const double l = ModeOf(lefts, 2), r = ModeOf(rights, 3);
    size_t lines = 0;
    for (size_t i = 0; i < lefts.size(); ++i)
      lines += words[i] >= 3 && lefts[i] >= l && lefts[i] <= l + 2 && rights[i] >= r && rights[i] <= r + 3;
    std::vector<size_t> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    const bool running = sorted[sorted.size() / 2] >= 4 && 10 * lower >= 4 * lefts.size();
    prose += 2 * lines >= lefts.size() || running;
  }
  return prose;
}

// Two columns set a word space apart (a voucher's number flush right and
// its type flush left beside it) read as one piece per row: the range's
// entries are cut at a word space that lines up in all of them that reach
// across it, when GutterRows of them or more are cut, the parts before the
// cut are mostly figures sharing their right edge, the parts after it mostly
// words (not all the same one, as a unit is) sharing their left edge, and
// the range's top row stands on both sides of the cut too: two headings
// name the two columns, where an amount's suffix ("Cr.") stands under one.
// The parts become entries of their own, In holding both.
void CutAtAlignedSpaces(std::vector<TEntry>& E, std::vector<size_t>& In, size_t& Work) {
  constexpr double kMinGap = 0.5;  // pt of the space every cut entry leaves free
  size_t several = 0;              // entries of more than one word
  for (size_t i : In) several += E[i].Piece.WordList.size() > 1;
  if (several < Tol().GutterRows) return;
  // The cut runs through the top row: between its entries or at a word
  // space of one of them.
  size_t top = E[In.front()].Row;
  for (size_t i : In) top = std::min(top, E[i].Row);
  std::vector<TRange> heads, gaps;
  for (size_t i : In)
    if (E[i].Row == top) {
      const std::vector<TWord>& w = E[i].Piece.WordList;
      heads.emplace_back(E[i].Piece.Left, E[i].Piece.Right);
      for (size_t k = 1; k < w.size(); ++k) gaps.emplace_back(w[k - 1].Right, w[k].Left);
    }
  std::sort(heads.begin(), heads.end());
  for (size_t k = 1; k < heads.size(); ++k) gaps.emplace_back(heads[k - 1].second, heads[k].first);
  std::vector<std::pair<size_t, size_t>> cuts;  // entry, word after the cut
  for (const TRange& gap : gaps) {
    double a = gap.first, b = gap.second;
    if (b - a < kMinGap) continue;
    cuts.clear();
    bool ok = true;
    for (size_t i : In) {
      const TPiece& p = E[i].Piece;
      ++Work;
      if (p.Right <= a || p.Left >= b) continue;
      size_t at = 0;
      for (size_t k = 1; k < p.WordList.size() && !at; ++k)
        if (std::min(b, p.WordList[k].Left) - std::max(a, p.WordList[k - 1].Right) >= kMinGap) at = k;
      if (!at) {
        ok = false;
        break;
      }
      a = std::max(a, p.WordList[at - 1].Right);
      b = std::min(b, p.WordList[at].Left);
      cuts.emplace_back(i, at);
    }
    if (!ok || cuts.size() < Tol().GutterRows) continue;
    std::vector<double> rights, lefts;
    size_t figures = 0, words = 0;
    bool varied = false;
    WideString firstAfter;
    for (const auto& [i, at] : cuts) {
      const std::vector<TWord>& w = E[i].Piece.WordList;
      rights.push_back(w[at - 1].Right);
      lefts.push_back(w[at].Left);
      figures += IsFigure(PartOf(E[i].Piece, 0, at).Text);
      const WideString after = PartOf(E[i].Piece, at, w.size()).Text;
      words += !IsFigure(after);
      if (i == cuts.front().first) firstAfter = after;
      varied = varied || after != firstAfter;
    }
    auto flush = [&](const std::vector<double>& Edges) {
      const double at = ModeOf(Edges, Tol().FlushEdge);
      size_t n = 0;
      for (double x : Edges) n += x >= at - 1e-6 && x <= at + Tol().FlushEdge;
      return 10 * n >= 6 * Edges.size();
    };
    const size_t n = cuts.size();
    if (10 * figures < 6 * n || 10 * words < 6 * n || !varied || !flush(rights) || !flush(lefts)) continue;
    for (const auto& [i, at] : cuts) {
      TEntry part = E[i];
      part.Piece = PartOf(E[i].Piece, at, E[i].Piece.WordList.size());
      part.Figure = IsFigure(part.Piece.Text);
      E[i].Piece = PartOf(E[i].Piece, 0, at);
      E[i].Figure = IsFigure(E[i].Piece.Text);
      In.push_back(E.size());
      E.push_back(std::move(part));
    }
    return;
  }
}

// The layout of the table that GrowTable found: its columns, where each
// entry stands, and its cells.
TvlTextLayout LayOut(const std::vector<TRow>& Rows, const TvlTextTable& T, size_t& Work) {
  TvlTextLayout L;
  L.Members = T.Members;
  L.Continuation = T.Continuation;
  std::vector<double> ems;
  size_t group = 0;
  for (size_t m = 0; m < T.Members.size(); ++m) {
    const TRow& row = Rows[T.Members[m]];
    group += m > 0 && !T.Continuation[m];
    for (const TPiece& p : row.Pieces) {
      ems.push_back(p.Em);
      TEntry e;
      e.Row = T.Members[m];
      e.Group = group;
      e.Piece = p;
      e.Figure = IsFigure(p.Text);
      // A heading's entry made no column: it is placed among them.
      e.C0 = T.Heading[m] ? -1 : 0;
      L.Entries.push_back(std::move(e));
    }
  }
  std::sort(ems.begin(), ems.end());
  const double em = ems[ems.size() / 2];
  // Each range of the rows' pieces, split where rows agree on a gutter that
  // a few entries reach across.
  for (const TRange& range : T.Ranges) {
    std::vector<size_t> in;
    for (size_t i = 0; i < L.Entries.size(); ++i) {
      const TPiece& p = L.Entries[i].Piece;
      if (L.Entries[i].C0 >= 0 && p.Left >= range.first - 0.01 && p.Right <= range.second + 0.01) in.push_back(i);
    }
    CutAtAlignedSpaces(L.Entries, in, Work);
    SplitColumn(L.Entries, in, group + 1, em, L.Ranges, Work, 0);
  }
  PlaceEntries(L.Entries, L.Ranges);
  // The outer columns reach as far as the entries in them.
  for (const TEntry& e : L.Entries) {
    if (e.C0 == 0) L.Ranges.front().first = std::min(L.Ranges.front().first, e.Piece.Left);
    if (e.C1 + 1 == static_cast<int>(L.Ranges.size()))
      L.Ranges.back().second = std::max(L.Ranges.back().second, e.Piece.Right);
  }
  // A column of prose beside the table (a page of two columns) stays a
  // column of it: taken out, its lines would go below the table and out of
  // their place on the page.
  DropStrayColumns(L, em);
  Regroup(L);
  return L;
}

// Text of strokes alone, some of them upright or slanting: a picture's
// lines set in type. Dashes alone are a table's empty entries.
bool Strokes(const WideString& Text) {
  bool upright = false;
  for (WideChar c : Text) {
    if (c == u'|' || c == u'+' || c == u'/' || c == u'\\') {
      upright = true;
      continue;
    }
    if (c != u'-' && c != u'_' && c != u' ') return false;
  }
  return upright;
}

// The most entries whose edge (among Edges) lies within Tol of one value.
size_t MostAlike(std::vector<double> Edges, double Tol) {
  std::sort(Edges.begin(), Edges.end());
  size_t best = 0;
  for (size_t i = 0, j = 0; i < Edges.size(); ++i) {
    while (Edges[i] - Edges[j] > Tol) ++j;
    best = std::max(best, i - j + 1);
  }
  return best;
}

// How many entries (in column order) share their left or right edge or
// their middle, within Tol, with the entry above or below them.
size_t SharedWithNeighbour(const std::vector<double>& Lefts, const std::vector<double>& Rights, double Tol) {
  auto alike = [&](size_t a, size_t b) {
    return std::fabs(Lefts[a] - Lefts[b]) <= Tol || std::fabs(Rights[a] - Rights[b]) <= Tol ||
           std::fabs(Lefts[a] + Rights[a] - Lefts[b] - Rights[b]) <= 2 * Tol;
  };
  size_t n = 0;
  for (size_t i = 0; i < Lefts.size(); ++i) n += (i > 0 && alike(i, i - 1)) || (i + 1 < Lefts.size() && alike(i, i + 1));
  return n;
}

// Entries of a column line up at one of their edges or their middle (most
// of them: a group's heading set out to the left, a total set apart may
// stand elsewhere): the alignment of each column (0 left, 1 right, 2
// centre); false when a column's entries do not line up. Cells spanning
// columns do not count.
bool AlignColumns(const std::vector<std::vector<TCell>>& cells, size_t C, std::vector<uint8_t>& align) {
  bool ok = true;
  align.assign(C, 0);
  auto counts = [&](const TCell& x, size_t c) { return x.Used && x.Span <= static_cast<int>(c); };
  for (size_t c = 0; ok && c < C; ++c) {
    std::vector<double> lefts, rights, centres;
    for (const auto& row : cells)
      if (counts(row[c], c)) {
        lefts.push_back(row[c].Left);
        rights.push_back(row[c].Right);
        centres.push_back((row[c].Left + row[c].Right) / 2);
      }
    if (centres.size() < 2) {
      ok = false;
      break;
    }
    // Flush with the column's outermost edge or about its median middle.
    const double lLo = *std::min_element(lefts.begin(), lefts.end());
    const double rHi = *std::max_element(rights.begin(), rights.end());
    std::vector<double> sorted = centres;
    std::sort(sorted.begin(), sorted.end());
    const double mid = sorted[sorted.size() / 2];
    size_t left = 0, right = 0, centre = 0;
    for (size_t i = 0; i < centres.size(); ++i) {
      left += lefts[i] - lLo <= 2;
      right += rHi - rights[i] <= 2;
      centre += std::fabs(centres[i] - mid) <= 2;
    }
    align[c] = left >= right && left >= centre ? 0 : right >= centre ? 1 : 2;
    if (10 * std::max({left, right, centre}) >= 6 * centres.size()) continue;
    ok = false;
    // In a longer column a few entries may stand out (a group's heading
    // set out to the left, a total set apart): most share one edge.
    if (centres.size() < 5) break;
    const size_t l = MostAlike(lefts, 2), r = MostAlike(rights, 2), m = MostAlike(centres, 4);
    if (10 * std::max({l, r, m}) >= 6 * centres.size()) {
      align[c] = l >= r && l >= m ? 0 : r >= m ? 1 : 2;
      ok = true;
      continue;
    }
    // Figures set by hand (a sheet's blocks each aligned their own way):
    // most entries line up with the entry above or below them.
    size_t figures = 0;
    for (const auto& row : cells) figures += counts(row[c], c) && IsFigure(row[c].Text);
    ok = 10 * figures >= 6 * centres.size() && 10 * SharedWithNeighbour(lefts, rights, 3) >= 6 * centres.size();
    if (!ok) break;
  }
  return ok;
}

// The grid of a table: its columns' and row groups' boundaries, a cell per
// row group and column (a block where a cell spans columns), the rules
// drawn around and inside it, and the block of each entry's glyphs.
TvlGrid TextGrid(const std::vector<TRow>& rows, const TvlTextLayout& T, std::vector<uint8_t> align,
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
  for (size_t c = 1; c < g.Xs.size(); ++c) g.Xs[c] = std::max(g.Xs[c], g.Xs[c - 1] + 1);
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
  for (size_t r = 0; r < static_cast<size_t>(g.Rows()); ++r)
    for (size_t c = 0, used = 0; c < C;) {
      if (c == 0)
        for (const TCell& k : T.Cells[r]) used += k.Used;
      const TCell& cell = T.Cells[r][c];
      size_t last = cell.Span > static_cast<int>(c) ? static_cast<size_t>(cell.Span) : c;
      // The one entry of its row (a group's heading) running past the middle
      // of a gutter spans the empty cells it reaches rather than wrapping.
      while (used == 1 && cell.Used && last + 1 < C && cell.Right > g.Xs[last + 1] + 0.5 &&
             !T.Cells[r][last + 1].Used)
        ++last;
      for (size_t k = c; k <= last; ++k) g.Cells[r * C + k].Region = static_cast<int>(g.Regions.size());
      g.Regions.push_back({static_cast<int>(r), static_cast<int>(c), static_cast<int>(r), static_cast<int>(last)});
      c = last + 1;
    }
  for (const TEntry& e : T.Entries) {
    const int region = g.Cells[e.Group * C + static_cast<size_t>(e.C0)].Region;
    for (const TWord& w : e.Piece.WordList)
      for (uint32_t k : w.Glyphs) g.GlyphRegions.emplace_back(k, region);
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
  // A table starting at row S, when it reads as one; Why, when given,
  // receives why it does not.
  struct TCandidate {
    TvlTextTable T;
    TvlTextLayout L;
    std::vector<uint8_t> Align;
    size_t Filled = 0, Spans = 0;
  };
  size_t work = 0;
  auto evaluate = [&](size_t S, std::string* Why) -> std::optional<TCandidate> {
    TCandidate k;
    k.T = GrowTable(rows, S, work);
    size_t full = 0;
    for (size_t m = 0; m < k.T.Members.size(); ++m) full += !k.T.Continuation[m] && !k.T.Heading[m];
    if (full < 3 || k.T.Ranges.size() < 2) return std::nullopt;
    k.L = LayOut(rows, k.T, work);
    const TvlTextLayout& L = k.L;
    const size_t C = L.Ranges.size();
    size_t multi = 0;
    for (const auto& row : L.Cells) {
      size_t used = 0;
      for (const TCell& c : row) used += c.Used, k.Spans += c.Span >= 0, k.Filled += c.Used && c.Span < 0;
      multi += used >= 2;
    }
    if (multi < 3 || C < 2 || C > static_cast<size_t>(kMaxGridCols)) return std::nullopt;
    // Headings over columns are a few of a table's rows; lines of prose
    // reaching across a gap of justified text are most of them.
    size_t spanning = 0;
    for (const auto& row : L.Cells) {
      bool any = false;
      for (const TCell& c : row) any = any || c.Span >= 0;
      spanning += any;
    }
    const std::string prose =
        std::to_string(L.Rows) + " rows x " + std::to_string(C) + " columns read as prose or a list";
    if (3 * spanning > L.Rows) {
      if (Why) *Why = prose;
      return std::nullopt;
    }
    if (ProseColumns(L) >= 2) {
      if (Why) *Why = prose;
      return std::nullopt;
    }
    // A diagram drawn in type (a register's fields boxed with "+--+" and
    // "|"): half its rows or more hold an entry of such strokes alone.
    size_t drawn = 0;
    for (const auto& row : L.Cells) {
      bool any = false;
      for (const TCell& c : row) any = any || (!c.Text.empty() && Strokes(c.Text));
      drawn += any;
    }
    if (2 * drawn >= L.Rows) {
      if (Why) *Why = std::to_string(L.Rows) + " rows x " + std::to_string(C) + " columns drawn in type";
      return std::nullopt;
    }
    // A list of contents (a section's number, its title, dots leading to
    // its page): lines led to their numbers, not a table's rows.
    size_t led = 0;
    for (const auto& row : L.Cells)
      led += std::any_of(row.begin(), row.end(), [](const TCell& c) { return HasLeaderText(c.Text); });
    if (2 * led >= L.Rows) {
      if (Why) *Why = std::to_string(L.Rows) + " rows x " + std::to_string(C) + " columns of a list of contents";
      return std::nullopt;
    }
    std::vector<std::vector<WideString>> texts;
    // Cells spanning columns (headings over them) say nothing of a column.
    for (const auto& row : L.Cells) {
      texts.emplace_back();
      for (const TCell& c : row) texts.back().push_back(c.Span >= 0 ? WideString() : c.Text);
    }
    if (!TableShapeTest(texts)) {
      if (Why) *Why = prose;
      return std::nullopt;
    }
    if (!AlignColumns(L.Cells, C, k.Align)) {
      if (Why) *Why = "a column's entries do not line up";
      return std::nullopt;
    }
    return k;
  };
  // Each start of a table looks at the rows below it; a page of thousands
  // of rows set in columns (a malformed one) stops being searched here.
  size_t s = 0;
  while (s < rows.size() && work < kTextGridBudget) {
    if (rows[s].Pieces.size() < 2) {
      ++s;
      continue;
    }
    std::string why;
    std::optional<TCandidate> best = evaluate(s, Trace ? &why : nullptr);
    if (!best) {
      if (Trace && !why.empty())
        Trace->Add("text table refused at baseline " + std::to_string(std::lround(rows[s].Baseline)) + ": " + why);
      ++s;
      continue;
    }
    // Rows at the top that reach across the columns below them (a form's
    // fields above its table) join columns: a table starting a few rows
    // lower that fills more cells is the table.
    size_t start = s;
    const std::vector<size_t> members = best->T.Members;
    for (size_t m = 1, tried = 0; m < members.size() && tried < 3; ++m) {
      const size_t r = members[m];
      if (rows[r].Pieces.size() < 2 || best->T.Continuation[m] || best->T.Heading[m]) continue;
      ++tried;
      std::optional<TCandidate> later = evaluate(r, nullptr);
      if (later && later->Filled > best->Filled) best = std::move(later), start = r;
    }
    const TvlTextLayout& L = best->L;
    grids.push_back(TextGrid(rows, L, best->Align, Rules, freeH, freeV));
    if (Trace)
      Trace->Add("text table at baseline " + std::to_string(std::lround(rows[start].Baseline)) + ": " +
                 std::to_string(L.Rows) + " rows x " + std::to_string(L.Ranges.size()) + " columns" +
                 (best->Spans ? ", " + std::to_string(best->Spans) + " cells spanning columns" : std::string()));
    s = std::max(s + 1, best->T.Members.back() + 1);
  }
  if (Spent) *Spent = work >= kTextGridBudget;
  return grids;
}

}  // namespace vlfmt
