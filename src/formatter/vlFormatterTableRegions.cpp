// Finding a page's tables before its flow is laid out: ruled grids from the
// page's painted paths, then grids of text set in columns among the rest,
// and the text of every cell collected on its own.
#include "formatter/vlFormatterTableRegions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterFigures.h"
#include "formatter/vlFormatterRender.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

bool vlfmt::AcceptGrid(const TvlGridText& T, const TvlTableParams& P, std::string* Why) {
  auto refuse = [&](std::string Reason) {
    if (Why) *Why = std::move(Reason);
    return false;
  };
  // Two rows and two columns at the least: one row or one column of boxes
  // is a frame, a divider or a banner.
  if (T.Rows < 2 || T.Cols < 2)
    return refuse("grid refused: " + std::to_string(T.Rows) + " x " + std::to_string(T.Cols) + " cells");
  // Text in a few of its blocks at least: a grid of empty cells is a chart
  // or a form's drawing.
  if (T.TextCells < 2 || 10 * T.TextCells < P.TextCellsPerTen * T.Regions)
    return refuse("grid refused: text in " + std::to_string(T.TextCells) + " of " + std::to_string(T.Regions) +
                  " blocks");
  // Text that the rules cut through is not in cells.
  if (10 * T.Straddling > P.StraddlePerTen * T.Glyphs)
    return refuse("grid refused: " + std::to_string(T.Straddling) + " of " + std::to_string(T.Glyphs) +
                  " glyphs across a rule");
  // Blocks full of prose: a boxed page or a framed column layout.
  if (T.MaxLines > P.MaxBlockLines)
    return refuse("grid refused: " + std::to_string(T.MaxLines) + " lines > " + std::to_string(P.MaxBlockLines) +
                  " in one block");
  if (T.Lines > P.LinesPerCell * T.TextCells)
    return refuse("grid refused: " + std::to_string(T.Lines) + " lines in " + std::to_string(T.TextCells) + " blocks");
  return true;
}

namespace {

struct TvlGlyphPlace {
  int Grid = -1;
  int Region = -1;
};

// The glyph's point that decides its cell: the middle of its advance, a
// little above the baseline.
struct TvlGlyphPoint {
  double X = 0, Y = 0, Baseline = 0, Height = 0;
};
TvlGlyphPoint PointOf(const TvlPageGlyph& G, double PageHeight, const TvlInkParams& Ink) {
  TvlGlyphPoint p;
  p.Height = (G.Rect.Bottom - G.Rect.Top) / PixelsPerPoint;
  p.Baseline = PageHeight - G.Y;
  p.X = G.X + G.Width / 2;
  p.Y = p.Baseline - Ink.GlyphPointRise * p.Height;
  return p;
}

// A table made from a grid, its cells' looks taken from the grid.
std::unique_ptr<TvlFormatterTable> GridTable(const TvlGrid& Grid, TvlDocumentWriter* Doc, double LeftMargin) {
  auto table = std::make_unique<TvlFormatterTable>(Doc);
  TvlFormatterTable& t = *table;
  t.Ruled = true;
  t.ColumnCount = Grid.Cols();
  t.RowCount = Grid.Rows();
  const TvlDoubleRect b = Grid.Bounds();
  t.Left = b.Left;
  t.Top = b.Top;
  t.Rect = TvlFormatterRect(b.Left, b.Top, b.Right, b.Bottom);
  for (int c = 0; c < Grid.Cols(); ++c) t.ColumnRights.push_back(Grid.Xs[c + 1] - LeftMargin);
  for (int r = 0; r < Grid.Rows(); ++r) t.RowHeights.push_back(Grid.Ys[r + 1] - Grid.Ys[r]);
  t.Rows.assign(static_cast<size_t>(Grid.Rows()), std::vector<TvlFormatterTable::TCell>(Grid.Cols()));
  t.Looks.resize(Grid.Cells.size());
  t.ColumnAlign = Grid.ColumnAlign;
  for (int r = 0; r < Grid.Rows(); ++r)
    for (int c = 0; c < Grid.Cols(); ++c) {
      const size_t i = static_cast<size_t>(r) * Grid.Cols() + c;
      const TvlGridCell& cell = Grid.Cells[i];
      const TvlGridRegion& region = Grid.Regions[static_cast<size_t>(cell.Region)];
      TvlFormatterTable::TCellLook& look = t.Looks[i];
      TvlCellSide* sides[4] = {&look.Borders.Left, &look.Borders.Top, &look.Borders.Right, &look.Borders.Bottom};
      for (int s = 0; s < 4; ++s) {
        sides[s]->Drawn = cell.Sides[s].Drawn;
        sides[s]->Width = cell.Sides[s].Width;
        sides[s]->Color = cell.Sides[s].Color;
        sides[s]->Style = cell.Sides[s].Style;
      }
      const TvlGridCell& anchor =
          Grid.Cells[static_cast<size_t>(region.Row0) * Grid.Cols() + static_cast<size_t>(region.Col0)];
      look.Shaded = anchor.Shaded;
      look.Shade = anchor.Shade;
      look.Merge = static_cast<uint8_t>((c > region.Col0 ? cmLeft : 0) | (r > region.Row0 ? cmUp : 0));
      const TvlDoubleRect rb = Grid.RegionBox(region);
      look.Box = TvlFormatterRect(rb.Left, rb.Top, rb.Right, rb.Bottom);
    }
  return table;
}

// The ruled grids the page's rules make that hold their text as cells do;
// Place receives each glyph's grid and block.
std::vector<TvlGrid> FindRuledGrids(const TvlLayoutContext& Ctx, const std::vector<TvlPageGlyph>& Glyphs,
                                    const TvlRuleSet& Rules, std::vector<TvlGlyphPlace>& Place) {
  std::vector<TvlGrid> grids;
  bool spent = false;
  std::vector<TvlGrid> found = FindGrids(Rules, kGridBudget, &spent);
  if (spent) Ctx.GiveUp("ruled tables not looked for: too many crossing rules");
  if (found.empty()) return grids;
  const double H = Ctx.Geometry.Height;
  // Rows and columns too thin to hold text and holding none are a double
  // rule or a fill set a little off the rules: joined to a neighbour.
  // The grids' blocks before: whether a grid holds text enough is asked
  // of the grid as drawn.
  std::vector<size_t> drawnRegions(found.size());
  for (size_t k = 0; k < found.size(); ++k) drawnRegions[k] = found[k].Regions.size();
  {
    std::vector<std::vector<uint8_t>> occupied(found.size());
    for (size_t k = 0; k < found.size(); ++k) occupied[k].assign(found[k].Cells.size(), 0);
    for (const TvlPageGlyph& g : Glyphs) {
      if (g.Ch == u' ') continue;
      const TvlGlyphPoint pt = PointOf(g, H, Ctx.P().Ink);
      for (size_t k = 0; k < found.size(); ++k) {
        const int cell = found[k].CellAt(pt.X, pt.Y);
        if (cell < 0) continue;
        occupied[k][static_cast<size_t>(cell)] = 1;
        break;
      }
    }
    for (size_t k = 0; k < found.size(); ++k)
      if (JoinThinBands(found[k], occupied[k], Ctx.P().Grid.ThinBand) && Ctx.Tracing())
        Ctx.Note("ruled grid: rows or columns thinner than " + std::to_string(std::lround(Ctx.P().Grid.ThinBand)) +
                 " pt without text joined to their neighbours");
  }
  {
    std::vector<TvlCellGlyph> points;
    points.reserve(Glyphs.size());
    for (const TvlPageGlyph& g : Glyphs) {
      const TvlGlyphPoint pt = PointOf(g, H, Ctx.P().Ink);
      points.push_back({pt.X, pt.Y, pt.Baseline, g.Ch});
    }
    for (TvlGrid& grid : found)
      if (SplitRuledBands(grid, points) && Ctx.Tracing())
        Ctx.Note("ruled grid: rows ruled every few lines split at their lines");
  }
  std::vector<TvlGridText> stats(found.size());
  std::vector<std::vector<std::pair<int, long>>> baselines(found.size());  // (region, baseline)
  std::vector<TvlGlyphPlace> at(Glyphs.size());
  for (size_t i = 0; i < Glyphs.size(); ++i) {
    const TvlPageGlyph& g = Glyphs[i];
    const TvlGlyphPoint pt = PointOf(g, H, Ctx.P().Ink);
    for (size_t k = 0; k < found.size(); ++k) {
      const TvlGrid& grid = found[k];
      const int cell = grid.CellAt(pt.X, pt.Y);
      if (cell < 0) continue;
      const int region = grid.Cells[static_cast<size_t>(cell)].Region;
      at[i] = {static_cast<int>(k), region};
      if (g.Ch == u' ') break;
      TvlGridText& s = stats[k];
      ++s.Glyphs;
      baselines[k].emplace_back(region, std::lround(pt.Baseline));
      // A rule between two blocks through the middle of the glyph.
      const int c = cell % grid.Cols(), r = cell / grid.Cols();
      for (int b : {c, c + 1}) {
        if (b <= 0 || b >= grid.Cols()) continue;
        const double bx = grid.Xs[b];
        if (bx > g.X + 0.25 * g.Width && bx < g.X + 0.75 * g.Width &&
            grid.Cells[static_cast<size_t>(r) * grid.Cols() + b - 1].Region !=
                grid.Cells[static_cast<size_t>(r) * grid.Cols() + b].Region)
          ++s.Straddling;
      }
      break;
    }
  }
  std::vector<int> index(found.size(), -1);
  for (size_t k = 0; k < found.size(); ++k) {
    TvlGridText& s = stats[k];
    s.Rows = found[k].Rows();
    s.Cols = found[k].Cols();
    s.Regions = std::max(found[k].Regions.size(), drawnRegions[k]);
    auto& bl = baselines[k];
    std::sort(bl.begin(), bl.end());
    bl.erase(std::unique(bl.begin(), bl.end()), bl.end());
    for (size_t i = 0; i < bl.size();) {
      size_t j = i;
      while (j < bl.size() && bl[j].first == bl[i].first) ++j;
      ++s.TextCells;
      s.Lines += j - i;
      s.MaxLines = std::max(s.MaxLines, j - i);
      i = j;
    }
    std::string why;
    if (!AcceptGrid(s, Ctx.P().Tables, Ctx.Tracing() ? &why : nullptr)) {
      Ctx.Note(why);
      continue;
    }
    if (Ctx.Tracing())
      Ctx.Note("ruled grid: " + std::to_string(s.Rows) + " x " + std::to_string(s.Cols) + ", text in " +
               std::to_string(s.TextCells) + " of " + std::to_string(s.Regions) + " blocks");
    index[k] = static_cast<int>(grids.size());
    grids.push_back(std::move(found[k]));
  }
  for (size_t i = 0; i < Glyphs.size(); ++i)
    if (at[i].Grid >= 0 && index[static_cast<size_t>(at[i].Grid)] >= 0)
      Place[i] = {index[static_cast<size_t>(at[i].Grid)], at[i].Region};
  return grids;
}

// Grids of text set in columns among the glyphs no ruled grid took, added
// to Grids; the rules the ruled grids used are not used again.
void FindTextTables(const TvlLayoutContext& Ctx, const TvlGlyphRecord& Record, const TvlRuleSet& Rules, size_t Ruled,
                    std::vector<TvlGrid>& Grids, std::vector<TvlGlyphPlace>& Place) {
  const std::vector<TvlPageGlyph>& glyphs = Record.Glyphs();
  const double H = Ctx.Geometry.Height;
  std::vector<TvlGlyphBox> boxes;
  std::vector<size_t> which;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (Place[i].Grid >= 0) continue;
    const TvlPageGlyph& g = glyphs[i];
    const TvlGlyphPoint pt = PointOf(g, H, Ctx.P().Ink);
    boxes.push_back({g.X, g.X + g.Width, pt.Baseline, pt.Height, static_cast<double>(Record.FontOf(g).Size), g.Ch});
    which.push_back(i);
  }
  std::vector<uint8_t> taken(Rules.H.size() + Rules.V.size(), 0);
  for (size_t k = 0; k < Ruled; ++k) {
    for (uint32_t r : Grids[k].HRules) taken[r] = 1;
    for (uint32_t r : Grids[k].VRules) taken[Rules.H.size() + r] = 1;
  }
  bool spent = false;
  std::vector<TvlGrid> text = FindTextGrids(boxes, &Rules, &taken, Ctx.Trace, Ctx.P(), &spent);
  if (spent) Ctx.GiveUp("tables of text not looked for below a point: too many rows set in columns");
  for (TvlGrid& grid : text) Grids.push_back(std::move(grid));
  for (size_t k = Ruled; k < Grids.size(); ++k) {
    for (const auto& [n, region] : Grids[k].GlyphRegions)
      if (n < which.size() && Place[which[n]].Grid < 0) Place[which[n]] = {static_cast<int>(k), region};
    for (size_t n = 0; n < which.size(); ++n) {
      const size_t i = which[n];
      if (Place[i].Grid >= 0) continue;
      const TvlGlyphPoint pt = PointOf(glyphs[i], H, Ctx.P().Ink);
      const int cell = Grids[k].CellAt(pt.X, pt.Y);
      if (cell >= 0) Place[i] = {static_cast<int>(k), Grids[k].Cells[static_cast<size_t>(cell)].Region};
    }
  }
}

// In a cell, a line ends where its last glyph that is not a space ends: a
// space can be drawn as wide as the gap to the next cell.
void TrimCellLines(TvlFormatterPage& Into, const std::vector<double>& InkRight) {
  for (size_t l = 0; l < Into.Lines.size(); ++l) {
    TLine& line = *Into.Lines[l];
    while (!line.Texts.empty()) {
      WideString& t = line.Texts.back()->Text;
      while (!t.empty() && t.back() == u' ') t.pop_back();
      if (!t.empty()) break;
      line.Texts.pop_back();
    }
    if (l < InkRight.size() && InkRight[l] > -1e299 && InkRight[l] < line.Right()) line.SetRight(InkRight[l]);
  }
}

void CollectCell(TvlGlyphCollector& Collector, const TvlFormatterPage& From, TvlFormatterPage& Into,
                 const std::vector<size_t>& Which) {
  const std::vector<TvlPageGlyph>& glyphs = From.Glyphs.Glyphs();
  Collector.StartPage(&Into, From.Context().Geometry.Height);
  std::vector<double> inkRight;
  for (size_t i : Which) {
    const TvlPageGlyph& g = glyphs[i];
    if (!Collector.Collect(From.Glyphs.FontOf(g), g.Rect, g.X, g.Y, g.Width, g.ContinuesString, g.ContinuesShow, g.Ch,
                           g.CharSpacing) ||
        g.Ch == u' ' || Collector.CurrentLine < 0)
      continue;
    const size_t line = static_cast<size_t>(Collector.CurrentLine);
    if (inkRight.size() <= line) inkRight.resize(line + 1, -1e300);
    inkRight[line] = std::max(inkRight[line], g.X + g.Width);
  }
  TrimCellLines(Into, inkRight);
}

bool ByPosition(const std::unique_ptr<TLine>& a, const std::unique_ptr<TLine>& b) {
  if (a->Top != b->Top) return a->Top < b->Top;
  return a->Left < b->Left;
}

// The tables of the grids, each cell's text collected on its own; marks the
// pieces of paths the tables are made of in Out.UsedAsRule.
void MakeGridTables(const TvlLayoutContext& Ctx, TvlFormatterPage& Page, const std::vector<TvlGrid>& Grids,
                    const TvlRuleSet& Rules, const std::vector<std::vector<std::vector<size_t>>>& RegionGlyphs,
                    TvlTableRegions& Out) {
  // Cells' runs belong to the page's links like the page's own.
  TvlFormatterPage scratch(Page.Doc);
  scratch.Links = Page.Links;
  scratch.SetContext(&Ctx);
  std::vector<uint32_t> takenPieces(Rules.Pieces.size(), 0);
  std::vector<bool> shadeTaken(Rules.Shades.size(), false);
  for (size_t k = 0; k < Grids.size(); ++k) {
    const TvlGrid& grid = Grids[k];
    std::unique_ptr<TvlFormatterTable> table = GridTable(grid, Page.Doc, Ctx.Geometry.LeftMargin);
    for (size_t reg = 0; reg < grid.Regions.size(); ++reg) {
      const std::vector<size_t>& which = RegionGlyphs[k][reg];
      if (which.empty()) continue;
      CollectCell(Out.Collector, Page, scratch, which);
      std::stable_sort(scratch.Lines.begin(), scratch.Lines.end(), ByPosition);
      TvlFormatterTable::TCell& cell =
          table->Rows[static_cast<size_t>(grid.Regions[reg].Row0)][static_cast<size_t>(grid.Regions[reg].Col0)];
      for (auto& l : scratch.Lines) {
        l->RemoveDuplicates();
        if (l->Texts.empty() || AskElement(Ctx, &Page, l.get()) == acDelete) continue;
        cell.push_back(l.get());
        table->OwnLines.push_back(std::move(l));
      }
      scratch.Lines.clear();
    }
    for (uint32_t r : grid.HRules)
      if (!Rules.H[r].Soft) ++takenPieces[Rules.H[r].Path];
    for (uint32_t r : grid.VRules)
      if (!Rules.V[r].Soft) ++takenPieces[Rules.V[r].Path];
    for (uint32_t s : grid.Shades)
      if (!shadeTaken[s]) shadeTaken[s] = true, ++takenPieces[Rules.Shades[s].Path];
    Out.Tables.push_back(std::move(table));
  }
  Out.UsedAsRule = Page.UsedAsRule;
  Out.UsedAsRule.resize(Page.Paths.size(), 0);
  for (size_t p = 0; p < Rules.Pieces.size(); ++p)
    if (Rules.Pieces[p] > 0 && takenPieces[p] >= Rules.Pieces[p]) Out.UsedAsRule[p] = 1;
  std::stable_sort(Out.Tables.begin(), Out.Tables.end(),
                   [](const auto& a, const auto& b) { return a->Rect.Top < b->Rect.Top; });
}

}  // namespace

void vlfmt::CollectGlyphs(TvlGlyphCollector& Collector, const TvlFormatterPage& From, TvlFormatterPage& Into,
                          const std::vector<size_t>& Which) {
  const std::vector<TvlPageGlyph>& glyphs = From.Glyphs.Glyphs();
  Collector.StartPage(&Into, From.Context().Geometry.Height);
  for (size_t i : Which) {
    const TvlPageGlyph& g = glyphs[i];
    Collector.Collect(From.Glyphs.FontOf(g), g.Rect, g.X, g.Y, g.Width, g.ContinuesString, g.ContinuesShow, g.Ch,
                      g.CharSpacing);
  }
}

namespace {

// A small ruled grid on a figure (a record-shaped node of a graph, a
// chart's legend box) is part of the drawing: taken as a table, it would
// leave the drawing for the text flow.
void DropFigureGrids(const TvlLayoutContext& Ctx, const std::vector<TvlFormatterRect>& Figures,
                     const std::vector<TvlDrawnPath>& Paths, std::vector<TvlGrid>& Grids,
                     std::vector<TvlGlyphPlace>& Place) {
  if (Figures.empty() || Grids.empty()) return;
  std::vector<int> renumber(Grids.size(), -1);
  std::vector<TvlGrid> kept;
  for (size_t k = 0; k < Grids.size(); ++k) {
    const TvlDoubleRect b = Grids[k].Bounds();
    const double area = (b.Right - b.Left) * (b.Bottom - b.Top);
    // Small against the figure, or met by the graph's edges (a node with
    // its ports).
    bool inside = false, small = false;
    for (const TvlFormatterRect& f : Figures)
      if (b.Left >= f.Left - 1 && b.Right <= f.Right + 1 && b.Top >= f.Top - 1 && b.Bottom <= f.Bottom + 1) {
        inside = true;
        small = small || 4 * area < (f.Right - f.Left) * (f.Bottom - f.Top);
      }
    const bool onFigure = inside && (small || EdgesMeeting(Paths, b) >= 2);
    if (onFigure) {
      if (Ctx.Tracing()) Ctx.Note("ruled grid on a figure: part of the drawing, not a table");
      continue;
    }
    renumber[k] = static_cast<int>(kept.size());
    kept.push_back(std::move(Grids[k]));
  }
  if (kept.size() == Grids.size()) {
    Grids = std::move(kept);
    return;
  }
  for (TvlGlyphPlace& p : Place)
    if (p.Grid >= 0) {
      p.Grid = renumber[static_cast<size_t>(p.Grid)];
      if (p.Grid < 0) p.Region = -1;
    }
  Grids = std::move(kept);
}

}  // namespace

bool vlfmt::FindTableRegions(const TvlLayoutContext& Ctx, TvlFormatterPage& Page, TvlTableRegions& Out) {
  if (Ctx.Mode != fmFormatted || Page.Glyphs.Glyphs().empty()) return false;
  if (!Page.Glyphs.Complete()) {
    Ctx.GiveUp("tables not looked for: more than " + std::to_string(TvlGlyphRecord::kMaxGlyphs) + " glyphs");
    return false;
  }
  const TvlPageGeometry& pg = Ctx.Geometry;
  const std::vector<TvlPageGlyph>& glyphs = Page.Glyphs.Glyphs();
  std::vector<TvlGlyphPlace> place(glyphs.size());
  const TvlRuleSet rules = ExtractRules(Page.Paths, {0, 0, pg.Width, pg.Height});
  std::vector<TvlGrid> grids;
  if (!Page.Paths.empty()) grids = FindRuledGrids(Ctx, glyphs, rules, place);
  DropFigureGrids(Ctx, Page.Figures, Page.Paths, grids, place);
  const size_t ruled = grids.size();
  FindTextTables(Ctx, Page.Glyphs, rules, ruled, grids, place);
  if (grids.empty()) return false;

  std::vector<std::vector<std::vector<size_t>>> regionGlyphs(grids.size());
  for (size_t k = 0; k < grids.size(); ++k) regionGlyphs[k].resize(grids[k].Regions.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const TvlGlyphPlace& p = place[i];
    if (p.Grid >= 0)
      regionGlyphs[static_cast<size_t>(p.Grid)][static_cast<size_t>(p.Region)].push_back(i);
    else
      Out.Rest.push_back(i);
  }
  MakeGridTables(Ctx, Page, grids, rules, regionGlyphs, Out);
  return true;
}
