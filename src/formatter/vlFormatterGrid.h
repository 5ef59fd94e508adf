// Finding the grids of ruled tables among a page's painted paths, and the
// record of the page's glyphs that lets a table take its cells' text.
//
// Which paths belong to a table: stroked straight lines that run along an
// axis, filled rectangles thin enough to be rules, and filled rectangles
// (cell shading) are the pieces a grid is made of. Pieces that cross or meet
// form a grid when their lines bound at least two rows and two columns of
// cells. Everything else a page paints (curves, slanted lines, pictures
// drawn with paths, a lone box, a single rule) is not a table's: it is left
// to the page's drawing (vlFormatterDrawing), as is a grid that the table
// code does not accept. A path is taken by a table only when every piece
// of it belongs to the table's grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "formatter/vlFormatterContext.h"
#include "platform/vlGraphics.h"
#include "writer/vlDocumentWriter.h"

namespace vlfmt {

// One glyph of the page as the formatter received it (upright text only),
// kept so that a page with ruled tables can collect each cell's text on its
// own.
struct TvlPageGlyph {
  TvlDoubleRect Rect;                               // pixels, y down
  double X = 0, Y = 0, Width = 0, CharSpacing = 0;  // current unit, Y up
  uint32_t Font = 0;                                // index into the record's fonts
  WideChar Ch = 0;
  bool ContinuesString = false, ContinuesShow = false;
};

class TvlGlyphRecord {
public:
  // Glyphs a page keeps at most; the page's own layout has them all.
  static constexpr size_t kMaxGlyphs = 400000;

  void Add(const TFont& Font, const TvlDoubleRect& Rect, double X, double Y, double Width, bool ContinuesString,
           bool ContinuesShow, WideChar Ch, double CharSpacing);
  const std::vector<TvlPageGlyph>& Glyphs() const { return FGlyphs; }
  const TFont& FontOf(const TvlPageGlyph& Glyph) const { return FFonts[Glyph.Font]; }
  // Sets glyph Index in bold (a glyph the producer drew bold by drawing it
  // over itself, slightly off).
  void Embolden(size_t Index);
  // Whether every glyph of the page was kept.
  bool Complete() const { return !FDropped; }
  void Clear();

private:
  std::vector<TvlPageGlyph> FGlyphs;
  std::vector<TFont> FFonts;
  bool FDropped = false;
};

// A straight piece of a painted path along an axis: a horizontal rule at y =
// Pos from x = From to To, or a vertical one at x = Pos from y = From to To.
struct TvlRule {
  double Pos = 0, From = 0, To = 0;
  double Width = 0;  // the line's thickness
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  uint32_t Path = 0;  // index of the painted path
  bool Soft = false;  // the edge of a shaded box: parts cells, draws no line
};

// A filled rectangle too large to be a rule: a candidate cell shading.
struct TvlShade {
  TvlDoubleRect Box;
  TColor Color = clWhite;
  uint32_t Path = 0;
};

struct TvlRuleSet {
  std::vector<TvlRule> H, V;
  std::vector<TvlShade> Shades;
  // Per path: the number of its pieces (rules and shades), and 0 when some
  // part of it is neither, so that a table can never take it.
  std::vector<uint32_t> Pieces;
};

// The rules and shades of the painted paths; Page is the page's box (a fill
// that covers most of it is a background, not a shade).
TvlRuleSet ExtractRules(const std::vector<TvlDrawnPath>& Paths, const TvlDoubleRect& Page);

struct TvlGridSide {
  bool Drawn = false;
  double Width = 0;
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
};

// A block of elementary cells joined where a rule is missing.
struct TvlGridRegion {
  int Row0 = 0, Col0 = 0, Row1 = 0, Col1 = 0;  // inclusive
};

struct TvlGridCell {
  int Region = 0;
  TvlGridSide Sides[4];  // left, top, right, bottom
  bool Shaded = false;
  TColor Shade = clWhite;
};

// A grid of rules: column boundaries Xs, row boundaries Ys (both sorted),
// its elementary cells row by row and the blocks they form.
struct TvlGrid {
  std::vector<double> Xs, Ys;
  std::vector<TvlGridCell> Cells;
  std::vector<TvlGridRegion> Regions;
  // The pieces it is made of, for taking their paths.
  std::vector<uint32_t> HRules, VRules, Shades;
  // Per column, how a table without rules set its entries: 0 flush left,
  // 1 flush right, 2 centred; empty when the cells tell it themselves.
  std::vector<uint8_t> ColumnAlign;
  // For a table of text: the block of each glyph its entries hold (the
  // index of the glyph among those the table was found in, and the block),
  // an entry's glyphs together even where it reaches past its column's
  // boundary; other glyphs go by their position.
  std::vector<std::pair<uint32_t, int>> GlyphRegions;

  int Rows() const { return static_cast<int>(Ys.size()) - 1; }
  int Cols() const { return static_cast<int>(Xs.size()) - 1; }
  TvlDoubleRect Bounds() const { return {Xs.front(), Ys.front(), Xs.back(), Ys.back()}; }
  TvlDoubleRect RegionBox(const TvlGridRegion& R) const {
    return {Xs[R.Col0], Ys[R.Row0], Xs[R.Col1 + 1], Ys[R.Row1 + 1]};
  }
  // Elementary cell holding the point, -1 outside.
  int CellAt(double X, double Y) const;
};

// Work one page may spend on finding grids: crossings of lines looked at.
// A page beyond it (a sheet of graph paper) has no tables.
constexpr size_t kGridBudget = 4000000;
// Sizes beyond which a grid is no table a reader could show.
constexpr int kMaxGridCols = 63;
constexpr int kMaxGridRows = 2000;

// The grids the rules form, each with at least two rows or two columns of
// cells, in order of their top edge.
// Spent, when given, tells whether the search gave up at Budget.
std::vector<TvlGrid> FindGrids(const TvlRuleSet& Rules, size_t Budget = kGridBudget, bool* Spent = nullptr);

// Joins each row and column of Grid thinner than MaxThin (pt) that holds
// no text (Occupied tells, per elementary cell, which do) to a neighbour:
// a rule drawn double or as two thin bars, or a fill set a little off the
// rules, bounds no cells of its own. The boundary dropped is the one with
// fewer drawn sides along it. Returns whether anything was joined.
bool JoinThinBands(TvlGrid& Grid, const std::vector<uint8_t>& Occupied, double MaxThin);

// A glyph of the page as a ruled grid's rows are split by: the point that
// places it in a cell, and its baseline (pt, y down).
struct TvlCellGlyph {
  double X = 0, Y = 0, Baseline = 0;
  WideChar Ch = 0;
};

// Rows of Grid ruled only every few lines (a long table of figures ruled
// every fifth line), a grid of two rows or more: a row whose blocks, none reaching into another row,
// hold their text on the same two baselines or more, two blocks or more
// and mostly figures, becomes a row per line, the boundaries between them
// undrawn. Returns whether any row was split.
bool SplitRuledBands(TvlGrid& Grid, const std::vector<TvlCellGlyph>& Glyphs);

// Text that reads as a figure: digits with the signs and separators
// numbers are written with.
bool IsFigure(const WideString& Text);

// Whether cells (rows of cell texts) read as a table rather than as a list
// or prose set in columns: two rows or more with two entries or more, a
// column of short entries or figures, at most one column of prose, and no
// first column of bullets, list markers ("1.", "a)") or the numbers 1, 2,
// 3 beside prose.
bool TableShapeTest(const std::vector<std::vector<WideString>>& Cells);

// A glyph as the text-table finder sees it (y down).
struct TvlGlyphBox {
  double Left = 0, Right = 0;  // its advance
  double Baseline = 0, Height = 0;
  double Em = 0;  // the font size
  WideChar Ch = 0;
};

// Tables without rules: runs of at least three text rows whose pieces
// (separated by gaps of most of an em) stand in columns with gaps between
// them that run through every row, at least one column of short entries or
// figures, and each column aligned at its left, its right or its centre.
// Lists (a column of bullets or of numbers 1, 2, 3 beside prose) and prose
// set in columns are not tables. The grids have one cell per row and
// column and no drawn sides; their outer edges lie a little outside the
// text.
//
// Rules drawn around or between the rows and columns of such a table (a
// box, a rule under the header, rules between columns) become its cells'
// sides, when they span the table and run in the space between its text;
// Taken marks the rules (Rules.H then Rules.V) already part of a grid.
// Trace, when given, receives why each candidate was taken or refused;
// Spent, when given, tells whether the search gave up at its budget.
std::vector<TvlGrid> FindTextGrids(const std::vector<TvlGlyphBox>& Glyphs, const TvlRuleSet* Rules = nullptr,
                                   const std::vector<uint8_t>* Taken = nullptr, TvlLayoutTrace* Trace = nullptr,
                                   const TvlLayoutParams& P = DefaultLayoutParams(), bool* Spent = nullptr);

}  // namespace vlfmt
