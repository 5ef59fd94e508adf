// The document writer that produces the RTF file. Every operation adds
// elements to a tree kept in memory; as a page begins, the sections of the
// pages before it are rendered to a temporary file and let go, and EndDoc
// writes the header (known only then), that text and the rest.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vlFiles.h"
#include "rtf/vlRTFDocArea.h"
#include "rtf/vlRTFHeader.h"
#include "rtf/vlRTFParagraph.h"
#include "rtf/vlRTFPicture.h"
#include "rtf/vlRTFShapes.h"
#include "rtf/vlRTFTable.h"
#include "rtf/vlRTFTextBox.h"
#include "writer/vlDocumentWriter.h"

class TvlRTFDoc : public TvlDocumentWriter {
public:
  explicit TvlRTFDoc(TComponent* AOwner = nullptr);
  ~TvlRTFDoc() override;
  const char* ClassName() const override { return "TvlRTFDoc"; }

  // ---- drawing state ----
  void SetMeasurementUnit(TvlMeasurementUnit Value) override;
  TvlPageSettings& GetCurrentPageSettings() override;
  void SetCurrentPageSettings(const TvlPageSettings& Value) override;

  // ---- document and pages ----
  // Creates the output file (replacing an existing one) and begins page 1.
  // A file that cannot be created fails here with the system's reason.
  void BeginDoc() override;
  // Renders the tree and writes the file; failures carry the system's reason.
  void EndDoc() override;
  int BeginPage() override;
  void BeginSection(int ColumnCount, int Reserved, const TvlColumnSpecs& Columns) override;
  void BeginPlainSection() override;
  void ColumnBreak() override;

  // ---- paragraphs, runs and lists ----
  void BeginParagraph(const AnsiString& StyleName) override;
  void BeginCellParagraph(int CellIndex, const AnsiString& StyleName) override;
  void EndParagraph() override;
  double WriteText(const WideString& Text, double CharSpacing, double TabPosition) override;
  double WriteUpwardText(const WideString& Text) override;
  double WriteScaledText(const WideString& Text, double CharSpacing, double TabPosition, int Scale) override;
  void WriteCellText(int CellIndex, const WideString& Text) override;
  // Runs written in between are the result of a HYPERLINK field.
  void BeginHyperlink(const WideString& Target, bool Internal) override;
  void EndHyperlink() override;
  void SetTextDirection(bool RightToLeft) override { FRightToLeftRuns = RightToLeft; }
  void SetRightTabs(bool Right) override { FRightTabs = Right; }
  void SetDotLeaders(bool Dots) override { FDotLeaders = Dots; }
  double WriteBookmarkedText(const WideString& Text, const WideString& BookmarkName, int A, int B,
                             double Position) override;
  int AddParagraphStyle(const TFont& Font, TColor Color, const AnsiString& Name) override;
  int AddNumberedList(uint8_t NumberFormat, TAlignment Alignment, uint8_t Follow, int StartAt) override;
  int AddBulletList(const TFont& Font, WideChar Bullet, TAlignment Alignment, uint8_t Follow,
                    int StartAt) override;
  void SelectList(int ListIndex) override;
  void EndList() override;

  // ---- pictures ----
  // Stores a copy of Graphic (bitmap, icon, metafile or JPEG image) while
  // the document is open; the index, -1 when closed. A graphic that shares
  // its data with one stored before gets that one's index (our extension:
  // an image drawn on every page is kept and encoded once). Once the pages
  // that placed an image are written and no one else holds its data (the
  // caller's copies are gone), the copy is let go and the index places
  // nothing more: images do not pile up over a long document.
  int AddImage(const TGraphic* Graphic) override;
  void DrawImageAt(const TGraphic* Graphic, double X, double Y) override;
  void DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) override;
  void DrawImageIndex(const TvlDoubleRect& Bounds, int ImageIndex) override;
  TvlRTFPicture* CurrentPicture() const { return FCurrentPicture; }
  int ImageCount() const { return static_cast<int>(FImages.size()); }
  // The images whose copies are still kept (the others went with their pages).
  int HeldImageCount() const {
    return static_cast<int>(std::count_if(FImages.begin(), FImages.end(), [](const auto& G) { return G != nullptr; }));
  }

  // ---- text boxes and shapes ----
  void BeginTextBox(const TvlDoubleRect& Bounds, uint8_t Alignment, TvlVAlignment VAlignment) override;
  void BeginTurnedTextBox(const TvlDoubleRect& Bounds, double Angle) override;
  void EndTextBox() override;
  void Line(double X1, double Y1, double X2, double Y2) override;
  void Rectangle(bool Filled, double X1, double Y1, double X2, double Y2) override;
  void RoundRect(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3) override;
  void Ellipse(bool Filled, double X1, double Y1, double X2, double Y2) override;
  void Polygon(const std::vector<TvlDoublePoint>& Points, bool Filled) override;
  void PolyLine(const std::vector<TvlDoublePoint>& Points) override;
  void Arc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4) override;
  void Pie(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
           double Y4) override;
  void Chord(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
             double Y4) override;
  void PolyBezier(const std::vector<TvlDoublePoint>& Points) override;
  // A painted path as one free-form shape in the path's own colours, width
  // and dashes (the pen and brush are left alone).
  void DrawPath(const TvlDrawnPath& Path) override;
  void DrawPathPicture(const std::vector<const TvlDrawnPath*>& Paths) override;
  TvlRTFTextbox* CurrentTextBox() const { return FCurrentTextBox; }
  bool InTextBox() const { return FInTextBox; }

  // ---- tables ----
  int BeginTable(int ColumnCount, double Left, double Width) override;
  double NewRow(double Height) override;
  double NewAutoRow() override;
  void SetCellShading(int CellIndex, double Value) override;
  void SetCellRight(int CellIndex, double Right) override;
  void SetCellBorders(int CellIndex, const TvlCellBorders& Borders) override;
  void SetCellMerge(int CellIndex, uint8_t Merge) override;
  void EndTable() override;
  TvlRTFTableItem* CurrentTable() const { return FCurrentTable; }
  bool InTable() const { return FInTable; }

  // ---- page header and footer ----
  void BeginHeader() override;
  void EndHeader() override;
  void BeginFooter() override;
  void EndFooter() override;

  // ---- saved drawing states ----
  int SaveEngineState() override;
  void RestoreEngineState(int Index) override;
  void ClearEngineStates() override;

  // ---- the element tree, for the elements and for inspection ----
  // (the sections of finished pages are let go as the next page begins)
  TvlRTFHeader& Header() { return *FHeader; }
  TvlRTFDocArea& DocArea() { return *FDocArea; }
  TvlRTFSection* CurrentSection() const { return FCurrentSection; }
  TvlRTFElements* Target() const { return FTarget; }
  TvlRTFParagraph* CurrentParagraph() const { return FCurrentParagraph; }
  TvlTextEffects& TextEffects() { return *FTextEffects; }
  // Pixels per unit of the current measurement unit.
  double UnitFactor() const { return FFactor; }
  static double TwipsPerPixel() { return 1.0 / Factor(muTwip); }
  int CurrentPage() const { return FCurrentPage; }
  int PageCount() const { return FPageCount; }
  bool DocumentOpen() const { return FDocumentOpen; }
  bool ListActive() const { return FListActive; }
  int ListIndex() const { return FListIndex; }
  int EngineStateCount() const { return static_cast<int>(FEngineStates.size()); }

  // The whole RTF text of the document as EndDoc writes it.
  void RenderDocument(AnsiString& Text);

protected:
  // Snapshot of page settings as the section elements keep them (pixels).
  static TvlRTFPageSetup PageSetupOf(const TvlPageSettings& Settings);
  TvlRTFSection* NewSection(uint8_t Kind);
  // A run in the current font, lengths already in pixels.
  TvlTextItem MakeRun(const WideString& Text, double CharSpacing, double TabPosition);
  // Brings the header's style sheet in line with the shared style registry,
  // registering the styles' fonts and colours before the tables render.
  void SyncStyles();
  // A shape of Kind with the writer's pen (and brush when Filled), points
  // in the current unit; appended to Target. Null outside a document.
  TvlRTFShapes* AddShape(int Kind, bool Filled, const std::vector<TvlDoublePoint>& Points);
  // Cell CellIndex of the current table's last row; null when there is none.
  TvlRTFCell* LastRowCell(int CellIndex) const;
  // Gives a cell copies of the current brush and pen, with their colours.
  void TakeBrushAndPen(TvlRTFCell& Cell);

  int FCurrentPage = 0;
  int FPageCount = 0;
  std::unique_ptr<TvlTextEffects> FTextEffects;
  double FFactor = 1.0;
  bool FParagraphOpen = false;
  bool FDocumentOpen = false;
  std::vector<std::unique_ptr<TvlEngineState>> FEngineStates;
  // Places image Index in Box (pixels).
  void PlaceImage(int Index, const TvlDoubleRect& Box);
  // Copies of the images placed in the document, and their encoded data.
  std::vector<std::unique_ptr<TGraphic>> FImages;
  std::vector<std::shared_ptr<TvlRTFPictureData>> FImageData;
  TvlRTFPicture* FCurrentPicture = nullptr;
  // Pictures placed since the last paragraph: they go into the next
  // paragraph of the page (or, when the page has none, stand on their own).
  std::vector<std::unique_ptr<TvlRTFPicture>> FPendingPictures;
  void FlushPictures();
  TvlRTFElements* FTarget = nullptr;
  std::unique_ptr<TvlRTFDocArea> FDocArea;
  TvlRTFSection* FCurrentSection = nullptr;
  // The paragraph begun last: owned here until EndParagraph places it.
  std::unique_ptr<TvlRTFParagraph> FPendingParagraph;
  TvlRTFParagraph* FCurrentParagraph = nullptr;
  std::unique_ptr<TvlRTFHeader> FHeader;
  bool FInTextBox = false;
  bool FInHeaderFooter = false;
  int FShapeCount = 0;
  // The box begun last: owned here until EndTextBox places it.
  std::unique_ptr<TvlRTFTextbox> FPendingTextBox;
  TvlRTFTextbox* FCurrentTextBox = nullptr;
  bool FListActive = false;
  int FListIndex = 0;
  // The table begun last: owned here until EndTable places it.
  std::unique_ptr<TvlRTFTableItem> FPendingTable;
  TvlRTFTableItem* FCurrentTable = nullptr;
  int FTableColumnCount = 0;
  bool FInTable = false;
  int FCellIndex = 0;
  WideString FLink;
  bool FLinkInternal = false;
  // Runs read right to left (SetTextDirection).
  bool FRightToLeftRuns = false;
  // Runs' tab stops align right (SetRightTabs).
  bool FRightTabs = false;
  // Runs' tab stops are led up to by dots (SetDotLeaders).
  bool FDotLeaders = false;
  std::unique_ptr<vl::TvlWriteFile> FOutput;  // the output file while the document is open
  // The text of the finished pages, in order. A paragraph in a style is
  // rendered with the style sheet made at the end, so from the first one
  // on the pages stay in memory.
  struct FileCloser {
    void operator()(FILE* F) const { std::fclose(F); }
  };
  std::unique_ptr<FILE, FileCloser> FSpill;
  bool FUsesStyles = false;
  int FSpillError = 0;  // errno of a failed write to the spill file
  void SpillFinishedPages();
  // Lets go of the images that the written pages alone placed (see AddImage).
  void ReleaseWrittenImages();
  // Hands the spill file's text to Sink in pieces; false when it cannot be read.
  bool ReadSpill(const std::function<void(AnsiString&)>& Sink);
  TvlDoubleRect FLastImageBounds;
};
