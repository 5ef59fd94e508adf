// Which way a page's text runs as a viewer shows the page: its glyphs
// counted by the quarter turn of their baseline. A page whose text nearly
// all runs one turned way (a landscape table set on a portrait sheet, a page
// whose /Rotate turns its content sideways) is played once more turned back,
// so its text is laid out upright.
#pragma once

#include <array>
#include <cstddef>

#include "pdf/core/PDMatrix.h"

class TvlTextDirections {
public:
  void Clear() { FCount = {}; }
  // One glyph drawn through M (text space to the page, y up).
  void Add(const TvlPDMatrix& M);
  // Glyphs whose baseline runs at Quarter x 90 degrees anticlockwise.
  size_t Count(int Quarter) const { return FCount[static_cast<size_t>(Quarter & 3)]; }
  // The turn to add to the page's own /Rotate (clockwise, in degrees, as
  // /Rotate counts) that sets its text upright when nearly all of it runs
  // one turned way; else 0.
  int UprightingRotation() const;

private:
  std::array<size_t, 4> FCount{};
};
