// What a page draws besides its upright text: its painted paths, which
// become shapes behind the text, and glyphs the page turns, which become
// text boxes of their own, grouped into lines along their own baseline.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/vlGraphics.h"
#include "writer/vlDocumentWriter.h"

namespace vlfmt {

// One glyph drawn at an angle; positions in the formatter's unit, y down.
struct TvlTurnedGlyph {
  TFont Font;
  TvlDoubleRect Box;  // the turned glyph's box on the page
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
  double Along = 0;  // position of its start along the baseline direction
};

// RTF objects a page's drawing becomes at most: LibreOffice lays out a page
// in a time that grows faster than its count of drawing objects (about 3 s
// for 400 on one page, 50 s for 1600), so beyond this many the paths are
// merged by their look into a few shapes of many figures each.
constexpr size_t kMaxPageShapes = 150;

// Writes the page's painted paths that are not consumed (Used[i] == 0) as
// shapes on Writer, in painting order: lines, rectangles and ellipses as
// such, other figures as polygons, polylines or free-form paths.
// An empty paragraph one point high (a shape's anchor, an empty header),
// the writer's font left as it was.
void WritePointParagraph(TvlDocumentWriter& Writer);
void WriteShapes(TvlDocumentWriter& Writer, const std::vector<TvlDrawnPath>& Paths,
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
  // Writes each turned line as a turned text box on Writer.
  void WriteTurnedText(TvlDocumentWriter& Writer) const;
  void Clear() { FTurned.clear(); }

private:
  std::vector<TvlTurnedGlyph> FTurned;
};

}  // namespace vlfmt
