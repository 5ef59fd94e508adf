#include "formatter/vlFormatterTables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterBidi.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterParagraphs.h"
#include "formatter/vlFormatterRender.h"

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

// The character width (percent) that keeps a cell's run within its width
// on the source page where the reader's font sets it wider: a cell's text
// that grows wraps inside its cell and makes the row taller. Text that
// fits is written as it is.
int NarrowedScale(const TvlFormatterText& Run, const WideString& Text) {
  const double source = Run.Right - Run.Left, natural = ExactWidth(Text, Run.Font);
  if (!(source > 0) || !(natural > 1.02 * source)) return 100;
  return static_cast<int>(std::clamp(std::floor(100 * source / natural), 67.0, 100.0));
}

// How wide a reader sets a line of a cell: its runs as narrowed, or its
// width on the page where that is wider.
double ReaderWidth(const TLine& Line) {
  double w = 0;
  for (const auto& run : Line.Texts) w += ExactWidth(run->Text, run->Font) * NarrowedScale(*run, run->Text) / 100.0;
  return std::max(w, Line.Right() - Line.Left);
}

// The font-fit check of a table line's first run; a handler's substitute
// size goes to the line's runs.
void FitTableLine(TvlFormatterTable& Table, const TLine& Line) {
  const TvlFormatterText* first = FirstRun(Line);
  if (!first) return;
  bool reduced = false;
  const int fitted = FitRunSize(Table.Context(), *first, reduced);
  if (!reduced) return;
  TvlFormatter* f = Table.Context().Formatter;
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
  table->SetContext(&Section.Context());
  TvlFormatterTable& t = *table;
  const double lm = Section.Context().Geometry.LeftMargin;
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
    t.ColumnRights.push_back((c + 1 < Section.Columns.size() ? Section.Columns[c + 1]->Rect.Left : box.Right) - lm);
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
        const TvlInkParams& ink = Context().P().Ink;
        const TvlTableParams& tp = Context().P().Tables;
        double top = 1e300, bottom = -1e300, size = 1;
        for (const TLine* l : cell) {
          const double em = FirstRun(*l) && FirstRun(*l)->Font.Size > 1 ? FirstRun(*l)->Font.Size : l->Height();
          size = std::max(size, em);
          top = std::min(top, l->Top - ink.CapHeight * em);
          bottom = std::max(bottom, l->Top + ink.Descender * em);
        }
        const TvlFormatterRect& box = Looks[i].Box;
        const double above = top - box.Top, below = box.Bottom - bottom;
        const double slack = std::max(tp.CenterSlack, tp.CenterSlackShare * (box.Bottom - box.Top));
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

// A row of a cell's runs, left to right as on the page, each with the text
// to write.
using TvlCellRow = std::vector<std::pair<const TvlFormatterText*, WideString>>;

// Writes Row in logical order, each piece in its run's font and width and
// with its direction; JoinSpace puts a space before it (the row continues
// the line before). -1 when nothing was written, else 1 when the text
// written ends with a space, 0 when not.
int WriteLogicalRow(TvlDocumentWriter& Writer, TvlRunLinks& Links, const TvlCellRow& Row, bool Rtl, bool JoinSpace) {
  std::vector<WideString> texts;
  for (const auto& r : Row) texts.push_back(r.second);
  std::vector<TvlLogicalPiece> pieces = LogicalPieces(texts, Rtl);
  if (pieces.empty()) return -1;
  if (JoinSpace) pieces.front().Text.insert(pieces.front().Text.begin(), u' ');
  for (const TvlLogicalPiece& p : pieces) {
    const TvlFormatterText& run = *Row[p.Source].first;
    Writer.SetFont(run.Font);
    Links.Run(run);
    Writer.SetTextDirection(p.Rtl);
    // Joined letters are measured in the forms the reader sets them in.
    const WideString& text = run.Text;
    Writer.WriteScaledText(p.Text, 0, 0,
                           NarrowedScale(run, HasJoiningScript(text) ? ArabicForms(LogicalText(text, Rtl)) : text));
  }
  Writer.SetTextDirection(false);
  return pieces.back().Text.back() == u' ' ? 1 : 0;
}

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
  const double lm = Context().Geometry.LeftMargin;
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
      TvlRunLinks links(Writer, Context().Page);
      // A cell with right-to-left text writes each row of its lines in
      // logical order once the row is complete.
      const bool bidi = std::any_of(cell.begin(), cell.end(), [](const TLine* l) { return LineHasRtl(*l); });
      const bool rtl = bidi && RightToLeftLines(cell);
      TvlCellRow row;
      auto flush = [&] {
        WriteLogicalRow(Writer, links, row, rtl, false);
        row.clear();
      };
      for (const TLine* line : cell) {
        const bool continued = prev && SideBySide(*prev, *line, TextHeight(*line) / 4);
        if (!continued) {
          if (bidi) flush();
          links.End();
          if (open) Writer.EndParagraph();
          double indent = line->Left - lm - cellLeft;
          if (indent < -2) indent = 0;
          const bool right = flushRight[c] == 2 || (flushRight[c] == 1 && IsFigure(line->GetWideLineText()));
          // The indent never leaves the line less room than the reader
          // needs to keep it whole.
          const double most =
              std::max(0.0, ColumnRights[c] - cellLeft - ReaderWidth(*line) - Context().P().Tables.CellSlack);
          if (right)
            CellParagraphFormat(tf, 1, 0, std::min(std::max(0.0, ColumnRights[c] + lm - line->Right()), most));
          else
            CellParagraphFormat(tf, 0, std::min(indent, most), 0);
          // A row set closer than its text's height (a listing, line under
          // line) keeps the source's distance: at the text's height every
          // row would push the rest of the page down a little more.
          const double pitch = RowPitch(r);
          tf.SetUseLineSpacing(pitch > 0);
          tf.SetLineSpacingAtLeast(false);
          tf.SetLineSpacing(pitch);
          const size_t i = r * static_cast<size_t>(ColumnCount) + static_cast<size_t>(c);
          Writer.TableSettings().CellVerticalAlignment = i < CellVAlign.size() ? CellVAlign[i] : vaTop;
          tf.SetRightToLeft(rtl);
          Writer.BeginCellParagraph(c, "");
          tf.SetRightToLeft(false);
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
          prevEnd = run->Right;
          if (bidi) {
            row.emplace_back(run.get(), std::move(text));
            continue;
          }
          links.Run(*run);
          Writer.WriteScaledText(text, 0, 0, NarrowedScale(*run, run->Text));
        }
        prev = line;
      }
      if (bidi) flush();
      links.End();
      if (open) Writer.EndParagraph();
      cellLeft = ColumnRights[c];
    }
  }
  Writer.EndTable();
  tf.SetUseLineSpacing(true);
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

std::vector<CellParagraph> CellParagraphs(const std::vector<TLine*>& Lines, const TvlFormatterRect& Box,
                                          const TvlLayoutParams& P) {
  std::vector<CellLine> visual;
  for (const TLine* l : Lines) {
    if (!visual.empty()) {
      CellLine& v = visual.back();
      const TLine& last = *v.Pieces.back();
      if (std::fabs(l->Top - v.Top) <= P.Ink.SameLine * std::max(v.Height, 1.0) ||
          SideBySide(last, *l, P.Blocks.SideBySide)) {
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
      if (run && v.Top - p.Top <= P.Tables.WrapPitch * std::max({p.Height, v.Height, 1.0})) {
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

double TvlFormatterTable::RowPitch(size_t R) const {
  if (R >= Rows.size() || R >= RowHeights.size()) return 0;
  int size = 0;
  for (const TCell& cell : Rows[R])
    for (const TvlFormatterTextLine* l : cell) {
      // Pieces of one line stand on its baseline; a second line needs room.
      if (l->Top != cell.front()->Top) return 0;
      for (const auto& run : l->Texts) size = std::max(size, std::abs(run->Font.Size));
    }
  // Sizes are whole points: a listing set at 7.5 points, line under line,
  // has rows 7.5 points apart and a size of 8.
  const double h = RowHeights[R];
  return size > 0 && h + 1 > size ? std::min(h, Context().P().Tables.AutoLineShare * size) : 0;
}

namespace {

// The source's distance between the baselines of a cell paragraph of
// several lines, to be set exactly where it is tighter than a reader's
// automatic spacing, which would make the cell, and its row, taller than
// the source's; 0 otherwise.
double ParagraphPitch(const CellParagraph& Para, const TvlLayoutParams& P) {
  if (Para.size() < 2) return 0;
  double size = 0;
  for (const CellLine& l : Para)
    for (const TLine* piece : l.Pieces)
      for (const auto& run : piece->Texts) size = std::max(size, std::fabs(static_cast<double>(run->Font.Size)));
  if (!(size > 0)) return 0;
  const double pitch = (Para.back().Top - Para.front().Top) / static_cast<double>(Para.size() - 1);
  if (!(pitch < P.Tables.AutoLineShare * size)) return 0;
  return std::max(pitch, P.Paragraphs.TightPitchEm * size);
}

}  // namespace

void TvlFormatterTable::RenderRuled(TvlDocumentWriter& Writer) {
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  const double lm = Context().Geometry.LeftMargin;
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
      for (const CellParagraph& p : CellParagraphs(cell, box, Context().P())) {
        // A cell spanning columns (a heading over them) sets its own text.
        const bool spans = c < ColumnRights.size() && box.Right - lm > ColumnRights[c] + 0.5;
        const uint8_t align = c < ColumnAlign.size() && !spans ? ColumnAlign[c] : CellAlignment(p, box);
        double left = 1e300, right = -1e300;
        for (const CellLine& l : p) left = std::min(left, l.Left), right = std::max(right, l.Right);
        const double cap = 0.4 * std::max(width, 0.0);
        // The indent never leaves the text less room than the reader needs
        // to keep the line whole.
        double wide = right - left;
        for (const CellLine& l : p) {
          double extra = 0;
          for (const TLine* piece : l.Pieces) extra += ReaderWidth(*piece) - (piece->Right() - piece->Left);
          wide = std::max(wide, l.Right - l.Left + extra);
        }
        const double most = std::max(0.0, width - wide - Context().P().Tables.CellSlack);
        CellParagraphFormat(tf, align, align == 0 ? std::min(std::clamp(left - box.Left, 0.0, cap), most) : 0,
                            align == 1 ? std::min(std::clamp(box.Right - right, 0.0, cap), most) : 0);
        double pitch = RowPitch(r);
        if (!(pitch > 0)) pitch = ParagraphPitch(p, Context().P());
        tf.SetUseLineSpacing(pitch > 0);
        tf.SetLineSpacingAtLeast(false);
        tf.SetLineSpacing(pitch);
        Writer.TableSettings().CellVerticalAlignment = CellVAlign[r * cols + c];
        bool bidi = false;
        std::vector<const TLine*> lines;
        for (const CellLine& l : p)
          for (const TLine* piece : l.Pieces) {
            bidi = bidi || LineHasRtl(*piece);
            lines.push_back(piece);
          }
        const bool rtl = bidi && RightToLeftLines(lines);
        tf.SetRightToLeft(rtl);
        Writer.BeginCellParagraph(static_cast<int>(c), "");
        tf.SetRightToLeft(false);
        TvlRunLinks links(Writer, Context().Page);
        bool endsWithSpace = true;
        for (const CellLine& l : p) {
          FitTableLine(*this, *l.Pieces.front());
          if (bidi) {
            // The line in logical order, its pieces a space apart; a line
            // that continues the one before starts with a space.
            TvlCellRow row;
            for (const TLine* piece : l.Pieces)
              for (const auto& run : piece->Texts) {
                WideString text = run->Text;
                if (&run == &piece->Texts.front() && !row.empty() && !row.back().second.empty() &&
                    row.back().second.back() != u' ' && !text.empty() && text.front() != u' ')
                  text.insert(text.begin(), u' ');
                row.emplace_back(run.get(), std::move(text));
              }
            const int ends = WriteLogicalRow(Writer, links, row, rtl, !endsWithSpace);
            if (ends >= 0) endsWithSpace = ends == 1;
            continue;
          }
          for (const TLine* piece : l.Pieces)
            for (const auto& run : piece->Texts) {
              WideString text = run->Text;
              if (&run == &piece->Texts.front() && !endsWithSpace) text.insert(text.begin(), u' ');
              if (text.empty()) continue;
              Writer.SetFont(run->Font);
              links.Run(*run);
              Writer.WriteScaledText(text, 0, 0, NarrowedScale(*run, run->Text));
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
