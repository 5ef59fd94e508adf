// What a page draws besides its upright text: its painted paths, which
// become shapes behind the text, and glyphs the page turns, which become
// text boxes of their own, grouped into lines along their own baseline.
#pragma once

#include <cstddef>
#include <vector>

#include "formatter/vlFormatterContext.h"
#include "platform/vlGraphics.h"
#include "writer/vlDocumentWriter.h"

namespace vlfmt {

// One glyph drawn at an angle; positions in the formatter's unit, y down.
struct TvlTurnedGlyph {
  TFont Font;
  TvlDoubleRect Box;    // the turned glyph's box on the page
  double X = 0, Y = 0;  // origin
  double Advance = 0;   // along the baseline
  double Angle = 0;     // degrees anticlockwise
  WideChar Ch = 0;
};

// A line of turned glyphs: its text, the box it covers and its direction.
struct TvlTurnedLine {
  WideString Text;
  TFont Font;
  TvlDoubleRect Box;
  double Angle = 0;
  double Along = 0;     // position of its start along the baseline direction
  double X = 0, Y = 0;  // origin of its first glyph
  double Size = 0;      // its largest font size
  double Length = 0;    // along its baseline
};

// Whether a turned line reads upward (a quarter turn anticlockwise): the
// one turn readers give characters within a line of the text flow.
bool ReadsUpward(const TvlTurnedLine& Line);

// Upward lines a page keeps in its text flow at most: each takes a point
// of the page's height after the body. The rest become text boxes.
constexpr size_t kMaxFlowLines = 24;

// Writes Line (an upward one) into the text flow as a paragraph one point
// high whose text is turned to read upward at the line's own x (LeftMargin:
// the flow's left edge). A text box would stand at the line's place, but
// readers leave a box's text out of the document's text; in the flow the
// words are kept, and the turned text climbs from where the flow stands.
void WriteUpwardLine(TvlDocumentWriter& Writer, const TvlTurnedLine& Line, double LeftMargin);

// What a page's drawing may cost as shapes, and what a document's pages may
// cost together, in shapes, a shape of many points counting as one for each
// kPointsPerShape of them. LibreOffice lays out each page in a time that
// grows with every drawing object of the document's headers and with their
// points (a 25-page file of 385 chart shapes opens in 72 s, 50 pages in
// 280 s), so a page past either budget gets one picture of its drawing
// instead (TvlDocumentWriter::DrawPathPicture), which keeps the time per
// page flat.
constexpr double kPointsPerShape = 32;
constexpr double kMaxPageShapes = 150;
constexpr double kMaxDocumentShapes = 200;

// An empty paragraph one point high (a shape's anchor, an empty header),
// the writer's font left as it was.
void WritePointParagraph(TvlDocumentWriter& Writer);

// Writes the page's painted paths that are not consumed (Used[i] == 0) into
// the page header, in painting order: as shapes (lines, rectangles and
// ellipses as such, other figures as polygons, polylines or free-form paths;
// a run of paths painted one after another in one look, the rules of a
// table, as one free-form shape) while the budgets above allow, else as one
// picture. Spends the document's budget the context carries.
void WriteShapes(const TvlLayoutContext& Ctx, TvlDocumentWriter& Writer, const std::vector<TvlDrawnPath>& Paths,
                 const std::vector<uint8_t>& Used);

class TvlPageDrawing {
public:
  // Turned glyphs a page keeps at most; a page of more is malformed or a
  // drawing made of letters, and the rest is not worth boxes.
  static constexpr size_t kMaxTurnedGlyphs = 20000;

  void AddTurnedGlyph(const TvlTurnedGlyph& Glyph);
  const std::vector<TvlTurnedGlyph>& TurnedGlyphs() const { return FTurned; }
  // The turned glyphs joined into lines: same direction, same baseline,
  // next to each other along it; in reading order (by direction, then
  // across the baselines, then along them).
  std::vector<TvlTurnedLine> TurnedLines() const;
  // Writes the turned lines as turned text boxes on Writer, except the
  // upward ones the text flow takes, which are kept for WriteFlowLines;
  // on a drawn figure (Figures, page units, y down) an upward line is a
  // label of the figure's too (an axis title) and keeps its box.
  void WriteTurnedText(TvlDocumentWriter& Writer, const std::vector<TvlDoubleRect>& Figures = {});
  // Writes the upward lines kept for the flow whose middle stands above Top
  // (page units, y down), before the paragraph that starts there: a reader
  // centres turned characters on their line, so each stands about at its
  // own place. After the body, Top = infinity writes the rest. Returns how
  // many it wrote, each a point high.
  size_t WriteFlowLines(TvlDocumentWriter& Writer, double Top, double LeftMargin);
  void Clear() {
    FTurned.clear();
    FFlow.clear();
    FNextFlow = 0;
  }

private:
  std::vector<TvlTurnedGlyph> FTurned;
  bool FTurnedCapped = false;
  std::vector<TvlTurnedLine> FFlow;  // by their middles, highest first
  size_t FNextFlow = 0;
};

}  // namespace vlfmt
