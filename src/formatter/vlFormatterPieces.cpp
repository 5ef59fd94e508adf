/*
 * Rebuilds tall delimiters (parentheses, brackets, braces and integrals typeset as stacked pieces,
 * each under two code points) as single filled paths. Add files each piece into a stack at the
 * same x and side whose last baseline lies just above it, or else opens a new stack. Paths then
 * derives each stack's top and bottom from the gaps between its baselines and draws one vertical
 * stroke, plus inward ticks at a bracket's ends. Pieces of one stack must be added top to bottom,
 * since a piece joins a stack only below its last baseline.
 */
#include "formatter/vlFormatterPieces.h"

#include <algorithm>
#include <cmath>

namespace vlfmt {

namespace {

enum class Side { Left, Right, Middle };
enum class End { None, Top, Bottom };

struct PieceShape {
  Side side = Side::Middle;
  End end = End::None;
  bool bracket = false;
};

// Gives a glyph's side, which end it forms and whether it is a square bracket; returns false and
// leaves S unchanged for any other glyph.
bool ShapeOf(WideChar Ch, PieceShape& S) {
  switch (Ch) {
    case 0x239B: case 0xF8EB: S = {Side::Left, End::Top, false}; return true;      // paren upper
    case 0x239C: case 0xF8EC: S = {Side::Left, End::None, false}; return true;     // paren extension
    case 0x239D: case 0xF8ED: S = {Side::Left, End::Bottom, false}; return true;   // paren lower
    case 0x239E: case 0xF8F6: S = {Side::Right, End::Top, false}; return true;
    case 0x239F: case 0xF8F7: S = {Side::Right, End::None, false}; return true;
    case 0x23A0: case 0xF8F8: S = {Side::Right, End::Bottom, false}; return true;
    case 0x23A1: case 0xF8EE: S = {Side::Left, End::Top, true}; return true;       // bracket upper
    case 0x23A2: case 0xF8EF: S = {Side::Left, End::None, true}; return true;
    case 0x23A3: case 0xF8F0: S = {Side::Left, End::Bottom, true}; return true;
    case 0x23A4: case 0xF8F9: S = {Side::Right, End::Top, true}; return true;
    case 0x23A5: case 0xF8FA: S = {Side::Right, End::None, true}; return true;
    case 0x23A6: case 0xF8FB: S = {Side::Right, End::Bottom, true}; return true;
    // Brace pieces, ends included, get no End, so Paths never adds ticks to a brace.
    case 0x23A7: case 0xF8F1: case 0x23A8: case 0xF8F2: case 0x23A9: case 0xF8F3:  // left brace
      S = {Side::Left, End::None, false}; return true;
    case 0x23AB: case 0xF8FC: case 0x23AC: case 0xF8FD: case 0x23AD: case 0xF8FE:  // right brace
      S = {Side::Right, End::None, false}; return true;
    case 0x23AA: case 0xF8F4:  // brace extension
    case 0x23AE: case 0xF8F5:  // integral extension
    case 0x2320: case 0x2321:  // integral halves
      S = {Side::Middle, End::None, false}; return true;
    default: return false;
  }
}

// Appends one closed rectangle, corners in the order top-left, top-right, bottom-right,
// bottom-left.
void AddRect(TvlDrawnPath& P, double L, double T, double R, double B) {
  P.Verbs.insert(P.Verbs.end(), {pvMoveTo, pvLineTo, pvLineTo, pvLineTo, pvClose});
  P.Points.insert(P.Points.end(), {{L, T}, {R, T}, {R, B}, {L, B}});
}

}  // namespace

bool IsDelimiterPiece(WideChar Ch) {
  PieceShape s;
  return ShapeOf(Ch, s);
}

void TvlDelimiterStacks::Add(WideChar Ch, double X, double B, double Width, double Size, TColor Color) {
  constexpr size_t kMaxStacks = 2000;
  PieceShape s;
  if (!ShapeOf(Ch, s)) return;
  // A size of zero or less counts as 10.
  const double size = Size > 0 ? Size : 10;
  const int side = static_cast<int>(s.side);
  // Newest stacks are searched first. A piece joins one with the same side, an x within 0.5 and a
  // baseline below the last by less than 2.5 sizes; at size 10, gaps under 25 join.
  for (auto it = FStacks.rbegin(); it != FStacks.rend(); ++it) {
    const double gap = B - it->Pieces.back().B;
    if (it->Side == side && std::fabs(it->X - X) < 0.5 && gap > 0 && gap < 2.5 * size) {
      // Past 1000 pieces a matching glyph is still taken, but not stored.
      if (it->Pieces.size() < 1000) it->Pieces.push_back({Ch, B});
      return;
    }
  }
  // Past kMaxStacks new stacks are dropped; a missing width becomes half the size.
  if (FStacks.size() < kMaxStacks) FStacks.push_back({X, Width > 0 ? Width : 0.5 * size, size, Color, side, {{Ch, B}}});
}

std::vector<TvlDrawnPath> TvlDelimiterStacks::Paths() const {
  std::vector<TvlDrawnPath> paths;
  for (const Stack& k : FStacks) {
    const std::vector<Piece>& p = k.Pieces;
    double top, bottom;
    // A lone piece spans 0.35 size above and below its baseline.
    if (p.size() == 1) {
      top = p[0].B - 0.35 * k.Size;
      bottom = p[0].B + 0.35 * k.Size;
    } else {
      // The end pieces are taller than the extension between them: where
      // the first gap is the wider one the pieces hang below their
      // baselines (the first gap is the top piece's height), where the
      // last is, they stand on them.
      const double first = p[1].B - p[0].B, last = p.back().B - p[p.size() - 2].B;
      if (first > last + 0.5) {
        top = p[0].B;
        bottom = p.back().B + first;
      } else if (last > first + 0.5) {
        top = p[0].B - last;
        bottom = p.back().B;
      } else {
        // With even gaps the span reaches half a gap past each end: baselines 100, 110 and 120
        // give top 95 and bottom 125.
        top = p[0].B - first / 2;
        bottom = p.back().B + first / 2;
      }
    }
    PieceShape head, tail;
    ShapeOf(p.front().Ch, head);
    ShapeOf(p.back().Ch, tail);
    TvlDrawnPath path;
    path.Filled = true;
    path.FillColor = k.Color;
    // The stroke is 5% of the size but at least 0.4. The first piece alone sets side and bracket,
    // placing the stroke at 0.35 (bracket) or 0.45 of the width on the left, mirrored on the
    // right.
    const double stroke = std::max(0.4, 0.05 * k.Size), w = k.Width;
    double x = k.X + w / 2;
    if (head.side == Side::Left) x = k.X + (head.bracket ? 0.35 : 0.45) * w;
    if (head.side == Side::Right) x = k.X + (head.bracket ? 0.65 : 0.55) * w;
    double left = x - stroke / 2, right = x + stroke / 2;
    AddRect(path, left, top, right, bottom);
    // A bracket's ends turn towards what it encloses.
    const double reach = 0.3 * w;
    // Each tick reaches 0.3 of the width inward and widens the bounds to cover it.
    auto tick = [&](double y) {
      if (head.side == Side::Left) {
        AddRect(path, x - stroke / 2, y, x + reach, y + stroke);
        right = std::max(right, x + reach);
      } else {
        AddRect(path, x - reach, y, x + stroke / 2, y + stroke);
        left = std::min(left, x - reach);
      }
    };
    if (head.bracket && head.end == End::Top) tick(top);
    // The bottom tick is raised by one stroke so it ends at bottom.
    if (tail.bracket && tail.end == End::Bottom) tick(bottom - stroke);
    path.Bounds = {left, top, right, bottom};
    path.ClipBounds = path.Bounds;
    paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace vlfmt
