// The page's tables made of rules (and shading) or of text set in columns,
// found before the flow is laid out: each table with its cells' own lines,
// and the page's other glyphs, which the flow passes lay out around them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formatter/vlFormatterContext.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterTables.h"

namespace vlfmt {

struct TvlTableRegions {
  // In order of their top edge.
  std::vector<std::unique_ptr<TvlFormatterTable>> Tables;
  // The page's glyphs (indices into its glyph record) outside every table.
  std::vector<size_t> Rest;
  // Per painted path of the page: the tables consumed it as rules or shading.
  std::vector<uint8_t> UsedAsRule;
  // Collected the cells' lines; collects the rest of the page too, so that
  // runs and lines are numbered on from the cells'.
  TvlGlyphCollector Collector;
};

// Finds the tables of the page; false, and Out empty, when it has none. The
// page is left as it was; the cells' lines are offered to the host.
bool FindTableRegions(const TvlLayoutContext& Ctx, TvlFormatterPage& Page, TvlTableRegions& Out);

// Collects the page's glyphs Which into the lines of Into (a page element
// that only receives lines).
void CollectGlyphs(TvlGlyphCollector& Collector, const TvlFormatterPage& From, TvlFormatterPage& Into,
                   const std::vector<size_t>& Which);

// Grid acceptance, exposed for tests: a grid of Rows x Cols cells whose
// cells hold text in TextCells of Regions blocks, at most MaxLines lines in
// one block, with Straddling of Glyphs glyphs lying across a rule.
struct TvlGridText {
  int Rows = 0, Cols = 0;
  size_t Regions = 0, TextCells = 0;
  size_t MaxLines = 0, Lines = 0;
  size_t Glyphs = 0, Straddling = 0;
};
// Why is set to the reason of a refusal when given.
bool AcceptGrid(const TvlGridText& Text, const TvlTableParams& P = DefaultLayoutParams().Tables,
                std::string* Why = nullptr);

}  // namespace vlfmt
