// The page's layout from its collected glyphs to the writer, pass by pass:
// tables first, then the same flow passes for every stretch of text around
// them, the running head and foot once, placing, and rendering.
#include <algorithm>
#include <cmath>
#include <string>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterDrawing.h"
#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterFigures.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterTableRegions.h"
#include "formatter/vlFormatterTables.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

namespace {

// Gives a ruled table the text that stands beside it, down its height and
// clear of it on one side, as a column of one unruled cell spanning its
// rows: a column of prose next to a table (a table in one column of a
// two-column page, notes left of a table) reads beside it, not below it.
// Nothing moves when text also stands on the table's other side or within
// its width, or when the column would be narrower than a few words.
bool TakeBeside(TvlFormatterTable& T, std::vector<std::unique_ptr<TLine>>& From, const TvlLayoutContext& Ctx) {
  const TvlFormatterRect r = T.Rect;
  if (!T.Ruled || T.Rows.empty() || T.ColumnCount < 1) return false;
  const size_t cols = static_cast<size_t>(T.ColumnCount), rows = T.Rows.size();
  if (T.Looks.size() != rows * cols) return false;
  // Only a table the page draws (rules or shading) stands apart from the
  // text around it; one read from aligned text is no more than that text.
  if (std::none_of(T.Looks.begin(), T.Looks.end(), [](const TvlFormatterTable::TCellLook& k) {
        return k.Shaded || k.Borders.Left.Drawn || k.Borders.Top.Drawn || k.Borders.Right.Drawn || k.Borders.Bottom.Drawn;
      }))
    return false;
  auto within = [&](const TLine& l) {
    const double mid = l.Top - l.Height() / 2;
    return mid >= r.Top && mid <= r.Bottom;
  };
  bool left = false, right = false;
  double lo = 1e300, hi = -1e300;
  std::vector<const TLine*> beside;
  for (const auto& l : From) {
    if (!within(*l)) continue;
    beside.push_back(l.get());
    if (l->Right() <= r.Left)
      left = true;
    else if (l->Left >= r.Right)
      right = true;
    else
      return false;
    lo = std::min(lo, l->Left);
    hi = std::max(hi, l->Right());
  }
  if (left == right) return false;
  std::stable_sort(beside.begin(), beside.end(), [](const TLine* a, const TLine* b) { return a->Top < b->Top; });
  for (size_t k = 1; k < beside.size(); ++k)
    if (beside[k]->Top - beside[k - 1]->Top > Ctx.P().Tables.BesidePitch * std::max(beside[k - 1]->Height(), 1.0))
      return false;
  const TvlFormatterRect box =
      left ? TvlFormatterRect(lo, r.Top, r.Left, r.Bottom) : TvlFormatterRect(r.Right, r.Top, hi, r.Bottom);
  if (!(box.Right - box.Left >= kMinColumnWidth)) return false;
  // Prose is a few lines that fill their column: most run across half of
  // it or more (a title, a formula's pieces, a drawing's labels do not).
  const auto wide = std::count_if(beside.begin(), beside.end(), [&](const TLine* l) {
    return 2 * (l->Right() - l->Left) >= box.Right - box.Left;
  });
  if (beside.size() < 3 || 2 * static_cast<size_t>(wide) < beside.size()) return false;
  // The new column comes first (text on the left) or last.
  const size_t at = left ? 0 : cols;
  std::vector<TvlFormatterTable::TCellLook> looks;
  for (size_t row = 0; row < rows; ++row) {
    T.Rows[row].resize(cols);
    for (size_t c = 0; c <= cols; ++c) {
      if (c == at) {
        TvlFormatterTable::TCellLook look;
        look.Box = box;
        look.Merge = row == 0 ? cmNone : cmUp;
        looks.push_back(look);
        continue;
      }
      const size_t k = row * cols + (c > at ? c - 1 : c);
      looks.push_back(T.Looks[k]);
    }
  }
  T.Looks = std::move(looks);
  for (size_t row = 0; row < rows; ++row)
    T.Rows[row].insert(T.Rows[row].begin() + static_cast<std::ptrdiff_t>(at), TvlFormatterTable::TCell{});
  if (!T.ColumnAlign.empty()) T.ColumnAlign.insert(T.ColumnAlign.begin() + static_cast<std::ptrdiff_t>(at), 0);
  T.ColumnRights.insert(T.ColumnRights.begin() + static_cast<std::ptrdiff_t>(at), box.Right - Ctx.Geometry.LeftMargin);
  ++T.ColumnCount;
  if (left) T.Left = std::min(T.Left, box.Left);
  T.Rect.Left = std::min(T.Rect.Left, box.Left);
  T.Rect.Right = std::max(T.Rect.Right, box.Right);
  std::vector<std::unique_ptr<TLine>> rest;
  for (auto& l : From) {
    if (within(*l)) {
      T.Rows[0][at].push_back(l.get());
      T.OwnLines.push_back(std::move(l));
    } else {
      rest.push_back(std::move(l));
    }
  }
  From = std::move(rest);
  return true;
}

}  // namespace

TvlFormatterPage::TvlFormatterPage(TvlDocumentWriter* ADoc) : TvlFormatterElement(ekPage, ADoc) {
  OwnContext.Page = this;
  SetContext(&OwnContext);
}

void TvlFormatterPage::Layout() {
  if (Settings) OwnContext.Geometry = TvlPageGeometry::From(*Settings);
  OwnContext.Mode = FormattingMode();
  SortLines();
  // The page's whole text, tables' included, decides which images it runs into.
  MarkImagesOverlappingText();
  // Figures are looked for twice. Among all the paths, a grid's rules too,
  // they tell which small grids are part of a drawing (a node of a graph
  // drawn as a little table); once the tables have taken their rules, the
  // rest tell where labels stand on a drawing: a chart beside a ruled
  // table is a figure, the table is not.
  Figures = FigureRegions(Paths, {}, Context().Geometry);
  std::vector<TvlFlowSlice> slices = SliceAroundTables();
  Figures = FigureRegions(Paths, UsedAsRule, Context().Geometry);
  {
    std::vector<const TLine*> text;
    for (const TvlFlowSlice& s : slices)
      for (const auto& l : s.Lines) text.push_back(l.get());
    const std::vector<TvlFormatterRect> drawn = GlyphFigureRegions(text);
    if (Context().Tracing() && !drawn.empty())
      Context().Note("figures drawn with glyphs: " + std::to_string(drawn.size()));
    Figures.insert(Figures.end(), drawn.begin(), drawn.end());
  }
  for (TvlFlowSlice& s : slices) TakeFigureLabels(Figures, s.Lines, FigureLabels);
  // The text left beside a table, figures' labels aside, joins it.
  for (size_t s = 0; s + 1 < slices.size(); ++s)
    if (slices[s].Table && TakeBeside(static_cast<TvlFormatterTable&>(*slices[s].Table), slices[s + 1].Lines, Context()) &&
        Context().Tracing())
      Context().Note("table " + std::to_string(s + 1) + ": the text beside it, a column of its own");
  if (Context().Tracing() && !FigureLabels.empty())
    Context().Note("figure labels: " + std::to_string(FigureLabels.size()) + " line(s) in boxes on " +
                   std::to_string(Figures.size()) + " figure(s)");
  for (size_t s = 0; s < slices.size(); ++s) MakeBlocks(slices[s], s == 0);
  SplitRunningLines(slices);
  MakeSections(slices);
  for (auto& s : Sections) s->Layout();
  PlaceParagraphs();
  if (Context().Formatter) Context().Formatter->PageLaidOut(*this);
  if (Doc) Render(*Doc);
}

std::vector<TvlFormatterPage::TvlFlowSlice> TvlFormatterPage::SliceAroundTables() {
  std::vector<TvlFlowSlice> slices(1);
  TvlTableRegions regions;
  if (!FindTableRegions(Context(), *this, regions)) {
    slices[0].Lines = std::move(Lines);
    Lines.clear();
    return slices;
  }
  UsedAsRule = std::move(regions.UsedAsRule);
  // The rest of the page collected again without the tables' text; a line
  // beside a table goes below it.
  Lines.clear();
  CollectGlyphs(regions.Collector, *this, *this, regions.Rest);
  const auto& tables = regions.Tables;
  slices.resize(tables.size() + 1);
  for (auto& l : Lines) {
    const double mid = l->Top - l->Height() / 2;
    size_t s = 0;
    while (s < tables.size() && mid >= tables[s]->Rect.Top) ++s;
    slices[s].Lines.push_back(std::move(l));
  }
  Lines.clear();
  for (size_t t = 0; t < tables.size(); ++t) {
    if (Context().Tracing())
      Context().Note("table " + std::to_string(t + 1) + ": " + std::to_string(tables[t]->RowCount) + " x " +
                     std::to_string(tables[t]->ColumnCount) + ", a section of its own");
    slices[t].Table = std::move(regions.Tables[t]);
  }
  return slices;
}

void TvlFormatterPage::MakeBlocks(TvlFlowSlice& Slice, bool PageTop) {
  Lines = std::move(Slice.Lines);
  SortLines();
  // Only the page's first line opens the page; below a table the text
  // follows the table.
  if (!PageTop)
    for (auto& l : Lines) l->First = false;
  MergeBlocks();
  AttachSignPieces();
  OfferBlocks();
  Slice.Blocks = std::move(Blocks);
  Blocks.clear();
  Lines.clear();
}

void TvlFormatterPage::MakeSections(std::vector<TvlFlowSlice>& Slices) {
  Sections.clear();
  const bool tables = Slices.size() > 1;
  for (TvlFlowSlice& slice : Slices) {
    // A page without tables has a section even when it has no text.
    if (!tables || !slice.Blocks.empty()) {
      const size_t first = Sections.size();
      BuildSections(slice.Blocks, Sections);
      // Above a table the slice's section reaches down to its last block.
      if (slice.Table && Sections.size() > first && !slice.Blocks.empty()) {
        const TLine& b = *slice.Blocks.back();
        Sections.back()->Rect.Extend(b.Top + b.Height(), b.Right(), b.Top, b.Left);
      }
    }
    for (auto& b : slice.Blocks) Blocks.push_back(std::move(b));
    if (!slice.Table) continue;
    auto sec = std::make_unique<TvlFormatterHSection>(Doc);
    sec->SetContext(&Context());
    sec->IsTable = true;
    sec->Rect = slice.Table->Rect;
    for (const auto& l : static_cast<TvlFormatterTable&>(*slice.Table).OwnLines)
      if (!l->Texts.empty()) {
        sec->Font = l->Texts.front()->Font;
        break;
      }
    slice.Table->SetContext(&Context());
    sec->Table = std::move(slice.Table);
    Sections.push_back(std::move(sec));
  }
}

void TvlFormatterPage::Render(TvlDocumentWriter& Writer) {
  const TvlPageGeometry& g = Context().Geometry;
  // The running head and foot, then the page's drawing (behind the text,
  // in the header's layer, after the head so that its one-point anchor does
  // not push the head down).
  PlaceBookmarks();
  RenderRunning(Writer);
  WriteShapes(Context(), Writer, Paths, UsedAsRule);
  // Turned text boxes are anchored ahead of the body: a reader puts a box
  // on the page of its anchor, and the end of a long page's body can fall
  // on the next page.
  std::vector<TvlDoubleRect> figures;
  for (const TvlFormatterRect& f : Figures) figures.push_back({f.Left, f.Top, f.Right, f.Bottom});
  Drawing.WriteTurnedText(Writer, figures);
  WriteFigureLabels(Writer, FigureLabels);
  // Pictures stand relative to the text area, anchored to the paragraph
  // that follows them: the page's first.
  RenderImages(Writer);
  for (size_t k = 0; k < Sections.size(); ++k) {
    TvlFormatterHSection& s = *Sections[k];
    // Text after a band flows in one column again.
    if (k >= 1 && Sections[k - 1]->IsBand() && !s.IsBand())
      Writer.BeginSection(1, 100, TvlColumnSpecs{TvlColumnSpec{0, g.Width - g.LeftMargin - g.RightMargin}});
    s.Render(Writer);
  }
  // A page that ends with a table ends with a paragraph of a point: the
  // page's end would otherwise be a paragraph in the reader's default size
  // below the table, which on a page filled to its foot goes to a page of
  // its own and takes the table's last row with it.
  if (!Sections.empty() && !Sections.back()->IsBand() && !Sections.back()->Contents.empty() &&
      Sections.back()->Contents.back()->Kind == ekTable)
    WritePointParagraph(Writer);
  Drawing.WriteFlowLines(Writer, INFINITY, g.LeftMargin);
}
