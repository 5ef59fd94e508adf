// Finding tables on pages full of rules: a table whose cells are drawn side
// by side as thin fills (as browsers draw borders), 1,250 to 10,000 rules
// with one figure per cell. Reports the time of finding the grids alone and
// of laying out and writing the whole page, per page size, so that the
// growth with the number of rules shows; then a sheet of graph paper, whose
// crossings outrun the page's budget.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterGrid.h"
#include "writer/vlConvUtils.h"

namespace {

struct Glyph {
  TvlDoubleRect Rect;
  double X, Y, Width;
  bool Continues;
  WideChar Ch;
};

TvlDrawnPath Fill(double L, double T, double R, double B) {
  TvlDrawnPath p;
  p.Filled = true;
  p.FillColor = clBlack;
  p.Verbs = {pvMoveTo, pvLineTo, pvLineTo, pvLineTo, pvClose};
  p.Points = {{L, T}, {R, T}, {R, B}, {L, B}};
  p.Bounds = {L, T, R, B};
  p.ClipBounds = {0, 0, 612, 792};
  return p;
}

// A table of Rows x Cols cells from (36, 36), each cell drawing its top and
// left side (the last row and column their far sides too), and a figure of
// two digits in each cell.
void Table(int Rows, int Cols, const TFont& Font, std::vector<TvlDrawnPath>& Paths, std::vector<Glyph>& Glyphs) {
  const double w = 540.0 / Cols, h = 720.0 / Rows;
  for (int r = 0; r <= Rows; ++r)
    for (int c = 0; c <= Cols; ++c) {
      const double x = 36 + c * w, y = 36 + r * h;
      if (c < Cols) Paths.push_back(Fill(x, y - 0.3, x + w, y + 0.3));
      if (r < Rows) Paths.push_back(Fill(x - 0.3, y, x + 0.3, y + h));
      if (r == Rows || c == Cols) continue;
      double gx = x + 1;
      for (WideChar ch : {static_cast<WideChar>(u'0' + (r % 10)), static_cast<WideChar>(u'0' + (c % 10))}) {
        const TSize ext = TextExtent(WideString(1, ch), Font);
        const double adv = ext.cx / PixelsPerPoint, top = y + h - 1.5 - 0.8 * ext.cy / PixelsPerPoint;
        Glyphs.push_back({{gx * PixelsPerPoint, top * PixelsPerPoint, gx * PixelsPerPoint + ext.cx,
                           top * PixelsPerPoint + ext.cy},
                          gx, 792 - (y + h - 1.5), adv, gx > x + 1, ch});
        gx += adv;
      }
    }
}

class CountingWriter : public TvlDocumentWriter {
public:
  int Tables = 0, Rows = 0, Shapes = 0;
  int BeginTable(int, double, double) override { return ++Tables, 0; }
  double NewRow(double) override { return ++Rows, 0; }
  void Rectangle(bool, double, double, double, double) override { ++Shapes; }
  void DrawPath(const TvlDrawnPath&) override { ++Shapes; }
};

double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", VL_SOURCE_DIR "/tests/fonts/fonts.conf", 0);
  const int repeat = argc > 1 ? std::atoi(argv[1]) : 20;
  TFont font;
  font.Name = "Arial";
  font.Size = 4;
  font.Color = clBlack;
  std::printf("%8s %7s %7s %12s %12s %8s\n", "rules", "cells", "glyphs", "grids ms", "page ms", "tables");
  for (const auto& [rows, cols] : {std::pair{25, 25}, {50, 25}, {100, 25}, {100, 50}}) {
    std::vector<TvlDrawnPath> paths;
    std::vector<Glyph> glyphs;
    Table(rows, cols, font, paths, glyphs);
    const TvlDoubleRect page{0, 0, 612, 792};
    auto t0 = std::chrono::steady_clock::now();
    size_t grids = 0;
    for (int i = 0; i < repeat; ++i) grids += vlfmt::FindGrids(vlfmt::ExtractRules(paths, page)).size();
    const double findMs = Seconds(t0) * 1000 / repeat;

    CountingWriter sink;
    TvlFormatter f(&sink);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
      f.SetMeasurementUnit(muPoint);
      TvlPageSettings& s = f.GetCurrentPageSettings();
      s.SetPaperSize(TvlPaperSize::Custom);
      s.SetWidth(612);
      s.SetHeight(792);
      if (i == 0)
        f.BeginDoc();
      else
        f.BeginPage();
      for (const TvlDrawnPath& p : paths) f.DrawPath(p);
      for (const Glyph& g : glyphs) f.TextOut(font, g.Rect, g.X, g.Y, g.Width, g.Continues, g.Continues, g.Ch, 0);
      f.EndPage();
    }
    const double pageMs = Seconds(t0) * 1000 / repeat;
    std::printf("%8zu %7d %7zu %12.3f %12.3f %8.2f\n", paths.size(), rows * cols, glyphs.size(), findMs, pageMs,
                static_cast<double>(sink.Tables) / repeat);
    if (grids != static_cast<size_t>(repeat) || sink.Rows != rows * repeat || sink.Shapes != 0)
      std::printf("  unexpected: %zu grids, %d rows, %d shapes\n", grids, sink.Rows, sink.Shapes);
  }

  // Graph paper: 2,500 lines each way cross 6 million times.
  std::vector<TvlDrawnPath> sheet;
  for (int i = 0; i < 2500; ++i) {
    const double at = i * 2.0;
    TvlDrawnPath h = Fill(0, at, 5000, at + 0.1), v = Fill(at, 0, at + 0.1, 5000);
    h.ClipBounds = v.ClipBounds = {0, 0, 5000, 5000};
    sheet.push_back(h);
    sheet.push_back(v);
  }
  auto t0 = std::chrono::steady_clock::now();
  const size_t found = vlfmt::FindGrids(vlfmt::ExtractRules(sheet, {0, 0, 5000, 5000})).size();
  std::printf("graph paper: %zu rules, %zu grids, %.3f ms\n", sheet.size(), found, Seconds(t0) * 1000);

  // Text in two columns of 20,000 rows (no page has that many; a malformed
  // one could): every start of a table fails, and the search gives up at
  // its budget.
  std::vector<vlfmt::TvlGlyphBox> text;
  for (int r = 0; r < 20000; ++r)
    for (double x0 : {36.0, 320.0})
      for (int i = 0; i < 40; ++i)
        text.push_back({x0 + i * 5, x0 + i * 5 + 4.5, 36.0 + r * 12, 11.5, 10, i % 6 == 5 ? u' ' : u'a'});
  t0 = std::chrono::steady_clock::now();
  const size_t tables = vlfmt::FindTextGrids(text).size();
  std::printf("two columns of %d rows of text: %zu tables, %.3f ms\n", 20000, tables, Seconds(t0) * 1000);
  return 0;
}
