// Labels of drawn figures. A diagram (a graph's nodes and arrows, a chart's
// axes and curves) carries short texts at fixed places among its strokes.
// Flowed as paragraphs they stack down the page, one line under the next,
// taking far more height than the drawing and leaving it behind; kept in
// boxes where they stood, they stay on the drawing and take no height.
#pragma once

#include <memory>
#include <vector>

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

// The regions of the page's drawing that are figures: clusters of
// touching paths, not taken as table rules, with strokes that curve or run
// aslant (a frame or a shaded box is only straight sides).
std::vector<TvlFormatterRect> FigureRegions(const std::vector<TvlDrawnPath>& Paths,
                                            const std::vector<uint8_t>& UsedAsRule, const TvlPageGeometry& Geometry);

// The regions of the page drawn with glyphs: a diagram whose circles,
// arrows and strokes are pieces of a drawing font stands as many short
// runs printed over and against each other, a point or two apart, where
// lines of text never meet. Lines is the page's text, in any order.
std::vector<TvlFormatterRect> GlyphFigureRegions(const std::vector<const TvlFormatterTextLine*>& Lines);

// How many paths that curve or run aslant end on Box's sides: the edges of
// a graph meeting a node drawn as a box.
size_t EdgesMeeting(const std::vector<TvlDrawnPath>& Paths, const TvlDoubleRect& Box);

// Moves the lines that lie inside one of Regions from Lines to Labels.
void TakeFigureLabels(const std::vector<TvlFormatterRect>& Regions,
                      std::vector<std::unique_ptr<TvlFormatterTextLine>>& Lines,
                      std::vector<std::unique_ptr<TvlFormatterTextLine>>& Labels);

// Writes each label in a box of its own where it stood.
void WriteFigureLabels(TvlDocumentWriter& Writer, const std::vector<std::unique_ptr<TvlFormatterTextLine>>& Labels);

}  // namespace vlfmt
