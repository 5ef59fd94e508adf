#include "rtf/vlRTFDoc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/vlFiles.h"
#include "platform/vlSystem.h"
#include "rtf/vlRTFColumnBreak.h"
#include "rtf/vlRTFPathPicture.h"
#include "rtf/vlRTFUtils.h"
#include "platform/vlJPEG.h"

namespace {

// The lifecycle operations report failures as plain exceptions carrying the
// original message.
template <class F>
void Plainly(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

constexpr size_t kWriteChunk = 1 << 20;

// Text written to a C stream; the first failure's errno is kept and later
// text is dropped.
class TvlStdioSink : public TvlRTFSink {
public:
  TvlStdioSink(std::FILE* File, int& Error) : FFile(File), FError(Error) {}
  void Write(std::string_view Data) override {
    if (FError == 0 && !Data.empty() && std::fwrite(Data.data(), 1, Data.size(), FFile) != Data.size())
      FError = errno ? errno : EIO;
  }

private:
  std::FILE* FFile;
  int& FError;
};

// Text written to the output file; the first failure's code is kept.
class TvlFileSink : public TvlRTFSink {
public:
  TvlFileSink(vl::TvlWriteFile& File, int& Error) : FFile(File), FError(Error) {}
  void Write(std::string_view Data) override {
    if (FError == 0 && !Data.empty()) FError = FFile.Write(Data.data(), Data.size());
  }

private:
  vl::TvlWriteFile& FFile;
  int& FError;
};

// The folder part of a file name ("." when it has none).
AnsiString FolderOf(const AnsiString& FileName) {
  for (size_t i = FileName.size(); i-- > 0;)
    if (vl::IsPathSeparator(FileName[i])) return i == 0 ? FileName.substr(0, 1) : FileName.substr(0, i);
  return ".";
}

}  // namespace

TvlRTFDoc::TvlRTFDoc(TComponent* AOwner)
    : TvlDocumentWriter(AOwner),
      FTextEffects(std::make_unique<TvlTextEffects>()),
      FDocArea(std::make_unique<TvlRTFDocArea>(TwipsPerPixel())),
      FHeader(std::make_unique<TvlRTFHeader>()) {
  FHeader->CodePage = static_cast<int>(vl::GetACP());
  FCurrentSection = FDocArea->AddSection(vlskPage);
  FTarget = &FCurrentSection->Body;
  FImageSettings.OutputImageFormat = ifPNG;
  FImageSettings.Proportional = false;
  FImageSettings.Stretch = true;
}

TvlRTFDoc::~TvlRTFDoc() = default;

// ---- drawing state ----

void TvlRTFDoc::SetMeasurementUnit(TvlMeasurementUnit Value) {
  FMeasurementUnit = Value;
  FFactor = Factor(Value);
  FCurrentPageSettings.SetNativeFactor(FFactor);
  FTextFormatting.SetNativeFactor(FFactor);
}

TvlPageSettings& TvlRTFDoc::GetCurrentPageSettings() { return FCurrentPageSettings; }

void TvlRTFDoc::SetCurrentPageSettings(const TvlPageSettings& Value) {
  FCurrentPageSettings.Assign(Value);
  if (FCurrentSection) FCurrentSection->PageSettings = PageSetupOf(FCurrentPageSettings);
}

TvlRTFPageSetup TvlRTFDoc::PageSetupOf(const TvlPageSettings& s) {
  TvlRTFPageSetup p;
  p.Width = s.WidthPixels();
  p.Height = s.HeightPixels();
  p.LeftMargin = s.LeftMarginPixels();
  p.RightMargin = s.RightMarginPixels();
  p.TopMargin = s.TopMarginPixels();
  p.BottomMargin = s.BottomMarginPixels();
  p.HeaderHeight = s.HeaderHeightPixels();
  p.FooterHeight = s.FooterHeightPixels();
  p.Landscape = s.Orientation() == poLandscape;
  p.BinNumber = s.BinNumber();
  return p;
}

// ---- document and pages ----

void TvlRTFDoc::BeginDoc() {
  Plainly([this] {
    FDocArea->PageSettings = PageSetupOf(FCurrentPageSettings);
    const AnsiString& name = FFileName;
    int error = 0;
    std::unique_ptr<vl::TvlWriteFile> file = vl::TvlWriteFile::Create(name, error);
    if (!file) throw EFCreateError("Cannot create file \"" + name + "\". " + vl::SystemErrorText(error));
    FOutput = std::move(file);
    FImages.clear();
    FImageData.clear();
    FPendingPictures.clear();
    FCurrentPicture = nullptr;
    FSpill.reset();
    FUsesStyles = false;
    FSpillError = 0;
    FDocumentOpen = true;
    FCurrentPage = 0;
    FPageCount = 0;
    FInTable = false;
    BeginPage();
  });
}

int TvlRTFDoc::BeginPage() {
  Plainly([this] {
    if (FPendingTextBox) EndTextBox();
    // A table left open still belongs to the page it was begun on.
    if (FPendingTable) EndTable();
    FlushPictures();
    if (FCurrentPage > 0) {
      NewSection(vlskPage);
      SpillFinishedPages();
    }
    FInHeaderFooter = false;
    FCurrentSection->PageSettings = PageSetupOf(FCurrentPageSettings);
    ++FPageCount;
    FCurrentPage = FPageCount;
    FInTable = false;
    FInTextBox = false;
    FListActive = false;
    FLastImageBounds = TvlDoubleRect{};
  });
  return 0;
}

void TvlRTFDoc::RenderDocument(AnsiString& Text) {
  FlushPictures();
  SyncStyles();
  Text.clear();
  FHeader->RenderTo(Text);
  FDocArea->RenderPrelude(Text);
  ReadSpill([&Text](AnsiString& Piece) {
    Text += Piece;
    Piece.clear();
  });
  FDocArea->RenderSections(Text, 0, nullptr);
  Text.push_back('}');
}

void TvlRTFDoc::SpillFinishedPages() {
  if (FUsesStyles || FSpillError != 0) return;
  if (!FSpill) {
    FSpill.reset(vl::OpenTemporaryFile());
    // No system folder for it (TMPDIR names none, or it is full): the
    // output's own folder, which takes the document anyway.
    if (!FSpill) FSpill.reset(vl::OpenTemporaryFile(FolderOf(FFileName)));
    if (!FSpill) return;  // no temporary file: the pages stay in memory
  }
  // What still points into those pages goes with them (text written with
  // no paragraph begun on the new page has none to join).
  if (FCurrentParagraph != FPendingParagraph.get()) FCurrentParagraph = nullptr;
  FCurrentPicture = nullptr;
  // Written as it renders, element by element: a page's text is never
  // held whole next to its tree.
  TvlStdioSink out(FSpill.get(), FSpillError);
  AnsiString text;
  FDocArea->WriteFinished(text, out);
  out.Put(text);
  ReleaseWrittenImages();
}

void TvlRTFDoc::ReleaseWrittenImages() {
  // Pictures not yet written: those of a paragraph still open.
  std::vector<bool> placed(FImages.size(), false);
  auto mark = [&placed](const std::vector<std::unique_ptr<TvlRTFElement>>& Elements) {
    for (const auto& e : Elements)
      if (auto* pic = dynamic_cast<const TvlRTFPicture*>(e.get()))
        if (pic->ImageIndex >= 0 && pic->ImageIndex < static_cast<int>(placed.size()))
          placed[static_cast<size_t>(pic->ImageIndex)] = true;
  };
  if (FPendingParagraph) mark(FPendingParagraph->Anchored);
  for (const auto& pic : FPendingPictures)
    if (pic->ImageIndex >= 0 && pic->ImageIndex < static_cast<int>(placed.size()))
      placed[static_cast<size_t>(pic->ImageIndex)] = true;
  // Data no caller holds any more cannot be handed over again, so the slot
  // can never be matched: it stays empty and the indices keep their places.
  for (size_t i = 0; i < FImages.size(); ++i)
    if (FImages[i] && !placed[i] && !FImages[i]->DataShared()) {
      FImages[i].reset();
      FImageData[i].reset();
    }
}

bool TvlRTFDoc::ReadSpill(const std::function<void(AnsiString&)>& Sink) {
  if (!FSpill) return true;
  if (std::fflush(FSpill.get()) != 0 || std::fseek(FSpill.get(), 0, SEEK_SET) != 0) return false;
  AnsiString piece(kWriteChunk, '\0');
  for (;;) {
    const size_t n = std::fread(piece.data(), 1, kWriteChunk, FSpill.get());
    if (n == 0) break;
    AnsiString part(piece.data(), n);
    Sink(part);
  }
  const bool ok = !std::ferror(FSpill.get());
  std::fseek(FSpill.get(), 0, SEEK_END);  // later pages are appended
  return ok;
}

void TvlRTFDoc::EndDoc() {
  Plainly([this] {
    if (!FOutput) return;  // no document begun, or already written
    // A paragraph or box never ended still belongs to the document.
    if (FPendingParagraph) EndParagraph();
    if (FPendingTable) EndTable();
    if (FPendingTextBox) EndTextBox();
    FlushPictures();
    SyncStyles();
    std::unique_ptr<vl::TvlWriteFile> file = std::move(FOutput);
    int err = 0;
    // The header, known only now, then the pages already written to the
    // temporary file, then the last page, written as it is rendered.
    TvlFileSink out(*file, err);
    AnsiString text;
    FHeader->RenderTo(text);
    FDocArea->RenderPrelude(text);
    out.Put(text);
    if (FSpillError != 0 && err == 0) err = FSpillError;
    if (!ReadSpill([&out](AnsiString& Piece) { out.Put(Piece); }) && err == 0) err = errno ? errno : EIO;
    FSpill.reset();
    FDocArea->WriteSections(text, out);
    text.push_back('}');
    out.Put(text);
    const int closed = file->Close();
    if (err == 0) err = closed;
    ClearEngineStates();
    FImages.clear();
    FImageData.clear();
    FCurrentPicture = nullptr;
    FCurrentPage = 0;
    FPageCount = 0;
    if (err != 0) throw EWriteError("Cannot write file \"" + FFileName + "\". " + vl::SystemErrorText(err));
    if (FOpenAfterCreate) vl::ShellOpen(FFileName);
  });
}

TvlRTFSection* TvlRTFDoc::NewSection(uint8_t Kind) {
  FCurrentSection = FDocArea->AddSection(Kind);
  FTarget = &FCurrentSection->Body;
  return FCurrentSection;
}

void TvlRTFDoc::BeginSection(int ColumnCount, int Reserved, const TvlColumnSpecs& Columns) {
  Plainly([&] {
    // A page section with nothing in its body yet takes the columns
    // itself: a section of their own after it would leave an empty
    // paragraph at the head of the page, a line's height the page's text
    // no longer has.
    TvlRTFSection* s = FCurrentSection;
    if (s && s->SectionKind == vlskPage && s->Body.Count() == 0)
      FTarget = &s->Body;
    else
      s = NewSection(vlskColumns);
    s->ColumnCount = ColumnCount;
    s->Reserved = Reserved;
    s->Columns.clear();
    s->Columns.reserve(Columns.size());
    for (const TvlColumnSpec& c : Columns) s->Columns.push_back({c.Spacing * FFactor, c.Width * FFactor});
    s->PageSettings = PageSetupOf(FCurrentPageSettings);
  });
}

void TvlRTFDoc::BeginPlainSection() { NewSection(vlskContinuous); }

void TvlRTFDoc::ColumnBreak() { FTarget->Add(std::make_unique<TvlRTFColumnBreak>()); }

// ---- paragraphs, runs and lists ----

void TvlRTFDoc::BeginParagraph(const AnsiString& StyleName) {
  Plainly([&] {
    // Beginning a paragraph while one is still open ends that one, so its
    // text is not lost.
    if (FPendingParagraph) EndParagraph();
    auto p = std::make_unique<TvlRTFParagraph>(FHeader.get(), TwipsPerPixel());
    p->StyleIndex = StyleName.empty() ? -1 : FStyleManager->IndexOfStyle(StyleName);
    if (p->StyleIndex >= 0) FUsesStyles = true;
    p->Flags = static_cast<uint8_t>((FInTable ? vlpfInTable : 0) | (FListActive ? vlpfListItem : 0));
    if (FListActive) p->ListIndex = FListIndex;
    const TvlTextFormatting& f = FTextFormatting;
    TvlRTFParaFormat& pf = p->Item.TextFormatting;
    pf.SpaceBefore = f.SpaceBeforePixels();
    pf.LeftIndent = f.LeftIndentPixels();
    pf.RightIndent = f.RightIndentPixels();
    pf.FirstLineIndent = f.FirstLineIndentPixels();
    pf.LineSpacing = f.LineSpacingPixels();
    pf.Alignment = f.Alignment();
    pf.UseLineSpacing = f.UseLineSpacing();
    pf.LineSpacingAtLeast = f.LineSpacingAtLeast();
    pf.RightToLeft = f.RightToLeft();
    const TvlParaBorder& b = f.Border();
    pf.BorderLeft = b.DrawLeft;
    pf.BorderRight = b.DrawRight;
    pf.BorderTop = b.DrawTop;
    pf.BorderBottom = b.DrawBottom;
    pf.BorderSpacing = b.Spacing * FFactor;
    // A picture in a cell would stand relative to the cell: those before a
    // table stand on their own.
    if (FInTable) FlushPictures();
    if (!FInTextBox) {
      for (auto& pic : FPendingPictures) p->Anchored.push_back(std::move(pic));
      FPendingPictures.clear();
    }
    FCurrentParagraph = p.get();
    FPendingParagraph = std::move(p);
    FParagraphOpen = true;
  });
}

void TvlRTFDoc::BeginCellParagraph(int CellIndex, const AnsiString& StyleName) {
  FCellIndex = CellIndex;
  BeginParagraph(StyleName);
}

void TvlRTFDoc::EndParagraph() {
  if (!FPendingParagraph) return;
  if (FInTextBox && !FInTable && FCurrentTextBox) {
    FCurrentTextBox->Paragraphs.Add(std::move(FPendingParagraph));
    return;
  }
  if (FInTable) {
    if (TvlRTFCell* cell = LastRowCell(FCellIndex)) {
      cell->Paragraphs.Add(std::move(FPendingParagraph));
      ++cell->ParagraphCount;
      cell->VAlign = FTableSettings.CellVerticalAlignment;
      const uint8_t a = FTableSettings.CellAlignment;
      cell->HAlign = a == 1 ? taRightJustify : a == 2 ? taCenter : taLeftJustify;
      return;
    }
    // No cell to take it: the paragraph stays in the flow as an ordinary
    // one, whose group it closes itself.
    FPendingParagraph->Flags &= static_cast<uint8_t>(~vlpfInTable);
  }
  FTarget->Add(std::move(FPendingParagraph));
}

TvlTextItem TvlRTFDoc::MakeRun(const WideString& Text, double CharSpacing, double TabPosition) {
  const TFont& font = *FFont;
  TvlTextItem run;
  run.FontIndex = FHeader->FontIndex(font.Name, font.Charset);
  run.ColorIndex = FHeader->ColorIndex(font.Color, ColorToRGB(font.Color));
  run.Text = Text;
  run.Style = font.Style.ToByte();
  run.Size = font.Size;
  run.Charset = font.Charset;
  run.CharSpacing = CharSpacing;
  run.TabPosition = TabPosition;
  run.Link = FLink;
  run.LinkInternal = FLinkInternal;
  run.RightToLeft = FRightToLeftRuns;
  run.RightTab = FRightTabs && TabPosition > 0;
  run.DotLeader = FDotLeaders && TabPosition > 0;
  return run;
}

void TvlRTFDoc::BeginHyperlink(const WideString& Target, bool Internal) {
  FLink = Target;
  FLinkInternal = Internal;
}

void TvlRTFDoc::EndHyperlink() {
  FLink.clear();
  FLinkInternal = false;
}

double TvlRTFDoc::WriteText(const WideString& Text, double CharSpacing, double TabPosition) {
  if (FDocumentOpen && FParagraphOpen && FCurrentParagraph)
    FCurrentParagraph->Item.Runs.push_back(MakeRun(Text, CharSpacing * FFactor, TabPosition * FFactor));
  return 0;
}

double TvlRTFDoc::WriteUpwardText(const WideString& Text) {
  if (FDocumentOpen && FParagraphOpen && FCurrentParagraph) {
    TvlTextItem run = MakeRun(Text, 0, 0);
    run.Upward = true;
    FCurrentParagraph->Item.Runs.push_back(std::move(run));
  }
  return 0;
}

double TvlRTFDoc::WriteScaledText(const WideString& Text, double CharSpacing, double TabPosition, int Scale) {
  if (FDocumentOpen && FParagraphOpen && FCurrentParagraph) {
    TvlTextItem run = MakeRun(Text, CharSpacing * FFactor, TabPosition * FFactor);
    // Readers take scales from 1 to 600 percent.
    run.Scale = std::clamp(Scale, 1, 600);
    FCurrentParagraph->Item.Runs.push_back(std::move(run));
  }
  return 0;
}

void TvlRTFDoc::WriteCellText(int CellIndex, const WideString& Text) {
  FCellIndex = CellIndex;
  if (FDocumentOpen && FParagraphOpen && FCurrentParagraph)
    FCurrentParagraph->Item.Runs.push_back(MakeRun(Text, 0, 0));
}

double TvlRTFDoc::WriteBookmarkedText(const WideString& Text, const WideString& BookmarkName, int A, int B,
                                      double Position) {
  (void)A, (void)B, (void)Position;
  FBookmarkManager->AddBookmark(BookmarkName, 0);
  if (FDocumentOpen && FParagraphOpen && FCurrentParagraph) {
    TvlTextItem run = MakeRun(Text, 0, 0);
    run.IsBookmark = true;
    run.BookmarkName = BookmarkName;
    FCurrentParagraph->Item.Runs.push_back(std::move(run));
  }
  return 0;
}

int TvlRTFDoc::AddParagraphStyle(const TFont& Font, TColor Color, const AnsiString& Name) {
  const int index = FStyleManager->AddStyle(Font, Color, Name, 0);
  FHeader->FontIndex(Font.Name, Font.Charset);
  FHeader->ColorIndex(Color, ColorToRGB(Color));
  return index;
}

void TvlRTFDoc::SyncStyles() {
  FHeader->Styles.clear();
  const TvlStyleManager& styles = *FStyleManager;
  FHeader->Styles.reserve(static_cast<size_t>(styles.Count()));
  for (int i = 0; i < styles.Count(); ++i) {
    const TvlStyle& s = styles.StyleAt(i);
    TvlRTFStyle style;
    style.Keyword = s.StyleID;
    style.Name = s.StyleName;
    style.FontIndex = FHeader->FontIndex(s.StyleFont.Name, s.StyleFont.Charset);
    style.ColorIndex = FHeader->ColorIndex(s.StyleColor, ColorToRGB(s.StyleColor));
    style.Size = s.StyleFont.Size;
    style.Style = s.StyleFont.Style.ToByte();
    FHeader->Styles.push_back(std::move(style));
  }
}

int TvlRTFDoc::AddNumberedList(uint8_t NumberFormat, TAlignment Alignment, uint8_t Follow, int StartAt) {
  auto list = std::make_unique<TvlRTFList>();
  list->NumberFormat = NumberFormat;
  list->Alignment = Alignment;
  list->Follow = Follow;
  list->StartAt = StartAt;
  FListIndex = FHeader->AddList(std::move(list));
  FListActive = true;
  return FListIndex;
}

int TvlRTFDoc::AddBulletList(const TFont& Font, WideChar Bullet, TAlignment Alignment, uint8_t Follow,
                             int StartAt) {
  auto list = std::make_unique<TvlRTFList>();
  list->IsBullet = true;
  list->NumberFormat = 23;
  list->Bullet = Bullet;
  list->BulletFont = FHeader->FontIndex(Font.Name, Font.Charset);
  list->Alignment = Alignment;
  list->Follow = Follow;
  list->StartAt = StartAt;
  FListIndex = FHeader->AddList(std::move(list));
  FListActive = true;
  return FListIndex;
}

void TvlRTFDoc::SelectList(int ListIndex) {
  FListIndex = ListIndex;
  FListActive = true;
}

void TvlRTFDoc::EndList() { FListActive = false; }

// ---- pictures ----

int TvlRTFDoc::AddImage(const TGraphic* Graphic) {
  if (!FDocumentOpen) return -1;
  if (!Graphic) throw EUnsupportedGraphics();
  // Shared data (the same picture handed over again) is stored once.
  auto sameData = [Graphic](const TGraphic& G) {
    if (G.Kind() != Graphic->Kind() || G.Width() != Graphic->Width() || G.Height() != Graphic->Height()) return false;
    if (G.Kind() == TvlGraphicKind::gkBitmap) {
      const auto& a = static_cast<const TBitmap&>(G);
      const auto& b = static_cast<const TBitmap&>(*Graphic);
      return a.PixelsIdentity() && a.PixelsIdentity() == b.PixelsIdentity() && a.PixelFormat() == b.PixelFormat() &&
             a.Palette() == b.Palette();
    }
    if (G.Kind() == TvlGraphicKind::gkJPEG)
      return static_cast<const TJPEGImage&>(G).Data().data() ==
             static_cast<const TJPEGImage&>(*Graphic).Data().data();
    return false;
  };
  for (size_t i = FImages.size(); i-- > 0;)
    if (FImages[i] && sameData(*FImages[i])) return static_cast<int>(i);
  switch (Graphic->Kind()) {
    case TvlGraphicKind::gkBitmap:
    case TvlGraphicKind::gkIcon:
    case TvlGraphicKind::gkMetafile:
    case TvlGraphicKind::gkJPEG: break;
    default: throw EUnsupportedGraphics();
  }
  FImages.push_back(Graphic->Clone());
  FImageData.push_back(std::make_shared<TvlRTFPictureData>());
  return static_cast<int>(FImages.size()) - 1;
}

void TvlRTFDoc::PlaceImage(int Index, const TvlDoubleRect& Box) {
  if (Index < 0 || Index >= static_cast<int>(FImages.size()) || !FImages[static_cast<size_t>(Index)]) return;
  const TGraphic& g = *FImages[static_cast<size_t>(Index)];
  auto pic = std::make_unique<TvlRTFPicture>(TwipsPerPixel());
  pic->Bounds = Box;
  pic->ImageSettings->Assign(FImageSettings);
  const TvlImageSettings& s = FImageSettings;
  double W = Box.Right - Box.Left, H = Box.Bottom - Box.Top;
  if (!s.ActualSize) {
    const double w = g.Width(), h = g.Height();
    if ((s.Stretch || (s.Proportional && (w > W || h > H))) && s.Proportional && w > 0 && h > 0) {
      const double r = w / h;
      if (w > h) {
        if (H < W / r) W = H * r;
        else H = W / r;
      } else {
        if (W < H * r) H = W / r;
        else W = H * r;
      }
    }
  } else {
    // The pixel size at the source resolution.
    const double dpi = s.SourceDPI > 0 ? s.SourceDPI : ScreenPixelsPerInch;
    W = g.Width() * ScreenPixelsPerInch / dpi;
    H = g.Height() * ScreenPixelsPerInch / dpi;
  }
  pic->Width = static_cast<double>(vl::rtf::RoundHalfEven(W));
  pic->Height = static_cast<double>(vl::rtf::RoundHalfEven(H));
  if (s.Frame) {
    pic->Pen = std::make_unique<TPen>();
    pic->Pen->Assign(*FPen);
  }
  pic->Brush->Assign(*FBrush);
  pic->ImageIndex = Index;
  pic->Graphic = &g;
  pic->Data = FImageData[static_cast<size_t>(Index)];
  pic->ZOrder = FShapeCount++;
  FCurrentPicture = pic.get();
  FPendingPictures.push_back(std::move(pic));
}

void TvlRTFDoc::FlushPictures() {
  for (auto& p : FPendingPictures) FTarget->Add(std::move(p));
  FPendingPictures.clear();
}

void TvlRTFDoc::DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) {
  if (!FDocumentOpen) return;
  const TvlDoubleRect box{Bounds.Left * FFactor, Bounds.Top * FFactor, Bounds.Right * FFactor,
                          Bounds.Bottom * FFactor};
  // The same place again on one page: drawn once.
  if (box.Left == FLastImageBounds.Left && box.Top == FLastImageBounds.Top &&
      box.Right == FLastImageBounds.Right && box.Bottom == FLastImageBounds.Bottom)
    return;
  FLastImageBounds = box;
  PlaceImage(AddImage(Graphic), box);
}

void TvlRTFDoc::DrawImageAt(const TGraphic* Graphic, double X, double Y) {
  const int index = AddImage(Graphic);
  if (index < 0) return;
  const TGraphic& g = *FImages[static_cast<size_t>(index)];
  PlaceImage(index, {X, Y, X + g.Width() * ScreenPixelsPerInch / 96.0, Y + g.Height() * ScreenPixelsPerInch / 96.0});
}

void TvlRTFDoc::DrawImageIndex(const TvlDoubleRect& Bounds, int ImageIndex) {
  if (!FDocumentOpen) return;
  PlaceImage(ImageIndex, {Bounds.Left * FFactor, Bounds.Top * FFactor, Bounds.Right * FFactor,
                          Bounds.Bottom * FFactor});
}

// ---- text boxes and shapes ----

void TvlRTFDoc::BeginTextBox(const TvlDoubleRect& Bounds, uint8_t Alignment, TvlVAlignment VAlignment) {
  if (FPendingParagraph) EndParagraph();
  if (FPendingTextBox) EndTextBox();
  auto box = std::make_unique<TvlRTFTextbox>(TwipsPerPixel());
  box->InHeader = false;
  box->Pen->Assign(*FPen);
  box->Bounds = {Bounds.Left * FFactor, Bounds.Top * FFactor, Bounds.Right * FFactor, Bounds.Bottom * FFactor};
  box->Alignment = Alignment;
  box->VAlignment = VAlignment;
  FCurrentTextBox = box.get();
  FPendingTextBox = std::move(box);
  FInTextBox = true;
}

void TvlRTFDoc::BeginTurnedTextBox(const TvlDoubleRect& Bounds, double Angle) {
  BeginTextBox(Bounds, 0, vaTop);
  TvlRTFTextbox& box = *FCurrentTextBox;
  box.Absolute = true;
  box.Pen->Style = psClear;
  if (!std::isfinite(Angle)) return;
  double a = std::fmod(Angle, 360.0);
  if (a < 0) a += 360;
  // The nearest quarter turn becomes the text flow (which every reader of
  // text boxes follows); what is left over, the box's own rotation.
  const int quarter = static_cast<int>(std::lround(a / 90)) % 4;
  const double rest = a - 90.0 * std::lround(a / 90);
  box.TextFlow = quarter == 1 ? tfBottomToTop : quarter == 3 ? tfTopToBottom : tfHorizontal;
  box.Rotation = (quarter == 2 ? 180 : 0) - rest;
}

void TvlRTFDoc::EndTextBox() {
  // Paragraphs after the box go to the flow again, not into a box that is
  // already placed.
  FInTextBox = false;
  FCurrentTextBox = nullptr;
  if (!FPendingTextBox) return;
  if (FPendingParagraph) {
    FInTextBox = true;
    FCurrentTextBox = FPendingTextBox.get();
    EndParagraph();
    FInTextBox = false;
    FCurrentTextBox = nullptr;
  }
  FTarget->Add(std::move(FPendingTextBox));
}

TvlRTFShapes* TvlRTFDoc::AddShape(int Kind, bool Filled, const std::vector<TvlDoublePoint>& Points) {
  if (!FDocumentOpen) return nullptr;
  auto shape = std::make_unique<TvlRTFShapes>(Kind, TwipsPerPixel());
  // A shape in a header or footer must say so, or readers place it in the
  // body's layer.
  shape->InHeader = FInHeaderFooter;
  shape->ZOrder = FShapeCount++;
  shape->Filled = Filled;
  // The points speak the current unit like every other length of the
  // writer's calls.
  shape->Points.reserve(Points.size());
  for (const TvlDoublePoint& p : Points) shape->Points.push_back({p.X * FFactor, p.Y * FFactor});
  shape->Pen->Assign(*FPen);
  if (Filled) {
    shape->Brush = std::make_unique<TBrush>();
    shape->Brush->Assign(*FBrush);
  }
  return FTarget->Add(std::move(shape));
}

void TvlRTFDoc::Line(double X1, double Y1, double X2, double Y2) {
  AddShape(vlskLine, false, {{X1, Y1}, {X2, Y2}});
}

void TvlRTFDoc::Rectangle(bool Filled, double X1, double Y1, double X2, double Y2) {
  AddShape(vlskRectangle, Filled, {{X1, Y1}, {X2, Y2}});
}

void TvlRTFDoc::RoundRect(bool Filled, double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  AddShape(vlskRoundRect, Filled, {{X1, Y1}, {X2, Y2}, {X3, Y3}});
}

void TvlRTFDoc::Ellipse(bool Filled, double X1, double Y1, double X2, double Y2) {
  AddShape(vlskEllipse, Filled, {{X1, Y1}, {X2, Y2}});
}

void TvlRTFDoc::Polygon(const std::vector<TvlDoublePoint>& Points, bool Filled) {
  AddShape(vlskPolygon, Filled, Points);
}

void TvlRTFDoc::PolyLine(const std::vector<TvlDoublePoint>& Points) { AddShape(vlskPolyLine, false, Points); }

// Arcs are never drawn by a conversion; their picture form is left out, so
// the call leaves no trace.
void TvlRTFDoc::Arc(double, double, double, double, double, double, double, double) {}

void TvlRTFDoc::Pie(bool, double, double, double, double, double, double, double, double) {}

void TvlRTFDoc::Chord(bool, double, double, double, double, double, double, double, double) {}

// A Bezier curve: the start point, then three points per curve.
void TvlRTFDoc::PolyBezier(const std::vector<TvlDoublePoint>& Points) {
  if (Points.size() < 4) return;
  AddShape(vlskBezier, false, Points);
}

void TvlRTFDoc::DrawPath(const TvlDrawnPath& Path) {
  if (!FDocumentOpen || Path.Points.size() < 2 || (!Path.Stroked && !Path.Filled)) return;
  TvlRTFShapes* shape = AddShape(vlskBezier, Path.Filled, Path.Points);
  if (!shape) return;
  shape->Verbs = Path.Verbs;
  shape->EvenOdd = Path.EvenOdd;
  PenOfPath(Path, FFactor, *shape->Pen);
  if (Path.Stroked) shape->LineWidth = std::max(Path.LineWidth * FFactor, 1.0);
  if (Path.Filled) BrushOfPath(Path, *shape->Brush);
}

void TvlRTFDoc::DrawPathPicture(const std::vector<const TvlDrawnPath*>& Paths) {
  if (!FDocumentOpen) return;
  TvlPathPicture emf = PathsToEMF(Paths, FFactor * TwipsPerPixel());
  if (emf.Bytes.empty()) return;
  auto pic = std::make_unique<TvlRTFPicture>(TwipsPerPixel());
  const TvlDoubleRect& b = emf.Bounds;
  pic->Bounds = {b.Left * FFactor, b.Top * FFactor, b.Right * FFactor, b.Bottom * FFactor};
  pic->Width = pic->Bounds.Right - pic->Bounds.Left;
  pic->Height = pic->Bounds.Bottom - pic->Bounds.Top;
  pic->ImageSettings->Assign(FImageSettings);
  pic->InHeader = FInHeaderFooter;
  pic->ZOrder = FShapeCount++;
  pic->Data = std::make_shared<TvlRTFPictureData>();
  pic->Data->Fixed = pic->Data->Made = true;
  pic->Data->Text = "\\emfblip ";
  pic->Data->HexBytes = std::move(emf.Bytes);
  // Anchored in the paragraph that follows, like an image: standing on its
  // own between a header's paragraphs, a reader makes the header as tall
  // as it needs for the picture's anchor, and the body starts lower.
  FPendingPictures.push_back(std::move(pic));
}

// ---- tables ----

TvlRTFCell* TvlRTFDoc::LastRowCell(int CellIndex) const {
  if (!FCurrentTable || FCurrentTable->Rows.empty()) return nullptr;
  return FCurrentTable->Cell(static_cast<int>(FCurrentTable->Rows.size()) - 1, CellIndex);
}

void TvlRTFDoc::TakeBrushAndPen(TvlRTFCell& Cell) {
  Cell.Brush.Assign(*FBrush);
  Cell.Pen.Assign(*FPen);
  // The header is written before the body: the colours are registered now.
  Cell.BrushColorIndex = FHeader->ColorIndex(FBrush->Color, ColorToRGB(FBrush->Color));
  Cell.WhiteIndex = FHeader->ColorIndex(clWhite, ColorToRGB(clWhite));
  Cell.PenColorIndex = 0;
  if (FPen->Style != psClear && ColorToRGB(FPen->Color) != clBlack)
    Cell.PenColorIndex = FHeader->ColorIndex(FPen->Color, ColorToRGB(FPen->Color));
}

int TvlRTFDoc::BeginTable(int ColumnCount, double Left, double Width) {
  if (FPendingParagraph) EndParagraph();
  if (FPendingTable) EndTable();
  auto table = std::make_unique<TvlRTFTableItem>(FHeader.get(), TwipsPerPixel());
  table->Left = Left * FFactor;
  table->Width = Width * FFactor;
  // A row of more cells than this is a malformed call, not a table.
  constexpr int kMaxCells = 4096;
  FTableColumnCount = std::clamp(ColumnCount, 0, kMaxCells);
  FCurrentTable = table.get();
  FPendingTable = std::move(table);
  FInTable = true;
  return 0;
}

double TvlRTFDoc::NewRow(double Height) {
  try {
    if (!FCurrentTable) return 1001;
    // A paragraph still open belongs to the row before.
    if (FPendingParagraph) EndParagraph();
    FCurrentTable->AddRow(FTableColumnCount, Height * FFactor);
  } catch (...) {
    return 1001;
  }
  return 0;
}

double TvlRTFDoc::NewAutoRow() {
  if (!FCurrentTable) return 0;
  if (FPendingParagraph) EndParagraph();
  FCurrentTable->AddRow(FTableColumnCount, -1);
  return 0;
}

void TvlRTFDoc::SetCellShading(int CellIndex, double Value) {
  TvlRTFCell* cell = LastRowCell(CellIndex);
  if (!cell) return;
  cell->Value = Value * FFactor;
  TakeBrushAndPen(*cell);
}

void TvlRTFDoc::SetCellRight(int CellIndex, double Right) {
  TvlRTFCell* cell = LastRowCell(CellIndex);
  if (!cell) return;
  cell->Right = Right * FFactor;
  TakeBrushAndPen(*cell);
}

void TvlRTFDoc::SetCellBorders(int CellIndex, const TvlCellBorders& Borders) {
  TvlRTFCell* cell = LastRowCell(CellIndex);
  if (!cell) return;
  cell->Ruled = true;
  const TvlCellSide* sides[4] = {&Borders.Left, &Borders.Top, &Borders.Right, &Borders.Bottom};
  for (int i = 0; i < 4; ++i) {
    const TvlCellSide& s = *sides[i];
    TvlRTFCellSide& out = cell->Sides[i];
    out.Drawn = s.Drawn && s.Style != psClear && std::isfinite(s.Width);
    out.Width = out.Drawn ? std::max(0.0, s.Width) * FFactor : 0;
    out.Style = s.Style;
    out.ColorIndex = 0;
    if (out.Drawn && ColorToRGB(s.Color) != clBlack) out.ColorIndex = FHeader->ColorIndex(s.Color, ColorToRGB(s.Color));
  }
}

void TvlRTFDoc::SetCellMerge(int CellIndex, uint8_t Merge) {
  if (TvlRTFCell* cell = LastRowCell(CellIndex)) cell->Merge = Merge & (cmLeft | cmUp);
}

void TvlRTFDoc::EndTable() {
  if (FPendingParagraph) EndParagraph();
  FInTable = false;
  FCurrentTable = nullptr;
  if (!FPendingTable) return;
  // Two tables with nothing between them are read as one table whose rows
  // no longer line up: a paragraph a point high keeps them apart.
  if (!FTarget->Items.empty() && dynamic_cast<TvlRTFTableItem*>(FTarget->Items.back().get())) {
    auto gap = std::make_unique<TvlRTFParagraph>(FHeader.get(), TwipsPerPixel());
    gap->Item.TextFormatting.LineSpacing = Factor(muPoint);
    FTarget->Add(std::move(gap));
  }
  FTarget->Add(std::move(FPendingTable));
}

// ---- page header and footer ----

void TvlRTFDoc::BeginHeader() {
  FTarget = &FCurrentSection->Header();
  FInHeaderFooter = true;
}
void TvlRTFDoc::EndHeader() {
  FTarget = &FCurrentSection->Body;
  FInHeaderFooter = false;
}
void TvlRTFDoc::BeginFooter() {
  FTarget = &FCurrentSection->Footer();
  FInHeaderFooter = true;
}
void TvlRTFDoc::EndFooter() {
  FTarget = &FCurrentSection->Body;
  FInHeaderFooter = false;
}

// ---- saved drawing states ----

int TvlRTFDoc::SaveEngineState() {
  if (!FDocumentOpen) return -1;
  auto state = std::make_unique<TvlEngineState>();
  state->Font.Assign(*FFont);
  state->Brush.Assign(*FBrush);
  state->Pen.Assign(*FPen);
  state->TextFormatting.Assign(FTextFormatting);
  state->TextEffects.Assign(*FTextEffects);
  state->PageSettings.Assign(FCurrentPageSettings);
  FEngineStates.push_back(std::move(state));
  return static_cast<int>(FEngineStates.size()) - 1;
}

void TvlRTFDoc::RestoreEngineState(int Index) {
  if (!FDocumentOpen) return;
  const int count = static_cast<int>(FEngineStates.size());
  if (Index == -1) Index = count - 1;
  if (Index < 0 || Index >= count) throw EInvalidEngineState();
  const TvlEngineState& state = *FEngineStates[static_cast<size_t>(Index)];
  FFont->Assign(state.Font);
  FPen->Assign(state.Pen);
  FBrush->Assign(state.Brush);
  FTextFormatting.Assign(state.TextFormatting);
  FCurrentPageSettings.Assign(state.PageSettings);
  FTextEffects->Assign(state.TextEffects);
}

void TvlRTFDoc::ClearEngineStates() {
  if (FDocumentOpen) FEngineStates.clear();
}
