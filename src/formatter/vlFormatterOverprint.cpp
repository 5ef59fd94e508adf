#include "formatter/vlFormatterOverprint.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vlfmt {

namespace {

// How far a copy may stand from the glyph it repeats, as shares of the
// advance and of the font size: fake bold moves by a fraction of a point,
// while the next glyph of a word, even kerned tight, is most of an advance
// on. Closer than the least offset, a copy is the same ink again.
constexpr double kCopyAdvanceShare = 0.3;
constexpr double kCopySizeShare = 0.3;
constexpr double kSamePlaceShare = 0.005;

double SizeOrDefault(int Size) { return Size > 0 ? Size : 10.0; }

// Positions whose cells fit the keys (anything on a page does).
bool Usable(double X, double Y, int Size) {
  const double limit = 1e12 * SizeOrDefault(Size);
  return std::isfinite(X) && std::isfinite(Y) && std::fabs(X) < limit && std::fabs(Y) < limit;
}

}  // namespace

size_t TvlOverprintFilter::KeyHash::operator()(const Key& K) const {
  size_t h = std::hash<uint64_t>()(static_cast<uint64_t>(K.Cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(K.Cy));
  return h ^ (static_cast<size_t>(K.Ch) << 16) ^ static_cast<size_t>(K.Size);
}

double TvlOverprintFilter::Cell(int Size) { return kCopySizeShare * SizeOrDefault(Size); }

bool TvlOverprintFilter::IsCopy(WideChar Ch, int Size, double X, double Y, double Advance, bool ContinuesString) {
  const bool copying = FCopying;
  FCopying = false;
  if (Ch == u' ' && !(ContinuesString && copying)) return false;
  if (!Usable(X, Y, Size)) return false;
  const double cell = Cell(Size);
  // The reach never passes one cell, so the cells around the glyph's own
  // hold every candidate.
  const double reach = std::min(cell, kCopyAdvanceShare * (Advance > 0 ? Advance : SizeOrDefault(Size) / 2));
  const auto cx = static_cast<int64_t>(std::floor(X / cell)), cy = static_cast<int64_t>(std::floor(Y / cell));
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy) {
      auto range = FSeen.equal_range(Key{Ch, Size, cx + dx, cy + dy});
      for (auto it = range.first; it != range.second; ++it) {
        const double ox = std::fabs(X - it->second.X), oy = std::fabs(Y - it->second.Y);
        if (ox > reach || oy > reach) continue;
        if (std::max(ox, oy) > kSamePlaceShare * SizeOrDefault(Size)) {
          if (it->second.Where.Run >= 0) FBoldRuns.insert(it->second.Where.Run);
          if (it->second.Where.Glyph != SIZE_MAX) FBoldGlyphs.insert(it->second.Where.Glyph);
        }
        FCopying = true;
        return true;
      }
    }
  return false;
}

void TvlOverprintFilter::Add(WideChar Ch, int Size, double X, double Y, Placed Where) {
  if (!Usable(X, Y, Size)) return;
  const double cell = Cell(Size);
  FSeen.emplace(Key{Ch, Size, static_cast<int64_t>(std::floor(X / cell)), static_cast<int64_t>(std::floor(Y / cell))},
                Seen{X, Y, Where});
}

void TvlOverprintFilter::Clear() {
  FSeen.clear();
  FBoldRuns.clear();
  FBoldGlyphs.clear();
  FCopying = false;
}

}  // namespace vlfmt
