// Which way a page's text runs as a viewer shows the page: a device that
// only counts the page's visible glyphs by the quarter turn of their
// baseline. A page whose text nearly all runs one turned way (a landscape table
// set on a portrait sheet, a page whose /Rotate turns its content sideways)
// is then played once more turned back, so its text is laid out upright.
#pragma once

#include <array>
#include <cstddef>

#include "pdf/content/PDExportDevice.h"

class TvlTextDirectionCounter : public TvlPDExportDevice {
public:
  TvlTextDirectionCounter();

  void StartPage(int PageNumber, const TvlPDState& State) override;
  void DrawGlyph(const TvlPDState& State, uint16_t Unicode, double X, double Y, double DX, double DY,
                 std::string_view GlyphName) override;

  // Glyphs whose baseline runs at Quarter x 90 degrees anticlockwise.
  size_t Count(int Quarter) const { return FCount[static_cast<size_t>(Quarter & 3)]; }
  // The turn to add to the page's own /Rotate (clockwise, in degrees, as
  // /Rotate counts) that sets its text upright when nearly all of it runs
  // one turned way; else 0.
  int UprightingRotation() const;

private:
  std::array<size_t, 4> FCount{};
  double FWidth = 0, FHeight = 0;
};
