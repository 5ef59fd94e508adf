// Tables in the formatter. Two kinds reach the RTF writer as tables:
//
// - Bands of short row-aligned pieces that the table test accepts: their
//   columns become the table's columns, their lines are placed in rows.
// - Ruled tables (our extension): grids of rules and shaded cells found
//   among the page's painted paths (vlFormatterGrid). The text inside a
//   cell is collected on its own into the cell's lines; the cells carry the
//   sides and shading the page drew, and a missing rule merges cells. The
//   page is laid out around such tables, each one a section of its own; the
//   paths the tables are made of are not drawn again as shapes.
#pragma once

#include <memory>
#include <vector>

#include "formatter/vlFormatterElements.h"

class TvlFormatterTable : public TvlFormatterContent {
public:
  using TCell = std::vector<TvlFormatterTextLine*>;
  std::vector<std::vector<TCell>> Rows;
  std::vector<TvlVAlignment> CellVAlign;  // row-major
  int ColumnCount = 0;
  int RowCount = 0;
  std::vector<double> ColumnRights;  // relative to the page's left margin
  std::vector<double> RowHeights;

  // Ruled tables: what each cell (row-major) looks like and where it lies,
  // and the cells' own lines.
  struct TCellLook {
    TvlCellBorders Borders;
    bool Shaded = false;
    TColor Shade = clWhite;
    uint8_t Merge = cmNone;
    TvlFormatterRect Box;  // the whole merged cell, on the page
  };
  bool Ruled = false;
  std::vector<TCellLook> Looks;
  // Per column, the alignment its entries share (0 left, 1 right, 2
  // centred); empty when each cell's text tells its own.
  std::vector<uint8_t> ColumnAlign;
  // Blank space written before and after the table, for the distance to
  // the text above and below it that the page's filler paragraphs leave.
  double SpaceBefore = 0, SpaceAfter = 0;
  std::vector<std::unique_ptr<TvlFormatterTextLine>> OwnLines;

  explicit TvlFormatterTable(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterContent(ekTable, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterTable"; }
  void Layout() override;
  void Render(TvlDocumentWriter& Writer) override;
  // The exact line spacing of row R of a table whose cells hold a line each, where its height is at least the font size: the
  // row's height, at most the reader's automatic spacing (the row's height keeps the rest: a font whose own line is taller,
  // as Devanagari fonts' are, made the row taller than its source row); 0 otherwise.
  double RowPitch(size_t R) const;

private:
  void RenderPieces(TvlDocumentWriter& Writer);
  void RenderRuled(TvlDocumentWriter& Writer);
};

namespace vlfmt {

// Whether a multi-column section reads as a table (vlFormatterTables).
bool IsTableSection(const TvlFormatterHSection& Section);

// Makes the table of a section the table test accepted; false when no line
// was placed (the section stays as it was).
bool MakeSectionTable(TvlFormatterHSection& Section);

}  // namespace vlfmt
