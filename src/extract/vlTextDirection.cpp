#include "extract/vlTextDirection.h"

#include <cmath>

#include "pdf/content/PDState.h"

namespace {

// How far off a quarter turn a baseline may run and still count as on it;
// text set at other angles is left out of the count.
constexpr double kQuarterTolerance = 5;
// The share of a page's glyphs one turned direction must hold (4 in 5) for
// the page to be read turned.
constexpr size_t kTurnedShare[2] = {4, 5};

}  // namespace

TvlTextDirectionCounter::TvlTextDirectionCounter() {
  DrawsGlyphs = true;
  PlaysForms = true;
  UpsideDown = true;
}

void TvlTextDirectionCounter::StartPage(int, const TvlPDState& State) {
  FCount = {};
  FWidth = State.PageWidth;
  FHeight = State.PageHeight;
}

void TvlTextDirectionCounter::DrawGlyph(const TvlPDState& State, uint16_t Unicode, double X, double Y, double,
                                        double, std::string_view) {
  if (!State.Font || Unicode == u' ') return;
  // Only glyphs whose origin lies on the page count, as only they are read.
  double ux, uy, dx, dy;
  State.TextToUser(X, Y, ux, uy);
  State.CTM.Transform(ux, uy, dx, dy);
  if (!(dx >= 0 && dy >= 0 && dx <= FWidth && dy <= FHeight)) return;
  const TvlPDMatrix m = State.TextMatrix.Multiply(State.CTM);
  // Mirrored text reads no better on a page turned any way.
  if (m.a * m.d - m.b * m.c < 0) return;
  const double angle = std::atan2(m.b, m.a) * 180 / M_PI;
  if (!std::isfinite(angle)) return;
  const double quarters = angle / 90;
  const double nearest = std::round(quarters);
  if (std::fabs(quarters - nearest) * 90 > kQuarterTolerance) return;
  ++FCount[static_cast<size_t>((static_cast<long>(nearest) % 4 + 4) % 4)];
}

int TvlTextDirectionCounter::UprightingRotation() const {
  // The page is turned when the text of one turned direction leaves the
  // rest a small remainder (a running head, a page number): a page that
  // mixes upright text with turned blocks stays as it is shown, its turned
  // lines labels on it.
  const size_t total = FCount[0] + FCount[1] + FCount[2] + FCount[3];
  for (int q = 1; q < 4; ++q)
    if (FCount[static_cast<size_t>(q)] * kTurnedShare[1] > total * kTurnedShare[0]) return q * 90;
  return 0;
}
