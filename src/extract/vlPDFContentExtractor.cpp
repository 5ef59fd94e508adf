#include "extract/vlPDFContentExtractor.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/PDImage.h"
#include "pdf/content/PDState.h"
#include "pdf/core/BaseStream.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/core/PDWarning.h"
#include "pdf/fonts/PD8bitFont.h"
#include "pdf/fonts/PDFont.h"
#include "platform/vlBitmap.h"
#include "platform/vlClasses.h"
#include "platform/vlFontService.h"
#include "platform/vlGeometry.h"
#include "platform/vlJPEG.h"
#include "writer/vlConvUtils.h"
#include "writer/vlDocumentWriter.h"

namespace {

// A gap between two glyphs on one baseline counts as a word space from this
// share of the font size on (a space is a quarter to a third of an em, kerns
// stay well below); beyond the upper share the gap is left to the layout,
// which treats it as a separation of columns or cells.
constexpr double kMaxWordGap = 3.0;
// Caps on what the drawn paths of one page may hold: real pages have a few
// thousand rules; a path of millions of segments must not take the memory.
constexpr size_t kMaxPathPoints = size_t(1) << 16;
constexpr size_t kMaxPagePaths = 50000;
constexpr size_t kMaxPagePathPoints = size_t(1) << 21;

// Text whose baseline does not run along the page's x axis once the CTM is
// applied too: sideways labels drawn through a rotating cm.
bool IsSidewaysOnPage(const TvlPDMatrix& Tm, const TvlPDMatrix& CTM) {
  const TvlPDMatrix m = Tm.Multiply(CTM);
  const double scale = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
  return scale > 0 && std::fabs(m.b) > 1e-3 * scale;
}

// Text turned on the page. A text matrix turned by a quarter on a page the
// viewer turns back (its /Rotate, or a cm that does the same) reads upright
// and is set like any upright text, word spaces included; it is turned only
// when it runs sideways or backwards once the CTM is applied. Text running
// backwards (upside down, or mirrored) is turned by half: its glyphs advance
// to the left, and read as upright text they would come apart.
// A vertical glyph's em box stands this share of the size above its
// horizontal origin, and this share right of its left edge lies the
// baseline of the column read as a line (the usual descent).
constexpr double kVerticalAscent = 0.88, kVerticalDescent = 0.12;

bool IsTurnedOnPage(const TvlPDMatrix& Tm, const TvlPDMatrix& CTM) {
  if (IsSidewaysOnPage(Tm, CTM)) return true;
  return Tm.Multiply(CTM).a < 0;
}

}  // namespace

TvlPDFContentExtractor::TvlPDFContentExtractor(TvlDocumentWriter* AWriter) : Writer(AWriter) {
  DrawsGlyphs = true;
  // Type 3 text is decoded like any simple font's (our extension), and form
  // XObjects and annotation appearances are played like page content.
  SkipsType3Text = false;
  UpsideDown = true;
  PlaysForms = true;
}

TvlPDFContentExtractor::~TvlPDFContentExtractor() = default;

void TvlPDFContentExtractor::SetInstalledFonts(const std::vector<AnsiString>& Names) {
  InstalledFonts = std::make_unique<vlextract::TvlInstalledFonts>(Names);
  OutputFonts.clear();
}

bool TvlPDFContentExtractor::AcceptPage(TvlPDPage*, int, double, double, bool, bool, double, double,
                                        double, double) {
  return true;
}

void TvlPDFContentExtractor::StartPage(int APageNumber, const TvlPDState& State) {
  PageWidth = State.PageWidth;
  PageHeight = State.PageHeight;
  // The page's size in pixels goes to the writer in its pixel unit; the
  // rest of the page speaks points.
  Writer->SetMeasurementUnit(muPixel);
  Writer->GetCurrentPageSettings().SetWidth(PageWidth);
  Writer->GetCurrentPageSettings().SetHeight(PageHeight);
  Writer->SetMeasurementUnit(muPoint);
  ResetClip();
  HasLast = false;
  PendingFill.reset();
  PagePaths = PagePathPoints = 0;
  InAnnotations = false;
  PageNumber = APageNumber;
  FDirections.Clear();
  if (OnPageStart && !FReplaying) OnPageStart(PageNumber);
}

void TvlPDFContentExtractor::EndPage() {
  FlushPath();
  Measure = nullptr;
  if (FHoldPageEnds) {
    FPageEndHeld = true;
    return;
  }
  if (OnPageEnd) OnPageEnd(PageNumber);
  Writer->EndPage();
}

void TvlPDFContentExtractor::FinishPage() {
  FReplaying = false;
  if (!FPageEndHeld) return;
  FPageEndHeld = false;
  if (OnPageEnd) OnPageEnd(PageNumber);
  Writer->EndPage();
}

void TvlPDFContentExtractor::BeginAnnotation(const TvlPDState&) {
  FlushPath();
  ResetClip();
  InAnnotations = true;
}

void TvlPDFContentExtractor::ResetClip() {
  ClipRegion.SetRect(0, 0, PageWidth / PixelsPerPoint, PageHeight / PixelsPerPoint);
  SavedClips.clear();
}

// The clip belongs to the graphics state: q saves it, the matching Q brings
// it back (a clip set inside q ... Q ends there, an outer one stays).
void TvlPDFContentExtractor::SaveState(const TvlPDState&) { SavedClips.push_back(ClipRegion); }

void TvlPDFContentExtractor::RestoreState(const TvlPDState&) {
  // A Q without its q restores nothing, like the state itself.
  if (SavedClips.empty()) return;
  ClipRegion = std::move(SavedClips.back());
  SavedClips.pop_back();
}

// Positions are computed from the state's CTM at each glyph, which is the
// transform the saved and restored world transform would give.
void TvlPDFContentExtractor::UpdateTransform(const TvlPDState&, const TvlPDMatrix&) {}

void TvlPDFContentExtractor::UpdateFillAlpha(const TvlPDState&) {}

void TvlPDFContentExtractor::StrokePath(const TvlPDState& State) { PaintPath(State, false, false); }
void TvlPDFContentExtractor::FillPath(const TvlPDState& State) { PaintPath(State, true, false); }
void TvlPDFContentExtractor::FillPathEvenOdd(const TvlPDState& State) { PaintPath(State, true, true); }

void TvlPDFContentExtractor::ClipPath(const TvlPDState& State) {
  FlushPath();
  ClipWithPath(State, false);
}
void TvlPDFContentExtractor::ClipPathEvenOdd(const TvlPDState& State) {
  FlushPath();
  ClipWithPath(State, true);
}
void TvlPDFContentExtractor::ClipPathAlternate(const TvlPDState& State) {
  FlushPath();
  ClipWithPath(State, true);
}

void TvlPDFContentExtractor::FlushPath() {
  if (!PendingFill) return;
  std::unique_ptr<TvlDrawnPath> p = std::move(PendingFill);
  Writer->DrawPath(*p);
}

bool TvlPDFContentExtractor::BuildDrawnPath(const TvlPDState& State, TvlDrawnPath& Out) {
  if (!State.Path || PagePaths >= kMaxPagePaths || PagePathPoints >= kMaxPagePathPoints) return false;
  const TvlPDMatrix& m = State.CTM;
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  auto toPage = [&](double X, double Y) {
    double dx, dy;
    m.Transform(X, Y, dx, dy);
    return TvlDoublePoint{dx / PixelsPerPoint, (PageHeight - dy) / PixelsPerPoint};
  };
  const size_t budget = std::min(kMaxPathPoints, kMaxPagePathPoints - PagePathPoints);
  const TvlPDPath& path = *State.Path;
  for (int s = 0; s < path.SubpathCount(); ++s) {
    const TvlPDSubPath& sp = *path.Subpath(s);
    const int n = sp.PointCount();
    if (n == 0 || Out.Points.size() + 1 > budget) break;
    Out.Verbs.push_back(pvMoveTo);
    Out.Points.push_back(toPage(sp.X(0), sp.Y(0)));
    for (int i = 1; i < n && Out.Points.size() + 3 <= budget;) {
      if (sp.IsCurve(i) && i + 2 < n) {
        Out.Verbs.push_back(pvCurveTo);
        for (int k = 0; k < 3; ++k) Out.Points.push_back(toPage(sp.X(i + k), sp.Y(i + k)));
        i += 3;
      } else {
        Out.Verbs.push_back(pvLineTo);
        Out.Points.push_back(toPage(sp.X(i), sp.Y(i)));
        i += 1;
      }
    }
    if (sp.Closed()) Out.Verbs.push_back(pvClose);
  }
  if (Out.Points.empty()) return false;
  for (const TvlDoublePoint& p : Out.Points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  Out.Bounds = BoundsOf(Out.Points.data(), Out.Points.size());
  // Line widths and dashes scale with the transform's mean factor.
  const double scale = std::sqrt(std::fabs(det)) / PixelsPerPoint;
  Out.LineWidth = std::max(0.0, State.LineWidth) * scale;
  const int dashes = std::min<int>(State.DashCount, static_cast<int>(State.DashArray.size()));
  bool anyDash = false;
  for (int i = 0; i < dashes; ++i) {
    const double d = State.DashArray[i];
    if (!std::isfinite(d) || d < 0) {
      anyDash = false;
      break;
    }
    anyDash = anyDash || d > 0;
  }
  if (anyDash) {
    for (int i = 0; i < dashes; ++i) Out.Dash.push_back(State.DashArray[i] * scale);
    Out.DashPhase = std::isfinite(State.DashPhase) ? State.DashPhase * scale : 0;
  }
  Out.LineCap = static_cast<uint8_t>(std::clamp(State.LineCap, 0, 2));
  Out.LineJoin = static_cast<uint8_t>(std::clamp(State.LineJoin, 0, 2));
  double cl, cb, cr, ct;
  ClipRegion.Bounds(cl, cb, cr, ct);
  const double pageH = PageHeight / PixelsPerPoint;
  Out.ClipBounds = {cl, pageH - ct, cr, pageH - cb};
  Out.Overlay = InAnnotations;
  // Wholly outside the clip, line width included.
  const double half = Out.LineWidth / 2;
  const TvlDoubleRect& b = Out.Bounds;
  if (cr < cl || ct < cb || b.Right + half < cl || b.Left - half > cr || b.Bottom + half < pageH - ct ||
      b.Top - half > pageH - cb)
    return false;
  return true;
}

void TvlPDFContentExtractor::PaintPath(const TvlPDState& State, bool Fill, bool EvenOdd) {
  const double alpha = Fill ? State.FillAlpha : State.StrokeAlpha;
  // Under a soft mask a path shows only where and as much as the mask lets
  // it: mostly a shadow or a fade, a faint tone. Painted plainly it would
  // be a solid block of its colour (a black bar for a grey shadow).
  if (!(alpha > 0) || State.SoftMasked) {
    FlushPath();
    return;
  }
  auto path = std::make_unique<TvlDrawnPath>();
  if (!BuildDrawnPath(State, *path)) {
    FlushPath();
    return;
  }
  int32_t r, g, b;
  if (Fill) {
    State.GetFillRGB(r, g, b);
  } else {
    State.GetStrokeRGB(r, g, b);
  }
  const TColor colour = RGBToColor(static_cast<uint8_t>(vlextract::ColorComponentToByte(r)),
                                   static_cast<uint8_t>(vlextract::ColorComponentToByte(g)),
                                   static_cast<uint8_t>(vlextract::ColorComponentToByte(b)));
  if (!Fill && PendingFill && PendingFill->Verbs == path->Verbs && PendingFill->Points == path->Points) {
    // The stroke of the path just filled (B, b): one drawn path.
    PendingFill->Stroked = true;
    PendingFill->StrokeColor = colour;
    PendingFill->StrokeAlpha = std::min(1.0, alpha);
    PendingFill->LineWidth = path->LineWidth;
    PendingFill->Dash = std::move(path->Dash);
    PendingFill->DashPhase = path->DashPhase;
    FlushPath();
    return;
  }
  FlushPath();
  ++PagePaths;
  PagePathPoints += path->Points.size();
  if (Fill) {
    path->Filled = true;
    path->EvenOdd = EvenOdd;
    path->FillColor = colour;
    path->FillAlpha = std::min(1.0, alpha);
    PendingFill = std::move(path);
    return;
  }
  path->Stroked = true;
  path->StrokeColor = colour;
  path->StrokeAlpha = std::min(1.0, alpha);
  Writer->DrawPath(*path);
}

void TvlPDFContentExtractor::PaintShading(const TvlPDState& State, const int32_t* RGB) {
  FlushPath();
  if (!(State.FillAlpha > 0) || State.SoftMasked || PagePaths >= kMaxPagePaths) return;
  double cl, cb, cr, ct;
  ClipRegion.Bounds(cl, cb, cr, ct);
  const double pageW = PageWidth / PixelsPerPoint, pageH = PageHeight / PixelsPerPoint;
  // A shading spread over the whole page with no clip to bound it is a
  // backdrop whose extent the clip does not tell: left out.
  if (!(cr > cl && ct > cb) || (cl <= 0 && cb <= 0 && cr >= pageW && ct >= pageH)) return;
  TvlDrawnPath p;
  p.Filled = true;
  p.FillColor = RGBToColor(static_cast<uint8_t>(vlextract::ColorComponentToByte(RGB[0])),
                           static_cast<uint8_t>(vlextract::ColorComponentToByte(RGB[1])),
                           static_cast<uint8_t>(vlextract::ColorComponentToByte(RGB[2])));
  p.FillAlpha = std::min(1.0, State.FillAlpha);
  p.Verbs = {pvMoveTo, pvLineTo, pvLineTo, pvLineTo, pvClose};
  p.Points = {{cl, pageH - ct}, {cr, pageH - ct}, {cr, pageH - cb}, {cl, pageH - cb}};
  p.Bounds = {cl, pageH - ct, cr, pageH - cb};
  p.ClipBounds = p.Bounds;
  ++PagePaths;
  PagePathPoints += p.Points.size();
  Writer->DrawPath(p);
}

void TvlPDFContentExtractor::ClipWithPath(const TvlPDState& State, bool EvenOdd) {
  const TvlPDPath& path = *State.Path;
  // User space to page points.
  auto toPage = [&](double X, double Y) {
    double dx, dy;
    State.CTM.Transform(X, Y, dx, dy);
    return TvlClipRegion::Point{dx / PixelsPerPoint, dy / PixelsPerPoint};
  };
  std::vector<TvlClipRegion::Contour> contours;
  for (int s = 0; s < path.SubpathCount(); ++s) {
    const TvlPDSubPath& sp = *path.Subpath(s);
    TvlClipRegion::Contour c;
    c.push_back(toPage(sp.X(0), sp.Y(0)));
    int p = 0;
    for (int seg = 0; seg < sp.SegmentCount(); ++seg) {
      if (sp.IsCurve(p + 1)) {
        TvlClipRegion::AddBezier(c, toPage(sp.X(p + 1), sp.Y(p + 1)), toPage(sp.X(p + 2), sp.Y(p + 2)),
                                 toPage(sp.X(p + 3), sp.Y(p + 3)));
        p += 3;
      } else {
        c.push_back(toPage(sp.X(p + 1), sp.Y(p + 1)));
        p += 1;
      }
    }
    contours.push_back(std::move(c));
  }
  ClipRegion.Intersect(std::move(contours), EvenOdd);
}

TFont TvlPDFContentExtractor::BuildOutputFont(const TvlPDFont& Font) {
  const AnsiString& source = Font.FontName().empty() ? Font.BaseFont() : Font.FontName();
  const uint8_t flags = (Font.IsBold() ? 1 : 0) | (Font.IsItalic() ? 2 : 0) | (Font.IsSerif() ? 4 : 0) |
                        (Font.IsFixedPitch() ? 8 : 0);
  // Fonts stay put while a document is played, but an address can be reused
  // by a later font, so the name and flags are checked too.
  auto& slot = OutputFonts[&Font];
  if (slot.Built && slot.Flags == flags && slot.Source == source) {
    OutputFontMatched = slot.Matched;
    OutputFontDesign = slot.Design;
    return slot.Font;
  }
  if (!InstalledFonts) SetInstalledFonts(vl::InstalledFontNames());
  bool bold = false, italic = false;
  const AnsiString name = vlextract::NormaliseFontName(source, bold, italic);
  TFont out;
  bool matched = false;
  out.Name = InstalledFonts->Match(name, &matched);
  if (bold) out.Style.Include(fsBold);
  if (italic) out.Style.Include(fsItalic);
  if (Font.IsBold()) {
    out.Style.Include(fsBold);
    if (Font.IsItalic()) out.Style.Include(fsItalic);
  } else if (Font.IsItalic()) {
    out.Style.Include(fsItalic);
  }
  slot = {true, flags, source, out, matched, vlextract::DesignFromName(name)};
  OutputFontMatched = slot.Matched;
  OutputFontDesign = slot.Design;
  return out;
}

void TvlPDFContentExtractor::UpdateFont(const TvlPDState& State) {
  if (!State.Font) return;
  OutputFont = BuildOutputFont(*State.Font);
  // Glyph boxes are measured with a system font for every PDF font, also
  // for embedded programs: an embedded program is not rasterised here, and
  // an empty box would leave the layout without line heights.
  vl::TvlFontService& fonts = vl::TvlFontService::Instance();
  TFontStyles style;
  if (OutputFont.Style.Contains(fsBold)) style.Include(fsBold);
  if (OutputFont.Style.Contains(fsItalic)) style.Include(fsItalic);
  AnsiString family;
  if (fonts.HasFamily(kFallbackFontName))
    family = kFallbackFontName;
  else if (fonts.HasFamily("Arial"))
    family = "Arial";
  else if (!fonts.FamilyNames().empty())
    family = fonts.FamilyNames().front();
  MeasureFamily = family;
  MeasureStyle = style;
  Measure = FaceFor(family, style);
}

TvlPDFContentExtractor::MeasureFace* TvlPDFContentExtractor::FaceFor(const AnsiString& Family,
                                                                     TFontStyles Style) {
  const MeasureKey key{Family, Style.ToByte()};
  auto it = Faces.find(key);
  if (it != Faces.end()) return &it->second;
  MeasureFace face;
  vl::TvlFamilyMetrics m;
  if (!Family.empty() && vl::TvlFontService::Instance().FamilyMetrics(Family, Style, m) &&
      m.EmHeight > 0) {
    face.Available = true;
    face.AscentPerEm = static_cast<double>(m.CellAscent) / m.EmHeight;
  }
  return &Faces.emplace(key, std::move(face)).first->second;
}

const TvlPDFContentExtractor::GlyphBounds& TvlPDFContentExtractor::CharBounds(MeasureFace& Face,
                                                                             uint16_t Ch) {
  auto it = Face.Glyphs.find(Ch);
  if (it != Face.Glyphs.end()) return it->second;
  GlyphBounds b;
  vl::TvlPath path(vl::TvlFillMode::Winding);
  if (vl::TvlFontService::Instance().AddCharOutline(path, MeasureFamily, MeasureStyle, 1000.0,
                                                     static_cast<char16_t>(Ch), 0, 0) &&
      !path.Empty()) {
    const vl::TvlRectF r = path.Bounds();
    b = {r.Left, r.Top, r.Right, r.Bottom, false};
  }
  return Face.Glyphs.emplace(Ch, b).first->second;
}

void TvlPDFContentExtractor::BeginTextShow(const TvlPDState&) { ContinuesShow = false; }
void TvlPDFContentExtractor::EndTextShow(const TvlPDState&) {}

void TvlPDFContentExtractor::BeginString(const TvlPDState&, std::string_view Text) {
  ContinuesString = false;
  StringBytes.assign(Text);
  StringPos = 0;
}

void TvlPDFContentExtractor::EndString(const TvlPDState&) {}

// The character a glyph stands for, as the font decides it for the
// string's byte (a simple font) or for what it decoded (a composite font).
uint16_t TvlPDFContentExtractor::FinalUnicode(const TvlPDState& State, uint16_t Unicode,
                                             std::string_view GlyphName, std::u16string_view& Letters) const {
  const TvlPDFont& font = *State.Font;
  int code = Unicode;
  if (!font.IsCIDFont() && StringPos > 0 && StringPos <= StringBytes.size()) {
    code = static_cast<unsigned char>(StringBytes[StringPos - 1]);
    uint16_t u = 0;
    if (font.CodeCharacter(code, u, Letters)) return u;
  }
  const uint16_t u = font.TextCharacter(code, Unicode, GlyphName, Letters);
  // A composite font's glyph that stands for several characters (a
  // conjunct) gives them all.
  if (font.IsCIDFont() && Letters.empty() && State.GlyphCode >= 0) Letters = font.NameText(State.GlyphCode);
  return u;
}

TvlDoubleRect TvlPDFContentExtractor::GlyphBoxPx(const TvlPDState& State, double fx, double fy, uint16_t ch) {
  const TvlPDMatrix& Tm = State.TextMatrix;
  const TvlPDMatrix& CTM = State.CTM;
  // Glyph box in device pixels, y down: the outline laid out with the line
  // cell's top round(A + Rise) above the point A above the origin, scaled
  // horizontally, through the text matrix and the CTM, then flipped.
  double left = 0, top = 0, width = 0, height = 0;
  // The pixel box of a box given in text space by its x and y edges.
  auto pixelBox = [&](const double Xs[2], const double Ys[2]) {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        double vx, vy, wx, wy;
        Tm.Transform(Xs[i], Ys[j], vx, vy);
        CTM.Transform(vx, vy, wx, wy);
        wy = PageHeight - wy;
        minX = std::min(minX, wx);
        maxX = std::max(maxX, wx);
        minY = std::min(minY, wy);
        maxY = std::max(maxY, wy);
      }
    left = std::floor(minX);
    top = std::floor(minY);
    width = std::ceil(maxX) - left;
    height = std::ceil(maxY) - top;
  };
  const double fontSize = State.FontSize;
  double type3Box[4];
  const bool type3 = State.Font->FontKind() == fkType3 && StringPos > 0 && StringPos <= StringBytes.size() &&
                     static_cast<const TvlPD8bitFont&>(*State.Font)
                         .Type3GlyphBox(static_cast<unsigned char>(StringBytes[StringPos - 1]), type3Box);
  if (type3) {
    // A Type 3 glyph's box is the one its procedure declares.
    const double xs[2] = {fx + type3Box[0] * fontSize * State.HorizontalScale,
                          fx + type3Box[2] * fontSize * State.HorizontalScale};
    const double ys[2] = {fy + type3Box[1] * fontSize + State.Rise, fy + type3Box[3] * fontSize + State.Rise};
    pixelBox(xs, ys);
  } else if (Measure && Measure->Available) {
    const GlyphBounds& g = CharBounds(*Measure, ch);
    if (!g.Empty) {
      const double a = Measure->AscentPerEm * fontSize;
      const double originY = -vl::RoundToInt32(a + State.Rise);
      const double k = fontSize / 1000.0;
      // y-down glyph space to text space.
      const double xs[2] = {fx + g.Left * k * State.HorizontalScale, fx + g.Right * k * State.HorizontalScale};
      const double ys[2] = {fy - (originY + g.Top * k), fy - (originY + g.Bottom * k)};
      pixelBox(xs, ys);
    }
  }

  return {left, top, left + width, top + height};
}

TFont TvlPDFContentExtractor::GlyphFont(const TvlPDState& State) const {
  TFont glyphFont = OutputFont;
  if (InstalledFonts && glyphFont.Name == InstalledFonts->Fallback() && !OutputFontMatched) {
    // No installed family has the font's name: keep at least its design.
    // The name says more than the flags, which many producers leave at
    // their defaults.
    const char design = OutputFontDesign;
    if (design == 'r' || (design == 0 && State.Font->IsSerif()))
      glyphFont.Name = "Times New Roman";
    else if (design == 'm' || (design == 0 && State.Font->IsFixedPitch()))
      glyphFont.Name = "Courier New";
  }
  glyphFont.Size = vl::RoundToInt32(State.TransformedFontSize() / PixelsPerPoint);
  int32_t r, g, b;
  State.GetFillRGB(r, g, b);
  glyphFont.Color = RGBToColor(static_cast<uint8_t>(vlextract::ColorComponentToByte(r)),
                               static_cast<uint8_t>(vlextract::ColorComponentToByte(g)),
                               static_cast<uint8_t>(vlextract::ColorComponentToByte(b)));
  return glyphFont;
}

void TvlPDFContentExtractor::PutWordSpace(const TvlPDState& State, const TFont& glyphFont,
                                          const TvlDoubleRect& glyphRect, uint16_t ch, double px, double py) {
  // Producers that position words instead of showing spaces (TeX's TJ
  // arrays above all) leave a gap where the space was; without a space the
  // words would run together in the output, so one is put in.
  // Formulas set their letters, sub- and superscripts side by side without
  // spaces: a word gap on a neighbouring baseline (a script and the text
  // after it) separates words too, and so does the step back from a
  // smaller script to a letter of the line ("n_1 n" is not "n1n").
  const double gap = px - LastEnd;
  const double size = glyphFont.Size > 0 ? glyphFont.Size : std::fabs(State.FontSize);
  const double rise = std::fabs(py - LastY);
  const bool sameLine = rise < 0.01;
  const bool nearLine = !sameLine && rise < 0.6 * size;
  const bool scriptEnds = nearLine && LastSize < 0.85 * size && gap > -0.05 * size &&
                          std::u16string_view(u".,;:!?)]}\u2019\u201D'\"").find(static_cast<char16_t>(ch)) ==
                              std::u16string_view::npos;
  if (HasLast && ch != ' ' && LastCh != ' ' && gap < kMaxWordGap * size &&
      (((sameLine || nearLine) && gap > kWordGapShare * size) || scriptEnds)) {
    // No width (nothing is drawn) but the next glyph's height, so that the
    // space stands in the same row of a table as the letters around it; a
    // pixel at least, which tells it from a drawn space without ink.
    Writer->TextOut(
        glyphFont,
        TvlDoubleRect{glyphRect.Left, glyphRect.Top, glyphRect.Left, std::max(glyphRect.Bottom, glyphRect.Top + 1)},
        LastEnd, py, gap, ContinuesString, ContinuesShow, u' ', State.CharSpacing);
  }
}

void TvlPDFContentExtractor::PutGlyph(const TvlPDState& State, const TFont& glyphFont, const TvlDoubleRect& glyphRect,
                                      uint16_t ch, std::u16string_view nameLetters, double px, double py,
                                      double advance) {
  // Ligature glyphs (ff, fi, fl, ffi, ffl, st, or a name such as T_h)
  // come out as their letters, each taking its share of the glyph, so
  // words read and search as typed.
  static const char16_t* const kLigatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"\u017Ft", u"st"};
  const std::u16string_view letters =
      !nameLetters.empty() ? nameLetters : ch >= 0xFB00 && ch <= 0xFB06 ? kLigatures[ch - 0xFB00] : u"";
  if (!letters.empty()) {
    const double n = static_cast<double>(letters.size());
    const double w = glyphRect.Right - glyphRect.Left;
    for (size_t i = 0; i < letters.size(); ++i) {
      const TvlDoubleRect part{glyphRect.Left + w * i / n, glyphRect.Top, glyphRect.Left + w * (i + 1) / n,
                               glyphRect.Bottom};
      Writer->TextOut(glyphFont, part, px + advance * i / n, py, advance / n, ContinuesString || i > 0,
                      ContinuesShow || i > 0, letters[i], State.CharSpacing);
    }
  } else {
    Writer->TextOut(glyphFont, glyphRect, px, py, advance, ContinuesString, ContinuesShow, ch,
                    State.CharSpacing);
  }
}

void TvlPDFContentExtractor::DrawGlyph(const TvlPDState& State, uint16_t Unicode, double X, double Y,
                                       double, double DY, std::string_view GlyphName) {
  FlushPath();
  ++StringPos;
  if (!(ExtractionOptions & 1) || !State.Font) return;
  const TvlPDMatrix& Tm = State.TextMatrix;
  const TvlPDMatrix& CTM = State.CTM;
  // Turned text keeps its angle; the layout puts it in a box of its own.
  // Vertical writing is a line running down its column, of glyphs that
  // stand upright: a box whose text flows top to bottom.
  const bool vertical = State.Font->GetWritingMode() == 1;
  double angle = 0;
  const bool turned = vertical || IsTurnedOnPage(Tm, CTM);
  if (turned) {
    const TvlPDMatrix m = Tm.Multiply(CTM);
    angle = vertical ? std::atan2(-m.d, -m.c) * 180 / M_PI : std::atan2(m.b, m.a) * 180 / M_PI;
    if (!std::isfinite(angle)) return;
  }

  // Page position of the glyph origin, in points, y up.
  const double fx = static_cast<float>(X), fy = static_cast<float>(Y);
  double ux, uy, dx, dy;
  State.TextToUser(fx, fy, ux, uy);
  CTM.Transform(ux, uy, dx, dy);
  const double px = dx / PixelsPerPoint, py = dy / PixelsPerPoint;
  // Text set past the page's edge (a page number pushed below it) stays
  // out, as readers leave it out: its origin must lie on the page.
  const int ox = vl::RoundToInt32(px), oy = vl::RoundToInt32(py);
  if (!(ox >= 0 && oy >= 0 && ox <= PageWidth / PixelsPerPoint && oy <= PageHeight / PixelsPerPoint)) return;
  // Within the page a glyph shows when its middle does: a table cell's clip
  // often starts right at the origin of its first glyph, and text cut at a
  // clip edge keeps what is mostly inside.
  double cx, cy;
  Tm.Transform(fx + State.GlyphWidth * State.HorizontalScale / 2, fy + 0.3 * State.FontSize + State.Rise, ux, uy);
  CTM.Transform(ux, uy, cx, cy);
  if (!std::isfinite(cx) || !std::isfinite(cy) || !ClipRegion.Contains(cx / PixelsPerPoint, cy / PixelsPerPoint))
    return;
  if (Unicode != u' ' && !vertical) FDirections.Add(Tm.Multiply(CTM));

  std::u16string_view nameLetters;
  const uint16_t ch = FinalUnicode(State, Unicode, GlyphName, nameLetters);
  // A code that a font without a program of its own cannot map is drawn
  // as a blank: it is a gap between words, not a letter that covers it.
  if (ch == 0xFFFF && nameLetters.empty() && !State.Font->HasFontFile()) return;

  TvlDoubleRect glyphRect = GlyphBoxPx(State, fx, fy, ch);
  TFont glyphFont = GlyphFont(State);
  if (glyphRect.Right - glyphRect.Left == 1 && glyphRect.Bottom - glyphRect.Top == 1) {
    const TSize ext = vl::TvlFontService::Instance().TextExtent(WideString(1, static_cast<char16_t>(ch)), glyphFont);
    glyphRect.Right = glyphRect.Left + ext.cx;
    glyphRect.Bottom = glyphRect.Top + ext.cy;
  }

  // The advance through the text matrix and the CTM, in points: the same as
  // GlyphWidth x Tm.a x HorizontalScale when the CTM is the page transform,
  // and still right when a cm scales the page's content.
  double ax, ay, bx, by;
  if (vertical)
    Tm.TransformDelta(0, DY, ax, ay);
  else
    Tm.TransformDelta(State.GlyphWidth * State.HorizontalScale, 0, ax, ay);
  CTM.TransformDelta(ax, ay, bx, by);
  const double advance = (turned ? std::hypot(bx, by) : bx) / PixelsPerPoint;
  if (turned) {
    // No word-space guessing across a turned baseline: its glyphs are
    // joined by the layout along their own direction.
    double ox = px, oy = py;
    if (vertical) {
      // The column's line starts at the top of the glyph's em box, its
      // baseline a descent in from the glyph's left edge.
      double tx, ty;
      State.TextToUser(fx + kVerticalDescent * State.FontSize, fy + kVerticalAscent * State.FontSize, ux, uy);
      CTM.Transform(ux, uy, tx, ty);
      ox = tx / PixelsPerPoint;
      oy = ty / PixelsPerPoint;
    }
    if (!std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(advance)) return;
    Writer->TextOut(glyphFont, glyphRect, ox, oy, advance, ContinuesString, ContinuesShow, ch, State.CharSpacing,
                    angle);
    ContinuesShow = true;
    ContinuesString = true;
    HasLast = false;
    return;
  }

  PutWordSpace(State, glyphFont, glyphRect, ch, px, py);
  PutGlyph(State, glyphFont, glyphRect, ch, nameLetters, px, py, advance);
  ContinuesShow = true;
  ContinuesString = true;
  HasLast = true;
  LastEnd = px + advance;
  LastY = py;
  LastCh = ch;
  LastSize = glyphFont.Size > 0 ? glyphFont.Size : std::fabs(State.FontSize);
}

vlextract::TvlImagePlacement TvlPDFContentExtractor::ImagePlacement(const TvlPDState& State) const {
  // Image space: (0, 1) is the top-left corner of the data, x runs along
  // the rows, y up against them. In page points with y down.
  const TvlPDMatrix& m = State.CTM;
  const double k = 1 / PixelsPerPoint;
  vlextract::TvlImagePlacement p;
  p.Origin = {(m.c + m.e) * k, (PageHeight - (m.d + m.f)) * k};
  p.U = {m.a * k, -m.b * k};
  p.V = {-m.c * k, m.d * k};
  return p;
}

TvlDoubleRect TvlPDFContentExtractor::ImageBounds(const TvlPDState& State) const {
  return ImagePlacement(State).Bounds();
}

namespace {

// Why an image cannot become a picture whatever its data holds, or null.
// (Data in a filter that is not decoded is reported by the filters.)
const char* ImageProblem(TvlPDImage& Image) {
  if (Image.GetWidth() <= 0 || Image.GetHeight() <= 0) return "no size";
  const int kind = Image.StreamKind();
  // JPEG and JPEG 2000 data describe their own samples; masks are 1 bit.
  if (kind == skEOF || kind == skDCT || kind == skJPX || Image.GetImageMask()) return nullptr;
  const int bits = Image.GetBitsPerComponent();
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return "bad bits per component";
  if (!Image.GetColorSpace()) return "no colour space";
  return nullptr;
}

}  // namespace

void TvlPDFContentExtractor::DrawImage(const TvlPDState& State, TvlPDImage& Image) {
  FlushPath();
  if (const char* problem = ImageProblem(Image)) {
    const int number = Image.Object ? Image.Object->ObjectNumber : 0;
    ReportWarning(wkUnreadableImage, (number > 0 ? "object " + std::to_string(number) + ": " : AnsiString()) + problem);
    return;
  }
  const vlextract::TvlImagePlacement placement = ImagePlacement(State);
  double cl, cb, cr, ct;
  ClipRegion.Bounds(cl, cb, cr, ct);
  const double pageH = PageHeight / PixelsPerPoint;
  const TvlDoubleRect visible{cl, pageH - ct, cr, pageH - cb};
  const TvlDoubleRect box = placement.Bounds();
  // Nothing of it shows: not even decoded.
  if (!(std::min(box.Right, visible.Right) > std::max(box.Left, visible.Left)) ||
      !(std::min(box.Bottom, visible.Bottom) > std::max(box.Top, visible.Top)))
    return;
  if (Image.Doc != PictureDoc) {
    Pictures.Clear();
    PictureDoc = Image.Doc;
  }
  vlextract::TvlPlacedPicture placed;
  // A picture that cannot be made is left out; the rest of the page goes on.
  try {
    vlextract::TvlPictureCache::Picture pic = Pictures.Get(Image, State, false);
    const TGraphic* base = pic.Jpeg ? static_cast<const TGraphic*>(pic.Jpeg.get()) : pic.Bitmap.get();
    if (!base) return;
    const std::function<bool(double, double)> inside = [this, pageH](double X, double Y) {
      return ClipRegion.Contains(X, pageH - Y);
    };
    placed = vlextract::PlacePicture(
        *base, [&] { return Pictures.Get(Image, State, true).Bitmap; }, placement, visible,
        ClipRegion.IsRectangular() ? nullptr : &inside);
  } catch (const std::exception&) {
    return;
  }
  if (!placed.Graphic) return;
  // The extractor places no picture by itself; the formatter decides.
  Writer->ImageSettings().PlacementValue = 0;
  Writer->DrawImage(placed.Box, placed.Graphic.get());
}
