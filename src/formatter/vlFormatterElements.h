// The layout formatter's element tree: glyphs become runs, runs on one
// baseline become lines, lines are grouped into horizontal sections (bands),
// sections into columns, a column's lines into paragraphs. Coordinates are in
// the formatter's unit (points in a conversion) from the page's top-left
// corner, y downward; for text, Top is the baseline.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formatter/vlFormatterContext.h"
#include "formatter/vlFormatterDrawing.h"
#include "formatter/vlFormatterGrid.h"
#include "platform/vlBase.h"
#include "platform/vlClasses.h"
#include "platform/vlGraphics.h"
#include "writer/vlDocumentWriter.h"

class TvlFormatter;
class TvlFormatterElement;

class TvlFormatterRect : public TPersistent {
public:
  double Left = 0, Top = 0, Right = 0, Bottom = 0;

  TvlFormatterRect() = default;
  TvlFormatterRect(double ALeft, double ATop, double ARight, double ABottom)
      : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  TvlFormatterRect(const TvlFormatterRect& o)
      : TPersistent(), Left(o.Left), Top(o.Top), Right(o.Right), Bottom(o.Bottom) {}
  TvlFormatterRect& operator=(const TvlFormatterRect& o) {
    Left = o.Left;
    Top = o.Top;
    Right = o.Right;
    Bottom = o.Bottom;
    return *this;
  }
  const char* ClassName() const override { return "TvlFormatterRect"; }
  void Assign(const TPersistent& Source) override;
  // Grows the box to take the given edges; a Left or Top of 0 counts as not
  // yet set and takes the given value.
  void Extend(double ABottom, double ARight, double ATop, double ALeft);
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

class TvlFormatterEventArgs : public TObject {
public:
  TvlFormatterElement* Element = nullptr;
  const char* ClassName() const override { return "TvlFormatterEventArgs"; }
};

class TvlFontSubstitutionEventArgs : public TvlFormatterEventArgs {
public:
  TFont OriginalFont;
  TFont SubstituteFont;
  const char* ClassName() const override { return "TvlFontSubstitutionEventArgs"; }
  void SetSubstituteFont(const TFont& Value) { SubstituteFont.Assign(Value); }
};

// What a host wants done with an element the formatter detected.
enum TvlAction : uint8_t { acRetain, acLeaveSpace, acDelete };

// Sender is the page, section or column that holds the element.
using TvlOnElementDetected = TvlEvent<TObject* /*Sender*/, TvlFormatterElement* /*Element*/, TvlAction& /*Action*/>;
// Sender is the formatter.
using TvlOnFontSubstituting = TvlEvent<TObject* /*Sender*/, TvlFontSubstitutionEventArgs& /*Args*/>;

enum TvlElementKind : uint8_t {
  ekPage = 0,
  ekHSection = 1,
  ekColumn = 2,
  ekParagraph = 3,
  ekTextLine = 4,
  ekText = 5,
  ekImage = 6,
  ekTable = 7
};

// The three layout handles a conversion shares with its elements: the
// formatting mode every element's rendering reads, the formatter laying out
// a page (for measuring), and the font-fit cache. One set per thread, so
// conversions on different threads do not meet.
struct TvlLayoutGlobals {
  TvlFormattingMode Mode = fmFormatted;
  TvlFormatter* Formatter = nullptr;
  // (font name, size) -> fitted size.
  std::unordered_map<AnsiString, double> FitCache;
  // The font metrics of the conversion running on this thread, owned by its
  // formatter: glyph collection and layout measure alike through it.
  vlfmt::TvlMetricsCache* Metrics = nullptr;
  void Reset() {
    Mode = fmFormatted;
    Formatter = nullptr;
    FitCache.clear();
    Metrics = nullptr;
  }
};
TvlLayoutGlobals& LayoutGlobals();

class TvlFormatterElement : public TObject {
public:
  TvlFormatterRect Rect;
  TvlDocumentWriter* Doc = nullptr;
  int Number = 0;
  uint8_t Kind = 0;

  explicit TvlFormatterElement(uint8_t AKind, TvlDocumentWriter* ADoc = nullptr) : Doc(ADoc), Kind(AKind) {}
  const char* ClassName() const override { return "TvlFormatterElement"; }
  // The layout context of the page that built the element; an element
  // built on its own has the default one.
  const TvlLayoutContext& Context() const { return FContext ? *FContext : DefaultLayoutContext(); }
  void SetContext(const TvlLayoutContext* Value) { FContext = Value; }
  TvlFormattingMode FormattingMode() const { return LayoutGlobals().Mode; }
  void SetFormattingMode(TvlFormattingMode Value) { LayoutGlobals().Mode = Value; }

  virtual void Layout() {}
  virtual void Render(TvlDocumentWriter& Writer) = 0;

private:
  const TvlLayoutContext* FContext = nullptr;
};

class TvlFormatterContent : public TvlFormatterElement {
public:
  double Left = 0;
  double Top = 0;  // baseline for text, top edge for an image
  using TvlFormatterElement::TvlFormatterElement;
};

class TvlFormatterText : public TvlFormatterContent {
public:
  WideString Text;
  TFont Font;
  // One box per glyph, in screen pixels (not points) from the page's corner.
  std::vector<TvlFormatterRect> GlyphRectsPx;
  int TabIndex = 0;
  double CharSpacing = 0;
  double Width = 0;
  double Right = 0;
  int Id = 0;
  // The page's link (index into the page's Links) this run's text belongs
  // to; -1 for none.
  int Link = -1;

  explicit TvlFormatterText(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterContent(ekText, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterText"; }
  void Render(TvlDocumentWriter&) override {}
};

class TvlFormatterTextLine : public TvlFormatterContent {
public:
  std::vector<std::unique_ptr<TvlFormatterText>> Texts;
  int ParagraphIndex = 0;
  int TabCount = 0;
  bool IsListItem = false;
  bool Absorbed = false;
  bool First = false;
  int Id = 0;
  // List kind found by the column's paragraph building: 0 none, 1 bullet, 2 number.
  uint8_t ListKind = 0;
  // The source broke the text after this line although more would have
  // fitted: written with a line break.
  bool BreakAfter = false;

  explicit TvlFormatterTextLine(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterContent(ekTextLine, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterTextLine"; }

  double Height() const { return FHeight; }
  void SetHeight(double Value) {
    FHeight = Value;
    Rect.Bottom = Rect.Top + Value;
  }
  double Right() const { return FRight; }
  void SetRight(double Value) {
    FRight = Value;
    FWidth = Value - Left;
  }
  double Width() const { return FWidth; }
  int Count() const { return static_cast<int>(Texts.size()); }

  TvlFormatterText* AddText(std::unique_ptr<TvlFormatterText> Text);
  TvlFormatterText* InsertText(std::unique_ptr<TvlFormatterText> Text, int Index);
  TvlFormatterText* GetText(int Index) const;
  TvlFormatterText* LastText() const { return Texts.empty() ? nullptr : Texts.back().get(); }
  // The run texts joined, as 8-bit text.
  AnsiString GetLineText() const;
  // The run texts joined, wide.
  WideString GetWideLineText() const;
  // Removes runs that repeat another run at the same position.
  void RemoveDuplicates();
  void Render(TvlDocumentWriter&) override {}

private:
  double FHeight = 0;
  double FRight = 0;
  double FWidth = 0;
};

class TvlFormatterParagraph : public TvlFormatterContent {
public:
  std::vector<TvlFormatterTextLine*> Lines;
  double LineSpacing = 0;
  uint8_t Alignment = 0;
  TFont Font;
  double LeftIndent = 0;
  TvlFormatterRect ColumnRect;
  double SpaceBefore = 0;
  bool IsFiller = false;
  bool IsBulletList = false;
  bool IsNumberedList = false;
  double RightIndent = 0;
  // Indent of the first line from LeftIndent: negative for a list item,
  // whose label hangs at its marker's place left of the text. In a
  // right-to-left paragraph, from RightIndent.
  double FirstIndent = 0;
  // The paragraph runs right to left: most of its letters are Arabic or
  // Hebrew. Its lines are written in logical order (vlFormatterBidi.h).
  bool RightToLeft = false;
  // Bookmarks that start at this paragraph.
  std::vector<WideString> Bookmarks;
  // Lines made for the paragraph itself (filler paragraphs).
  std::vector<std::unique_ptr<TvlFormatterTextLine>> OwnLines;

  explicit TvlFormatterParagraph(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterContent(ekParagraph, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterParagraph"; }
  int Count() const { return static_cast<int>(Lines.size()); }
  uint8_t ListKind() const { return IsBulletList ? 1 : IsNumberedList ? 2 : 0; }
  // Lines as the reader sets them: pieces on one baseline share a line.
  int Rows() const;
  void Render(TvlDocumentWriter& Writer) override;
};

class TvlFormatterColumn : public TvlFormatterElement {
public:
  std::vector<TvlFormatterTextLine*> Lines;
  std::vector<std::unique_ptr<TvlFormatterParagraph>> Paragraphs;
  // Lines the column made itself (side-by-side pieces joined into one).
  std::vector<std::unique_ptr<TvlFormatterTextLine>> OwnLines;

  explicit TvlFormatterColumn(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterElement(ekColumn, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterColumn"; }
  int LineCount() const { return static_cast<int>(Lines.size()); }
  // Pieces that stand side by side on one baseline (left of each other, in
  // that order) become one line with tabs: stacked, each would start a row
  // of its own.
  void JoinSideBySideLines();
  void Layout() override;
  void Render(TvlDocumentWriter& Writer) override;
};

// The narrowest column a band is written with: a few words of body text.
inline constexpr double kMinColumnWidth = 54;

class TvlFormatterHSection : public TvlFormatterElement {
public:
  std::vector<std::unique_ptr<TvlFormatterColumn>> Columns;
  bool IsTable = false;
  TFont Font;
  // What Render writes: the columns, or the table made from them.
  std::vector<TvlFormatterElement*> Contents;
  // The section's table (a TvlFormatterTable) once it is one.
  std::unique_ptr<TvlFormatterElement> Table;
  TvlColumnSpecs ColumnSpecs;

  explicit TvlFormatterHSection(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterElement(ekHSection, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterHSection"; }
  int ColumnCount() const { return Columns.empty() ? 1 : static_cast<int>(Columns.size()); }
  TvlFormatterColumn* AddColumn(int Index = -1);
  // Lays the columns side by side from the left margin to RightEdge (two or
  // more columns): one (Spacing, Width) pair per column, widths and spacings
  // adding up to the text width. False, and nothing changed, when the band
  // does not make such columns: a column narrower than kMinColumnWidth or
  // two columns that overlap.
  bool ComputeColumnGeometry(double LeftMargin, double RightEdge);
  // Puts the lines of every column into the first, in page order.
  void FoldColumns(double LeftMargin, double RightEdge);
  // Written as a multi-column section: fmFormatted, not a table, and a
  // column geometry for two or more columns.
  bool IsBand() const;
  void Layout() override;
  void Render(TvlDocumentWriter& Writer) override;
};

// An image of the page: a copy of the picture drawn and its box (Rect; Left
// and Top are its left and top edges).
class TvlFormatterImage : public TvlFormatterContent {
public:
  std::unique_ptr<TGraphic> Graphic;
  bool OverlapsText = false;
  int PlacementValue = 0;

  explicit TvlFormatterImage(TvlDocumentWriter* ADoc = nullptr) : TvlFormatterContent(ekImage, ADoc) {}
  const char* ClassName() const override { return "TvlFormatterImage"; }
  // Draws the picture in Rect with the image settings it carries.
  void Render(TvlDocumentWriter& Writer) override;
};

class TvlFormatterPage : public TvlFormatterElement {
public:
  TvlPageSettings* Settings = nullptr;
  std::vector<std::unique_ptr<TvlFormatterTextLine>> Lines;
  std::vector<std::unique_ptr<TvlFormatterHSection>> Sections;
  std::vector<std::unique_ptr<TvlFormatterTextLine>> Blocks;
  TvlFormatter* Formatter = nullptr;
  // Turned text, written after the body.
  vlfmt::TvlPageDrawing Drawing;
  // The page's drawn figures, and the lines standing on them, written in
  // boxes where they stood.
  std::vector<TvlFormatterRect> Figures;
  std::vector<std::unique_ptr<TvlFormatterTextLine>> FigureLabels;
  // The page's painted paths as the producer handed them over, and per path
  // whether the table code consumed it as a rule or a cell's shading (the
  // rest is drawn as shapes).
  std::vector<TvlDrawnPath> Paths;
  std::vector<uint8_t> UsedAsRule;
  // More paths were painted than the page keeps (said once).
  bool PathsCapped = false;
  // The running head and foot (lines repeated at the same place as on the
  // page before, or page numbers), written in the page's header and
  // footer; the blocks they were made of; whether the page before had them.
  std::unique_ptr<TvlFormatterColumn> Head, Foot;
  std::vector<std::unique_ptr<TvlFormatterTextLine>> RunningBlocks;
  bool PrevHadHead = false, PrevHadFoot = false;
  // The page's upright glyphs as collected, for taking ruled tables' cells.
  vlfmt::TvlGlyphRecord Glyphs;
  // Links and bookmarks of the page (our extension), in the formatter's
  // unit with y down.
  struct TvlPageLink {
    TvlDoubleRect Area;
    WideString Target;
    bool Internal = false;
  };
  struct TvlPageBookmark {
    WideString Name;
    double Top = 0;
  };
  std::vector<TvlPageLink> Links;
  std::vector<TvlPageBookmark> Bookmarks;
  // The link whose area holds the point, -1 for none (the smallest area
  // wins where links overlap).
  int LinkAt(double X, double Y) const;
  // Hands each bookmark to the paragraph it marks: the first one that
  // starts at or below its place.
  void PlaceBookmarks();
  // The page's images in drawing order.
  std::vector<std::unique_ptr<TvlFormatterImage>> Images;

  explicit TvlFormatterPage(TvlDocumentWriter* ADoc = nullptr);
  const char* ClassName() const override { return "TvlFormatterPage"; }
  // The context the page is laid out in: the formatter fills it when the
  // page ends; Layout takes the geometry from Settings.
  TvlLayoutContext OwnContext;
  // Lays the page out and renders it on Doc.
  void Layout() override;
  void Render(TvlDocumentWriter& Writer) override;

  // A stretch of the page's flow above a table (or the page's end): its
  // lines, the blocks made of them, and the table below it.
  struct TvlFlowSlice {
    std::vector<std::unique_ptr<TvlFormatterTextLine>> Lines, Blocks;
    std::unique_ptr<TvlFormatterElement> Table;
  };

  // The passes of Layout in their order, public for the layout's own tests.
  void SortLines();
  // Images a line of text runs into are marked OverlapsText.
  void MarkImagesOverlappingText();
  // Takes the page's tables out of its text: one slice per table and the
  // rest of the page below the last one; a page without tables is one slice.
  std::vector<TvlFlowSlice> SliceAroundTables();
  // Sorts a slice's lines and makes them into blocks (merged side-by-side
  // lines, sign pieces, the host's say).
  void MakeBlocks(TvlFlowSlice& Slice, bool PageTop);
  void MergeBlocks();
  void AttachSignPieces();
  void OfferBlocks();
  // Takes the running head and foot out of the first and last slices'
  // blocks (Head, Foot), and tells the next page what this one had.
  void SplitRunningLines(std::vector<TvlFlowSlice>& Slices);
  // The sections of the slices, each table a section of its own.
  void MakeSections(std::vector<TvlFlowSlice>& Slices);
  // Appends the sections of Blocks (one-column sections and bands) to Out.
  void BuildSections(std::vector<std::unique_ptr<TvlFormatterTextLine>>& Blocks,
                     std::vector<std::unique_ptr<TvlFormatterHSection>>& Out);
  // Sets each paragraph's space before so that its first baseline falls
  // where the source has it, and fits the page's top and bottom margins to
  // the text so that the page never grows past its source.
  void PlaceParagraphs();
  // Writes the images relative to the text area, each offered to the host
  // first.
  void RenderImages(TvlDocumentWriter& Writer);
  // Writes the running head and foot into the page's header and footer.
  void RenderRunning(TvlDocumentWriter& Writer);
  // Fills Sec with the band of columns of Blocks starting at block F;
  // returns the index of the last block it took, and in FirstRunEnd that of
  // the last block of its first row.
  size_t DetectBand(const std::vector<std::unique_ptr<TvlFormatterTextLine>>& Blocks, TvlFormatterHSection& Sec,
                    size_t F, size_t* FirstRunEnd = nullptr);

private:
  // Takes the running head and foot out of Blocks; returns the head's size.
  size_t SplitRunningBlocks();
};

// Names, sizes and styles equal; the second form also compares colours.
bool SameFont(const TFont& A, const TFont& B);
bool SameFontAndColor(const TFont& A, const TFont& B);
// Largest text-extent height of the line's runs, in points.
double TextHeight(const TvlFormatterTextLine& Line);
// Appends blank paragraphs reproducing a vertical gap: one of line spacing 10
// per whole ten points, then one for the remainder.
void MakeFillerParagraphs(std::vector<std::unique_ptr<TvlFormatterParagraph>>& List, TvlDocumentWriter* Writer,
                          double Gap);
