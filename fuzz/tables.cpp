// Pages of rules, fills and glyphs at places the input chooses, laid out by
// the formatter (grids, tables of text in columns, bands) and written by
// the RTF writer. Every command is 8 bytes: a kind, then positions and
// sizes on a grid of half points, so that lines meet and glyphs line up
// often enough for tables to be found and taken apart.
#include <cstddef>
#include <cstdint>

#include "formatter/vlFormatter.h"
#include "platform/vlClasses.h"
#include "rtf/vlRTFDoc.h"
#include "writer/vlConvUtils.h"

namespace {

double At(uint8_t Hi, uint8_t Lo) { return ((Hi << 8) | Lo) % 1700 * 0.5 - 20; }

TvlDrawnPath Path(bool Fill, double X1, double Y1, double X2, double Y2, uint8_t Look) {
  TvlDrawnPath p;
  p.Stroked = !Fill || (Look & 1);
  p.Filled = Fill;
  p.LineWidth = (Look >> 1 & 7) * 0.4;
  p.StrokeColor = p.FillColor = (Look & 0x40) ? clSilver : clBlack;
  if (Look & 0x80) p.Dash = {2, 1};
  if (Fill) {
    p.Verbs = {pvMoveTo, pvLineTo, pvLineTo, pvLineTo, pvClose};
    p.Points = {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}};
  } else {
    p.Verbs = {pvMoveTo, pvLineTo};
    p.Points = {{X1, Y1}, {X2, Y2}};
  }
  p.Bounds = {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  p.ClipBounds = {0, 0, 612, 792};
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const char* kFonts[] = {"Arial", "Times New Roman", "Courier New", "Arial Unicode MS"};
  try {
    TvlRTFDoc rtf(nullptr);
    rtf.SetFileName("/dev/null");
    TvlFormatter f(&rtf);
    f.SetFormattingMode(Size % 7 == 3 ? fmFormattedWithTabs : fmFormatted);
    bool begun = false;
    auto page = [&] {
      f.SetMeasurementUnit(muPoint);
      TvlPageSettings& s = f.GetCurrentPageSettings();
      s.SetPaperSize(TvlPaperSize::Custom);
      s.SetWidth(612);
      s.SetHeight(792);
      if (!begun)
        f.BeginDoc();
      else
        f.BeginPage();
      begun = true;
    };
    page();
    for (size_t i = 0; i + 8 <= Size; i += 8) {
      const uint8_t* c = Data + i;
      switch (c[0] % 8) {
        case 0:  // horizontal rule
          f.DrawPath(Path(false, At(c[1], c[2]), At(c[3], c[4]), At(c[5], c[6]), At(c[3], c[4]), c[7]));
          break;
        case 1:  // vertical rule
          f.DrawPath(Path(false, At(c[1], c[2]), At(c[3], c[4]), At(c[1], c[2]), At(c[5], c[6]), c[7]));
          break;
        case 2:  // a fill
          f.DrawPath(Path(true, At(c[1], c[2]), At(c[3], c[4]), At(c[1], c[2]) + c[5] % 64,
                          At(c[3], c[4]) + c[6] % 32 * 0.25, c[7]));
          break;
        case 7:
          f.EndPage();
          page();
          break;
        default: {  // a word of glyphs
          TFont font;
          font.Name = kFonts[c[7] % 4];
          font.Size = 4 + c[7] % 12;
          if (c[7] & 0x40) font.Style.Include(fsBold);
          double x = At(c[1], c[2]);
          const double baseline = At(c[3], c[4]);
          for (int k = 0; k < 1 + c[5] % 9; ++k) {
            const WideChar ch = static_cast<WideChar>(k == 0 ? u'0' + c[6] % 10 : u'a' + (c[6] + k) % 27);
            const double w = font.Size * 0.5;
            const TvlDoubleRect r{x * PixelsPerPoint, (baseline - font.Size) * PixelsPerPoint,
                                  (x + w) * PixelsPerPoint, baseline * PixelsPerPoint};
            f.TextOut(font, r, x, 792 - baseline, w, k > 0, k > 0, ch == u'a' + 26 ? u' ' : ch, 0);
            x += w;
          }
          break;
        }
      }
    }
    f.EndPage();
    f.EndDoc();
  } catch (const Exception&) {
  }
  return 0;
}
