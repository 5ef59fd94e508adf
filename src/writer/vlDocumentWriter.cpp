/*
 * Base writer that owns its pen, font and brush and holds text formatting, page settings and
 * document info. On construction it acquires the thread's style and bookmark managers, so writers
 * on the same thread share them. The setters copy the value in through Assign rather than storing
 * the reference they are given. The free helpers turn a drawn path into a pen and a brush,
 * blending translucent colours onto white paper.
 */
#include "writer/vlDocumentWriter.h"

#include <algorithm>
#include <cmath>

TvlDocumentWriter::TvlDocumentWriter(TComponent* AOwner)
    : TvlComponent(AOwner),
      FPen(std::make_unique<TPen>()),
      FFont(std::make_unique<TFont>()),
      FBrush(std::make_unique<TBrush>()),
      FStyleManager(TvlStyleManager::Acquire()),
      FBookmarkManager(TvlBookmarkManager::Acquire()) {}

TvlDocumentWriter::TvlDocumentWriter(TComponent* AOwner, TvlDocumentWriter* Writer) : TvlDocumentWriter(AOwner) {
  (void)Writer;
}

TvlDocumentWriter::~TvlDocumentWriter() = default;

TvlTextFormatting& TvlDocumentWriter::GetTextFormatting() { return FTextFormatting; }
void TvlDocumentWriter::SetTextFormatting(const TvlTextFormatting& Value) { FTextFormatting.Assign(Value); }
TBrush& TvlDocumentWriter::GetBrush() { return *FBrush; }
void TvlDocumentWriter::SetBrush(const TBrush& Value) { FBrush->Assign(Value); }
TPen& TvlDocumentWriter::GetPen() { return *FPen; }
void TvlDocumentWriter::SetPen(const TPen& Value) { FPen->Assign(Value); }
TFont& TvlDocumentWriter::GetFont() { return *FFont; }
void TvlDocumentWriter::SetFont(const TFont& Value) { FFont->Assign(Value); }
void TvlDocumentWriter::SetMeasurementUnit(TvlMeasurementUnit Value) { FMeasurementUnit = Value; }
TvlMeasurementUnit TvlDocumentWriter::GetMeasurementUnit() { return FMeasurementUnit; }
TvlDocInfo& TvlDocumentWriter::GetDocInfo() { return FDocInfo; }
void TvlDocumentWriter::SetDocInfo(const TvlDocInfo& Value) { (void)Value; }
TvlPageSettings& TvlDocumentWriter::GetPageSettings() { return FPageSettings; }
void TvlDocumentWriter::SetPageSettings(const TvlPageSettings& Value) { FPageSettings.Assign(Value); }
TvlPageSettings& TvlDocumentWriter::GetCurrentPageSettings() { return FCurrentPageSettings; }
void TvlDocumentWriter::SetCurrentPageSettings(const TvlPageSettings& Value) { FCurrentPageSettings.Assign(Value); }

namespace {

// A colour seen through its opacity on white paper.
TColor OnPaper(TColor Color, double Alpha) {
  // NaN fails Alpha < 1, so a NaN or opaque alpha leaves the colour unchanged. A negative alpha
  // counts as 0, which gives white.
  if (!(Alpha < 1)) return Color;
  const double a = Alpha > 0 ? Alpha : 0;
  const TColor c = ColorToRGB(Color);
  // lround rounds halves away from zero: red at 0.5 gives 255, 128, 128.
  auto mix = [a](int v) { return static_cast<uint8_t>(std::lround(v * a + 255 * (1 - a))); };
  return RGBToColor(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// The pen style nearest to a dash pattern: dots are dashes no longer than
// the line is wide.
TPenStyle DashStyle(const std::vector<double>& Dash, double Width) {
  if (Dash.empty()) return psSolid;
  const double on = Dash[0];
  // Four or more entries always give dash-dot. Otherwise, at width 2 the threshold is 3, so a
  // first dash of 3 is dotted and 4 is dashed; widths below 2/3 use a threshold of 1.
  if (Dash.size() >= 4) return psDashDot;
  return on <= std::max(1.5 * Width, 1.0) ? psDot : psDash;
}

}  // namespace

void PenOfPath(const TvlDrawnPath& Path, double Factor, TPen& Pen) {
  // Only the style changes here; the pen keeps its previous colour and width.
  if (!Path.Stroked) {
    Pen.Style = psClear;
    return;
  }
  Pen.Color = OnPaper(Path.StrokeColor, Path.StrokeAlpha);
  Pen.Style = DashStyle(Path.Dash, Path.LineWidth);
  const double width = Path.LineWidth * Factor;
  // The line width is scaled and then rounded, so 0.75 × 4 gives 3. The result is capped at 1000,
  // and NaN, infinity or any width up to 1 gives 1.
  Pen.Width = std::isfinite(width) && width > 1 ? static_cast<int>(std::min(std::lround(width), 1000L)) : 1;
}

void BrushOfPath(const TvlDrawnPath& Path, TBrush& Brush) {
  Brush.Color = OnPaper(Path.FillColor, Path.FillAlpha);
  // The colour is set even for an unfilled path, whose style is clear.
  Brush.Style = Path.Filled ? bsSolid : bsClear;
}
