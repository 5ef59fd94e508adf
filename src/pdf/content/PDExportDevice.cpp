/*
 * Default bodies of the export device base class: with one exception every drawing and update
 * operation does nothing, so a device overrides only what it renders. SetPageTransform stores the
 * page matrix and its inverse, and the two coordinate conversions read them, falling back to a
 * default-constructed matrix while they are still null. UpdateAllState sends a whole graphics
 * state through the separate Update operations in a fixed order. It does not call UpdateTransform
 * or any of the text updates from UpdateFont on.
 */
#include "pdf/content/PDExportDevice.h"

TvlPDExportDevice::~TvlPDExportDevice() = default;

void TvlPDExportDevice::SetPageTransform(const TvlPDMatrix& Matrix) {
  // The matrices are allocated on the first call only; later calls overwrite the same objects in
  // place.
  if (!DefaultCTM) DefaultCTM = std::make_unique<TvlPDMatrix>();
  if (!DefaultICTM) DefaultICTM = std::make_unique<TvlPDMatrix>();
  *DefaultCTM = Matrix;
  *DefaultICTM = Matrix.Inverse();
}

// Accepts every page whatever its arguments; a device returns false to skip one.
bool TvlPDExportDevice::AcceptPage(TvlPDPage*, int, double, double, bool, bool, double, double,
                                   double, double) {
  return true;
}

void TvlPDExportDevice::StartPage(int, const TvlPDState&) {}
void TvlPDExportDevice::EndPage() {}
void TvlPDExportDevice::Reserved4() {}

void TvlPDExportDevice::DeviceToUser(double& UX, double& UY, double DX, double DY) {
  // Before any SetPageTransform, DefaultICTM is null and a default-constructed matrix is used
  // instead.
  const TvlPDMatrix m = DefaultICTM ? *DefaultICTM : TvlPDMatrix();
  // Transform takes the input pair first and writes the output pair, the reverse of this method's
  // parameter order.
  m.Transform(DX, DY, UX, UY);
}

void TvlPDExportDevice::UserToDevice(double& DX, double& DY, double UX, double UY) {
  const TvlPDMatrix m = DefaultCTM ? *DefaultCTM : TvlPDMatrix();
  m.Transform(UX, UY, DX, DY);
  // The half pixel lets a caller that truncates get the nearest pixel: 10.2 becomes 10.7 and
  // truncates to 10, while 10.6 becomes 11.1 and truncates to 11.
  DX += 0.5;
  DY += 0.5;
}

void TvlPDExportDevice::SaveState(const TvlPDState&) {}
void TvlPDExportDevice::RestoreState(const TvlPDState&) {}

void TvlPDExportDevice::UpdateAllState(const TvlPDState& S) {
  // Each colour space goes out before its colour, so an override of UpdateFillColor or
  // UpdateStrokeColor finds the matching space already sent.
  UpdateLineDash(S);
  UpdateFlatness(S);
  UpdateLineJoin(S);
  UpdateLineCap(S);
  UpdateMiterLimit(S);
  UpdateLineWidth(S);
  UpdateReserved17(S);
  UpdateFillColorSpace(S);
  UpdateFillColor(S);
  UpdateStrokeColorSpace(S);
  UpdateStrokeColor(S);
  UpdateReserved22(S);
  UpdateFillAlpha(S);
  UpdateStrokeAlpha(S);
  UpdateReserved25(S);
  UpdateReserved26(S);
  UpdateReserved27(S);
}

// UpdateTransform is left out of UpdateAllState; a device that needs the CTM learns of it only
// through this call.
void TvlPDExportDevice::UpdateTransform(const TvlPDState&, const TvlPDMatrix&) {}
void TvlPDExportDevice::UpdateLineDash(const TvlPDState&) {}
void TvlPDExportDevice::UpdateFlatness(const TvlPDState&) {}
void TvlPDExportDevice::UpdateLineJoin(const TvlPDState&) {}
void TvlPDExportDevice::UpdateLineCap(const TvlPDState&) {}
void TvlPDExportDevice::UpdateMiterLimit(const TvlPDState&) {}
void TvlPDExportDevice::UpdateLineWidth(const TvlPDState&) {}
void TvlPDExportDevice::UpdateReserved17(const TvlPDState&) {}
void TvlPDExportDevice::UpdateFillColorSpace(const TvlPDState&) {}
void TvlPDExportDevice::UpdateStrokeColorSpace(const TvlPDState&) {}
void TvlPDExportDevice::UpdateFillColor(const TvlPDState&) {}
void TvlPDExportDevice::UpdateStrokeColor(const TvlPDState&) {}
void TvlPDExportDevice::UpdateReserved22(const TvlPDState&) {}
void TvlPDExportDevice::UpdateFillAlpha(const TvlPDState&) {}
void TvlPDExportDevice::UpdateStrokeAlpha(const TvlPDState&) {}
void TvlPDExportDevice::UpdateReserved25(const TvlPDState&) {}
void TvlPDExportDevice::UpdateReserved26(const TvlPDState&) {}
void TvlPDExportDevice::UpdateReserved27(const TvlPDState&) {}
void TvlPDExportDevice::Reserved28() {}
void TvlPDExportDevice::UpdateFont(const TvlPDState&) {}
void TvlPDExportDevice::UpdateTextMatrix(const TvlPDState&) {}
void TvlPDExportDevice::UpdateCharSpacing(const TvlPDState&) {}
void TvlPDExportDevice::UpdateRenderMode(const TvlPDState&) {}
void TvlPDExportDevice::UpdateTextRise(const TvlPDState&) {}
void TvlPDExportDevice::UpdateWordSpacing(const TvlPDState&) {}
void TvlPDExportDevice::UpdateHorizontalScale(const TvlPDState&) {}
void TvlPDExportDevice::UpdateTextPosition(const TvlPDState&) {}
void TvlPDExportDevice::ShiftText(const TvlPDState&, double) {}
void TvlPDExportDevice::StrokePath(const TvlPDState&) {}
void TvlPDExportDevice::FillPath(const TvlPDState&) {}
void TvlPDExportDevice::FillPathEvenOdd(const TvlPDState&) {}
void TvlPDExportDevice::ClipPath(const TvlPDState&) {}
void TvlPDExportDevice::ClipPathEvenOdd(const TvlPDState&) {}
void TvlPDExportDevice::ClipPathAlternate(const TvlPDState&) {}
void TvlPDExportDevice::BeginTextShow(const TvlPDState&) {}
void TvlPDExportDevice::EndTextShow(const TvlPDState&) {}
void TvlPDExportDevice::BeginString(const TvlPDState&, std::string_view) {}
void TvlPDExportDevice::EndString(const TvlPDState&) {}
// With this default, a device that sets DrawsGlyphs but does not override this method draws no
// text.
void TvlPDExportDevice::DrawGlyph(const TvlPDState&, uint16_t, double, double, double, double,
                                  std::string_view) {}
void TvlPDExportDevice::Reserved49() {}
// The only default here that returns a value; it gives 0.
int TvlPDExportDevice::Reserved50() { return 0; }
void TvlPDExportDevice::Reserved51() {}
void TvlPDExportDevice::EndTextObject(const TvlPDState&) {}
void TvlPDExportDevice::DrawImage(const TvlPDState&, TvlPDImage&) {}
void TvlPDExportDevice::DrawForm(const TvlPDState&, TvlPDForm&) {}
void TvlPDExportDevice::BeginAnnotation(const TvlPDState&) {}
void TvlPDExportDevice::DrawString(const TvlPDState&, std::string_view, double, double) {}
// The average colour is ignored here; a device without an override paints nothing for sh.
void TvlPDExportDevice::PaintShading(const TvlPDState&, const int32_t*) {}
