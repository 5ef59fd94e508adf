#include "formatter/vlFormatterTables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterLines.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

namespace {

size_t SpaceGroups(const WideString& S) {
  size_t groups = 0;
  for (size_t i = 0; i < S.size(); ++i)
    if (S[i] == u' ' && (i == 0 || S[i - 1] != u' ')) ++groups;
  return groups;
}

// A line of a column of pieces: a non-zero number, or more than two
// characters in one run with at most two gaps of spaces.
bool IsPiece(const TLine& L) {
  const WideString text = L.GetWideLineText();
  long long v = 0;
  const bool number = ReadInteger(text, v) && v != 0;
  if (!number && text.size() <= 2) return false;
  if (L.Count() > 1) return false;
  return L.Count() == 0 || SpaceGroups(L.Texts[0]->Text) <= 2;
}

const TvlFormatterText* FirstRun(const TLine& L) { return L.Texts.empty() ? nullptr : L.Texts.front().get(); }

// The paragraph formatting every table paragraph starts from.
void CellParagraphFormat(TvlTextFormatting& Tf, uint8_t Alignment, double LeftIndent, double RightIndent) {
  Tf.SetAlignment(Alignment);
  Tf.SetLeftIndent(LeftIndent);
  Tf.SetRightIndent(RightIndent);
  Tf.SetFirstLineIndent(0);
  Tf.SetSpaceBefore(0);
}

// The font-fit check of a table line's first run; a handler's substitute
// size goes to the line's runs.
void FitTableLine(TvlFormatterTable& Table, const TLine& Line) {
  const TvlFormatterText* first = FirstRun(Line);
  if (!first) return;
  bool reduced = false;
  const int fitted = FitRunSize(*first, reduced);
  if (!reduced) return;
  TvlFormatter* f = LayoutGlobals().Formatter;
  if (!f || !f->OnFontSubstituting) return;
  TvlFontSubstitutionEventArgs args;
  args.Element = &Table;
  args.OriginalFont = first->Font;
  args.SubstituteFont = first->Font;
  args.SubstituteFont.Size = fitted;
  f->OnFontSubstituting(f, args);
  for (auto& r : Line.Texts) r->Font.Size = args.SubstituteFont.Size;
}

}  // namespace

// ---------------------------------------------------------------------------
// The table test and tables made from bands

bool vlfmt::IsTableSection(const TvlFormatterHSection& Section) {
  const auto& cols = Section.Columns;
  if (cols.empty()) return false;
  // A column of bullets beside the text is a list.
  bool bullets = true;
  for (const TLine* l : cols[0]->Lines) {
    const WideString t = Trim(l->GetWideLineText());
    if (!(t.empty() || (t.size() == 1 && !IsAlnum(t[0])))) {
      bullets = false;
      break;
    }
  }
  if (bullets) return false;
  for (const auto& c : cols) {
    if (c->Lines.size() == 1) return false;
    bool all = true;
    for (const TLine* l : c->Lines)
      if (!IsPiece(*l)) {
        all = false;
        break;
      }
    if (all && c->Lines.size() >= 2) return true;
  }
  bool table = false;
  const TvlFormatterColumn& K = *cols.back();
  if (K.Lines.size() >= 3) {
    const TvlFormatterText* a = K.Lines[0]->LastText();
    const TvlFormatterText* b = FirstRun(*K.Lines[1]);
    table = !(a && b && std::abs(b->Id - a->Id) == 1);
  }
  // Pieces drawn row by row: each column's first piece right after the one
  // of the column before it.
  for (size_t c = 1; c < cols.size(); ++c) {
    if (cols[c]->Lines.empty()) continue;
    const TvlFormatterText* a = FirstRun(*cols[c]->Lines[0]);
    const TvlFormatterText* b = cols[c - 1]->Lines.empty() ? nullptr : FirstRun(*cols[c - 1]->Lines[0]);
    if (!(a && b && a->Id == b->Id + 1)) return false;
    table = true;
  }
  return table;
}

bool vlfmt::MakeSectionTable(TvlFormatterHSection& Section) {
  struct Row {
    TvlFormatterRect Band;
    double Top = 0;
  };
  std::vector<Row> rows;
  std::vector<size_t> order;  // row ids, top to bottom
  struct Placed {
    TLine* Line;
    size_t Column, Row;
  };
  std::vector<Placed> placed;
  for (size_t c = 0; c < Section.Columns.size(); ++c) {
    const auto& lines = Section.Columns[c]->Lines;
    for (size_t q = 0; q < lines.size(); ++q) {
      TLine* l = lines[q];
      if (Trim(l->GetWideLineText()).empty()) continue;
      const TvlFormatterRect B(l->Left, l->Top - l->Height(), l->Right(), l->Top);
      const TvlFormatterText* first = FirstRun(*l);
      if (q > 0 && !placed.empty() && first && placed.back().Line->LastText() &&
          first->Id == placed.back().Line->LastText()->Id + 1) {
        const size_t r = placed.back().Row;
        rows[r].Band.Extend(B.Bottom, B.Right, B.Top, B.Left);
        placed.push_back({l, c, r});
        continue;
      }
      // The line's band with its top edge moved down by 3: lines whose
      // boxes only touch the row's do not join it.
      const double top3 = B.Top + 3;
      auto in = [](double v, double lo, double hi) { return v >= lo && v < hi; };
      auto inClosed = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
      size_t row = rows.size();
      size_t k = 0;
      for (; k < order.size(); ++k) {
        Row& R = rows[order[k]];
        if (in(top3, R.Band.Top, R.Band.Bottom) || inClosed(B.Bottom, R.Band.Top, R.Band.Bottom) ||
            in(R.Band.Top, top3, B.Bottom) || inClosed(R.Band.Bottom, top3, B.Bottom)) {
          row = order[k];
          R.Top = std::min(R.Top, l->Top);
          break;
        }
        if (R.Top > B.Top) break;
      }
      if (row == rows.size()) {
        rows.push_back({B, l->Top});
        order.insert(order.begin() + static_cast<long>(k), row);
      }
      placed.push_back({l, c, row});
    }
  }
  if (placed.empty()) return false;
  {
    // A running head beside the first line, a numbered list, two columns
    // of prose: pieces side by side that are no table.
    std::vector<std::vector<WideString>> texts(rows.size(), std::vector<WideString>(Section.Columns.size()));
    for (const Placed& p : placed) {
      WideString& t = texts[p.Row][p.Column];
      if (!t.empty()) t.push_back(u' ');
      t += p.Line->GetWideLineText();
    }
    if (!TableShapeTest(texts)) {
      Section.IsTable = false;
      return false;
    }
  }

  auto table = std::make_unique<TvlFormatterTable>(Section.Doc);
  TvlFormatterTable& t = *table;
  const double lm = LayoutGlobals().Page.LeftMargin;
  t.ColumnCount = static_cast<int>(Section.Columns.size());
  t.RowCount = static_cast<int>(order.size());
  std::vector<size_t> rank(rows.size());
  for (size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
  for (size_t k = 0; k < order.size(); ++k) {
    const Row& R = rows[order[k]];
    t.RowHeights.push_back(k + 1 < order.size() ? rows[order[k + 1]].Top - R.Top : R.Band.Height() + 5);
  }
  const Row& first = rows[order.front()];
  t.Left = first.Band.Left;
  t.Top = first.Band.Top;
  t.Rect = first.Band;
  t.Rows.assign(order.size(), std::vector<TvlFormatterTable::TCell>(Section.Columns.size()));
  for (const Placed& p : placed) {
    t.Rows[rank[p.Row]][p.Column].push_back(p.Line);
    t.Rect.Right = std::max(t.Rect.Right, p.Line->Right());
    t.Rect.Bottom = std::max(t.Rect.Bottom, p.Line->Top + p.Line->Height());
  }
  for (size_t c = 0; c < Section.Columns.size(); ++c) {
    const TvlFormatterRect& box = Section.Columns[c]->Rect;
    t.ColumnRights.push_back(
        (c + 1 < Section.Columns.size() ? Section.Columns[c + 1]->Rect.Left : box.Right) - lm);
  }
  Section.Columns.clear();
  Section.Rect = t.Rect;
  Section.Contents.assign(1, table.get());
  Section.Table = std::move(table);
  return true;
}

// ---------------------------------------------------------------------------
// Layout and writing

void TvlFormatterTable::Layout() {
  CellVAlign.assign(static_cast<size_t>(RowCount) * static_cast<size_t>(ColumnCount), vaTop);
  double T = Top;
  for (int r = 0; r < RowCount && r < static_cast<int>(Rows.size()); ++r) {
    const double h = r < static_cast<int>(RowHeights.size()) ? RowHeights[r] : 0;
    for (int c = 0; c < ColumnCount && c < static_cast<int>(Rows[r].size()); ++c) {
      const size_t i = static_cast<size_t>(r) * ColumnCount + c;
      const TCell& cell = Rows[r][c];
      if (Ruled) {
        // Where the text stands in its cell: at the top, the bottom, or
        // about the middle.
        if (cell.empty() || i >= Looks.size()) continue;
        // The ink: capitals reach about three quarters of the size above
        // the baseline, descenders a fifth below it.
        double top = 1e300, bottom = -1e300, size = 1;
        for (const TLine* l : cell) {
          const double em = FirstRun(*l) && FirstRun(*l)->Font.Size > 1 ? FirstRun(*l)->Font.Size : l->Height();
          size = std::max(size, em);
          top = std::min(top, l->Top - 0.75 * em);
          bottom = std::max(bottom, l->Top + 0.22 * em);
        }
        const TvlFormatterRect& box = Looks[i].Box;
        const double above = top - box.Top, below = box.Bottom - bottom;
        const double slack = std::max(2.0, 0.2 * (box.Bottom - box.Top));
        // Lines that fill their cell read from the top.
        CellVAlign[i] = std::fabs(above - below) <= slack ? (cell.size() > 1 && above < size ? vaTop : vaCenter)
                        : above < below                   ? vaTop
                                                          : vaBottom;
        continue;
      }
      TvlFormatterRect box;
      for (const TLine* l : cell) box.Extend(l->Top + l->Height(), l->Right(), l->Top, l->Left);
      const double below = T + h - box.Bottom, above = T - box.Top;
      CellVAlign[i] = below - above > 6 ? vaTop : above - below > 6 ? vaBottom : vaCenter;
    }
    T += h;
  }
}

namespace {

// An empty paragraph Height high.
void WriteSpace(TvlDocumentWriter& Writer, double Height) {
  if (!(Height >= 1)) return;
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  CellParagraphFormat(tf, 0, 0, 0);
  tf.SetUseLineSpacing(true);
  tf.SetLineSpacingAtLeast(false);
  tf.SetLineSpacing(std::min(Height, 1000.0));
  const TFont font = Writer.GetFont();
  TFont tiny = font;
  tiny.Size = 1;
  Writer.BeginParagraph("");
  Writer.SetFont(tiny);
  Writer.WriteText(u" ", 0, 0);
  Writer.EndParagraph();
  Writer.SetFont(font);
}

}  // namespace

void TvlFormatterTable::Render(TvlDocumentWriter& Writer) {
  WriteSpace(Writer, SpaceBefore);
  TPen& pen = Writer.GetPen();
  pen.Width = 0;
  pen.Style = psClear;
  Writer.GetBrush().Style = bsClear;
  Writer.GetTextFormatting().SetSpaceBefore(0);
  if (Ruled)
    RenderRuled(Writer);
  else
    RenderPieces(Writer);
  Writer.GetBrush().Style = bsClear;
  WriteSpace(Writer, SpaceAfter);
}

void TvlFormatterTable::RenderPieces(TvlDocumentWriter& Writer) {
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  const double lm = LayoutGlobals().Page.LeftMargin;
  // Columns whose pieces end at one edge while they start at different
  // places were set flush right (figures, mostly): they stay so.
  std::vector<uint8_t> flushRight(static_cast<size_t>(ColumnCount), 0);  // 0 no, 1 figures, 2 all
  for (int c = 0; c < ColumnCount; ++c) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300}, llo[2] = {1e300, 1e300}, lhi[2] = {-1e300, -1e300};
    size_t n[2] = {0, 0};
    for (const auto& row : Rows) {
      if (c >= static_cast<int>(row.size())) continue;
      for (const TLine* l : row[c]) {
        for (int k = 0; k < 2; ++k) {
          if (k == 1 && !IsFigure(l->GetWideLineText())) continue;
          lo[k] = std::min(lo[k], l->Right()), hi[k] = std::max(hi[k], l->Right());
          llo[k] = std::min(llo[k], l->Left), lhi[k] = std::max(lhi[k], l->Left);
          ++n[k];
        }
      }
    }
    for (int k = 0; k < 2; ++k)
      if (n[k] >= 2 && hi[k] - lo[k] <= 1.5 && lhi[k] - llo[k] > 1) {
        flushRight[c] = static_cast<uint8_t>(k == 0 ? 2 : 1);
        break;
      }
  }
  Writer.BeginTable(ColumnCount, Left - lm, Top);
  for (size_t r = 0; r < Rows.size(); ++r) {
    Writer.NewRow(r < RowHeights.size() ? RowHeights[r] : 0);
    double cellLeft = Left - lm;
    for (int c = 0; c < ColumnCount && c < static_cast<int>(ColumnRights.size()); ++c) {
      // A boundary that does not lie right of the cell's left edge would
      // leave a cell a reader drops, and its text with it.
      if (ColumnRights[c] <= cellLeft) ColumnRights[c] = cellLeft + 1;
      Writer.SetCellRight(c, ColumnRights[c]);
      const TCell empty;
      const TCell& cell = c < static_cast<int>(Rows[r].size()) ? Rows[r][c] : empty;
      const TLine* prev = nullptr;
      double prevEnd = 0;
      bool open = false;
      TvlRunLinks links(Writer);
      for (const TLine* line : cell) {
        const bool continued = prev && SideBySide(*prev, *line, TextHeight(*line) / 4);
        if (!continued) {
          links.End();
          if (open) Writer.EndParagraph();
          double indent = line->Left - lm - cellLeft;
          if (indent < -2) indent = 0;
          const bool right = flushRight[c] == 2 || (flushRight[c] == 1 && IsFigure(line->GetWideLineText()));
          if (right)
            CellParagraphFormat(tf, 1, 0, std::max(0.0, ColumnRights[c] + lm - line->Right()));
          else
            CellParagraphFormat(tf, 0, indent, 0);
          tf.SetLineSpacing(0);
          const size_t i = r * static_cast<size_t>(ColumnCount) + static_cast<size_t>(c);
          Writer.TableSettings().CellVerticalAlignment = i < CellVAlign.size() ? CellVAlign[i] : vaTop;
          Writer.BeginCellParagraph(c, "");
          open = true;
        }
        FitTableLine(*this, *line);
        for (const auto& run : line->Texts) {
          Writer.SetFont(run->Font);
          WideString text = run->Text;
          if (continued) {
            const double sp = Metrics(run->Font).SpaceWidth;
            const double n = sp > 0 ? std::nearbyint((run->Left - prevEnd) / sp) : 0;
            if (n > 0) text.insert(0, static_cast<size_t>(std::min(n, 200.0)), u' ');
          }
          links.Run(*run);
          Writer.WriteText(text, 0, 0);
          prevEnd = run->Right;
        }
        prev = line;
      }
      links.End();
      if (open) Writer.EndParagraph();
      cellLeft = ColumnRights[c];
    }
  }
  Writer.EndTable();
}

namespace {

// A cell's lines as the paragraphs they read as: lines on one baseline are
// one line; a line continues the paragraph above it when the first word of
// it would not have fitted at the end of the line before.
struct CellLine {
  std::vector<const TLine*> Pieces;
  double Left = 0, Right = 0, Top = 0, Height = 0;
};
using CellParagraph = std::vector<CellLine>;

std::vector<CellParagraph> CellParagraphs(const std::vector<TLine*>& Lines, const TvlFormatterRect& Box) {
  std::vector<CellLine> visual;
  for (const TLine* l : Lines) {
    if (!visual.empty()) {
      CellLine& v = visual.back();
      const TLine& last = *v.Pieces.back();
      if (std::fabs(l->Top - v.Top) <= 0.3 * std::max(v.Height, 1.0) || SideBySide(last, *l, 2)) {
        v.Pieces.push_back(l);
        v.Left = std::min(v.Left, l->Left);
        v.Right = std::max(v.Right, l->Right());
        v.Height = std::max(v.Height, l->Height());
        continue;
      }
    }
    visual.push_back({{l}, l->Left, l->Right(), l->Top, l->Height()});
  }
  std::vector<CellParagraph> out;
  double pad = 1e300;
  for (const CellLine& v : visual) pad = std::min(pad, v.Left - Box.Left);
  pad = std::clamp(pad, 0.0, 6.0);
  for (size_t i = 0; i < visual.size(); ++i) {
    bool wraps = false;
    if (i > 0) {
      const CellLine& p = visual[i - 1];
      const CellLine& v = visual[i];
      const TvlFormatterText* run = FirstRun(*v.Pieces.front());
      if (run && v.Top - p.Top <= 2 * std::max({p.Height, v.Height, 1.0})) {
        const WideString& t = run->Text;
        const size_t sp = t.find(u' ');
        const WideString word = sp == WideString::npos ? t : t.substr(0, sp);
        const double need = ExtentWidth(u" " + word, run->Font);
        wraps = p.Right + need > Box.Right - pad;
      }
    }
    if (!wraps || out.empty()) out.emplace_back();
    out.back().push_back(visual[i]);
  }
  return out;
}

// Alignment of a paragraph in its cell: 0 left, 1 right, 2 centred.
uint8_t CellAlignment(const CellParagraph& P, const TvlFormatterRect& Box) {
  double lLo = 1e300, lHi = -1e300, rLo = 1e300, rHi = -1e300, cLo = 1e300, cHi = -1e300;
  for (const CellLine& l : P) {
    lLo = std::min(lLo, l.Left), lHi = std::max(lHi, l.Left);
    rLo = std::min(rLo, l.Right), rHi = std::max(rHi, l.Right);
    const double c = (l.Left + l.Right) / 2;
    cLo = std::min(cLo, c), cHi = std::max(cHi, c);
  }
  const double width = Box.Right - Box.Left;
  if (P.size() > 1) {
    if (lHi - lLo <= 1.5) return 0;
    if (rHi - rLo <= 1.5) return 1;
    if (cHi - cLo <= 1.5) return 2;
    return 0;
  }
  const double lg = lLo - Box.Left, rg = Box.Right - rHi;
  // Text that nearly fills its cell shows no alignment of its own.
  if (lg + rg < 0.2 * width) return 0;
  if (std::fabs(lg - rg) <= std::max(1.5, 0.06 * width) && lg > 1) return 2;
  return rg < lg ? 1 : 0;
}

}  // namespace

void TvlFormatterTable::RenderRuled(TvlDocumentWriter& Writer) {
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  const double lm = LayoutGlobals().Page.LeftMargin;
  const size_t cols = static_cast<size_t>(ColumnCount);
  Writer.BeginTable(ColumnCount, Left - lm, Rect.Right - Rect.Left);
  for (size_t r = 0; r < Rows.size(); ++r) {
    Writer.NewRow(r < RowHeights.size() ? RowHeights[r] : 0);
    for (size_t c = 0; c < cols && c < ColumnRights.size(); ++c) {
      const TCellLook& look = Looks[r * cols + c];
      TBrush& brush = Writer.GetBrush();
      brush.Style = look.Shaded ? bsSolid : bsClear;
      brush.Color = look.Shaded ? look.Shade : clWhite;
      Writer.SetCellRight(static_cast<int>(c), ColumnRights[c]);
      Writer.SetCellBorders(static_cast<int>(c), look.Borders);
      Writer.SetCellMerge(static_cast<int>(c), look.Merge);
    }
    for (size_t c = 0; c < cols && c < Rows[r].size(); ++c) {
      const TCell& cell = Rows[r][c];
      if (cell.empty()) continue;
      const TCellLook& look = Looks[r * cols + c];
      const TvlFormatterRect& box = look.Box;
      const double width = box.Right - box.Left;
      for (const CellParagraph& p : CellParagraphs(cell, box)) {
        const uint8_t align = c < ColumnAlign.size() ? ColumnAlign[c] : CellAlignment(p, box);
        double left = 1e300, right = -1e300;
        for (const CellLine& l : p) left = std::min(left, l.Left), right = std::max(right, l.Right);
        const double cap = 0.4 * std::max(width, 0.0);
        CellParagraphFormat(tf, align, align == 0 ? std::clamp(left - box.Left, 0.0, cap) : 0,
                            align == 1 ? std::clamp(box.Right - right, 0.0, cap) : 0);
        tf.SetUseLineSpacing(false);
        Writer.TableSettings().CellVerticalAlignment = CellVAlign[r * cols + c];
        Writer.BeginCellParagraph(static_cast<int>(c), "");
        TvlRunLinks links(Writer);
        bool endsWithSpace = true;
        for (const CellLine& l : p) {
          FitTableLine(*this, *l.Pieces.front());
          for (const TLine* piece : l.Pieces)
            for (const auto& run : piece->Texts) {
              WideString text = run->Text;
              if (&run == &piece->Texts.front() && !endsWithSpace) text.insert(text.begin(), u' ');
              if (text.empty()) continue;
              Writer.SetFont(run->Font);
              links.Run(*run);
              Writer.WriteText(text, 0, 0);
              endsWithSpace = text.back() == u' ';
            }
        }
        links.End();
        Writer.EndParagraph();
      }
    }
  }
  Writer.EndTable();
  tf.SetUseLineSpacing(true);
}

// ---------------------------------------------------------------------------
// Ruled tables on a page

bool vlfmt::AcceptGrid(const TvlGridText& T) {
  // Two rows and two columns at the least: one row or one column of boxes
  // is a frame, a divider or a banner.
  if (T.Rows < 2 || T.Cols < 2) return false;
  // Text in a few of its blocks at least: a grid of empty cells is a chart
  // or a form's drawing.
  if (T.TextCells < 2 || 10 * T.TextCells < 3 * T.Regions) return false;
  // Text that the rules cut through is not in cells.
  if (10 * T.Straddling > T.Glyphs) return false;
  // Blocks full of prose: a boxed page or a framed column layout.
  if (T.MaxLines > 30 || T.Lines > 8 * T.TextCells) return false;
  return true;
}

namespace {

struct TvlGlyphPlace {
  int Grid = -1;
  int Region = -1;
};

// The glyph's point that decides its cell: the middle of its advance, a
// third of its height above the baseline.
void GlyphPoint(const TvlPageGlyph& G, double PageHeight, double& X, double& Y, double& Baseline, double& Height) {
  Height = (G.Rect.Bottom - G.Rect.Top) / PixelsPerPoint;
  Baseline = PageHeight - G.Y;
  X = G.X + G.Width / 2;
  Y = Baseline - 0.3 * Height;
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

}  // namespace

bool vlfmt::LayoutPageTables(TvlFormatterPage& Page) {
  if (Page.FormattingMode() != fmFormatted || Page.Glyphs.Glyphs().empty() || !Page.Glyphs.Complete()) return false;
  const TvlPageGeometry& pg = LayoutGlobals().Page;
  const std::vector<TvlPageGlyph>& glyphs = Page.Glyphs.Glyphs();
  const double H = pg.Height;
  std::vector<TvlGlyphPlace> place(glyphs.size());

  // Ruled grids, and the glyphs in their cells.
  const TvlRuleSet rules = ExtractRules(Page.Paths, {0, 0, pg.Width, pg.Height});
  std::vector<TvlGrid> grids;
  if (!Page.Paths.empty()) {
    std::vector<TvlGrid> found = FindGrids(rules);
    std::vector<TvlGridText> stats(found.size());
    std::vector<std::vector<std::pair<int, long>>> baselines(found.size());  // (region, baseline)
    std::vector<TvlGlyphPlace> at(glyphs.size());
    for (size_t i = 0; i < glyphs.size() && !found.empty(); ++i) {
      const TvlPageGlyph& g = glyphs[i];
      double x, y, B, h;
      GlyphPoint(g, H, x, y, B, h);
      for (size_t k = 0; k < found.size(); ++k) {
        const TvlGrid& grid = found[k];
        const int cell = grid.CellAt(x, y);
        if (cell < 0) continue;
        const int region = grid.Cells[static_cast<size_t>(cell)].Region;
        at[i] = {static_cast<int>(k), region};
        if (g.Ch == u' ') break;
        TvlGridText& s = stats[k];
        ++s.Glyphs;
        baselines[k].emplace_back(region, std::lround(B));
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
      s.Regions = found[k].Regions.size();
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
      if (!AcceptGrid(s)) continue;
      index[k] = static_cast<int>(grids.size());
      grids.push_back(std::move(found[k]));
    }
    for (size_t i = 0; i < glyphs.size(); ++i)
      if (at[i].Grid >= 0 && index[static_cast<size_t>(at[i].Grid)] >= 0)
        place[i] = {index[static_cast<size_t>(at[i].Grid)], at[i].Region};
  }
  const size_t ruled = grids.size();

  // Tables without rules among the rest of the text.
  {
    std::vector<TvlGlyphBox> boxes;
    std::vector<size_t> which;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (place[i].Grid >= 0) continue;
      const TvlPageGlyph& g = glyphs[i];
      double x, y, B, h;
      GlyphPoint(g, H, x, y, B, h);
      boxes.push_back({g.X, g.X + g.Width, B, h, static_cast<double>(Page.Glyphs.FontOf(g).Size), g.Ch});
      which.push_back(i);
    }
    std::vector<uint8_t> taken(rules.H.size() + rules.V.size(), 0);
    for (size_t k = 0; k < ruled; ++k) {
      for (uint32_t r : grids[k].HRules) taken[r] = 1;
      for (uint32_t r : grids[k].VRules) taken[rules.H.size() + r] = 1;
    }
    std::vector<TvlGrid> text = FindTextGrids(boxes, &rules, &taken);
    for (TvlGrid& grid : text) grids.push_back(std::move(grid));
    for (size_t k = ruled; k < grids.size(); ++k)
      for (size_t n = 0; n < which.size(); ++n) {
        const size_t i = which[n];
        if (place[i].Grid >= 0) continue;
        double x, y, B, h;
        GlyphPoint(glyphs[i], H, x, y, B, h);
        const int cell = grids[k].CellAt(x, y);
        if (cell >= 0) place[i] = {static_cast<int>(k), grids[k].Cells[static_cast<size_t>(cell)].Region};
      }
  }
  if (grids.empty()) return false;

  // The cells' text, each block collected on its own; the rest of the
  // page's text collected again without them.
  std::vector<std::vector<std::vector<size_t>>> regionGlyphs(grids.size());
  for (size_t k = 0; k < grids.size(); ++k) regionGlyphs[k].resize(grids[k].Regions.size());
  std::vector<size_t> rest;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const TvlGlyphPlace& p = place[i];
    if (p.Grid >= 0)
      regionGlyphs[static_cast<size_t>(p.Grid)][static_cast<size_t>(p.Region)].push_back(i);
    else
      rest.push_back(i);
  }
  TvlGlyphCollector collector;
  std::vector<double> inkRight;
  // Collects the glyphs Which into Into's lines. In a cell, a line ends
  // where its last glyph that is not a space ends: a space can be drawn as
  // wide as the gap to the next cell.
  auto replay = [&](TvlFormatterPage& Into, const std::vector<size_t>& Which, bool Cell) {
    collector.StartPage(&Into, H);
    inkRight.clear();
    for (size_t i : Which) {
      const TvlPageGlyph& g = glyphs[i];
      if (!collector.Collect(Page.Glyphs.FontOf(g), g.Rect, g.X, g.Y, g.Width, g.ContinuesString, g.ContinuesShow,
                             g.Ch, g.CharSpacing) ||
          !Cell || g.Ch == u' ' || collector.CurrentLine < 0)
        continue;
      const size_t line = static_cast<size_t>(collector.CurrentLine);
      if (inkRight.size() <= line) inkRight.resize(line + 1, -1e300);
      inkRight[line] = std::max(inkRight[line], g.X + g.Width);
    }
    if (!Cell) return;
    for (size_t l = 0; l < Into.Lines.size(); ++l) {
      TLine& line = *Into.Lines[l];
      while (!line.Texts.empty()) {
        WideString& t = line.Texts.back()->Text;
        while (!t.empty() && t.back() == u' ') t.pop_back();
        if (!t.empty()) break;
        line.Texts.pop_back();
      }
      if (l < inkRight.size() && inkRight[l] > -1e299 && inkRight[l] < line.Right()) line.SetRight(inkRight[l]);
    }
  };
  auto byPosition = [](const std::unique_ptr<TLine>& a, const std::unique_ptr<TLine>& b) {
    if (a->Top != b->Top) return a->Top < b->Top;
    return a->Left < b->Left;
  };

  // Cells' runs belong to the page's links like the page's own.
  TvlFormatterPage scratch(Page.Doc);
  scratch.Links = Page.Links;
  std::vector<std::unique_ptr<TvlFormatterTable>> tables;
  std::vector<uint32_t> takenPieces(rules.Pieces.size(), 0);
  std::vector<bool> shadeTaken(rules.Shades.size(), false);
  for (size_t k = 0; k < grids.size(); ++k) {
    const TvlGrid& grid = grids[k];
    std::unique_ptr<TvlFormatterTable> table = GridTable(grid, Page.Doc, pg.LeftMargin);
    for (size_t reg = 0; reg < grid.Regions.size(); ++reg) {
      const std::vector<size_t>& which = regionGlyphs[k][reg];
      if (which.empty()) continue;
      replay(scratch, which, true);
      std::stable_sort(scratch.Lines.begin(), scratch.Lines.end(), byPosition);
      TvlFormatterTable::TCell& cell = table->Rows[static_cast<size_t>(grid.Regions[reg].Row0)]
                                                  [static_cast<size_t>(grid.Regions[reg].Col0)];
      for (auto& l : scratch.Lines) {
        l->RemoveDuplicates();
        if (l->Texts.empty() || AskElement(&Page, l.get()) == acDelete) continue;
        cell.push_back(l.get());
        table->OwnLines.push_back(std::move(l));
      }
      scratch.Lines.clear();
    }
    // The pieces of paths the table is made of.
    for (uint32_t r : grid.HRules)
      if (!rules.H[r].Soft) ++takenPieces[rules.H[r].Path];
    for (uint32_t r : grid.VRules)
      if (!rules.V[r].Soft) ++takenPieces[rules.V[r].Path];
    for (uint32_t s : grid.Shades)
      if (!shadeTaken[s]) shadeTaken[s] = true, ++takenPieces[rules.Shades[s].Path];
    tables.push_back(std::move(table));
  }
  Page.UsedAsRule.resize(Page.Paths.size(), 0);
  for (size_t p = 0; p < rules.Pieces.size(); ++p)
    if (rules.Pieces[p] > 0 && takenPieces[p] >= rules.Pieces[p]) Page.UsedAsRule[p] = 1;
  std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a->Rect.Top < b->Rect.Top; });

  // The rest of the page, in slices above, between and below the tables
  // (tables in order of their top edge); a line beside a table goes below it.
  Page.Lines.clear();
  replay(Page, rest, false);
  std::vector<std::unique_ptr<TLine>> lines = std::move(Page.Lines);
  Page.Lines.clear();
  std::vector<std::vector<std::unique_ptr<TLine>>> slices(tables.size() + 1);
  for (auto& l : lines) {
    const double mid = l->Top - l->Height() / 2;
    size_t s = 0;
    while (s < tables.size() && mid >= tables[s]->Rect.Top) ++s;
    slices[s].push_back(std::move(l));
  }
  // Each slice's first line top and last line bottom (ink), for the space
  // around the tables.
  std::vector<std::pair<double, double>> extent(slices.size(), {0, 0});
  for (size_t s = 0; s < slices.size(); ++s) {
    double top = 1e300, bottom = -1e300;
    for (const auto& l : slices[s]) {
      top = std::min(top, l->Top - 0.8 * l->Height());
      bottom = std::max(bottom, l->Top + 0.25 * l->Height());
    }
    if (!slices[s].empty()) extent[s] = {top, bottom};
  }
  std::vector<std::unique_ptr<TvlFormatterHSection>> sections;
  std::vector<std::unique_ptr<TLine>> blocks;
  std::vector<size_t> tableSection(tables.size());
  for (size_t s = 0; s < slices.size(); ++s) {
    if (!slices[s].empty()) {
      Page.Lines = std::move(slices[s]);
      Page.SortLines();
      // Only the page's first line opens the page; below a table the text
      // follows the table.
      if (s > 0)
        for (auto& l : Page.Lines) l->First = false;
      Page.MergeBlocks();
      Page.AttachSignPieces();
      Page.OfferBlocks();
      if (!Page.Blocks.empty()) {
        Page.BuildSections();
        // The slice's last block is the page's last only below the last
        // table: above a table its section reaches down to it.
        if (s < tables.size() && !Page.Sections.empty()) {
          const TLine& b = *Page.Blocks.back();
          Page.Sections.back()->Rect.Extend(b.Top + b.Height(), b.Right(), b.Top, b.Left);
        }
        for (auto& sec : Page.Sections) sections.push_back(std::move(sec));
        for (auto& bl : Page.Blocks) blocks.push_back(std::move(bl));
      }
      Page.Sections.clear();
      Page.Blocks.clear();
      Page.Lines.clear();
    }
    if (s < tables.size()) {
      auto sec = std::make_unique<TvlFormatterHSection>(Page.Doc);
      sec->IsTable = true;
      sec->Rect = tables[s]->Rect;
      for (const auto& l : tables[s]->OwnLines)
        if (!l->Texts.empty()) {
          sec->Font = l->Texts.front()->Font;
          break;
        }
      sec->Table = std::move(tables[s]);
      tableSection[s] = sections.size();
      sections.push_back(std::move(sec));
    }
  }

  // The space around each table: the distance to the text above and below
  // it, less the filler paragraphs the page writes between sections.
  auto pageFillers = [&](double Gap) {
    std::vector<std::unique_ptr<TvlFormatterParagraph>> fillers;
    MakeFillerParagraphs(fillers, Page.Doc, Gap);
    double h = 0;
    if (fillers.size() > 1)
      for (const auto& f : fillers) h += f->LineSpacing;
    return h;
  };
  for (size_t t = 0; t < tableSection.size(); ++t) {
    const size_t i = tableSection[t];
    TvlFormatterHSection& sec = *sections[i];
    auto& table = static_cast<TvlFormatterTable&>(*sec.Table);
    const TvlFormatterHSection* prev = i > 0 ? sections[i - 1].get() : nullptr;
    const TvlFormatterHSection* next = i + 1 < sections.size() ? sections[i + 1].get() : nullptr;
    double above = table.Rect.Top - pg.TopMargin;
    if (prev) {
      above = table.Rect.Top - (prev->IsTable && prev->Table ? prev->Rect.Bottom : extent[t].second);
      if (sec.Rect.Top != 0 && prev->Rect.Bottom != 0) above -= pageFillers(sec.Rect.Top - prev->Rect.Bottom - 14);
    }
    table.SpaceBefore = std::max(0.0, above);
    if (next && !(next->IsTable && next->Table)) {
      double below = extent[t + 1].first - table.Rect.Bottom;
      if (next->Rect.Top != 0 && sec.Rect.Bottom != 0) below -= pageFillers(next->Rect.Top - sec.Rect.Bottom - 14);
      table.SpaceAfter = std::max(0.0, below);
    }
  }
  Page.Sections = std::move(sections);
  Page.Blocks = std::move(blocks);
  return true;
}
