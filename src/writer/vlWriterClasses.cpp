/*
 * Turns paper sizes into page dimensions and copies the writers' settings objects. The paper table
 * gives portrait inches per size, and TvlPageSettings stores them as pixels at
 * ScreenPixelsPerInch, swapping them for landscape. Each Assign hands a source of another class to
 * TPersistent::Assign, and the length-holding settings keep their own NativeFactor so their
 * accessors keep speaking their own unit.
 */
#include "writer/vlWriterClasses.h"

#include <utility>

namespace {
// Rows follow the order of TvlPaperSize, e.g. A4 is index 8, {8.2677, 11.6929}; Custom's row is 0
// x 0.
constexpr TvlPaperDimensions kPaper[] = {
    {8.5, 11},          {8.5, 11},         {11, 17},          {17, 11},           {8.5, 14},
    {5.5, 8.5},         {7.25, 10.5},      {11.6929, 16.5354}, {8.2677, 11.6929}, {8.2677, 11.6929},
    {5.8267, 8.2677},   {9.8425, 13.8976}, {6.9291, 9.8425},  {8.5, 13},          {8.4645, 10.8267},
    {10, 14},           {10, 17},          {8.5, 11},         {4.125, 9.5},       {4.5, 10.375},
    {4.75, 11},         {5, 11.5},         {17, 22},          {22, 34},           {34, 44},
    {4.3307, 8.6614},   {6.3779, 9.0157},  {12.7559, 18.0314}, {9.1057, 12.7559}, {4.4881, 6.3779},
    {4.4881, 9.0157},   {9.8425, 13.8976}, {6.9291, 9.8425},  {6.9291, 4.9212},   {4.3307, 9.0551},
    {3.875, 7.5},       {3.625, 6.5},      {14.875, 11},      {8.5, 12},          {9.8425, 13.8976},
    {0, 0},
};
// Adding a paper size without its row stops compilation here.
static_assert(std::size(kPaper) == static_cast<size_t>(TvlPaperSize::Custom) + 1);
}  // namespace

TvlPaperDimensions PaperDimensions(TvlPaperSize Size) {
  auto i = static_cast<size_t>(Size);
  // An index past the table yields 0 x 0 rather than reading beyond it.
  return i < std::size(kPaper) ? kPaper[i] : TvlPaperDimensions{0, 0};
}

TvlPageSettings::TvlPageSettings() { SetPaperSize(TvlPaperSize::A4); }

void TvlPageSettings::SetPaperSize(TvlPaperSize Value) {
  FPaperSize = Value;
  // Custom only records the size and keeps the current width and height.
  if (Value == TvlPaperSize::Custom) return;
  TvlPaperDimensions d = PaperDimensions(Value);
  FWidth = d.Width * ScreenPixelsPerInch;
  FHeight = d.Height * ScreenPixelsPerInch;
  // The table is portrait, so a landscape Letter page gets width 11 and height 8.5 inches, times
  // ScreenPixelsPerInch.
  if (FOrientation == poLandscape) std::swap(FWidth, FHeight);
}

void TvlPageSettings::SetOrientation(TPrinterOrientation Value) {
  // Without this return, setting the same orientation again would swap width and height a second
  // time.
  if (Value == FOrientation) return;
  FOrientation = Value;
  std::swap(FWidth, FHeight);
}

void TvlPageSettings::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlPageSettings*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  // The member-wise copy also overwrites the factor; restoring it keeps this object's unit while
  // the pixel values come from the source.
  double factor = FNativeFactor;
  *this = *s;
  FNativeFactor = factor;
}

void TvlBorder::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlBorder*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  DrawLeft = s->DrawLeft;
  DrawRight = s->DrawRight;
  DrawTop = s->DrawTop;
  DrawBottom = s->DrawBottom;
  Color = s->Color;
  Style = s->Style;
  Width = s->Width;
}

void TvlParaBorder::Assign(const TPersistent& Source) {
  TvlBorder::Assign(Source);
  // A plain TvlBorder source leaves Spacing as it was.
  if (auto* s = dynamic_cast<const TvlParaBorder*>(&Source)) Spacing = s->Spacing;
}

void TvlTextFormatting::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlTextFormatting*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  // The lengths are stored as pixels, so copying them raw keeps their size whatever either
  // object's NativeFactor is.
  FSpaceBefore = s->FSpaceBefore;
  FLeftIndent = s->FLeftIndent;
  FRightIndent = s->FRightIndent;
  FFirstLineIndent = s->FFirstLineIndent;
  FLineSpacing = s->FLineSpacing;
  FAlignment = s->FAlignment;
  FBorder.Assign(s->FBorder);
  FUseLineSpacing = s->FUseLineSpacing;
  FLineSpacingAtLeast = s->FLineSpacingAtLeast;
  FRightToLeft = s->FRightToLeft;
}

void TvlImageSettings::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlImageSettings*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  *this = *s;
}

void TvlTextEffects::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlTextEffects*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  *this = *s;
}

void TvlTableSettings::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlTableSettings*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  CellAlignment = s->CellAlignment;
  CellVerticalAlignment = s->CellVerticalAlignment;
}

void TvlFrame::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlFrame*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  *this = *s;
}
