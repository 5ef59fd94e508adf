/*
 * The formatter sits between the page reader and a second document writer. For each page it
 * collects glyphs, paths, links and bookmarks into a TvlFormatterPage, and at EndPage it lays that
 * page out and replays it on FDoc. Calls run BeginDoc, then BeginPage, the drawing calls and
 * EndPage for each page, then EndDoc. TextOut sorts each glyph: turned glyphs go to the page's
 * drawing, delimiter pieces to FPieces, and overdrawn copies are dropped. The rest go through the
 * collector into the page, and FollowGlyph narrows the margins toward them. LayoutGlobals is
 * shared state: the metrics cache is registered for the formatter's life, and the formatter itself
 * only while a page is laid out.
 */
#include "formatter/vlFormatter.h"

#include <algorithm>

#include "pdf/core/PDWarning.h"
#include "writer/vlConvUtils.h"

TvlFormatter::TvlFormatter(TvlDocumentWriter* ADoc) : TvlDocumentWriter(nullptr, ADoc), FDoc(ADoc) {
  // A new conversion starts from clean layout state.
  LayoutGlobals().Reset();
  LayoutGlobals().Metrics = &FMetrics;
  FCollector.LineSequence = 0;
  // Creating a page here lets TextOut collect before any BeginPage, since TextOut ignores glyphs
  // while FPage is null.
  NewPage();
}

TvlFormatter::~TvlFormatter() {
  // Only entries that still point at this formatter are cleared, so another formatter's
  // registration is left in place.
  if (LayoutGlobals().Formatter == this) LayoutGlobals().Formatter = nullptr;
  if (LayoutGlobals().Metrics == &FMetrics) LayoutGlobals().Metrics = nullptr;
}

TSize TvlFormatter::MeasureWithService(const WideString& S, const TFont& Font) { return TextExtent(S, Font); }

// Only name, size, style, colour and charset are copied; every other property of Font keeps
// TFont's default in the measurement.
TSize TvlFormatter::MeasureText(const WideString& S, const TFont& Font) const {
  TFont f;
  f.Name = Font.Name;
  f.Size = Font.Size;
  f.Style = Font.Style;
  f.Color = Font.Color;
  f.Charset = Font.Charset;
  return MeasureWithService(S, f);
}

TSize TvlFormatter::MeasureText(const AnsiString& S, const TFont& Font) const {
  WideString w;
  w.reserve(S.size());
  // Each byte is read as a Windows-1252 code and widened on its own, so the wide string has
  // exactly one unit per byte.
  for (unsigned char c : S) w += vl::Cp1252ToUnicode(c);
  return MeasureText(w, Font);
}

void TvlFormatter::SetMeasurementUnit(TvlMeasurementUnit Value) {
  FUnit = Value;
  // TextOut divides turned glyph rectangles by this factor, treating a factor of zero or less as
  // 1.
  FFactor = Factor(Value);
  FSettings.SetNativeFactor(FFactor);
  if (FDoc) FDoc->SetMeasurementUnit(Value);
}

TvlDocInfo& TvlFormatter::GetDocInfo() { return FDoc ? FDoc->GetDocInfo() : TvlDocumentWriter::GetDocInfo(); }

void TvlFormatter::SetDocInfo(const TvlDocInfo& Value) {
  if (FDoc) FDoc->SetDocInfo(Value);
}

void TvlFormatter::SetCurrentPageSettings(const TvlPageSettings& Value) {
  FSettings.Assign(Value);
  TvlDocumentWriter::SetCurrentPageSettings(Value);
}

void TvlFormatter::ResetMargins() {
  // These margins are upper bounds for the page: FollowGlyph only ever narrows them toward the
  // text drawn.
  FSettings.SetLeftMargin(72);
  FSettings.SetTopMargin(110);
  FSettings.SetRightMargin(36);
  FSettings.SetBottomMargin(36);
}

void TvlFormatter::NewPage() {
  // An existing page object is kept, and the fit cache is cleared only when a new one is made. The
  // collector, pieces and overprint filter restart on every call.
  if (!FPage) {
    FPage = std::make_unique<TvlFormatterPage>(FDoc);
    // Fitted sizes hold for one page.
    LayoutGlobals().FitCache.clear();
  }
  FPage->Formatter = this;
  FPage->SetFormattingMode(FormattingMode());
  FCollector.StartPage(FPage.get(), FSettings.Height());
  FPieces.Clear();
  FOverprint.Clear();
}

void TvlFormatter::BeginDoc() {
  NewPage();
  FRunning = vlfmt::TvlRunningMemory();
  FCollector.CurrentLine = -1;
  if (OnBeginDocument()) OnBeginDocument()(this);
  ResetMargins();
  if (FDoc) {
    FDoc->SetCurrentPageSettings(FSettings);
    FDoc->BeginDoc();
  }
}

void TvlFormatter::EndDoc() {
  if (FDoc) FDoc->EndDoc();
  if (OnEndDocument()) OnEndDocument()(this);
}

int TvlFormatter::BeginPage() {
  const int before = FPageCount;
  try {
    FCollector.CurrentLine = -1;
    ResetMargins();
    if (FDoc) {
      FDoc->BeginPage();
      FDoc->SetCurrentPageSettings(FSettings);
    }
    ++FPageCount;
    NewPage();
  } catch (...) {
    FPageCount = before;
    return before;
  }
  return FPageCount;
}

bool TvlFormatter::DiscardPage() {
  // Everything a page draws stays with the page being collected until
  // EndPage lays it out.
  FPage.reset();
  FCollector.CurrentLine = -1;
  ResetMargins();
  NewPage();
  return true;
}

void TvlFormatter::FollowGlyph(double X, double B, double Width, double H) {
  const double PH = FSettings.Height(), PW = FSettings.Width();
  // B is the baseline measured from the top and H is the glyph height in points. Example: top
  // margin 110, B 100, H 12 gives a top margin of 88.
  if (FSettings.TopMargin() > B) FSettings.SetTopMargin(std::max(0.0, B - H));
  if (FSettings.BottomMargin() > PH - B) FSettings.SetBottomMargin(std::max(0.0, PH - B));
  // A glyph at X 0 or less leaves the left margin alone, and the right margin likewise needs
  // positive room.
  if (FSettings.LeftMargin() > X && X > 0) FSettings.SetLeftMargin(X);
  const double right = PW - (X + Width);
  if (FSettings.RightMargin() > right && right > 0) FSettings.SetRightMargin(right);
  if (FSettings.TopMargin() > B) FSettings.SetTopMargin(std::max(0.0, B));
}

void TvlFormatter::TextOut(const TFont& Font, const TvlDoubleRect& GlyphRect, double X, double Y, double Width,
                           bool ContinuesString, bool ContinuesShow, WideChar Ch, double CharSpacing, double Angle) {
  if (!FPage) return;
  if (Angle != 0) {
    // Turned text is laid out on its own and leaves the margins alone.
    const double f = FFactor > 0 ? FFactor : 1;
    // Y is flipped to a distance from the top, and the rectangle is scaled by the unit factor.
    FPage->Drawing.AddTurnedGlyph({Font,
                                   {GlyphRect.Left / f, GlyphRect.Top / f, GlyphRect.Right / f, GlyphRect.Bottom / f},
                                   X,
                                   FSettings.Height() - Y,
                                   Width,
                                   Angle,
                                   Ch});
    return;
  }
  FCollector.PageHeight = FSettings.Height();
  // A glyph set at the page's left edge can come a rounding error left of
  // it (-0.0000001): it stands on the page.
  if (X < 0 && X > -0.01) X = 0;
  if (vlfmt::IsDelimiterPiece(Ch)) {
    // Delimiter pieces are kept apart and only become paths at EndPage.
    FPieces.Add(Ch, X, FSettings.Height() - Y, Width, std::abs(Font.Size), Font.Color);
    return;
  }
  // A glyph drawn over itself (fake bold, a layer drawn twice) is read once.
  if (FOverprint.IsCopy(Ch, Font.Size, X, Y, Width, ContinuesString)) return;
  if (!FCollector.Collect(Font, GlyphRect, X, Y, Width, ContinuesString, ContinuesShow, Ch, CharSpacing)) return;
  // Taking the size before Add lets the overprint entry hold the new glyph's index, or SIZE_MAX
  // when Add recorded none.
  const size_t recorded = FPage->Glyphs.Glyphs().size();
  FPage->Glyphs.Add(Font, GlyphRect, X, Y, Width, ContinuesString, ContinuesShow, Ch, CharSpacing);
  FOverprint.Add(Ch, Font.Size, X, Y,
                 {FCollector.LastRun, FPage->Glyphs.Glyphs().size() > recorded ? recorded : SIZE_MAX});
  // The glyph rectangle's pixel height is turned into points for the margin test.
  FollowGlyph(X, FCollector.PageHeight - Y, Width, (GlyphRect.Bottom - GlyphRect.Top) / PixelsPerPoint);
  FCollector.LastChar = Ch;
}

void TvlFormatter::DrawPath(const TvlDrawnPath& Path) {
  constexpr size_t kMaxPagePaths = 50000;
  if (!FPage) return;
  if (FPage->Paths.size() >= kMaxPagePaths) {
    // The warning is given once per page, because PathsCapped stays set until the page is dropped.
    if (!FPage->PathsCapped)
      ReportWarning(wkLayoutLimit, "painted paths past the first " + std::to_string(kMaxPagePaths) + " left out");
    FPage->PathsCapped = true;
    return;
  }
  FPage->Paths.push_back(Path);
  // UsedAsRule runs parallel to Paths, with one entry per kept path.
  FPage->UsedAsRule.push_back(0);
}

void TvlFormatter::AddLink(const TvlDoubleRect& Area, const WideString& Target, bool Internal) {
  constexpr size_t kMaxPageLinks = 5000;
  // Links with an empty target, or past the 5000th, are dropped without a warning.
  if (!FPage || FPage->Links.size() >= kMaxPageLinks || Target.empty()) return;
  FPage->Links.push_back({Area, Target, Internal});
}

void TvlFormatter::AddBookmarkAt(const WideString& Name, double Top) {
  constexpr size_t kMaxPageBookmarks = 5000;
  if (!FPage || FPage->Bookmarks.size() >= kMaxPageBookmarks || Name.empty()) return;
  FPage->Bookmarks.push_back({Name, Top});
}

void TvlFormatter::BeginParagraph(const AnsiString& StyleName) {
  if (FDoc) FDoc->BeginParagraph(StyleName);
}

void TvlFormatter::EndParagraph() {
  if (FDoc) FDoc->EndParagraph();
}

TvlLayoutContext TvlFormatter::MakeContext() {
  TvlLayoutContext c;
  c.Formatter = this;
  c.Page = FPage.get();
  c.Geometry = TvlPageGeometry::From(FSettings);
  c.Mode = FormattingMode();
  c.FitCache = &LayoutGlobals().FitCache;
  c.ShapeCost = &FShapeCost;
  c.Trace = FTrace;
  return c;
}

void TvlFormatter::EmboldenOverprints() {
  // Runs are made bold once the page is collected: marked earlier, a bold
  // run would no longer take the rest of its own string.
  if (!FOverprint.BoldRuns().empty())
    for (auto& line : FPage->Lines)
      for (auto& run : line->Texts)
        if (FOverprint.BoldRuns().count(run->Id)) run->Font.Style.Include(fsBold);
  for (size_t glyph : FOverprint.BoldGlyphs()) FPage->Glyphs.Embolden(glyph);
  FOverprint.Clear();
}

void TvlFormatter::EndPage() {
  if (!FPage) NewPage();
  TvlLayoutGlobals& g = LayoutGlobals();
  const int number = FPageCount + 1;
  FPage->SetFormattingMode(FormattingMode());
  // Each vertical margin is widened by 3 units, never below 0, before the settings reach FDoc.
  FSettings.SetTopMargin(std::max(0.0, FSettings.TopMargin() - 3));
  FSettings.SetBottomMargin(std::max(0.0, FSettings.BottomMargin() - 3));
  if (FDoc) FDoc->SetCurrentPageSettings(FSettings);
  FPage->Settings = &FSettings;
  FPage->Number = number;
  FPage->Formatter = this;
  FPage->OwnContext = MakeContext();
  g.Formatter = this;
  // The guard clears the shared formatter pointer on any exit, including an exception from Layout.
  struct Release {
    TvlLayoutGlobals& g;
    TvlFormatter* f;
    ~Release() {
      if (g.Formatter == f) g.Formatter = nullptr;
    }
  } release{g, this};
  EmboldenOverprints();
  // Delimiter paths go through DrawPath after emboldening, so they count toward the page's path
  // cap.
  for (const TvlDrawnPath& p : FPieces.Paths()) DrawPath(p);
  FPieces.Clear();
  if (OnPageFormatted()) OnPageFormatted()(this, number);
  FPage->Layout();
  if (FDoc) FDoc->EndPage();
  // The page is freed after layout, and the next NewPage builds a fresh one and empties the fit
  // cache.
  FPage.reset();
  FCollector.Page = nullptr;
  g.Formatter = nullptr;
  if (OnPageWritten()) OnPageWritten()(this, number);
}
