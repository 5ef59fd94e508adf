#include "formatter/vlFormatterFigures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formatter/vlFormatterLines.h"

namespace vlfmt {

namespace {

// Paths a page is searched through at most: past it, a page is a drawing
// made of strokes, not of figures among text.
constexpr size_t kMaxFigurePaths = 20000;
// Paths whose boxes come this close (pt) belong to one figure.
constexpr double kTouch = 3;

bool Finite(const TvlDoubleRect& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

// A stroke that curves or runs aslant: a frame, a rule or a shaded box has
// only straight sides across and down.
bool Aslant(const TvlDrawnPath& P) {
  size_t k = 0;
  TvlDoublePoint last{0, 0};
  for (TvlPathVerb v : P.Verbs) {
    if (v == pvCurveTo) return true;
    if (v == pvClose || k >= P.Points.size()) continue;
    const TvlDoublePoint q = P.Points[k++];
    if (v == pvLineTo && std::fabs(q.X - last.X) > 0.5 && std::fabs(q.Y - last.Y) > 0.5) return true;
    last = q;
  }
  return false;
}

struct Cluster {
  TvlDoubleRect Box{1e300, 1e300, -1e300, -1e300};
  size_t Paths = 0, AslantPaths = 0;
};

size_t Root(std::vector<size_t>& Parent, size_t I) {
  while (Parent[I] != I) I = Parent[I] = Parent[Parent[I]];
  return I;
}

}  // namespace

std::vector<TvlFormatterRect> FigureRegions(const std::vector<TvlDrawnPath>& Paths,
                                            const std::vector<uint8_t>& UsedAsRule, const TvlPageGeometry& Geometry) {
  std::vector<TvlFormatterRect> regions;
  const double pageArea = Geometry.Width * Geometry.Height;
  std::vector<size_t> cand;
  for (size_t i = 0; i < Paths.size(); ++i) {
    const TvlDoubleRect& b = Paths[i].Bounds;
    if ((i < UsedAsRule.size() && UsedAsRule[i]) || !Finite(b)) continue;
    // A page's background or frame, or a bar across the page (a slide's
    // head or foot), is no figure.
    if ((b.Right - b.Left) * (b.Bottom - b.Top) > 0.5 * pageArea || b.Right - b.Left > 0.8 * Geometry.Width ||
        b.Bottom - b.Top > 0.8 * Geometry.Height)
      continue;
    cand.push_back(i);
  }
  if (cand.size() < 6 || cand.size() > kMaxFigurePaths) return regions;
  std::sort(cand.begin(), cand.end(), [&](size_t a, size_t b) { return Paths[a].Bounds.Left < Paths[b].Bounds.Left; });
  std::vector<size_t> parent(cand.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (size_t i = 0; i < cand.size(); ++i) {
    const TvlDoubleRect& a = Paths[cand[i]].Bounds;
    for (size_t j = i + 1; j < cand.size() && Paths[cand[j]].Bounds.Left <= a.Right + kTouch; ++j) {
      const TvlDoubleRect& b = Paths[cand[j]].Bounds;
      if (b.Top <= a.Bottom + kTouch && a.Top <= b.Bottom + kTouch) parent[Root(parent, j)] = Root(parent, i);
    }
  }
  std::vector<Cluster> clusters(cand.size());
  for (size_t i = 0; i < cand.size(); ++i) {
    Cluster& c = clusters[Root(parent, i)];
    const TvlDrawnPath& p = Paths[cand[i]];
    c.Box = {std::min(c.Box.Left, p.Bounds.Left), std::min(c.Box.Top, p.Bounds.Top),
             std::max(c.Box.Right, p.Bounds.Right), std::max(c.Box.Bottom, p.Bounds.Bottom)};
    ++c.Paths;
    c.AslantPaths += Aslant(p);
  }
  for (const Cluster& c : clusters)
    if (c.Paths >= 6 && c.AslantPaths >= 2 && c.Box.Right - c.Box.Left >= 40 && c.Box.Bottom - c.Box.Top >= 30)
      regions.emplace_back(c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom);
  return regions;
}

std::vector<TvlFormatterRect> GlyphFigureRegions(const std::vector<const TvlFormatterTextLine*>& Lines) {
  // Pieces a glyph drawing is made of at least; glyphs a piece has at most
  // (a stroke, a quarter circle, a node's letter, not a phrase); lines a
  // page is searched through at most.
  constexpr size_t kMinPieces = 8;
  constexpr size_t kMaxGlyphs = 16;
  // Pieces' heights a drawing spans at least both ways.
  constexpr double kMinSpan = 4;
  constexpr size_t kMaxLines = 5000;
  std::vector<TvlFormatterRect> regions;
  std::vector<const TvlFormatterTextLine*> lines;
  for (const TvlFormatterTextLine* l : Lines)
    if (l && l->Height() > 0 && l->GetWideLineText().size() <= kMaxGlyphs) lines.push_back(l);
  const size_t n = lines.size();
  if (n < kMinPieces || Lines.size() > kMaxLines) return regions;
  std::sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
  double tallest = 0;
  for (const auto* l : lines) tallest = std::max(tallest, l->Height());
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<uint8_t> piece(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const TvlFormatterTextLine& a = *lines[i];
    for (size_t j = i + 1; j < n && lines[j]->Top - a.Top < 1.3 * tallest; ++j) {
      const TvlFormatterTextLine& b = *lines[j];
      const double rise = b.Top - a.Top;
      const double overlap = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
      // Three ways pieces of a drawing stand that lines of text never do:
      // two runs on one baseline across each other (halves of a circle);
      // a step of a stroke drawn a few points off the last and touching
      // it; a slanting stroke's glyph set on from the end of the last one,
      // a line's pitch down (a box height and its leading).
      const bool over =
          rise <= 0.5 && overlap > 1 && overlap > 0.5 * std::min(a.Right() - a.Left, b.Right() - b.Left);
      const bool step = rise > 0.5 && rise < 0.6 * std::min(a.Height(), b.Height()) && overlap >= -1;
      const bool slant = rise > 0.5 && rise < 1.3 * std::max(a.Height(), b.Height()) && std::fabs(overlap) <= 1.5;
      if (!over && !step && !slant) continue;
      piece[i] = piece[j] = 1;
      parent[Root(parent, j)] = Root(parent, i);
    }
  }
  // The parts of one drawing (a node and the strokes leaving it, a tree's
  // branches) join where their boxes come within half a piece's height.
  struct Part {
    TvlDoubleRect Box{1e300, 1e300, -1e300, -1e300};
    size_t Pieces = 0;
    double Tallest = 0;
  };
  std::vector<Part> parts;
  {
    std::vector<Part> byRoot(n);
    for (size_t i = 0; i < n; ++i) {
      if (!piece[i]) continue;
      Part& c = byRoot[Root(parent, i)];
      const TvlFormatterTextLine& l = *lines[i];
      c.Box = {std::min(c.Box.Left, l.Left), std::min(c.Box.Top, l.Top - l.Height()),
               std::max(c.Box.Right, l.Right()), std::max(c.Box.Bottom, l.Top)};
      ++c.Pieces;
      c.Tallest = std::max(c.Tallest, l.Height());
    }
    for (const Part& c : byRoot)
      if (c.Pieces > 0) parts.push_back(c);
  }
  // Each pass joins every pair of parts that come near; a joined part
  // grows, so passes go on until none joins.
  for (size_t before = 0; before != parts.size();) {
    before = parts.size();
    std::vector<size_t> up(parts.size());
    std::iota(up.begin(), up.end(), 0);
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t j = i + 1; j < parts.size(); ++j) {
        const TvlDoubleRect &a = parts[i].Box, &b = parts[j].Box;
        const double near = 0.5 * std::max(parts[i].Tallest, parts[j].Tallest);
        if (b.Left <= a.Right + near && a.Left <= b.Right + near && b.Top <= a.Bottom + near && a.Top <= b.Bottom + near)
          up[Root(up, j)] = Root(up, i);
      }
    std::vector<Part> joined(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      Part& c = joined[Root(up, i)];
      const TvlDoubleRect& b = parts[i].Box;
      c.Box = {std::min(c.Box.Left, b.Left), std::min(c.Box.Top, b.Top), std::max(c.Box.Right, b.Right),
               std::max(c.Box.Bottom, b.Bottom)};
      c.Pieces += parts[i].Pieces;
      c.Tallest = std::max(c.Tallest, parts[i].Tallest);
    }
    parts.clear();
    for (const Part& c : joined)
      if (c.Pieces > 0) parts.push_back(c);
  }
  // A drawing spreads over an area several of its pieces across and down;
  // a line of text with its marks printed over it is one row high, and a
  // tall brace built of pieces is one glyph wide.
  for (const Part& c : parts) {
    const double span = kMinSpan * c.Tallest;
    if (c.Pieces >= kMinPieces && c.Box.Right - c.Box.Left >= span && c.Box.Bottom - c.Box.Top >= span)
      regions.emplace_back(c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom);
  }
  return regions;
}

size_t EdgesMeeting(const std::vector<TvlDrawnPath>& Paths, const TvlDoubleRect& Box) {
  constexpr double kNear = 2;
  auto onSide = [&](const TvlDoublePoint& P) {
    const bool acrossX = P.X >= Box.Left - kNear && P.X <= Box.Right + kNear;
    const bool acrossY = P.Y >= Box.Top - kNear && P.Y <= Box.Bottom + kNear;
    return acrossX && acrossY &&
           (std::fabs(P.X - Box.Left) <= kNear || std::fabs(P.X - Box.Right) <= kNear ||
            std::fabs(P.Y - Box.Top) <= kNear || std::fabs(P.Y - Box.Bottom) <= kNear);
  };
  size_t n = 0;
  for (const TvlDrawnPath& p : Paths)
    if (!p.Points.empty() && (onSide(p.Points.front()) || onSide(p.Points.back())) && Aslant(p)) ++n;
  return n;
}

void TakeFigureLabels(const std::vector<TvlFormatterRect>& Regions,
                      std::vector<std::unique_ptr<TvlFormatterTextLine>>& Lines,
                      std::vector<std::unique_ptr<TvlFormatterTextLine>>& Labels) {
  if (Regions.empty()) return;
  auto inside = [](const TvlFormatterTextLine& L, const TvlFormatterRect& R) {
    return L.Left >= R.Left - kTouch && L.Right() <= R.Right + kTouch && L.Top - L.Height() >= R.Top - kTouch &&
           L.Top <= R.Bottom + kTouch;
  };
  for (const TvlFormatterRect& r : Regions) {
    std::vector<size_t> in;
    std::vector<double> proseBaselines;
    size_t prose = 0, lines = 0;
    for (size_t i = 0; i < Lines.size(); ++i) {
      if (!Lines[i]) continue;
      if (!inside(*Lines[i], r)) {
        // Text beside the figure on its rows: pieces of its lines that
        // reach onto the figure are not labels.
        if (Lines[i]->Top > r.Top && Lines[i]->Top < r.Bottom + kTouch) proseBaselines.push_back(Lines[i]->Top);
        continue;
      }
      ++lines;
      // A line across most of the region in several words is text the
      // drawing frames or passes under (a callout, a running foot), not a
      // label on it; a figure is mostly labels.
      const WideString t = Lines[i]->GetWideLineText();
      const auto words = std::count(t.begin(), t.end(), u' ') + 1;
      if (Lines[i]->Right() - Lines[i]->Left > 0.5 * (r.Right - r.Left) && words >= 6) {
        ++prose;
        proseBaselines.push_back(Lines[i]->Top);
      } else {
        in.push_back(i);
      }
    }
    if (3 * prose > lines) continue;
    for (size_t i : in) {
      // A piece on the baseline of such text or of text beside the figure
      // belongs to it (a page number after a running foot's title).
      const double top = Lines[i]->Top;
      if (std::none_of(proseBaselines.begin(), proseBaselines.end(), [&](double b) { return std::fabs(b - top) <= 1; }))
        Labels.push_back(std::move(Lines[i]));
    }
  }
  Lines.erase(std::remove(Lines.begin(), Lines.end(), nullptr), Lines.end());
}

void WriteFigureLabels(TvlDocumentWriter& Writer, const std::vector<std::unique_ptr<TvlFormatterTextLine>>& Labels) {
  const TFont font = Writer.GetFont();
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  for (const auto& l : Labels) {
    if (l->Texts.empty()) continue;
    const double h = l->Height(), w = l->Right() - l->Left;
    // Room for a reader's wider font: a label that wraps in its box would
    // stand on two lines.
    Writer.BeginTurnedTextBox({l->Left - 1, l->Top - h, l->Right() + 0.3 * w + 4, l->Top + 0.35 * h}, 0);
    tf.SetAlignment(0);
    tf.SetLeftIndent(0);
    tf.SetRightIndent(0);
    tf.SetFirstLineIndent(0);
    tf.SetSpaceBefore(0);
    tf.SetUseLineSpacing(false);
    Writer.BeginParagraph("");
    const TvlFormatterText* prev = nullptr;
    for (const auto& r : l->Texts) {
      if (!r || r->Text.empty()) continue;
      WideString text = r->Text;
      if (prev && r->Left - prev->Right > 0.3 * Metrics(prev->Font).SpaceWidth && prev->Text.back() != u' ' &&
          text.front() != u' ')
        text.insert(text.begin(), u' ');
      Writer.SetFont(r->Font);
      Writer.WriteText(text, 0, 0);
      prev = r.get();
    }
    Writer.EndParagraph();
    Writer.EndTextBox();
  }
  Writer.SetFont(font);
}

}  // namespace vlfmt
