// Pieces of a tall delimiter. Typesetters build a bracket, a parenthesis,
// a brace or an integral taller than any glyph from pieces stacked a few
// points apart (a top, an extension repeated, a bottom). Read as text each
// piece is a line of its own, and a matrix's brackets stack a dozen lines
// between its rows; drawn, the stack is the stroke a reader sees.
#pragma once

#include <vector>

#include "platform/vlGraphics.h"
#include "writer/vlDocumentWriter.h"

namespace vlfmt {

// Whether Ch is a piece of a stacked delimiter (the Unicode pieces and the
// private-use ones of the Symbol encoding's glyph names).
bool IsDelimiterPiece(WideChar Ch);

// The pieces drawn on a page, gathered into stacks (one delimiter each)
// and drawn as strokes once the page is complete: how far a stack reaches
// shows only in the spacing of all its pieces.
class TvlDelimiterStacks {
public:
  // A piece drawn at X (left, points) on the baseline B (points from the
  // page's top), Width wide, at Size points.
  void Add(WideChar Ch, double X, double B, double Width, double Size, TColor Color);
  std::vector<TvlDrawnPath> Paths() const;
  void Clear() { FStacks.clear(); }

private:
  struct Piece {
    WideChar Ch;
    double B;
  };
  struct Stack {
    double X, Width, Size;
    TColor Color;
    int Side;
    std::vector<Piece> Pieces;
  };
  std::vector<Stack> FStacks;
};

}  // namespace vlfmt
