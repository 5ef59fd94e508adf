#include "extract/vlTextDirection.h"

#include <cmath>

namespace {

// How far off a quarter turn a baseline may run and still count as on it;
// text set at other angles is left out of the count.
constexpr double kQuarterTolerance = 5;
// The share of a page's glyphs one turned direction must hold (4 in 5) for
// the page to be read turned.
constexpr size_t kTurnedShare[2] = {4, 5};
// Turned glyphs a page needs besides (a couple of lines): a figure whose
// only text is a sideways axis title or caption keeps its shape.
constexpr size_t kMinTurnedGlyphs = 100;

}  // namespace

void TvlTextDirections::Add(const TvlPDMatrix& M) {
  // Mirrored text reads no better on a page turned any way.
  if (M.a * M.d - M.b * M.c < 0) return;
  const double angle = std::atan2(M.b, M.a) * 180 / M_PI;
  if (!std::isfinite(angle)) return;
  const double quarters = angle / 90;
  const double nearest = std::round(quarters);
  if (std::fabs(quarters - nearest) * 90 > kQuarterTolerance) return;
  ++FCount[static_cast<size_t>((static_cast<long>(nearest) % 4 + 4) % 4)];
}

int TvlTextDirections::UprightingRotation() const {
  // The page is turned when the text of one turned direction leaves the
  // rest a small remainder (a running head, a page number): a page that
  // mixes upright text with turned blocks stays as it is shown, its turned
  // lines labels on it.
  const size_t total = FCount[0] + FCount[1] + FCount[2] + FCount[3];
  for (int q = 1; q < 4; ++q)
    if (FCount[static_cast<size_t>(q)] >= kMinTurnedGlyphs &&
        FCount[static_cast<size_t>(q)] * kTurnedShare[1] > total * kTurnedShare[0])
      return q * 90;
  return 0;
}
