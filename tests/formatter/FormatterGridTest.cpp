// Finding tables among a page's painted paths and in the placement of its
// text: rules, grids, merged cells, shading, and tables without rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formatter/vlFormatterGrid.h"

using namespace vlfmt;

namespace {

TvlDrawnPath Stroke(std::vector<TvlDoublePoint> Points, bool Closed = false, double Width = 0.5) {
  TvlDrawnPath p;
  p.Stroked = true;
  p.LineWidth = Width;
  p.Verbs.push_back(pvMoveTo);
  for (size_t i = 1; i < Points.size(); ++i) p.Verbs.push_back(pvLineTo);
  if (Closed) p.Verbs.push_back(pvClose);
  p.Bounds = {1e9, 1e9, -1e9, -1e9};
  for (const TvlDoublePoint& q : Points) {
    p.Bounds.Left = std::min(p.Bounds.Left, q.X);
    p.Bounds.Top = std::min(p.Bounds.Top, q.Y);
    p.Bounds.Right = std::max(p.Bounds.Right, q.X);
    p.Bounds.Bottom = std::max(p.Bounds.Bottom, q.Y);
  }
  p.Points = std::move(Points);
  p.ClipBounds = {0, 0, 612, 792};
  return p;
}

TvlDrawnPath Line(double X1, double Y1, double X2, double Y2) { return Stroke({{X1, Y1}, {X2, Y2}}); }

TvlDrawnPath Fill(double L, double T, double R, double B, TColor Color) {
  TvlDrawnPath p = Stroke({{L, T}, {R, T}, {R, B}, {L, B}}, true);
  p.Stroked = false;
  p.Filled = true;
  p.FillColor = Color;
  return p;
}

// A grid of rules: horizontal lines at Ys across [Xs.front(), Xs.back()],
// vertical lines at Xs down [Ys.front(), Ys.back()].
std::vector<TvlDrawnPath> RuledGrid(const std::vector<double>& Xs, const std::vector<double>& Ys) {
  std::vector<TvlDrawnPath> out;
  for (double y : Ys) out.push_back(Line(Xs.front(), y, Xs.back(), y));
  for (double x : Xs) out.push_back(Line(x, Ys.front(), x, Ys.back()));
  return out;
}

const TvlDoubleRect kPage{0, 0, 612, 792};

}  // namespace

TEST(FormatterGrid, PathsBecomeRulesShadesOrNothing) {
  std::vector<TvlDrawnPath> paths = {
      Line(72, 100, 300, 100),                                 // 0: a horizontal rule
      Stroke({{72, 110}, {72, 200}, {300, 200}}),              // 1: two rules
      Stroke({{72, 110}, {300, 110}, {300, 150}, {72, 150}}, true),  // 2: a stroked box: four rules
      Fill(72, 300, 300, 300.6, clBlack),                      // 3: a thin fill is a rule
      Fill(72, 320, 300, 340, clSilver),                       // 4: a shade
      Fill(72, 360, 300, 380, clWhite),                        // 5: white: nothing of a table's
      Line(72, 400, 300, 450),                                 // 6: slanted: nothing of a table's
      Fill(0, 0, 612, 792, clCream),                           // 7: the page's background
  };
  TvlDrawnPath curve = Line(72, 500, 300, 500);
  curve.Verbs = {pvMoveTo, pvCurveTo};
  curve.Points = {{72, 500}, {100, 480}, {200, 480}, {300, 500}};
  paths.push_back(curve);  // 8: a curve
  const TvlRuleSet r = ExtractRules(paths, kPage);
  EXPECT_EQ(r.Pieces, (std::vector<uint32_t>{1, 2, 4, 1, 1, 0, 0, 0, 0}));
  ASSERT_EQ(r.Shades.size(), 1u);
  EXPECT_EQ(r.Shades[0].Path, 4u);
  // Hard rules: 1 + 1 + 2 + 1 horizontal, 1 + 2 vertical; the shade adds
  // two soft edges each way.
  size_t hardH = 0, softH = 0;
  for (const TvlRule& x : r.H) (x.Soft ? softH : hardH)++;
  EXPECT_EQ(hardH, 5u);
  EXPECT_EQ(softH, 2u);
  EXPECT_EQ(r.V.size(), 5u);
  for (const TvlRule& x : r.H)
    if (x.Path == 3) {
      EXPECT_NEAR(x.Width, 0.6, 1e-9);
    }
}

TEST(FormatterGrid, GridsFromRules) {
  struct Case {
    const char* name;
    std::vector<TvlDrawnPath> paths;
    size_t grids;
    int rows, cols;
    size_t regions;
  };
  std::vector<Case> cases;
  cases.push_back({"a 3 x 2 grid of lines", RuledGrid({72, 200, 300}, {100, 120, 140, 160}), 1, 3, 2, 6});
  {
    // Each cell side drawn as a thin fill of its own (as browsers draw).
    std::vector<TvlDrawnPath> p;
    const double xs[] = {50, 150, 250}, ys[] = {100, 118, 136};
    for (double y : ys)
      for (int c = 0; c < 2; ++c) p.push_back(Fill(xs[c], y - 0.4, xs[c + 1], y + 0.4, clBlack));
    for (double x : xs)
      for (int r = 0; r < 2; ++r) p.push_back(Fill(x - 0.4, ys[r], x + 0.4, ys[r + 1], clBlack));
    cases.push_back({"sides drawn as fills", p, 1, 2, 2, 4});
  }
  {
    // The middle rule stops short of the first row: two cells are one.
    std::vector<TvlDrawnPath> p = RuledGrid({72, 200, 300}, {100, 120, 140});
    p[4] = Line(200, 120, 200, 140);
    cases.push_back({"a missing rule merges", p, 1, 2, 2, 3});
  }
  {
    // Rules under each row only, and one rule between the columns.
    std::vector<TvlDrawnPath> p;
    for (double y : {100.0, 120.0, 140.0}) p.push_back(Line(72, y, 300, y));
    p.push_back(Line(180, 100, 180, 140));
    cases.push_back({"open sides", p, 1, 2, 2, 4});
  }
  {
    // A filled middle column down three rows, its own sides undrawn; the
    // row rules stop at the fill on both sides: the rows go on through it.
    std::vector<TvlDrawnPath> p = {Line(72, 100, 300, 100), Line(72, 160, 300, 160), Line(72, 100, 72, 160),
                                   Line(300, 100, 300, 160), Fill(150, 100, 220, 160, clSkyBlue)};
    for (double y : {120.0, 140.0}) p.push_back(Line(72, y, 150, y)), p.push_back(Line(220, y, 300, y));
    cases.push_back({"rows run through a filled column", p, 1, 3, 3, 9});
    // A filled heading down the side, the rows ruled beside it: one block.
    p = RuledGrid({150, 300}, {100, 120, 140, 160});
    p.push_back(Line(72, 100, 150, 100)), p.push_back(Line(72, 160, 150, 160));
    p.push_back(Line(72, 100, 72, 160)), p.push_back(Fill(72, 100, 150, 160, clSkyBlue));
    cases.push_back({"a filled heading beside ruled rows", p, 1, 3, 2, 4});
  }
  cases.push_back({"a lone box", {Stroke({{72, 72}, {540, 72}, {540, 720}, {72, 720}}, true)}, 0, 0, 0, 0});
  cases.push_back({"a cross", {Line(72, 100, 300, 100), Line(180, 50, 180, 150)}, 0, 0, 0, 0});
  for (const Case& c : cases) {
    const std::vector<TvlGrid> g = FindGrids(ExtractRules(c.paths, kPage));
    ASSERT_EQ(g.size(), c.grids) << c.name;
    if (g.empty()) continue;
    EXPECT_EQ(g[0].Rows(), c.rows) << c.name;
    EXPECT_EQ(g[0].Cols(), c.cols) << c.name;
    EXPECT_EQ(g[0].Regions.size(), c.regions) << c.name;
  }
}

TEST(FormatterGrid, SidesShadesAndMergedBlocks) {
  std::vector<TvlDrawnPath> p = RuledGrid({72, 200, 300, 400}, {100, 120, 140});
  p[0].StrokeColor = clRed;  // the top rule
  p[0].LineWidth = 2;
  p[0].Dash = {6, 3};
  // The second vertical rule leaves out the first row: its first two cells
  // are one block.
  p[4] = Line(200, 120, 200, 140);
  p.push_back(Fill(72, 100, 400, 120, clSilver));  // the header row shaded
  const TvlRuleSet rules = ExtractRules(p, kPage);
  const std::vector<TvlGrid> g = FindGrids(rules);
  ASSERT_EQ(g.size(), 1u);
  const TvlGrid& grid = g[0];
  ASSERT_EQ(grid.Cols(), 3);
  ASSERT_EQ(grid.Rows(), 2);
  EXPECT_EQ(grid.Cells[0].Region, grid.Cells[1].Region);
  EXPECT_NE(grid.Cells[1].Region, grid.Cells[2].Region);
  const TvlGridRegion& block = grid.Regions[static_cast<size_t>(grid.Cells[0].Region)];
  EXPECT_EQ(block.Col0, 0);
  EXPECT_EQ(block.Col1, 1);
  const TvlGridSide& top = grid.Cells[0].Sides[1];
  EXPECT_TRUE(top.Drawn);
  EXPECT_EQ(top.Color, clRed);
  EXPECT_NEAR(top.Width, 2, 1e-9);
  EXPECT_EQ(top.Style, psDash);
  EXPECT_FALSE(grid.Cells[0].Sides[2].Drawn);  // the missing rule
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(grid.Cells[static_cast<size_t>(c)].Shaded) << c;
  EXPECT_EQ(grid.Cells[0].Shade, clSilver);
  EXPECT_FALSE(grid.Cells[3].Shaded);
  EXPECT_EQ(grid.Shades.size(), 1u);
  EXPECT_EQ(grid.CellAt(250, 130), 4);
  EXPECT_EQ(grid.CellAt(50, 130), -1);
}

TEST(FormatterGrid, GraphPaperBeyondTheBudgetHasNoGrids) {
  std::vector<double> xs, ys;
  for (int i = 0; i <= 200; ++i) xs.push_back(20 + 2.8 * i), ys.push_back(20 + 3.7 * i);
  const TvlRuleSet rules = ExtractRules(RuledGrid(xs, ys), kPage);
  EXPECT_TRUE(FindGrids(rules, 1000).empty());
  // Within the budget the sheet is found, but it is too wide to be a table.
  EXPECT_TRUE(FindGrids(rules).empty());
}

namespace {

// Glyph boxes for a row of pieces: each piece's text at its x, on one
// baseline, in a 10-point font with 5-point advances.
void Row(std::vector<TvlGlyphBox>& G, double Baseline, const std::vector<std::pair<double, std::string>>& Pieces,
         double Em = 10) {
  for (const auto& [x0, text] : Pieces) {
    double x = x0;
    for (char c : text) {
      G.push_back({x, x + 0.5 * Em, Baseline, 1.15 * Em, Em, static_cast<WideChar>(c)});
      x += 0.5 * Em;
    }
  }
}

}  // namespace

TEST(FormatterGrid, TextInColumnsIsATableOnlyWhenItReadsAsOne) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<double, std::string>>> rows;
    size_t grids;
    int cols;
  };
  const std::vector<Case> cases = {
      {"a price list",
       {{{72, "Item"}, {250, "Price"}},
        {{72, "Bread rolls"}, {260, "2.50"}},
        {{72, "Rye loaf"}, {260, "3.80"}},
        {{72, "Cake"}, {255, "32.00"}}},
       1,
       2},
      {"times and events",
       {{{72, "10:00"}, {130, "Gates open; judging of the show begins"}},
        {{72, "11:00"}, {130, "Talk in the shelter about seed"}},
        {{72, "12:30"}, {130, "Soup and bread served"}}},
       1,
       2},
      {"two columns of prose",
       {{{72, "the quick brown fox jumps over"}, {330, "a lazy dog while the farmer"}},
        {{72, "watches from the porch as the"}, {330, "sun sets slowly behind the hills"}},
        {{72, "and paints the sky orange and"}, {330, "purple over the quiet valley"}}},
       0,
       0},
      {"a bulleted list",
       {{{72, "*"}, {90, "apples and pears"}}, {{72, "*"}, {90, "oranges"}}, {{72, "*"}, {90, "plums"}}},
       0,
       0},
      {"a numbered list",
       {{{72, "1."}, {90, "apples and pears"}}, {{72, "2."}, {90, "oranges"}}, {{72, "3."}, {90, "plums"}}},
       0,
       0},
      {"numbered notes",
       {{{72, "1"}, {90, "A full list of the volunteers is in the report."}},
        {{72, "2"}, {90, "Rb meant rabbits and Bt meant butter here."}},
        {{72, "3"}, {90, "Ex meant anything that was sent by express."}}},
       0,
       0},
      {"a letterhead: a date beside the address",
       {{{72, "Ms Ruth Okafor"}, {450, "14 March 2024"}}, {{72, "22 Orchard Close"}}, {{72, "Millbridge"}}},
       0,
       0},
      {"pieces that do not line up",
       {{{72, "alpha"}, {200, "beta"}}, {{90, "gamma"}, {230, "delta"}}, {{80, "epsilon"}, {300, "zeta"}}},
       0,
       0},
      {"two rows only", {{{72, "Item"}, {250, "Price"}}, {{72, "Bread"}, {250, "2.50"}}}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<TvlGlyphBox> g;
    for (size_t r = 0; r < c.rows.size(); ++r) Row(g, 100 + 14 * static_cast<double>(r), c.rows[r]);
    const std::vector<TvlGrid> grids = FindTextGrids(g);
    ASSERT_EQ(grids.size(), c.grids) << c.name;
    if (grids.empty()) continue;
    EXPECT_EQ(grids[0].Cols(), c.cols) << c.name;
    EXPECT_EQ(grids[0].Rows(), static_cast<int>(c.rows.size())) << c.name;
  }
}

TEST(FormatterGrid, TextTableColumnsOfFiguresAndWrappedCells) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::vector<std::pair<double, std::string>>>> rows;  // baseline, pieces
    int gridRows, cols;
  };
  const std::vector<Case> cases = {
      {"amounts a digit apart",
       {{100, {{72, "Roads"}, {160, "11,062.6 1,540.0 9,522.6"}}},
        {114, {{72, "Parks"}, {160, "   820.4   115.0   705.4"}}},
        {128, {{72, "Schools"}, {160, " 2,100.0   300.0 1,800.0"}}}},
       3,
       4},
      {"cells wrapping onto lines of their own",
       {{100, {{72, "Oak"}, {150, "broad leaves"}, {300, "slow to grow"}}},
        {112, {{150, "in autumn"}, {300, "in shade"}}},
        {126, {{72, "Ash"}, {150, "thin leaves"}, {300, "quick"}}},
        {140, {{72, "Elm"}, {150, "rough leaves"}, {300, "tall"}}},
        {152, {{150, "turning red"}}},
        {164, {{150, "in the fall"}}},
        {178, {{72, "Yew"}, {150, "needles"}, {300, "old"}}}},
       4,
       3},
  };
  for (const Case& c : cases) {
    std::vector<TvlGlyphBox> g;
    for (const auto& [baseline, pieces] : c.rows) Row(g, baseline, pieces);
    const std::vector<TvlGrid> grids = FindTextGrids(g);
    ASSERT_EQ(grids.size(), 1u) << c.name;
    EXPECT_EQ(grids[0].Rows(), c.gridRows) << c.name;
    EXPECT_EQ(grids[0].Cols(), c.cols) << c.name;
  }
}

TEST(FormatterGrid, TextTableColumnsUnderHeadingsThatSpanThem) {
  // A budget set without rules: six columns of amounts flush right, a digit
  // or so apart where the widest amounts meet, each year's heading centred
  // over its three columns, and a group's heading between the rows.
  std::vector<TvlGlyphBox> g;
  const double em = 8, w = 0.5 * em;
  const std::vector<double> rights = {200, 236, 272, 320, 356, 392};
  auto amounts = [&](double Baseline, const std::string& Label, const std::vector<std::string>& A) {
    std::vector<std::pair<double, std::string>> pieces{{80, Label}};
    for (size_t c = 0; c < A.size(); ++c)
      pieces.emplace_back(rights[c] - w * static_cast<double>(A[c].size()), A[c]);
    Row(g, Baseline, pieces, em);
  };
  Row(g, 100, {{188, "Fiscal year 2015"}, {308, "Fiscal year 2016"}}, em);
  amounts(110, "Program", {"Total", "State", "Local", "Total", "State", "Local"});
  Row(g, 122, {{72, "Operating"}}, em);
  amounts(132, "Roads", {"11,062.6", "1,540.0", "9,522.6", "11,512.0", "1,600.1", "9,911.9"});
  amounts(142, "Parks", {"820.4", "115.0", "705.4", "840.0", "120.0", "720.0"});
  amounts(152, "Schools", {"2,100.0", "300.0", "1,800.0", "2,200.5", "310.5", "1,890.0"});
  Row(g, 164, {{72, "Capital"}}, em);
  amounts(174, "Bridges", {"5,400.0", "400.0", "5,000.0", "5,100.0", "450.0", "4,650.0"});
  amounts(184, "Libraries", {"612.3", "12.3", "600.0", "630.0", "30.0", "600.0"});
  const std::vector<TvlGrid> grids = FindTextGrids(g);
  ASSERT_EQ(grids.size(), 1u);
  const TvlGrid& t = grids[0];
  EXPECT_EQ(t.Cols(), 7);
  EXPECT_EQ(t.Rows(), 9);
  // Each year's heading is one block over its three columns.
  const int cell = t.CellAt(220, 97);
  ASSERT_GE(cell, 0);
  const TvlGridRegion& r = t.Regions[static_cast<size_t>(t.Cells[static_cast<size_t>(cell)].Region)];
  EXPECT_EQ(r.Row0, 0);
  EXPECT_EQ(r.Col0, 1);
  EXPECT_EQ(r.Col1, 3);
  // The amounts stand flush right in their columns.
  EXPECT_EQ(t.ColumnAlign, (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1}));
}

TEST(FormatterGrid, TableInOneColumnOfTwoKeepsItsColumnsUnderItsCaption) {
  // A small table in the left column of a page set in two, its caption
  // under it as wide as the table; the right column's lines run on beside
  // it. The caption neither joins the table's columns nor stays a row.
  std::vector<TvlGlyphBox> g;
  const std::string prose[] = {"the results were checked by two readers",  "who worked apart from each other and then",
                               "compared their notes on every single page", "before the final figures were agreed on by",
                               "all of the members of the small committee", "that met in the spring of that same year",
                               "and again in the autumn when the rest of"};
  Row(g, 100, {{320, prose[0]}});
  Row(g, 114, {{72, "Model"}, {140, "Layers"}, {200, "Width"}, {320, prose[1]}});
  Row(g, 128, {{72, "Tiny"}, {160, "4"}, {210, "384"}, {320, prose[2]}});
  Row(g, 142, {{72, "Base"}, {160, "6"}, {210, "512"}, {320, prose[3]}});
  Row(g, 156, {{72, "Small"}, {155, "12"}, {210, "768"}, {320, prose[4]}});
  Row(g, 170, {{72, "Large"}, {155, "32"}, {205, "1280"}, {320, prose[5]}});
  Row(g, 186, {{72, "Table 1. The models."}, {320, prose[6]}});
  const std::vector<TvlGrid> grids = FindTextGrids(g);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].Cols(), 4);
  EXPECT_EQ(grids[0].Rows(), 5);
  EXPECT_LT(grids[0].Xs[3], 320);
}

TEST(FormatterGrid, ContentsWithNumbersBesideTitlesKeepEachTitleWhole) {
  // A page of contents: a section's number and title before leader dots and
  // its page; the subsections' numbers a column further in, their titles
  // further still, running on to their pages. A section's title reaches
  // across the gutter between its subsections' numbers and titles.
  std::vector<TvlGlyphBox> g;
  const std::string dots = " . . . . . . . . . . . . . . . . . . .";
  auto section = [&](double Baseline, const std::string& Number, const std::string& Title, const std::string& Page) {
    Row(g, Baseline, {{88, Number}, {113, Title + dots}, {529, Page}});
  };
  auto sub = [&](double Baseline, const std::string& Number, const std::string& Title, const std::string& Page) {
    Row(g, Baseline, {{113, Number}, {148, Title + dots + " " + Page}});
  };
  section(100, "3.3", "Problem solution routines", "83");
  sub(114, "3.3.1", "glp_print_sol prints a basic solution", "83");
  sub(128, "3.3.2", "glp_read_sol reads a basic solution", "84");
  sub(142, "3.3.3", "glp_write_sol writes a basic solution", "86");
  section(156, "3.4", "Post-optimal analysis routines", "92");
  sub(170, "3.4.1", "glp_print_ranges prints a report", "92");
  sub(184, "3.4.2", "glp_analyze_bound analyzes a bound", "93");
  sub(198, "3.4.3", "glp_analyze_coef analyzes a cost", "94");
  section(212, "3.5", "Branch-and-cut routines", "95");
  sub(226, "3.5.1", "glp_ios_reason tells the reason", "95");
  sub(240, "3.5.2", "glp_ios_get_prob gets the problem", "96");
  for (const TvlGrid& t : FindTextGrids(g))
    for (const double y : {97.0, 153.0, 209.0}) {
      // A section's title and its leaders are one block.
      const int a = t.CellAt(120, y), b = t.CellAt(300, y);
      if (a < 0 && b < 0) continue;
      ASSERT_GE(a, 0);
      ASSERT_GE(b, 0);
      EXPECT_EQ(t.Cells[static_cast<size_t>(a)].Region, t.Cells[static_cast<size_t>(b)].Region) << y;
    }
}

TEST(FormatterGrid, DiagramsDrawnInTypeStayOutOfTables) {
  // A machine's opcodes in three columns, then, set apart, the caption of
  // an instruction's format and its fields drawn in type: bit numbers over
  // a row of boxes, strokes leading down to the fields' names.
  std::vector<TvlGlyphBox> g;
  const char* ops[6][3] = {{"02", "AND", "AC = AC & M[MA]"}, {"04", "IOR", "AC = AC | M[MA]"},
                           {"06", "XOR", "AC = AC ^ M[MA]"}, {"20", "LAC", "AC = M[MA]"},
                           {"22", "LIO", "IO = M[MA]"},       {"24", "DAC", "M[MA] = AC"}};
  for (int r = 0; r < 6; ++r) Row(g, 100 + 12 * r, {{96, ops[r][0]}, {162, ops[r][1]}, {234, ops[r][2]}});
  Row(g, 180, {{90, "The format was:"}});
  Row(g, 196, {{102, "0"}, {120, "1"}, {138, "2"}, {156, "3 4 5 6 7 8 9 10 11"}});
  Row(g, 208, {{90, "+--+--+--+--+--+--+--+--+--+"}});
  Row(g, 220, {{90, "| 1"}, {120, "1"}, {138, "1"}, {156, "1"}, {174, "0|"}, {198, "|"}, {216, "| | | | | operate"}});
  Row(g, 232, {{90, "+--+--+--+--+--+--+--+--+--+"}});
  const char* names[] = {"CMA (3)", "CML (3)", "OAS (3)", "RAL (3)", "RAR (3)", "HLT (4)", "SMA (1)"};
  for (int r = 0; r < 7; ++r) {
    std::string strokes;
    for (int k = 0; k < 6 - r; ++k) strokes += "| ";
    Row(g, 244 + 12 * r, {{198, "|"}, {216, strokes + "+-- " + names[r]}});
  }
  // Further down, boxes drawn side by side around their names.
  for (int r = 0; r < 3; ++r) {
    Row(g, 400 + 24 * r, {{90, "+---------+"}, {200, "+---------+"}, {310, "+---------+"}});
    if (r < 2) Row(g, 412 + 24 * r, {{90, "| fetch r" + std::to_string(r) + " |"}, {200, "| decode  |"}, {310, "| store  |"}});
  }
  const std::vector<TvlGrid> grids = FindTextGrids(g);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].Rows(), 6);
  EXPECT_LT(grids[0].Ys.back(), 172);
}

TEST(FormatterGrid, AHeadingPastTheMiddleOfAGutterSpansTheColumnBeyond) {
  // Formats named by their suffix, a group's heading set out to the left
  // and running past the middle of the gutter: its cell spans both columns
  // rather than wrapping in the first.
  std::vector<TvlGlyphBox> g;
  Row(g, 100, {{171, "dxf"}, {230, "DXF (Drawing Interchange Format)"}});
  Row(g, 112, {{171, "gbx"}, {230, "GBX (Gerber)"}});
  Row(g, 124, {{171, "ptk"}, {230, "Perl/Tk"}});
  Row(g, 136, {{144, "Bitmap formats:"}});
  Row(g, 148, {{171, "gif"}, {230, "GIF"}});
  Row(g, 160, {{171, "jpg"}, {230, "JPEG (JFIF)"}});
  Row(g, 172, {{171, "pcx"}, {230, "PCX"}});
  const std::vector<TvlGrid> grids = FindTextGrids(g);
  ASSERT_EQ(grids.size(), 1u);
  const TvlGrid& t = grids[0];
  ASSERT_EQ(t.Cols(), 2);
  const int a = t.CellAt(150, 133), b = t.CellAt(216, 133);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(t.Cells[static_cast<size_t>(a)].Region, t.Cells[static_cast<size_t>(b)].Region);
}

TEST(FormatterGrid, TextTableTakesTheBoxAndRulesAroundIt) {
  std::vector<TvlGlyphBox> g;
  Row(g, 110, {{80, "Store"}, {180, "Capacity"}});
  Row(g, 130, {{80, "Dry store"}, {210, "60"}});
  Row(g, 144, {{80, "Pantry"}, {210, "25"}});
  Row(g, 158, {{80, "Cellar"}, {210, "40"}});
  // A box around it, a rule under the header row, and a rule far away.
  std::vector<TvlDrawnPath> p = {Stroke({{74, 98}, {230, 98}, {230, 163}, {74, 163}}, true), Line(74, 117, 230, 117),
                                 Line(72, 400, 540, 400)};
  const TvlRuleSet rules = ExtractRules(p, kPage);
  const std::vector<TvlGrid> grids = FindTextGrids(g, &rules);
  ASSERT_EQ(grids.size(), 1u);
  const TvlGrid& t = grids[0];
  EXPECT_DOUBLE_EQ(t.Xs.front(), 74);
  EXPECT_DOUBLE_EQ(t.Xs.back(), 230);
  EXPECT_DOUBLE_EQ(t.Ys.front(), 98);
  EXPECT_DOUBLE_EQ(t.Ys.back(), 163);
  EXPECT_DOUBLE_EQ(t.Ys[1], 117);
  EXPECT_TRUE(t.Cells[0].Sides[0].Drawn);
  EXPECT_TRUE(t.Cells[0].Sides[3].Drawn);  // under the header
  EXPECT_FALSE(t.Cells[2].Sides[3].Drawn);
  EXPECT_EQ(t.ColumnAlign, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(t.HRules.size() + t.VRules.size(), 5u);
}

TEST(FormatterGrid, ShapeTestOfCells) {
  using Rows = std::vector<std::vector<WideString>>;
  EXPECT_TRUE(TableShapeTest(Rows{{u"Month", u"Rain"}, {u"May", u"52.7"}}));
  EXPECT_FALSE(TableShapeTest(Rows{{u"Bakery supplies", u"- 2 -"}, {u"Recommendation", u""}}));
  EXPECT_FALSE(TableShapeTest(Rows{{u"1.", u"The wind vane bearing was replaced in April."},
                                   {u"2.", u"The screen was repainted with white gloss in June."}}));
  EXPECT_FALSE(TableShapeTest(Rows{{u"Archive Group Working Papers", u"2"},
                                   {u"After eighteen months the catalogue holds many records",
                                    u"queue for the story hour the mobile library displayed"}}));
  EXPECT_TRUE(TableShapeTest(Rows{{u"1", u"Ana"}, {u"2", u"Eamon"}}));
}
