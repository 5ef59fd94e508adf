// What every layout pass of a page works with: the formatter (events and
// measuring), the page and its geometry, the formatting mode, the caches the
// document keeps, the tolerances and a trace sink. Built once per page when
// the page ends; elements the page builds carry a pointer to it.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formatter/vlFormatterParams.h"
#include "writer/vlDocumentWriter.h"

class TvlFormatter;
class TvlFormatterPage;

// The page's size and text area, in the formatter's unit.
struct TvlPageGeometry {
  double Width = 0, Height = 0;
  double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  static TvlPageGeometry From(const TvlPageSettings& S);
};

namespace vlfmt {

// Space and "W" extents of a font, in points.
struct TvlFontMetrics {
  double SpaceWidth = 0;
  double SpaceHeight = 0;
  double WWidth = 0;
};

// The font-metrics cache of a conversion: asked for every glyph, so the
// last font asked for is kept at hand. Emptied when the font service
// starts over, since its measures may change then.
class TvlMetricsCache {
public:
  TvlFontMetrics Get(const TFont& Font);
  void Clear();

private:
  struct Key {
    AnsiString Name;
    int Size = -1;
    uint8_t Style = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  std::unordered_map<Key, TvlFontMetrics, KeyHash> FCache;
  Key FLastKey;
  const TvlFontMetrics* FLast = nullptr;
  uint64_t FGeneration = 0;
};

// Why the layout decided what it did, for looking at a page's layout. The
// passes add a line only when a trace is attached.
class TvlLayoutTrace {
public:
  void Add(std::string Reason) { Reasons.push_back(std::move(Reason)); }
  std::vector<std::string> Reasons;
};

}  // namespace vlfmt

struct TvlLayoutContext {
  // The formatter laying the page out, for its events; null when a model is
  // laid out on its own.
  TvlFormatter* Formatter = nullptr;
  // The page being laid out: its links, running head and foot, drawing.
  TvlFormatterPage* Page = nullptr;
  TvlPageGeometry Geometry;
  TvlFormattingMode Mode = fmFormatted;
  const vlfmt::TvlLayoutParams* Params = &vlfmt::DefaultLayoutParams();
  // (font name, size) -> fitted size; null: no caching.
  std::unordered_map<AnsiString, double>* FitCache = nullptr;
  // What the document's drawing has cost as shapes so far; null: no budget
  // is carried from page to page.
  double* ShapeCost = nullptr;
  vlfmt::TvlMetricsCache* Metrics = nullptr;
  vlfmt::TvlLayoutTrace* Trace = nullptr;

  const vlfmt::TvlLayoutParams& P() const { return *Params; }
  bool Tracing() const { return Trace != nullptr; }
  void Note(std::string Reason) const {
    if (Trace) Trace->Add(std::move(Reason));
  }
  // A limit the layout reached and simplified around: reported as a
  // warning of the conversion, and noted.
  void GiveUp(const std::string& What) const;
};

// The context of a model laid out outside a conversion: default tolerances,
// no events, no caches.
const TvlLayoutContext& DefaultLayoutContext();
