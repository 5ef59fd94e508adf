// The layout formatter: a document writer that collects one page's glyphs,
// rebuilds runs, lines, paragraphs, lists and column bands from their
// positions, and replays the page on a second writer (the RTF writer).
#pragma once

#include <functional>
#include <memory>

#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterOverprint.h"
#include "formatter/vlFormatterPieces.h"
#include "writer/vlDocumentWriter.h"

class TvlFormatter : public TvlDocumentWriter {
public:
  // Doc is the writer the pages are replayed on; not owned.
  explicit TvlFormatter(TvlDocumentWriter* ADoc);
  ~TvlFormatter() override;
  const char* ClassName() const override { return "TvlFormatter"; }

  TvlDocumentWriter* Doc() const { return FDoc; }
  // The previous page's head and foot lines, for recognising running ones.
  vlfmt::TvlRunningMemory& Running() { return FRunning; }
  TvlFormatterPage* Page() const { return FPage.get(); }
  // The font metrics measured so far in this conversion.
  vlfmt::TvlMetricsCache& FontMetrics() { return FMetrics; }
  // Where the layout of each page records why it decided what it did; null
  // (the default) records nothing. Not owned.
  void SetLayoutTrace(vlfmt::TvlLayoutTrace* Value) { FTrace = Value; }
  // Called after each page's layout, before it is rendered into the RTF
  // writer's tree is done; a layout dump hooks in here.
  using TvlPageLaidOut = std::function<void(const TvlFormatterPage&)>;
  void SetOnPageLaidOut(TvlPageLaidOut Value) { FOnPageLaidOut = std::move(Value); }
  void PageLaidOut(const TvlFormatterPage& Page) const {
    if (FOnPageLaidOut) FOnPageLaidOut(Page);
  }
  int PageCount() const { return FPageCount; }
  WideChar LastChar() const { return FCollector.LastChar; }
  int CurrentLine() const { return FCollector.CurrentLine; }

  // Host hooks while a page is laid out.
  TvlOnElementDetected OnElementDetected;
  TvlOnFontSubstituting OnFontSubstituting;
  void SetOnElementDetected(TvlOnElementDetected Value) { OnElementDetected = std::move(Value); }
  void SetOnFontSubstituting(TvlOnFontSubstituting Value) { OnFontSubstituting = std::move(Value); }

  // Text extent in screen pixels of S in a copy of Font.
  TSize MeasureText(const AnsiString& S, const TFont& Font) const;
  TSize MeasureText(const WideString& S, const TFont& Font) const;
  static TSize MeasureWithService(const WideString& S, const TFont& Font);
  static bool SameFont(const TFont& A, const TFont& B) { return SameFontAndColor(A, B); }

  void SetMeasurementUnit(TvlMeasurementUnit Value) override;
  TvlMeasurementUnit GetMeasurementUnit() override { return FUnit; }
  TvlDocInfo& GetDocInfo() override;
  void SetDocInfo(const TvlDocInfo& Value) override;
  TvlPageSettings& GetCurrentPageSettings() override { return FSettings; }
  void SetCurrentPageSettings(const TvlPageSettings& Value) override;

  void BeginDoc() override;
  void EndDoc() override;
  int BeginPage() override;
  void EndPage() override;
  bool DiscardPage() override;

  void TextOut(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double Y, double Width,
               bool ContinuesString, bool ContinuesShow, WideChar Ch, double CharSpacing, double Angle = 0) override;
  void BeginParagraph(const AnsiString& StyleName) override;
  void EndParagraph() override;
  double WriteText(const WideString&, double, double) override { return 0; }
  int AddImage(const TGraphic*) override { return 0; }
  // Collects a copy of the picture with the page being collected.
  void DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) override;
  // Keeps the path with the page being collected (a few tens of thousands at
  // most; a page with more keeps the first).
  void DrawPath(const TvlDrawnPath& Path) override;
  // Kept with the page being collected (a few thousand at most).
  void AddLink(const TvlDoubleRect& Area, const WideString& Target, bool Internal) override;
  void AddBookmarkAt(const WideString& Name, double Top) override;
  int BeginTable(int, double, double) override { return 0; }
  double NewRow(double) override { return 0; }
  double NewAutoRow() override { return 0; }

private:
  TvlDocumentWriter* FDoc;
  TvlPageSettings FSettings;
  TvlMeasurementUnit FUnit = muPixel;
  double FFactor = 1;
  int FPageCount = 0;
  std::unique_ptr<TvlFormatterPage> FPage;
  vlfmt::TvlGlyphCollector FCollector;
  vlfmt::TvlOverprintFilter FOverprint;
  vlfmt::TvlDelimiterStacks FPieces;
  vlfmt::TvlRunningMemory FRunning;
  vlfmt::TvlMetricsCache FMetrics;
  // What the document's drawing has cost as shapes so far.
  double FShapeCost = 0;
  vlfmt::TvlLayoutTrace* FTrace = nullptr;
  TvlPageLaidOut FOnPageLaidOut;

  void ResetMargins();
  // The context the page being ended is laid out in.
  TvlLayoutContext MakeContext();
  void NewPage();
  // Sets bold what the page drew bold by drawing it over itself.
  void EmboldenOverprints();
  void FollowGlyph(double X, double B, double Width, double H);
};
