#include "rtf/vlRTFTable.h"

#include <algorithm>
#include <cmath>

#include "rtf/vlRTFParagraph.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

namespace {

const char* PenStyleWord(TPenStyle Style) {
  switch (Style) {
    case psDash: return "\\brdrdash";
    case psDot: return "\\brdrdot";
    case psDashDot: return "\\brdrdashd";
    case psDashDotDot: return "\\brdrdashdd";
    default: return "\\brdrs";
  }
}

// The narrowest cell a boundary leaves, in twips: a reader drops or hides a
// cell whose boundary does not lie right of the one before it.
constexpr int64_t kMinCellTwips = 20;

// A border no thinner than a reader draws and no thicker than RTF allows.
int64_t BorderTwips(double Pixels, double TwipsPerPixel) {
  return std::clamp<int64_t>(Twips(Pixels, TwipsPerPixel), 1, 255);
}

}  // namespace

void TvlRTFCell::RenderDefinition(AnsiString& Text, double CellRight, const char* VMerge) const {
  const double t = TwipsPerPixel;
  static constexpr const char* kSides[4] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrr", "\\clbrdrb"};
  if (Ruled) {
    for (int i = 0; i < 4; ++i) {
      Text.append(kSides[i]);
      const TvlRTFCellSide& s = Sides[i];
      if (!s.Drawn || s.Style == psClear) continue;
      Text.append(PenStyleWord(s.Style));
      AppendWord(Text, "\\brdrw", BorderTwips(s.Width, t));
      if (s.ColorIndex > 0) AppendWord(Text, "\\brdrcf", s.ColorIndex);
    }
  } else {
    AnsiString words;
    if (Pen.Style != psClear) {
      words.append(PenStyleWord(Pen.Style));
      AppendWord(words, "\\brdrw", Twips(Pen.Width, t));
      // The pen's colour, which a border in black leaves out.
      if (PenColorIndex > 0 && ColorToRGB(Pen.Color) != clBlack) AppendWord(words, "\\brdrcf", PenColorIndex);
      if (Frame.Top) words.append("\\brdrt");
      if (Frame.Right) words.append("\\brdrr");
      if (Frame.Bottom) words.append("\\brdrb");
      if (Frame.Left) words.append("\\brdrl");
    }
    for (const char* side : kSides) Text.append(side).append(words);
  }
  // Shading. A solid brush is the cell's background colour: readers paint
  // full pattern shading ("\clshdng10000") black whatever its colour, which
  // hides the cell's text.
  switch (Brush.Style) {
    case bsSolid:
      Text.append("\\clshdng0");
      AppendWord(Text, "\\clcfpat", BrushColorIndex);
      AppendWord(Text, "\\clcbpat", BrushColorIndex);
      break;
    default: {
      const char* word = "\\clshdng0";
      switch (Brush.Style) {
        case bsHorizontal: word = "\\clbghoriz"; break;
        case bsVertical: word = "\\clbgvert"; break;
        case bsFDiagonal: word = "\\clbgfdiag"; break;
        case bsBDiagonal: word = "\\clbgbdiag"; break;
        case bsCross: word = "\\clbgcross"; break;
        case bsDiagCross: word = "\\clbgdcross"; break;
        default: break;
      }
      Text.append(word);
      AppendWord(Text, "\\clcfpat", BrushColorIndex);
      AppendWord(Text, "\\clcbpat", WhiteIndex);
      break;
    }
  }
  switch (VAlign) {
    case vaCenter: Text.append("\\clvertalc"); break;
    case vaBottom: Text.append("\\clvertalb"); break;
    default: Text.append("\\clvertalt"); break;
  }
  switch (HAlign) {
    case taRightJustify: Text.append("\\qr"); break;
    case taCenter: Text.append("\\qc"); break;
    default: Text.append("\\ql"); break;
  }
  Text.append(VMerge);
  AppendWord(Text, "\\cellx", Twips(CellRight, t));
  Text.append(CRLF);
}

namespace {

// The texts of the paragraphs of Cells, in order; a paragraph that renders
// nothing (it failed) is left out so the groups stay balanced.
void CollectParagraphs(const std::vector<const TvlRTFCell*>& Cells, std::vector<AnsiString>& Out) {
  for (const TvlRTFCell* c : Cells)
    for (const auto& p : c->Paragraphs.Items) {
      AnsiString s;
      p->RenderTo(s);
      if (!s.empty()) Out.push_back(std::move(s));
    }
}

void RenderCellText(AnsiString& Text, const std::vector<const TvlRTFCell*>& Cells) {
  std::vector<AnsiString> paragraphs;
  CollectParagraphs(Cells, paragraphs);
  Text.append(CRLF);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    Text.append(paragraphs[i]);
    Text.append(i + 1 < paragraphs.size() ? "\\par}" : "}");
  }
  Text.append("\\cell");
  Text.append(CRLF);
}

}  // namespace

void TvlRTFCell::RenderTo(AnsiString& Text) const { RenderCellText(Text, {this}); }

void TvlRTFTableItem::AddRow(int Cells, double Height) {
  std::vector<std::unique_ptr<TvlRTFCell>> row;
  row.reserve(static_cast<size_t>(std::max(Cells, 0)));
  for (int i = 0; i < Cells; ++i) row.push_back(std::make_unique<TvlRTFCell>(Header, TwipsPerPixel));
  Rows.push_back(std::move(row));
  RowHeights.push_back(Height);
  RowCount = static_cast<int>(Rows.size());
}

TvlRTFCell* TvlRTFTableItem::Cell(int Row, int Index) const {
  if (Row < 0 || Row >= static_cast<int>(Rows.size())) return nullptr;
  const auto& row = Rows[static_cast<size_t>(Row)];
  if (Index < 0 || Index >= static_cast<int>(row.size())) return nullptr;
  return row[static_cast<size_t>(Index)].get();
}

void TvlRTFTableItem::RenderTo(AnsiString& Text) const {
  const double t = TwipsPerPixel;
  Text.append(CRLF);
  // Inside the table, paragraph and cell marks are set at a point: an empty
  // cell, or a cell's last mark, at the document's default size would make
  // a row of small text taller than the row it stands for.
  Text.append("{\\fs2");
  const int64_t left = Twips(Left, t);
  for (size_t i = 0; i < Rows.size(); ++i) {
    const auto& row = Rows[i];
    // The cells stand in the page's order, left to right: a reader would
    // turn a row of right-to-left paragraphs over unless told otherwise.
    const bool rtl = std::any_of(row.begin(), row.end(), [](const auto& cell) {
      return cell && std::any_of(cell->Paragraphs.Items.begin(), cell->Paragraphs.Items.end(), [](const auto& e) {
               const auto* p = dynamic_cast<const TvlRTFParagraph*>(e.get());
               return p && p->Item.TextFormatting.RightToLeft;
             });
    });
    // Row heights are minimum heights: a row of exact height cuts off the
    // text of a cell that a reader sets a little larger than the page did.
    Text.append("\\pard\\trowd\\trql");
    if (rtl) Text.append("\\ltrrow");
    AppendWord(Text, "\\trrh", std::llabs(Twips(i < RowHeights.size() ? RowHeights[i] : 0, t)));
    AppendWord(Text, "\\trleft", left);
    Text.append(CRLF);

    // Cells that continue the cell to their left are folded into it.
    struct Visible {
      const TvlRTFCell* Anchor;
      std::vector<const TvlRTFCell*> Parts;
      size_t Column;
    };
    std::vector<Visible> cells;
    for (size_t c = 0; c < row.size(); ++c) {
      const TvlRTFCell* cell = row[c].get();
      if ((cell->Merge & cmLeft) && !cells.empty())
        cells.back().Parts.push_back(cell);
      else
        cells.push_back({cell, {cell}, c});
    }
    int64_t previous = left;
    for (const Visible& v : cells) {
      const TvlRTFCell* last = v.Parts.back();
      // Boundaries in twips, each right of the one before.
      double right = last->Right;
      if (Twips(right, t) <= previous) right = (previous + kMinCellTwips) / t;
      previous = Twips(right, t);
      const char* vmerge = "";
      if (v.Anchor->Merge & cmUp) {
        vmerge = "\\clvmrg";
      } else if (i + 1 < Rows.size()) {
        const TvlRTFCell* below = Cell(static_cast<int>(i + 1), static_cast<int>(v.Column));
        if (below && (below->Merge & cmUp)) vmerge = "\\clvmgf";
      }
      if (v.Parts.size() == 1) {
        v.Anchor->RenderDefinition(Text, right, vmerge);
      } else {
        // The joined cell takes the right side of its last part.
        TvlRTFCell joined(Header, t);
        joined.Ruled = v.Anchor->Ruled;
        for (int s = 0; s < 4; ++s) joined.Sides[s] = v.Anchor->Sides[s];
        joined.Sides[2] = last->Sides[2];
        joined.Pen.Assign(v.Anchor->Pen);
        joined.Frame.Assign(v.Anchor->Frame);
        joined.Brush.Assign(v.Anchor->Brush);
        joined.BrushColorIndex = v.Anchor->BrushColorIndex;
        joined.WhiteIndex = v.Anchor->WhiteIndex;
        joined.PenColorIndex = v.Anchor->PenColorIndex;
        joined.VAlign = v.Anchor->VAlign;
        joined.HAlign = v.Anchor->HAlign;
        joined.RenderDefinition(Text, right, vmerge);
      }
    }
    for (const Visible& v : cells) RenderCellText(Text, v.Parts);
    // No paragraph opened between the last \cell and \row: pandoc takes
    // one for the start of the text after the table and drops it there, and
    // AbiWord gives every row a blank line for it.
    Text.append("\\row ");
  }
  Text.append("\\pard}");
  Text.append(CRLF);
}
