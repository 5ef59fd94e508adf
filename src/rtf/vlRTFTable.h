// Tables: rows of cells, each cell holding paragraphs. Lengths in pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vlGraphics.h"
#include "rtf/vlRTFElement.h"
#include "writer/vlDocumentWriter.h"
#include "writer/vlWriterClasses.h"

class TvlRTFHeader;

// One side of a cell drawn as a rule (our extension for ruled tables).
struct TvlRTFCellSide {
  bool Drawn = false;
  double Width = 0;  // pixels
  int ColorIndex = 0;  // RTF colour number, 0 for the automatic colour
  TPenStyle Style = psSolid;
};

class TvlRTFCell : public TvlRTFElement {
public:
  TvlRTFCell(const TvlRTFHeader* Header, double TwipsPerPixel) : Header(Header), TwipsPerPixel(TwipsPerPixel) {
    Brush.Color = clWhite;
    Brush.Style = bsClear;
  }

  double Value = 0;  // stored, not written
  int ParagraphCount = 0;
  TAlignment HAlign = taLeftJustify;
  TPen Pen;  // the border
  TvlRTFElements Paragraphs;
  TvlFrame Frame;  // sides whose border is suppressed
  TBrush Brush;    // the shading
  const TvlRTFHeader* Header;
  double Right = 0;
  TvlVAlignment VAlign = vaTop;
  double TwipsPerPixel;

  // Colour numbers of the brush and of white, registered when the cell got
  // its brush (the header is written before the body).
  int BrushColorIndex = 0;
  int WhiteIndex = 0;
  int PenColorIndex = 0;
  // Our extensions: the four sides as ruled (used instead of Pen and Frame
  // when set) and how the cell continues a neighbour (cmLeft, cmUp).
  bool Ruled = false;
  TvlRTFCellSide Sides[4];  // left, top, right, bottom
  uint8_t Merge = cmNone;

  // The cell definition: borders, shading, alignment and boundary; VMerge is
  // the vertical merge word ("" for none).
  void RenderDefinition(AnsiString& Text, double Right, const char* VMerge) const;
  // The cell's paragraphs and its "\cell".
  void RenderTo(AnsiString& Text) const override;
};

class TvlRTFTableItem : public TvlRTFElement {
public:
  TvlRTFTableItem(const TvlRTFHeader* Header, double TwipsPerPixel) : Header(Header), TwipsPerPixel(TwipsPerPixel) {}

  std::vector<std::vector<std::unique_ptr<TvlRTFCell>>> Rows;
  double Left = 0;
  const TvlRTFHeader* Header;
  double Width = 0;  // not written
  int RowCount = 0;
  std::vector<double> RowHeights;
  double TwipsPerPixel;

  // Appends a row of Cells new cells, Height pixels high.
  void AddRow(int Cells, double Height);
  TvlRTFCell* Cell(int Row, int Index) const;
  void RenderTo(AnsiString& Text) const override;
};
