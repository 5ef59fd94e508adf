// Tables through the formatter: the table test and rows of a band of
// pieces, the table's layout and writing, ruled tables found among the
// page's paths, tables of text set in columns, and pages that hold no table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <tuple>

#include "formatter/FormatterTestSupport.h"
#include "formatter/vlFormatterTables.h"

using namespace fmtest;
using TLine = TvlFormatterTextLine;

namespace {

const TFont kBody = MakeFont("Arial", 10);
const TFont kBold = MakeFont("Arial", 10, true);

// Records the table calls besides the paragraphs, and counts shapes.
class TableRecorder : public RecordingWriter {
public:
  struct Cell {
    double Right = 0;
    TvlCellBorders Borders;
    uint8_t Merge = cmNone;
    TBrushStyle Brush = bsClear;
    TColor Shade = clWhite;
  };
  struct Table {
    int Columns = 0;
    double Left = 0;
    std::vector<double> Heights;
    std::vector<std::vector<Cell>> Rows;
    // Paragraph texts per (row, cell), with alignment and vertical alignment.
    std::vector<std::tuple<int, int, std::string, int, int>> Paragraphs;
  };
  std::vector<Table> Tables;
  std::set<std::string> BoldTexts;
  int Shapes = 0;
  bool InCell = false;

  int BeginTable(int ColumnCount, double Left, double) override {
    Calls.push_back("BeginTable " + std::to_string(ColumnCount));
    Tables.push_back({ColumnCount, Left, {}, {}, {}});
    return 0;
  }
  double NewRow(double Height) override {
    Calls.push_back("NewRow");
    Tables.back().Heights.push_back(Height);
    Tables.back().Rows.emplace_back(static_cast<size_t>(Tables.back().Columns));
    return 0;
  }
  void SetCellRight(int C, double Right) override {
    Cell& c = Tables.back().Rows.back().at(static_cast<size_t>(C));
    c.Right = Right;
    c.Brush = GetBrush().Style;
    c.Shade = GetBrush().Color;
  }
  void SetCellBorders(int C, const TvlCellBorders& B) override { Tables.back().Rows.back().at(static_cast<size_t>(C)).Borders = B; }
  void SetCellMerge(int C, uint8_t M) override { Tables.back().Rows.back().at(static_cast<size_t>(C)).Merge = M; }
  void BeginCellParagraph(int C, const AnsiString& Style) override {
    BeginParagraph(Style);
    InCell = true;
    Tables.back().Paragraphs.emplace_back(static_cast<int>(Tables.back().Rows.size()) - 1, C, "",
                                          GetTextFormatting().Alignment(), TableSettings().CellVerticalAlignment);
  }
  double WriteText(const WideString& Text, double CharSpacing, double Tab) override {
    if (InCell) std::get<2>(Tables.back().Paragraphs.back()) += vl::WideToUtf8(Text);
    if (GetFont().Style.Contains(fsBold)) BoldTexts.insert(vl::WideToUtf8(Text));
    return RecordingWriter::WriteText(Text, CharSpacing, Tab);
  }
  void EndParagraph() override {
    RecordingWriter::EndParagraph();
    InCell = false;
  }
  void EndTable() override {
    Calls.push_back("EndTable");
  }
  // Links show in a cell's text as <target>...</>.
  void BeginHyperlink(const WideString& Target, bool) override {
    if (InCell) std::get<2>(Tables.back().Paragraphs.back()) += "<" + vl::WideToUtf8(Target) + ">";
  }
  void EndHyperlink() override {
    if (InCell) std::get<2>(Tables.back().Paragraphs.back()) += "</>";
  }
  void Line(double, double, double, double) override { ++Shapes; }
  void Rectangle(bool, double, double, double, double) override { ++Shapes; }
  void Polygon(const std::vector<TvlDoublePoint>&, bool) override { ++Shapes; }
  void PolyLine(const std::vector<TvlDoublePoint>&) override { ++Shapes; }
  // Rules painted in a row share one shape: each figure counts.
  void DrawPath(const TvlDrawnPath& P) override {
    Shapes += static_cast<int>(std::count(P.Verbs.begin(), P.Verbs.end(), pvMoveTo));
  }

  // The texts of one table, row by row and cell by cell.
  std::vector<std::vector<std::string>> Cells(size_t T) const {
    const Table& t = Tables.at(T);
    std::vector<std::vector<std::string>> out(t.Rows.size(), std::vector<std::string>(static_cast<size_t>(t.Columns)));
    for (const auto& [r, c, text, a, v] : t.Paragraphs) {
      std::string& s = out.at(static_cast<size_t>(r)).at(static_cast<size_t>(c));
      s += (s.empty() ? "" : "|") + text;
    }
    return out;
  }
};

// A page of glyphs and the rules and fills drawn before them.
struct Page {
  GlyphScript Glyphs;

  void Line(double X1, double Y1, double X2, double Y2, double Width = 0.5, TColor Color = clBlack) {
    Glyphs.Line(X1, Y1, X2, Y2, Width, Color);
  }
  void Fill(double L, double T, double R, double B, TColor Color) { Glyphs.Fill(L, T, R, B, Color); }
  void Grid(const std::vector<double>& Xs, const std::vector<double>& Ys) { Glyphs.Grid(Xs, Ys); }
  void Run(TvlDocumentWriter& W, bool First = true) const { Glyphs.RunPage(W, First); }
};

std::unique_ptr<TableRecorder> Convert(const Page& P, TvlFormattingMode Mode = fmFormatted) {
  auto rec = std::make_unique<TableRecorder>();
  TvlFormatter f(rec.get());
  f.SetFormattingMode(Mode);
  P.Run(f);
  f.EndDoc();
  return rec;
}

// A line of text for hand-built sections: one run per piece, run ids in
// the order given.
std::unique_ptr<TLine> MakeLine(double Left, double Top, const std::vector<std::pair<std::u16string, int>>& Runs) {
  auto l = std::make_unique<TLine>();
  l->Left = Left;
  l->Top = Top;
  l->SetHeight(10);
  double x = Left;
  for (const auto& [text, id] : Runs) {
    auto r = std::make_unique<TvlFormatterText>();
    r->Text = text;
    r->Left = x;
    r->Id = id;
    r->Font = kBody;
    x += 6 * static_cast<double>(text.size());
    r->Right = x;
    l->AddText(std::move(r));
  }
  l->SetRight(x);
  return l;
}

// A section of columns, each a list of lines; the lines stay owned here.
struct Band {
  TvlFormatterHSection Section;
  std::vector<std::unique_ptr<TLine>> Lines;
  void Column(double Left, double Right, std::vector<std::unique_ptr<TLine>> L) {
    TvlFormatterColumn* c = Section.AddColumn();
    c->Rect = TvlFormatterRect(Left, 100, Right, 200);
    for (auto& l : L) {
      c->Lines.push_back(l.get());
      Lines.push_back(std::move(l));
    }
  }
};

}  // namespace

TEST(FormatterTables, TableTestOfBands) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<std::u16string, int>>> left, right;
    bool table;
  };
  const Case cases[] = {
      // Pieces of more than two characters, one run each: a table.
      {"pieces", {{{u"Apples", 1}}, {{u"Pears", 3}}}, {{{u"12", 2}}, {{u"30", 4}}}, true},
      {"a column of bullets", {{{u"\u2022", 1}}, {{u"\u2022", 3}}}, {{{u"apples", 2}}, {{u"pears", 4}}}, false},
      {"a column with one line", {{{u"Apples", 1}}}, {{{u"12", 2}}, {{u"30", 4}}}, false},
      // Neither column is made of pieces; the last column's lines were
      // drawn one after the other: prose beside prose.
      {"prose",
       {{{u"the fox jumps over it and away", 1}}, {{u"into the woods far from here", 2}}, {{u"and on", 3}}},
       {{{u"the dog sleeps on in the sun", 4}}, {{u"while the farmer goes out", 5}}, {{u"to work", 6}}},
       false},
      // Drawn row by row: each column's first piece right after the one
      // before it.
      {"row by row",
       {{{u"the fox jumps over it and away", 1}}, {{u"into the woods far from here", 3}}, {{u"and on", 5}}},
       {{{u"the dog sleeps on in the sun", 2}}, {{u"while the farmer goes out", 4}}, {{u"to work", 6}}},
       true},
  };
  for (const Case& c : cases) {
    Band b;
    std::vector<std::unique_ptr<TLine>> left, right;
    for (size_t i = 0; i < c.left.size(); ++i) left.push_back(MakeLine(72, 110 + 14.0 * i, c.left[i]));
    for (size_t i = 0; i < c.right.size(); ++i) right.push_back(MakeLine(300, 110 + 14.0 * i, c.right[i]));
    b.Column(72, 250, std::move(left));
    b.Column(300, 500, std::move(right));
    EXPECT_EQ(vlfmt::IsTableSection(b.Section), c.table) << c.name;
  }
}

TEST(FormatterTables, BandBecomesRowsOfCells) {
  LayoutGlobals().Reset();
  TvlLayoutContext ctx;
  ctx.Geometry.LeftMargin = 72;
  Band b;
  b.Section.SetContext(&ctx);
  std::vector<std::unique_ptr<TLine>> left, right;
  left.push_back(MakeLine(72, 110, {{u"Apples", 1}}));
  left.push_back(MakeLine(72, 140, {{u"Pears", 3}}));
  // A second line of a cell, drawn right after the line above it.
  left.push_back(MakeLine(72, 150, {{u"and quinces", 4}}));
  right.push_back(MakeLine(300, 110, {{u"12", 2}}));
  right.push_back(MakeLine(300, 140, {{u"30", 5}}));
  b.Column(72, 250, std::move(left));
  b.Column(300, 320, std::move(right));
  b.Section.IsTable = true;
  ASSERT_TRUE(vlfmt::MakeSectionTable(b.Section));
  ASSERT_NE(b.Section.Table, nullptr);
  auto& t = static_cast<TvlFormatterTable&>(*b.Section.Table);
  ASSERT_EQ(t.RowCount, 2);
  EXPECT_EQ(t.Rows[0][0].size(), 1u);
  EXPECT_EQ(t.Rows[1][0].size(), 2u);
  EXPECT_EQ(t.Rows[1][1].size(), 1u);
  // Heights from row top to row top; the last row its band and 5.
  EXPECT_DOUBLE_EQ(t.RowHeights[0], 30);
  EXPECT_DOUBLE_EQ(t.RowHeights[1], 150 - (140 - 10) + 5);
  EXPECT_EQ(t.ColumnRights, (std::vector<double>{300 - 72, 320 - 72}));
  EXPECT_DOUBLE_EQ(t.Left, 72);
  EXPECT_DOUBLE_EQ(t.Top, 100);
  EXPECT_TRUE(b.Section.Columns.empty());
  t.Layout();
  // Row 0: its line leaves 20 of the row's 30 points free: top. Row 1: its
  // lines leave 5 of its 25 points free: centre.
  EXPECT_EQ(t.CellVAlign[0], vaTop);
  EXPECT_EQ(t.CellVAlign[2], vaCenter);

  // A running head beside the first line of a heading is no table.
  Band head;
  std::vector<std::unique_ptr<TLine>> l2, r2;
  l2.push_back(MakeLine(72, 40, {{u"Bakery supplies", 1}}));
  l2.push_back(MakeLine(72, 60, {{u"Recommendation", 3}}));
  r2.push_back(MakeLine(500, 40, {{u"- 2 -", 2}}));
  head.Column(72, 250, std::move(l2));
  head.Column(500, 540, std::move(r2));
  head.Section.IsTable = true;
  EXPECT_FALSE(vlfmt::MakeSectionTable(head.Section));
  EXPECT_FALSE(head.Section.IsTable);
  EXPECT_EQ(head.Section.Columns.size(), 2u);
}

TEST(FormatterTables, TwoRowBandOfPiecesIsWrittenAsTable) {
  // Two rows of three pieces, drawn row by row.
  Page p;
  const double xs[] = {72, 250, 400};
  const char* rows[2][3] = {{"Flour", "Hill Mill", "Weir Mill"}, {"Strong white", "18.40", "17.95"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) p.Glyphs.Words(xs[c], 130 + 14 * r, rows[r][c], r == 0 ? kBold : kBody);
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  EXPECT_EQ(rec->Cells(0), (std::vector<std::vector<std::string>>{{"Flour", "Hill Mill", "Weir Mill"},
                                                                  {"Strong white", "18.40", "17.95"}}));
  // The header keeps its bold.
  EXPECT_EQ(rec->BoldTexts, (std::set<std::string>{"Flour", "Hill Mill", "Weir Mill"}));
  EXPECT_EQ(rec->CountCalls("BeginSection"), 0);
}

TEST(FormatterTables, RuledTableWithShadingBordersAndMergedCells) {
  Page p;
  // Header row shaded; the rule between its first two cells left out.
  p.Fill(72, 100, 332, 118, clSilver);
  p.Line(72, 100, 332, 100, 1, clNavy);
  for (double y : {118.0, 136.0, 166.0}) p.Line(72, y, 332, y);
  for (double x : {72.0, 332.0}) p.Line(x, 100, x, 166);
  p.Line(152, 118, 152, 166);
  p.Line(252, 100, 252, 166);
  // A rule elsewhere on the page stays a drawing.
  p.Line(72, 300, 540, 300);
  p.Glyphs.Words(76, 112, "Opening hours", kBold);
  p.Glyphs.Words(256, 112, "Days", kBold);
  p.Glyphs.Words(76, 130, "Central library", kBody);
  p.Glyphs.Words(156, 130, "9:00 to 20:00", kBody);
  p.Glyphs.Words(328 - GlyphScript::Width("5", kBody), 130, "5", kBody);
  // A cell's text wrapped over two lines.
  p.Glyphs.Words(76, 148, "Archive reading", kBody);
  p.Glyphs.Words(76, 160, "room", kBody);
  p.Glyphs.Words(156, 148, "closed", kBody);
  p.Glyphs.Words(328 - GlyphScript::Width("12", kBody), 148, "12", kBody);
  p.Glyphs.Words(72, 200, "A paragraph below the table.", kBody);
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  const TableRecorder::Table& t = rec->Tables[0];
  ASSERT_EQ(t.Columns, 3);
  ASSERT_EQ(t.Rows.size(), 3u);
  EXPECT_EQ(rec->Cells(0), (std::vector<std::vector<std::string>>{{"Opening hours", "", "Days"},
                                                                  {"Central library", "9:00 to 20:00", "5"},
                                                                  {"Archive reading room", "closed", "12"}}));
  EXPECT_EQ(t.Rows[0][1].Merge, cmLeft);
  EXPECT_EQ(t.Rows[1][1].Merge, cmNone);
  EXPECT_EQ(t.Rows[0][0].Brush, bsSolid);
  EXPECT_EQ(t.Rows[0][0].Shade, clSilver);
  EXPECT_EQ(t.Rows[1][0].Brush, bsClear);
  EXPECT_TRUE(t.Rows[0][0].Borders.Top.Drawn);
  EXPECT_EQ(t.Rows[0][0].Borders.Top.Color, clNavy);
  EXPECT_DOUBLE_EQ(t.Rows[0][0].Borders.Top.Width, 1);
  EXPECT_FALSE(t.Rows[0][0].Borders.Right.Drawn);
  EXPECT_TRUE(t.Rows[1][0].Borders.Right.Drawn);
  EXPECT_NEAR(t.Rows[0][2].Right - t.Left, 260, 0.01);
  EXPECT_NEAR(t.Heights[0], 18, 0.01);
  // The figures stay flush right.
  for (const auto& [r, c, text, align, valign] : t.Paragraphs)
    if (text == "5" || text == "12") {
      EXPECT_EQ(align, 1) << text;
    }
  // Only the rule elsewhere is drawn: the table's paths are its cells.
  EXPECT_EQ(rec->Shapes, 1);
  const std::string all = rec->Joined();
  EXPECT_LT(all.find("EndTable"), all.find("A paragraph below the table."));
}

TEST(FormatterTables, ProseBesideARuledTableIsAColumnOfIt) {
  // A ruled table in one half of the page and prose in the other, down the
  // table's height: the prose stands beside the table as one more column,
  // an unruled cell spanning its rows, with its lines at their source
  // spacing; the text under both follows the table.
  for (const bool tableRight : {true, false}) {
    SCOPED_TRACE(tableRight ? "table right" : "table left");
    Page p;
    // Lines that fill their column, 10 points clear of the table.
    const std::string line = "Prose set in a column of its own";
    const double w = GlyphScript::Width(line, kBody);
    const double tl = tableRight ? 82 + w : 72, xl = tableRight ? 72 : 292;
    p.Grid({tl, tl + 100, tl + 210}, {100, 130, 160, 190});
    for (int r = 0; r < 3; ++r) {
      p.Glyphs.Words(tl + 4, 118 + 30 * r, "Item " + std::to_string(r + 1), kBody);
      p.Glyphs.Words(tl + 104, 118 + 30 * r, std::to_string(10 * (r + 1)) + " kg", kBody);
    }
    for (int i = 0; i < 7; ++i) p.Glyphs.Words(xl, 110 + 11 * i, line, kBody);
    p.Glyphs.Words(72, 250, "A paragraph below both.", kBody);
    auto rec = Convert(p);
    ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
    const TableRecorder::Table& t = rec->Tables[0];
    ASSERT_EQ(t.Columns, 3);
    ASSERT_EQ(t.Rows.size(), 3u);
    const size_t prose = tableRight ? 0 : 2;
    const std::vector<std::vector<std::string>> cells = rec->Cells(0);
    EXPECT_EQ(cells[0][prose].rfind("Prose set in a column of its own Prose set", 0), 0u) << cells[0][prose];
    EXPECT_EQ(cells[1][tableRight ? 1 : 0], "Item 2");
    EXPECT_EQ(t.Rows[0][prose].Merge, cmNone);
    EXPECT_EQ(t.Rows[2][prose].Merge, cmUp);
    EXPECT_FALSE(t.Rows[0][prose].Borders.Top.Drawn);
    // The prose's lines keep their 11-point pitch.
    const auto para = std::find_if(rec->Paras.begin(), rec->Paras.end(),
                                   [](const Para& q) { return q.Text.rfind("Prose set", 0) == 0; });
    ASSERT_NE(para, rec->Paras.end());
    EXPECT_NEAR(para->LineSpacing, 11, 0.01);
    const std::string all = rec->Joined();
    EXPECT_LT(all.find("EndTable"), all.find("A paragraph below both.")) << all;
  }
}

TEST(FormatterTables, TextBesideARuledTableThatIsNoProseStaysOutOfIt) {
  // Beside a table: two titles far apart down its height (charts'
  // titles), a formula's short pieces line under line, one line alone. No
  // column of prose: the table keeps its own columns.
  const std::vector<std::vector<std::pair<double, std::string>>> cases = {
      {{110, "Prices of grain by week"}, {210, "Prices of oil by week"}},
      {{150, "0 if x < 0"}, {162, "2x if 0 < x < 1"}, {174, "0 if x > 1"}},
      {{150, "Prices of grain by week"}}};
  for (const auto& lines : cases) {
    SCOPED_TRACE(lines.front().second);
    Page p;
    p.Grid({72, 172, 282}, {100, 160, 220, 280});
    for (int r = 0; r < 3; ++r) p.Glyphs.Words(76, 118 + 60 * r, "Item " + std::to_string(r + 1), kBody);
    for (const auto& [y, text] : lines) p.Glyphs.Words(320, y, text, kBody);
    p.Glyphs.Words(540 - GlyphScript::Width("Last", kBody), 150, "Last", kBody);
    auto rec = Convert(p);
    ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
    EXPECT_EQ(rec->Tables[0].Columns, 2) << rec->Joined();
  }
}

TEST(FormatterTables, RuledTableWithADoubleRuleHasNoEmptyRow) {
  // A ruled table whose header is underlined twice (two rules two points
  // apart) and whose foot is a rule drawn as two thin bars: neither gap is
  // a row.
  Page p;
  const std::vector<double> xs = {72, 200, 300};
  for (double y : {100.0, 118.0, 136.0}) p.Line(xs.front(), y, xs.back(), y);
  p.Line(xs.front(), 120, xs.back(), 120);
  p.Fill(xs.front(), 153.2, xs.back(), 154, clBlack);
  p.Fill(xs.front(), 155.6, xs.back(), 156.4, clBlack);
  for (double x : xs) p.Line(x, 100, x, 156.4);
  p.Glyphs.Words(76, 112, "Station", kBold);
  p.Glyphs.Words(204, 112, "Rain", kBold);
  p.Glyphs.Words(76, 132, "Hill farm", kBody);
  p.Glyphs.Words(204, 132, "52.7", kBody);
  p.Glyphs.Words(76, 149, "Lake", kBody);
  p.Glyphs.Words(204, 149, "61.0", kBody);
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  EXPECT_EQ(rec->Tables[0].Columns, 2);
  EXPECT_EQ(rec->Cells(0), (std::vector<std::vector<std::string>>{
                               {"Station", "Rain"}, {"Hill farm", "52.7"}, {"Lake", "61.0"}}));
  // The double rule stays under the header.
  EXPECT_TRUE(rec->Tables[0].Rows[0][0].Borders.Bottom.Drawn);
}

TEST(FormatterTables, BudgetWithoutRulesKeepsItsColumnsOfAmounts) {
  // Ten columns of amounts flush right, the widest a digit or two apart,
  // rows of differing widths, a year's heading over five columns and the
  // groups' headings between the rows.
  Page p;
  const TFont f = MakeFont("Arial", 8);
  std::vector<double> rights;
  for (int c = 0; c < 10; ++c) rights.push_back(190 + 38 * c + (c >= 5 ? 10 : 0));
  auto row = [&](double Baseline, const std::string& Label, const std::vector<std::string>& A) {
    if (!Label.empty()) p.Glyphs.Words(80, Baseline, Label, f);
    for (size_t c = 0; c < A.size(); ++c) p.Glyphs.Words(rights[c] - GlyphScript::Width(A[c], f), Baseline, A[c], f);
  };
  // Each year's heading centred over its five columns.
  const std::string y2015 = "Fiscal year 2015, in thousands of dollars";
  const std::string y2016 = "Fiscal year 2016, in thousands of dollars";
  const double wide = GlyphScript::Width("11,062.6", f), heading = GlyphScript::Width(y2015, f);
  p.Glyphs.Words((rights[0] - wide + rights[4]) / 2 - heading / 2, 100, y2015, f);
  p.Glyphs.Words((rights[5] - wide + rights[9]) / 2 - heading / 2, 100, y2016, f);
  row(110, "Program", {"Total", "State", "Local", "Fees", "Other", "Total", "State", "Local", "Fees", "Other"});
  p.Glyphs.Words(72, 121, "Operating", f);
  row(131, "Roads", {"11,062.6", "1,540.0", "9,522.6", "81.2", "7.5", "11,512.0", "1,600.1", "9,911.9", "80.0", "6.1"});
  row(141, "Parks", {"820.4", "115.0", "705.4", "2.2", "0.4", "840.0", "120.0", "720.0", "3.0", "0.5"});
  row(151, "Schools", {"2,100.0", "300.0", "1,800.0", "14.8", "3.3", "2,200.5", "310.5", "1,890.0", "15.1", "3.0"});
  p.Glyphs.Words(72, 162, "Capital", f);
  row(172, "Bridges", {"5,400.0", "400.0", "5,000.0", "0.0", "0.0", "5,100.0", "450.0", "4,650.0", "0.0", "0.0"});
  row(182, "Libraries", {"612.3", "12.3", "600.0", "1.1", "0.9", "630.0", "30.0", "600.0", "1.2", "0.8"});
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  ASSERT_EQ(rec->Tables[0].Columns, 11);
  const auto cells = rec->Cells(0);
  ASSERT_EQ(cells.size(), 9u);
  EXPECT_EQ(cells[0][1], y2015);
  EXPECT_EQ(cells[0][6], y2016);
  EXPECT_EQ(rec->Tables[0].Rows[0][2].Merge, cmLeft);
  EXPECT_EQ(rec->Tables[0].Rows[0][5].Merge, cmLeft);
  EXPECT_EQ(rec->Tables[0].Rows[0][6].Merge, cmNone);
  EXPECT_EQ(cells[2][0], "Operating");
  EXPECT_EQ(cells[3], (std::vector<std::string>{"Roads", "11,062.6", "1,540.0", "9,522.6", "81.2", "7.5", "11,512.0",
                                                "1,600.1", "9,911.9", "80.0", "6.1"}));
  EXPECT_EQ(cells[6][0], "Capital");
  EXPECT_EQ(cells[8][10], "0.8");
}

TEST(FormatterTables, TextInColumnsBecomesTable) {
  Page p;
  p.Glyphs.Words(72, 100, "Prices for the quarter", kBold);
  const char* rows[4][3] = {
      {"Item", "Qty", "Amount"}, {"Bread rolls", "40", "168.00"}, {"Rye loaf", "25", "95.00"}, {"Cake", "1", "32.00"}};
  for (int r = 0; r < 4; ++r) {
    const TFont& f = r == 0 ? kBold : kBody;
    p.Glyphs.Words(72, 130 + 14 * r, rows[r][0], f);
    p.Glyphs.Words(260 - GlyphScript::Width(rows[r][1], f), 130 + 14 * r, rows[r][1], f);
    p.Glyphs.Words(360 - GlyphScript::Width(rows[r][2], f), 130 + 14 * r, rows[r][2], f);
  }
  p.Glyphs.Words(72, 220, "Thank you for your order.", kBody);
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  const auto cells = rec->Cells(0);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"Item", "Qty", "Amount"}));
  EXPECT_EQ(cells[3], (std::vector<std::string>{"Cake", "1", "32.00"}));
  for (const auto& [r, c, text, align, valign] : rec->Tables[0].Paragraphs) EXPECT_EQ(align, c == 0 ? 0 : 1) << text;
  const std::string all = rec->Joined();
  EXPECT_LT(all.find("Prices for the quarter"), all.find("BeginTable"));
  EXPECT_LT(all.find("EndTable"), all.find("Thank you for your order."));
}

TEST(FormatterTables, RowsSetLineUnderLineKeepTheirPitch) {
  // A listing in columns, rows 10 points apart in 10-point type: the cells'
  // lines are set at 10 points, where automatic spacing would add two points
  // a row. Rows 9.5 apart are type of 9.5 points, whose size reads as 10.
  // Rows 14 apart set their lines at an automatic line's height, exactly:
  // a font whose own line is taller would make them taller than 14.
  for (const double pitch : {10.0, 9.5, 14.0}) {
    Page p;
    const char* rows[5][3] = {{"16", "CAL", "M[100] = AC"}, {"20", "LAC", "AC = M[MA]"}, {"22", "LIO", "IO = M[MA]"},
                              {"24", "DAC", "M[MA] = AC"}, {"26", "DAP", "M[MA]<6:17> = AC<6:17>"}};
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c) p.Glyphs.Words(72 + 60 * c, 130 + pitch * r, rows[r][c], kBody);
    auto rec = Convert(p);
    ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
    int cells = 0;
    for (const Para& para : rec->Paras)
      for (int r = 1; r < 4; ++r)  // the rows between the first and the last
        for (int c = 0; c < 3; ++c)
          if (para.Text == rows[r][c]) {
            ++cells;
            EXPECT_EQ(para.LineSpacing, std::min(pitch, 12.0)) << para.Text;
          }
    EXPECT_EQ(cells, 9) << rec->Joined();
  }
}

TEST(FormatterTables, LinksInCellsKeepTheirText) {
  // Part of a cell and a whole cell link, in a ruled table and in a table
  // of text set in columns.
  const auto linkOver = [](Page& P, double X, double Baseline, const std::string& Before, const std::string& Text,
                           const char16_t* Target) {
    const double l = X + GlyphScript::Width(Before, kBody);
    P.Glyphs.Links.push_back({{l, Baseline - 10, l + GlyphScript::Width(Text, kBody), Baseline + 2}, Target, false});
  };
  Page ruled;
  ruled.Grid({72, 200, 332}, {100, 118, 136});
  ruled.Glyphs.Words(76, 112, "Contact", kBody);
  ruled.Glyphs.Words(204, 112, "Visit example.org today", kBody);
  linkOver(ruled, 204, 112, "Visit ", "example.org", u"https://example.org/");
  ruled.Glyphs.Words(76, 130, "Guide", kBody);
  ruled.Glyphs.Words(204, 130, "Read it", kBody);
  linkOver(ruled, 204, 130, "", "Read it", u"guide");
  ruled.Glyphs.Links.back().Internal = true;

  Page text;
  const char* rows[4][2] = {{"Item", "Where"}, {"Bread", "Visit example.org today"}, {"Rye", "Read it"}, {"Cake", "shop"}};
  for (int r = 0; r < 4; ++r) {
    text.Glyphs.Words(72, 130 + 14 * r, rows[r][0], kBody);
    text.Glyphs.Words(260, 130 + 14 * r, rows[r][1], kBody);
  }
  linkOver(text, 260, 144, "Visit ", "example.org", u"https://example.org/");
  linkOver(text, 260, 158, "", "Read it", u"guide");

  // The page and the row of its first linked cell.
  for (const auto& [p, row] : {std::pair{&ruled, 0}, std::pair{&text, 1}}) {
    auto rec = Convert(*p);
    ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
    const auto cells = rec->Cells(0);
    ASSERT_GE(cells.size(), static_cast<size_t>(row + 2));
    EXPECT_EQ(cells[row][1], "Visit <https://example.org/>example.org</> today") << rec->Joined();
    EXPECT_EQ(cells[row + 1][1], "<guide>Read it</>") << rec->Joined();
  }
}

TEST(FormatterTables, NoTableWhereThereIsNone) {
  struct Case {
    const char* name;
    void (*build)(Page&);
  };
  const Case cases[] = {
      {"two columns of prose",
       [](Page& p) {
         for (int i = 0; i < 8; ++i) {
           p.Glyphs.Words(72, 130 + 13 * i, "the quick brown fox jumps over a dog", kBody);
           p.Glyphs.Words(322, 130 + 13 * i, "while the farmer watches from the porch", kBody);
         }
       }},
      {"a bulleted list",
       [](Page& p) {
         for (int i = 0; i < 4; ++i) {
           p.Glyphs.Words(72, 130 + 14 * i, "\u2022", kBody);
           p.Glyphs.Words(100, 130 + 14 * i, "an item of the list " + std::to_string(i), kBody);
         }
       }},
      {"a numbered list",
       [](Page& p) {
         for (int i = 0; i < 4; ++i) {
           p.Glyphs.Words(72, 130 + 14 * i, std::to_string(i + 1) + ".", kBody);
           p.Glyphs.Words(100, 130 + 14 * i, "an item of the list that runs on", kBody);
         }
       }},
      {"an address block with a date",
       [](Page& p) {
         p.Glyphs.Words(72, 130, "Ms Ruth Okafor", kBody);
         p.Glyphs.Words(450, 130, "14 March 2024", kBody);
         p.Glyphs.Words(72, 144, "22 Orchard Close", kBody);
         p.Glyphs.Words(72, 158, "Millbridge MB4 7QT", kBody);
       }},
      {"a page in a drawn frame",
       [](Page& p) {
         p.Line(50, 50, 562, 50);
         p.Line(50, 742, 562, 742);
         p.Line(50, 50, 50, 742);
         p.Line(562, 50, 562, 742);
         p.Line(50, 90, 562, 90);
         for (int i = 0; i < 10; ++i)
           p.Glyphs.Words(72, 130 + 13 * i, "the quick brown fox jumps over the lazy dog and runs on", kBody);
         p.Glyphs.Words(72, 75, "A framed page", kBold);
       }},
      {"a divided frame of two text columns",
       [](Page& p) {
         p.Line(50, 100, 562, 100);
         p.Line(50, 400, 562, 400);
         for (double x : {50.0, 306.0, 562.0}) p.Line(x, 100, x, 400);
         for (int i = 0; i < 12; ++i) {
           p.Glyphs.Words(60, 120 + 13 * i, "the quick brown fox jumps over", kBody);
           p.Glyphs.Words(316, 120 + 13 * i, "a dog while the farmer watches", kBody);
         }
       }},
  };
  for (const Case& c : cases) {
    Page p;
    c.build(p);
    auto rec = Convert(p);
    EXPECT_TRUE(rec->Tables.empty()) << c.name << "\n" << rec->Joined();
    EXPECT_FALSE(rec->Texts().empty()) << c.name;
  }
}

TEST(FormatterTables, TableSplitByPageBreakIsATableOnEachPage) {
  auto rec = std::make_unique<TableRecorder>();
  TvlFormatter f(rec.get());
  for (int page = 0; page < 2; ++page) {
    Page p;
    p.Grid({72, 200, 300}, {100, 118, 136, 154});
    for (int r = 0; r < 3; ++r) {
      p.Glyphs.Words(76, 112 + 18 * r, "Row " + std::to_string(page * 3 + r + 1), kBody);
      p.Glyphs.Words(204, 112 + 18 * r, std::to_string((page * 3 + r + 1) * 10), kBody);
    }
    p.Run(f, page == 0);
  }
  f.EndDoc();
  ASSERT_EQ(rec->Tables.size(), 2u);
  const std::string all = rec->Joined();
  const size_t second = all.find("BeginPage");
  EXPECT_LT(all.find("BeginTable"), second);
  EXPECT_GT(all.rfind("BeginTable"), second);
  EXPECT_EQ(rec->Cells(1)[0], (std::vector<std::string>{"Row 4", "40"}));
}

TEST(FormatterTables, PageWithATableKeepsToItsSourcePage) {
  // Text down the page, a ruled table in the middle with a wide gap above
  // it and a narrow one below, text again down to a few points above the
  // foot: the spaces, lines and rows written add up to no more than the
  // page holds, and the table starts where the source has it.
  Page p;
  for (double y = 100; y < 300; y += 14) p.Glyphs.Words(72, y, "A line of body text above the table.", kBody);
  std::vector<double> ys;
  for (double y = 360; y <= 520; y += 20) ys.push_back(y);
  p.Grid({72, 250, 420}, ys);
  for (size_t r = 0; r + 1 < ys.size(); ++r) {
    p.Glyphs.Words(76, ys[r] + 14, "Item " + std::to_string(r + 1), kBody);
    p.Glyphs.Words(254, ys[r] + 14, std::to_string((r + 1) * 25) + " units", kBody);
  }
  for (double y = 545; y < 780; y += 14) p.Glyphs.Words(72, y, "A line of body text below the table.", kBody);
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  // The lines of body text join into paragraphs: a paragraph is as high as
  // its space and a line spacing for each of its lines.
  auto height = [](const Para& q) {
    int lines = 0;
    for (size_t at = q.Text.find("A line of"); at != std::string::npos; at = q.Text.find("A line of", at + 1)) ++lines;
    return q.SpaceBefore + std::max(lines, 1) * q.LineSpacing;
  };
  double top = 0, bottom = 0;
  for (const std::string& c : rec->Calls)
    if (c.rfind("PageSettings ", 0) == 0) std::sscanf(c.c_str(), "PageSettings %*f %lf %*f %lf", &top, &bottom);
  // The paragraphs outside the table (its space above and below among
  // them), then the table's rows at their heights.
  double used = top;
  size_t para = 0;
  bool inTable = false;
  for (const std::string& c : rec->Calls) {
    if (c.rfind("BeginTable", 0) == 0) inTable = true;
    if (c == "EndTable") inTable = false;
    if (c != "BeginParagraph") continue;
    const Para& q = rec->Paras.at(para++);
    if (!inTable) used += height(q);
  }
  for (double h : rec->Tables[0].Heights) used += h;
  EXPECT_LE(used, 792 - bottom + 0.01) << rec->Joined();
  EXPECT_GE(bottom, 0);
  // The table starts about where the source has it.
  double above = top;
  para = 0;
  for (const std::string& c : rec->Calls) {
    if (c.rfind("BeginTable", 0) == 0) break;
    if (c != "BeginParagraph") continue;
    const Para& q = rec->Paras.at(para++);
    above += height(q);
  }
  EXPECT_NEAR(above, 360, 12) << rec->Joined();
}

TEST(FormatterTables, CellIndentLeavesTheTextRoomToStayOnItsLine) {
  // A table of text in columns: its last column's cells end two points
  // past their longest line, which stands indented in its cell. The indent
  // gives way so that a reader, who needs a little more room, keeps that
  // line whole.
  Page p;
  const char* names[] = {"IN", "OUT", "CMD", "VERBOSE"};
  const char* texts[] = {"All IN operations on the port", "All OUT operations on the port", "All illegal commands",
                         "All other warnings"};
  for (int r = 0; r < 4; ++r) {
    p.Glyphs.Words(72, 112 + 15 * r, names[r], kBody);
    p.Glyphs.Words(230, 112 + 15 * r, texts[r], kBody);
  }
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  const double boxLeft = (72 + GlyphScript::Width("VERBOSE", kBody) + 230) / 2;
  const Para* cell = nullptr;
  for (const Para& para : rec->Paras)
    if (para.Text == texts[1]) cell = &para;
  ASSERT_NE(cell, nullptr) << rec->Joined();
  EXPECT_NEAR(cell->LeftIndent, 230 - boxLeft - 2, 0.5);
}

TEST(FormatterTables, APageEndingWithATableEndsWithAPointParagraph) {
  // Nothing below the table: a paragraph of a point ends the page, not the
  // reader's own in its default size, which has no room under a table set
  // down to the page's foot.
  Page p;
  p.Grid({72, 200, 300}, {740, 758, 776});
  for (int r = 0; r < 2; ++r) {
    p.Glyphs.Words(76, 752 + 18 * r, "Row " + std::to_string(r + 1), kBody);
    p.Glyphs.Words(204, 752 + 18 * r, std::to_string(r + 1), kBody);
  }
  auto rec = Convert(p);
  ASSERT_EQ(rec->Tables.size(), 1u) << rec->Joined();
  const std::string all = rec->Joined();
  const size_t end = all.rfind("EndTable");
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(all.find("BeginParagraph", end), std::string::npos) << all;
  ASSERT_FALSE(rec->Paras.empty());
  EXPECT_LE(rec->Paras.back().LineSpacing, 1);
}

TEST(FormatterTables, HostActionsAndTabsMode) {
  Page p;
  p.Grid({72, 200, 300}, {100, 118, 136, 154});
  for (int r = 0; r < 3; ++r) {
    p.Glyphs.Words(76, 112 + 18 * r, "Row " + std::to_string(r + 1), kBody);
    p.Glyphs.Words(204, 112 + 18 * r, std::to_string(r + 1), kBody);
  }
  // In one flow with tabs there are no tables; the rules are drawn.
  auto tabs = Convert(p, fmFormattedWithTabs);
  EXPECT_TRUE(tabs->Tables.empty());
  EXPECT_EQ(tabs->Shapes, 7);

  for (TvlAction action : {acDelete, acLeaveSpace}) {
    TableRecorder rec;
    TvlFormatter f(&rec);
    int tables = 0;
    f.SetOnElementDetected([&](TObject*, TvlFormatterElement* e, TvlAction& a) {
      if (e->Kind == ekTable) ++tables, a = action;
    });
    p.Run(f);
    f.EndDoc();
    EXPECT_EQ(tables, 1);
    EXPECT_TRUE(rec.Tables.empty());
    // Left space: blank paragraphs for the table's 54 points.
    EXPECT_EQ(rec.CountCalls("BeginParagraph") > 3, action == acLeaveSpace) << rec.Joined();
  }
}

TEST(FormatterTables, VerticalAlignmentAndBoundariesOfABandTable) {
  LayoutGlobals().Reset();
  TvlLayoutContext ctx;
  ctx.Geometry.LeftMargin = 72;
  std::vector<std::unique_ptr<TLine>> lines;
  TvlFormatterTable t;
  t.SetContext(&ctx);
  t.ColumnCount = 2;
  t.Left = 72;
  t.Top = 100;
  // One line 10 high per row, its baseline at the row's top: the row's
  // height less 10 is what the line leaves free.
  for (double h : {20.0, 14.0, 2.0}) {
    t.RowHeights.push_back(h);
    lines.push_back(MakeLine(80, 0, {{u"cell", 1}}));
    t.Rows.push_back({{lines.back().get()}, {}});
  }
  double top = t.Top;
  for (size_t r = 0; r < lines.size(); ++r) {
    lines[r]->Top = top;
    top += t.RowHeights[r];
  }
  t.RowCount = 3;
  // The first boundary on the table's left edge, the second not right of it.
  t.ColumnRights = {0, 0};
  t.Layout();
  EXPECT_EQ(t.CellVAlign[0], vaTop);
  EXPECT_EQ(t.CellVAlign[2], vaCenter);
  EXPECT_EQ(t.CellVAlign[4], vaBottom);
  TableRecorder rec;
  rec.SetMeasurementUnit(muPoint);
  t.Render(rec);
  ASSERT_EQ(rec.Tables.size(), 1u);
  EXPECT_DOUBLE_EQ(rec.Tables[0].Rows[0][0].Right, 1);
  EXPECT_DOUBLE_EQ(rec.Tables[0].Rows[0][1].Right, 2);
  EXPECT_EQ(rec.Cells(0)[0], (std::vector<std::string>{"cell", ""}));
}
