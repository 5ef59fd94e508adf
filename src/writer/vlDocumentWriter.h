// The abstract output side: one vocabulary of document, page, text, list,
// table, picture and shape operations that every producer calls and every
// writer implements. The base owns the shared drawing state and gives every
// other operation an empty default, so a writer overrides only what it
// supports.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vlBitmap.h"
#include "platform/vlGraphics.h"
#include "writer/vlBookmarkManager.h"
#include "writer/vlConvUtils.h"
#include "writer/vlDocInfo.h"
#include "writer/vlStyleManager.h"
#include "writer/vlWriterClasses.h"

// (Sender, PageNumber): a page's content was collected / written out.
using TvlPageNumberEvent = TvlEvent<TObject*, int>;
using TvlNotifyEvent = TvlEvent<TObject*>;

// One column of a section: the space after it and its width.
struct TvlColumnSpec {
  double Spacing = 0;
  double Width = 0;
  bool operator==(const TvlColumnSpec&) const = default;
};
using TvlColumnSpecs = std::vector<TvlColumnSpec>;

// Drawn paths: an extension of ours to the writer contract. The producer
// hands each painted path of a page to the writer, so a layout can find the
// rules and shaded cells of tables and draw what is left as shapes.
enum TvlPathVerb : uint8_t { pvMoveTo, pvLineTo, pvCurveTo, pvClose };

// One painted path of the page: points in the writer's current unit, y down
// from the page top (like TvlDoubleRect), after the CTM and page transform.
struct TvlDrawnPath {
  std::vector<TvlPathVerb> Verbs;
  std::vector<TvlDoublePoint> Points;  // one per move/line, three per curve, none per close
  bool Stroked = false, Filled = false, EvenOdd = false;
  TColor StrokeColor = clBlack, FillColor = clBlack;
  double StrokeAlpha = 1, FillAlpha = 1;
  double LineWidth = 0;      // current unit, through the transform
  std::vector<double> Dash;  // current unit; empty = solid
  double DashPhase = 0;
  uint8_t LineCap = 0, LineJoin = 0;
  TvlDoubleRect Bounds;      // of the points, without the line width
  TvlDoubleRect ClipBounds;  // bounds of the clip in force
  // Painted by an annotation's appearance over the page (a highlight, a
  // stamp's frame): no part of the page's own drawing, such as its tables.
  bool Overlay = false;
};

// The pen and the brush that paint Path, its colours as they look on white
// paper where they are translucent; the pen's width in pixels for Factor
// pixels per unit, a clear pen for a path that is not stroked.
void PenOfPath(const TvlDrawnPath& Path, double Factor, TPen& Pen);
void BrushOfPath(const TvlDrawnPath& Path, TBrush& Brush);

// Ruled tables: an extension of ours to the writer contract. A table drawn
// with rules gives each cell the look of its four sides, and cells that a
// missing rule joins with a neighbour are merged into it.
struct TvlCellSide {
  bool Drawn = false;
  double Width = 0;  // current unit
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  bool operator==(const TvlCellSide&) const = default;
};
struct TvlCellBorders {
  TvlCellSide Left, Top, Right, Bottom;
};
// How a cell continues a neighbour: cmLeft, it is part of the cell to its
// left in the same row; cmUp, of the cell above it in the same column (both
// for a cell inside a block that spans rows and columns).
enum : uint8_t { cmNone = 0, cmLeft = 1, cmUp = 2 };

// Glyphs further apart than this share of the font size along one baseline
// are words apart: the content extractor puts a space between them, and
// turned text is cut into words by the same measure.
inline constexpr double kWordGapShare = 0.18;
// The space TextOut receives for a word gap the producer did not draw: no
// width, the height of the glyph after it. A space the producer drew has
// no ink, a box empty both ways, or its font's extent.
inline bool IsSyntheticSpace(WideChar Ch, const TvlDoubleRect& GlyphRect) {
  return Ch == u' ' && GlyphRect.Right == GlyphRect.Left && GlyphRect.Bottom > GlyphRect.Top;
}

class TvlDocumentWriter : public TvlComponent {
public:
  explicit TvlDocumentWriter(TComponent* AOwner = nullptr);
  // For writers that wrap another: the writer argument is ignored here.
  TvlDocumentWriter(TComponent* AOwner, TvlDocumentWriter* Writer);
  ~TvlDocumentWriter() override;
  TvlDocumentWriter(const TvlDocumentWriter&) = delete;
  TvlDocumentWriter& operator=(const TvlDocumentWriter&) = delete;
  const char* ClassName() const override { return "TvlDocumentWriter"; }

  // ---- non-virtual accessors ----
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& Value) { FFileName = Value; }
  bool OpenAfterCreate() const { return FOpenAfterCreate; }
  void SetOpenAfterCreate(bool Value) { FOpenAfterCreate = Value; }
  TvlFormattingMode FormattingMode() const { return FFormattingMode; }
  void SetFormattingMode(TvlFormattingMode Value) { FFormattingMode = Value; }
  TvlImageSettings& ImageSettings() { return FImageSettings; }
  TvlTableSettings& TableSettings() { return FTableSettings; }
  void SetTableSettings(const TvlTableSettings& Value) { FTableSettings.Assign(Value); }
  TvlStyleManager& StyleManager() { return *FStyleManager; }
  void SetStyleManager(const TvlStyleManager& Value) { FStyleManager->Assign(Value); }
  TvlBookmarkManager& BookmarkManager() { return *FBookmarkManager; }
  void SetBookmarkManager(const TvlBookmarkManager& Value) { FBookmarkManager->Assign(Value); }

  const TvlPageNumberEvent& OnPageWritten() const { return FOnPageWritten; }
  void SetOnPageWritten(TvlPageNumberEvent Value) { FOnPageWritten = std::move(Value); }
  const TvlNotifyEvent& OnBeginDocument() const { return FOnBeginDocument; }
  void SetOnBeginDocument(TvlNotifyEvent Value) { FOnBeginDocument = std::move(Value); }
  const TvlNotifyEvent& OnEndDocument() const { return FOnEndDocument; }
  void SetOnEndDocument(TvlNotifyEvent Value) { FOnEndDocument = std::move(Value); }
  const TvlPageNumberEvent& OnPageFormatted() const { return FOnPageFormatted; }
  void SetOnPageFormatted(TvlPageNumberEvent Value) { FOnPageFormatted = std::move(Value); }

  // ---- drawing state ----
  virtual TvlTextFormatting& GetTextFormatting();
  virtual void SetTextFormatting(const TvlTextFormatting& Value);
  virtual TBrush& GetBrush();
  virtual void SetBrush(const TBrush& Value);
  virtual TPen& GetPen();
  virtual void SetPen(const TPen& Value);
  virtual TFont& GetFont();
  virtual void SetFont(const TFont& Value);
  virtual void SetMeasurementUnit(TvlMeasurementUnit Value);
  virtual TvlMeasurementUnit GetMeasurementUnit();
  virtual TvlDocInfo& GetDocInfo();
  virtual void SetDocInfo(const TvlDocInfo& Value);
  virtual TvlPageSettings& GetPageSettings();
  virtual void SetPageSettings(const TvlPageSettings& Value);
  virtual TvlPageSettings& GetCurrentPageSettings();
  virtual void SetCurrentPageSettings(const TvlPageSettings& Value);

  // ---- document and pages ----
  virtual void BeginDoc() {}
  virtual void EndDoc() {}
  // Starts the second or a later page; the number of pages begun (base 0).
  virtual int BeginPage() { return 0; }
  virtual void EndPage() {}
  // Forgets what the page begun last has drawn so far, so that it can be
  // played again; false when the writer cannot (it keeps what it has).
  virtual bool DiscardPage() { return false; }
  virtual void BeginSection(int ColumnCount, int Reserved, const TvlColumnSpecs& Columns) {
    (void)ColumnCount, (void)Reserved, (void)Columns;
  }
  virtual void BeginPlainSection() {}
  virtual void ColumnBreak() {}

  // ---- text ----
  // One glyph: Font is the caller's (copy it to keep it); GlyphRect in
  // pixels, y down; X, Y the origin in the current unit with Y up from the
  // page bottom; Width the advance; CharSpacing the PDF character spacing.
  // Angle (our extension) is the direction of the glyph's baseline on the
  // page in degrees, anticlockwise from the x axis: 0 for upright text, 90
  // for text that reads upward. Width is then the advance along that
  // baseline, and GlyphRect the box of the turned glyph. A word space the
  // producer did not draw comes as a blank with an empty box
  // (IsSyntheticSpace), Width the gap it stands for.
  virtual void TextOut(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double Y, double Width,
                       bool ContinuesString, bool ContinuesShow, WideChar Ch, double CharSpacing,
                       double Angle = 0) {
    (void)Font, (void)GlyphRect, (void)X, (void)Y, (void)Width, (void)ContinuesString, (void)ContinuesShow,
        (void)Ch, (void)CharSpacing, (void)Angle;
  }
  virtual void BeginParagraph(const AnsiString& StyleName) { (void)StyleName; }
  virtual void BeginCellParagraph(int CellIndex, const AnsiString& StyleName) { (void)CellIndex, (void)StyleName; }
  virtual void EndParagraph() {}
  // Alignment: 0 left, 1 right, 2 centre, 3 justify.
  virtual void BeginTextBox(const TvlDoubleRect& Bounds, uint8_t Alignment, TvlVAlignment VAlignment) {
    (void)Bounds, (void)Alignment, (void)VAlignment;
  }
  virtual void EndTextBox() {}
  // Our extension: a box for text the page turns, standing exactly at
  // Bounds (current unit, y down) with its text running at Angle degrees
  // anticlockwise from the page's x axis (90: reads upward). Base: an
  // ordinary left-placed box.
  virtual void BeginTurnedTextBox(const TvlDoubleRect& Bounds, double Angle) {
    (void)Angle;
    BeginTextBox(Bounds, 0, vaTop);
  }
  virtual int AddParagraphStyle(const TFont& Font, TColor Color, const AnsiString& Name) {
    (void)Font, (void)Color, (void)Name;
    return -1;
  }
  virtual int AddNumberedList(uint8_t NumberFormat, TAlignment Alignment, uint8_t Follow, int StartAt) {
    (void)NumberFormat, (void)Alignment, (void)Follow, (void)StartAt;
    return -1;
  }
  virtual int AddBulletList(const TFont& Font, WideChar Bullet, TAlignment Alignment, uint8_t Follow, int StartAt) {
    (void)Font, (void)Bullet, (void)Alignment, (void)Follow, (void)StartAt;
    return -1;
  }
  virtual void SelectList(int ListIndex) { (void)ListIndex; }
  virtual void EndList() {}
  virtual void WriteCellText(int CellIndex, const WideString& Text) { (void)CellIndex, (void)Text; }
  virtual double WriteText(const WideString& Text, double CharSpacing, double TabPosition) {
    (void)Text, (void)CharSpacing, (void)TabPosition;
    return 0;
  }
  // Our extension: Text turned a quarter turn within its line to read
  // upward, as a margin label does, so that it stays in the text flow
  // (where every reader finds its words) without taking the line's room
  // along the baseline. Base: written upright.
  virtual double WriteUpwardText(const WideString& Text) { return WriteText(Text, 0, 0); }
  // Our extension: WriteText with the characters' widths scaled to Scale
  // percent (100 is the font's own width). Writers without scaled text
  // write it unscaled.
  virtual double WriteScaledText(const WideString& Text, double CharSpacing, double TabPosition, int Scale) {
    (void)Scale;
    return WriteText(Text, CharSpacing, TabPosition);
  }
  virtual double WriteBookmarkedText(const WideString& Text, const WideString& BookmarkName, int A, int B,
                                     double Position) {
    (void)Text, (void)BookmarkName, (void)A, (void)B, (void)Position;
    return 0;
  }

  // ---- links and bookmarks (our extension) ----
  // The producer of a page names the places of the page being collected:
  // an area (current unit, y down) whose text links to Target (a URI, or
  // the name of a bookmark when Internal), and a bookmark at the text that
  // starts at Top (current unit from the page's top). The formatter fastens
  // them to the text they cover.
  virtual void AddLink(const TvlDoubleRect& Area, const WideString& Target, bool Internal) {
    (void)Area, (void)Target, (void)Internal;
  }
  virtual void AddBookmarkAt(const WideString& Name, double Top) { (void)Name, (void)Top; }
  // Our extension: the runs written after this read right to left (text of
  // Arabic or Hebrew letters, in logical order) or left to right (the
  // default).
  virtual void SetTextDirection(bool RightToLeft) { (void)RightToLeft; }
  // Our extension: the tab stops of the runs written after this align the
  // text's right end (a page number flush with the margin) rather than its
  // start, whatever width the reader's font gives it.
  virtual void SetRightTabs(bool Right) { (void)Right; }
  // Our extension: the tab stops of the runs written after this are led up
  // to by a row of dots (a contents entry's leader to its page number),
  // which the reader draws across whatever room its font leaves.
  virtual void SetDotLeaders(bool Dots) { (void)Dots; }
  // Runs written between these are the text of a link to Target.
  virtual void BeginHyperlink(const WideString& Target, bool Internal) { (void)Target, (void)Internal; }
  virtual void EndHyperlink() {}

  // ---- pictures (Graphic is the caller's; null is allowed and unsupported) ----
  virtual int AddImage(const TGraphic* Graphic) {
    (void)Graphic;
    return -1;
  }
  virtual void DrawImageAt(const TGraphic* Graphic, double X, double Y) { (void)Graphic, (void)X, (void)Y; }
  virtual void DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) { (void)Bounds, (void)Graphic; }
  virtual void DrawImageIndex(const TvlDoubleRect& Bounds, int ImageIndex) { (void)Bounds, (void)ImageIndex; }

  // ---- shapes ----
  virtual void Line(double X1, double Y1, double X2, double Y2) { (void)X1, (void)Y1, (void)X2, (void)Y2; }
  virtual void Rectangle(bool Filled, double X1, double Y1, double X2, double Y2) {
    (void)Filled, (void)X1, (void)Y1, (void)X2, (void)Y2;
  }
  virtual void RoundRect(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    (void)Filled, (void)X1, (void)Y1, (void)X2, (void)Y2, (void)X3, (void)Y3;
  }
  virtual void Ellipse(bool Filled, double X1, double Y1, double X2, double Y2) {
    (void)Filled, (void)X1, (void)Y1, (void)X2, (void)Y2;
  }
  virtual void Polygon(const std::vector<TvlDoublePoint>& Points, bool Filled) { (void)Points, (void)Filled; }
  virtual void PolyLine(const std::vector<TvlDoublePoint>& Points) { (void)Points; }
  virtual void Arc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4) {
    (void)X1, (void)Y1, (void)X2, (void)Y2, (void)X3, (void)Y3, (void)X4, (void)Y4;
  }
  virtual void Pie(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                   double Y4) {
    (void)Filled, (void)X1, (void)Y1, (void)X2, (void)Y2, (void)X3, (void)Y3, (void)X4, (void)Y4;
  }
  virtual void Chord(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                     double Y4) {
    (void)Filled, (void)X1, (void)Y1, (void)X2, (void)Y2, (void)X3, (void)Y3, (void)X4, (void)Y4;
  }
  virtual void PolyBezier(const std::vector<TvlDoublePoint>& Points) { (void)Points; }
  // One painted path of the page (our extension, see TvlDrawnPath); Path is
  // the caller's.
  virtual void DrawPath(const TvlDrawnPath& Path) { (void)Path; }
  // Our extension: a page's paths painted as one picture behind the text,
  // where shapes of them would cost a reader too much (see the formatter's
  // shape budget). Writers without pictures draw each path.
  virtual void DrawPathPicture(const std::vector<const TvlDrawnPath*>& Paths) {
    for (const TvlDrawnPath* p : Paths) DrawPath(*p);
  }

  // ---- tables ----
  virtual int BeginTable(int ColumnCount, double Left, double Width) {
    (void)ColumnCount, (void)Left, (void)Width;
    return 0;
  }
  virtual double NewRow(double Height) {
    (void)Height;
    return -1;
  }
  virtual double NewAutoRow() { return -1; }
  virtual void SetCellShading(int CellIndex, double Value) { (void)CellIndex, (void)Value; }
  virtual void SetCellRight(int CellIndex, double Right) { (void)CellIndex, (void)Right; }
  // Our extensions (see TvlCellBorders): in the last row, the sides of cell
  // CellIndex as drawn, and how it continues a neighbour (cmLeft, cmUp).
  virtual void SetCellBorders(int CellIndex, const TvlCellBorders& Borders) { (void)CellIndex, (void)Borders; }
  virtual void SetCellMerge(int CellIndex, uint8_t Merge) { (void)CellIndex, (void)Merge; }
  virtual void EndTable() {}

  // ---- header and footer ----
  virtual void BeginHeader() {}
  virtual void EndHeader() {}
  virtual void BeginFooter() {}
  virtual void EndFooter() {}

  // ---- saved drawing states ----
  virtual int SaveEngineState() { return -1; }
  virtual void RestoreEngineState(int Index) { (void)Index; }
  virtual void ClearEngineStates() {}

protected:
  AnsiString FFileName;
  TvlFormattingMode FFormattingMode = fmFormatted;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  bool FOpenAfterCreate = false;
  TvlDocInfo FDocInfo;
  TvlImageSettings FImageSettings;
  TvlTextFormatting FTextFormatting;
  TvlPageSettings FPageSettings;
  TvlPageSettings FCurrentPageSettings;
  TvlTableSettings FTableSettings;
  TvlMeasurementUnit FMeasurementUnit = muPixel;
  TvlPageNumberEvent FOnPageWritten;
  TvlNotifyEvent FOnBeginDocument;
  TvlNotifyEvent FOnEndDocument;
  TvlPageNumberEvent FOnPageFormatted;
  std::shared_ptr<TvlStyleManager> FStyleManager;
  std::shared_ptr<TvlBookmarkManager> FBookmarkManager;
};
