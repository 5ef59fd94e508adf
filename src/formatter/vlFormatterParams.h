// Every tolerance of the page layout in one place, grouped by the pass that
// uses it. Units: "pt" points on the page; "em" a share of the font size;
// "lh" a share of a line's height; "sp" a share of the font's space width;
// "n" a count. A default says why it has its value.
#pragma once

#include <cstddef>

namespace vlfmt {

// Where ink stands around a baseline. Three models answer three questions
// and are kept apart on purpose.
struct TvlInkParams {
  // The reader's line cell (lh): what a line occupies in the flow. Readers
  // set a line of exact spacing H with its baseline CellAbove H below its
  // top (measured in LibreOffice, whatever the font).
  double CellAbove = 0.8, CellBelow = 0.2;
  // Capitals and descenders (em): where a cell's text visibly starts and
  // ends, for its vertical alignment.
  double CapHeight = 0.75, Descender = 0.22;
  // A turned glyph's whole box (em): accents above, descenders below.
  double TurnedAscent = 0.95, TurnedDescent = 0.3;
  // Lines whose baselines differ by less than this (lh) are one visual line.
  double SameLine = 0.3;
  // A glyph's point that decides its table cell: this much of its height
  // above the baseline (lh), clear of a rule under the text.
  double GlyphPointRise = 0.3;
};

// Collecting glyphs into runs and lines.
struct TvlCollectParams {
  // A gap wider than this many "W" widths ends the line's run (a new line
  // is started), unless it is about one W wide.
  double BigGapW = 2;
  double OneWSlack = 2;  // pt
  // A list marker stays one when the text follows within this (sp).
  double ListTextGap = 8;
  // A sign that close (sp) to digits is part of a number, not a marker.
  double GluedSign = 0.5;
  // Letter-spaced capitals: gaps alike within this (sp), and this many in
  // a row show the spacing (n).
  double TrackingAlike = 0.25;
  int TrackingStreak = 3;
  // A raised glyph within this (sp) of the line's end is a superscript.
  double SuperscriptGap = 2;
  // A glyph that carries on from the line's end with a baseline off by at
  // most this share of its size is on the line, even when it starts up to
  // DriftOverlap (size) back under the line's last glyph (type set tight).
  double BaselineDrift = 0.02;
  double DriftOverlap = 0.1;
};

// Grouping a column's lines into paragraphs and aligning them.
struct TvlParagraphParams {
  // Left edges that agree (pt); right edges that agree for flush-right text.
  double SameEdge = 2;
  // Right edges of justified or wrapped lines, and the two sides of a
  // centred line, agree within this (pt).
  double SameRaggedEdge = 5;
  // A line ending before this share of the column's right edge is short.
  double ShortLineShare = 0.75;
  // A wrapped line: the next line's first word would have overrun it by
  // more than this (pt).
  double WrapSlack = 2;
  // A reader pulls a word up when it fits with this much to spare (pt).
  double PullUpSlack = 0.3;
  // Lines that all end within this share of their column's width were
  // broken by hand (settings, an address, a listing): a word pulls up onto
  // them where the column, not the widest of them, has room.
  double HandBrokenShare = 0.5;
  // A line distance that changes by more than this (pt) ends a paragraph,
  // and a second line further than FarSecondLine (pt), or than
  // FarSecondLineEm times the lines' font size, starts a new one: text
  // set double-spaced stands 2 em apart, lines further apart have
  // something between them (a rule, a picture) or are not one paragraph.
  double PitchChange = 2;
  double FarSecondLine = 50;
  double FarSecondLineEm = 2.5;
  // A one-line paragraph whose neighbour's baseline stands closer than its
  // text height, but at least this share of its font size away, is set at
  // that distance: lists and tables of contents set line under line.
  double TightPitchEm = 1.0;
  // A first line indented at least this much (pt) keeps its indent.
  double FirstIndent = 1;
  // Fallback-font text is not shrunk below this size (pt).
  int MinFittedSize = 5;
};

// Turning lines into blocks, bands and sections.
struct TvlBlockParams {
  // Pieces closer than this (pt) on one band stand side by side.
  double SideBySide = 2;
  // A ®, © or ™ piece joins text within this distance (pt).
  double SignSideBySide = 3;
  // A sign is a superscript of text at least this much taller (share of height).
  double SignHeightShare = 0.75;
  // A band row whose distance grows by more than this (pt) over the row
  // before ends a table band.
  double BandRowJump = 5;
  // A band row that rises this much (pt) above its first piece is refused.
  double BandRise = 10;
};

// Running heads and feet.
struct TvlRunningParams {
  // Lines looked at from the top and the foot of the page (n).
  size_t MostLines = 3;
  // The zone at the top and at the foot, a share of the page height.
  double ZoneShare = 1.0 / 8;
  // Baselines of a running line on two pages differ by at most this (pt).
  double SameBaseline = 4;
  // Shorter keys (characters) must match whole.
  size_t PartialKey = 4;
};

// Paragraph writing and page placement.
struct TvlPlaceParams {
  // Room kept free at a page's foot (pt), so a line the reader sets a little
  // wider than the source does not push the page's end to a page of its own.
  double PageSlack = 24;
  // Room (pt) a full page keeps at its foot, taken from the spaces between
  // its paragraphs when the bottom margin has none left to give.
  double FootRoom = 6;
  // A running foot moved down to make room for the body keeps this much
  // (pt) from the page's bottom edge, where printers do not reach.
  double FootFloor = 12;
  // A gap over this (sp) after a run in another font is a word space.
  double RunJoinGap = 0.3;
  // A run within this (sp) of the one before continues its text.
  double RunFollowGap = 3;
  // Upward text joins the flow beside paragraphs at least this wide (share
  // of the text width).
  double FlowLineWidth = 0.9;
};

// Grids of rules and of text set in columns.
struct TvlGridParams {
  // A filled rectangle no thicker than this (pt), and at least twice as
  // long, is a rule drawn as a fill.
  double ThinRule = 3.0;
  // Straight pieces that stray this little (pt) from an axis run along it.
  double AxisSlack = 0.5;
  // Rule positions this close (pt) are one line; pieces of a line this far
  // apart are one piece; lines that reach this close to each other meet.
  double SamePosition = 1.0;
  double PieceGap = 2.0;
  double Meet = 2.0;
  // Boundaries of a grid this close (pt) are one boundary.
  double SameBoundary = 2.0;
  // A row or column of a ruled grid thinner than this (pt) that holds no
  // text is the gap of a double rule or of a fill set off the rules.
  double ThinBand = 6.0;
  // A gap of this (em) or more parts two pieces of a row of text; word
  // spaces, even in justified lines, stay well below it.
  double TextPieceGap = 0.8;
  // Figures side by side this far apart (em), about a digit's width and
  // more than a word space, are entries of two columns.
  double FigureGap = 0.4;
  // Between two columns, the gap that runs through every row is at least
  // this (pt).
  double MinGutter = 3.0;
  // A row of text this close (em) under the row above may be its cells
  // wrapping onto another line.
  double WrapLinePitch = 1.3;
  // Rows further apart than this (em) end a table of text, unless the row
  // is at most FarRowPitch away and its entries fall in the columns of a
  // table of three columns or more (groups of rows set apart).
  double MaxRowPitch = 2.6;
  double FarRowPitch = 5.2;
  // A row of one entry of at most this many words (n) that reaches across
  // a gutter, stands apart from the row above or starts left of it heads
  // the rows below it rather than running on from a cell above.
  size_t HeadingWords = 8;
  // Rows whose text size differs from the table's first row by more than
  // this ratio (a chart's labels beside it) are not rows of the table.
  double SameSize = 0.75;
  // A gutter that a few entries reach across (a heading over several
  // columns, a wide figure) still parts two columns when at least this many
  // rows (n) have entries on both sides of it, three times as many as reach
  // across, and one side holds figures.
  size_t GutterRows = 3;
  // Entries flush at one edge agree within this (pt).
  double FlushEdge = 1.5;
  // Space left around the text of a table without rules (pt).
  double TextTablePad = 2.0;
};

// Tables found from rules, shading and text set in columns.
struct TvlTableParams {
  // A grid is accepted with at most this many lines in one block (n) and
  // at most LinesPerCell lines per block on average.
  size_t MaxBlockLines = 30;
  size_t LinesPerCell = 8;
  // At most this many glyphs in ten may lie across a rule (n).
  size_t StraddlePerTen = 1;
  // At least this many blocks in ten hold text (n).
  size_t TextCellsPerTen = 3;
  // Readers set lines of automatic spacing this share of their size apart (em).
  double AutoLineShare = 1.2;
  // Cell lines apart by at most this (lh) on their baseline pitch may wrap.
  double WrapPitch = 2;
  // Cell text stands centred when its space above and below differ by at
  // most this (pt) or this share of the cell's height.
  double CenterSlack = 2, CenterSlackShare = 0.2;
  // Flush edges of pieces agree within this (pt).
  double FlushEdge = 1.5;
  // A reader wraps a cell's line that leaves less than this (pt) of its
  // cell free: the text's indent gives way to keep it.
  double CellSlack = 4;
  // Text beside a ruled table joins it as a column while none of its lines
  // stands further than this (lh) below the one before: farther apart (a
  // chart's titles beside a table) it is no column of prose.
  double BesidePitch = 4;
};

struct TvlLayoutParams {
  TvlInkParams Ink;
  TvlCollectParams Collect;
  TvlParagraphParams Paragraphs;
  TvlBlockParams Blocks;
  TvlRunningParams Running;
  TvlGridParams Grid;
  TvlPlaceParams Place;
  TvlTableParams Tables;
};

const TvlLayoutParams& DefaultLayoutParams();

}  // namespace vlfmt
