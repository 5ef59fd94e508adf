/*
 * Makes the page picture of an image and keeps decoded pictures between drawings. PlacePicture
 * intersects the placement's box with the visible rectangle. It then either cuts an axis-aligned
 * picture, with transposition and flips, in one pass through Orient, or resamples a turned or
 * skewed picture by inverting the placement for each output pixel. When a non-rectangular clip is
 * given, ClearOutside zeroes the alpha of hidden pixels. TvlPictureCache holds the JPEG and bitmap
 * of each image keyed by document, stream and fill colour, charges their bytes, and evicts the
 * least recently used slots while over budget.
 */
#include "extract/vlExtractorImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/content/PDImage.h"
#include "pdf/content/PDImageColorMap.h"
#include "pdf/content/PDState.h"

namespace vlextract {

namespace {

// Directions within this share of their length of an axis count as on it.
constexpr double kAxisTolerance = 1e-3;
// Clip tests of one picture at most; beyond, pixels share the test of the
// cell they stand in.
constexpr int64_t kMaxClipTests = int64_t(1) << 20;

double Length(const TvlDoublePoint& P) { return std::hypot(P.X, P.Y); }

bool Finite(const TvlDoublePoint& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

// Rectangles are y down, so Top is the smaller edge; the result can be empty or inverted, and
// callers test its width and height.
TvlDoubleRect Intersect(const TvlDoubleRect& A, const TvlDoubleRect& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
}

// A 24- or 32-bit version of any bitmap (ours already are).
std::shared_ptr<const TBitmap> Truecolour(std::shared_ptr<const TBitmap> B) {
  // Null passes through; any other format is copied and converted to 24-bit, leaving B itself as
  // it was.
  if (!B || B->PixelFormat() == pf24bit || B->PixelFormat() == pf32bit) return B;
  auto c = std::make_shared<TBitmap>(*B);
  c->SetPixelFormat(pf24bit);
  return c;
}

// The part Crop of Src after an optional transposition and flips, in one
// pass; 32-bit when Src is or Alpha is asked for.
std::unique_ptr<TBitmap> Orient(const TBitmap& Src, bool Transpose, bool FlipH, bool FlipV, const TRect& Crop,
                                bool Alpha) {
  const int sbpp = Src.PixelFormat() == pf32bit ? 4 : 3;
  const bool alpha = Alpha || sbpp == 4;
  const int dbpp = alpha ? 4 : 3;
  // ow and oh are the size of the picture after turning, which is the frame Crop is given in.
  const int ow = Transpose ? Src.Height() : Src.Width(), oh = Transpose ? Src.Width() : Src.Height();
  auto out = std::make_unique<TBitmap>(Crop.Width(), Crop.Height(), alpha ? pf32bit : pf24bit);
  for (int y = 0; y < Crop.Height(); ++y) {
    uint8_t* d = out->ScanLine(y);
    int oy = Crop.Top + y;
    if (FlipV) oy = oh - 1 - oy;
    for (int x = 0; x < Crop.Width(); ++x, d += dbpp) {
      int ox = Crop.Left + x;
      if (FlipH) ox = ow - 1 - ox;
      // Flips act in turned coordinates before mapping back to the source. Example: a 3x2 source
      // transposed (ow 2, oh 3), output pixel x 1, y 0 with no flips reads source column 0 of row
      // 1.
      const int sx = Transpose ? oy : ox, sy = Transpose ? ox : oy;
      const uint8_t* s = Src.ScanLine(sy) + static_cast<size_t>(sx) * sbpp;
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      // A 24-bit source gets opaque alpha, so a later clip mask only has to zero pixels.
      if (alpha) d[3] = sbpp == 4 ? s[3] : 255;
    }
  }
  return out;
}

// Clears the pixels of Out (covering Box) whose centre the clip hides.
void ClearOutside(TBitmap& Out, const TvlDoubleRect& Box, const std::function<bool(double, double)>& Inside) {
  const int w = Out.Width(), h = Out.Height();
  if (w <= 0 || h <= 0) return;
  int step = 1;
  while (int64_t{(w + step - 1) / step} * ((h + step - 1) / step) > kMaxClipTests) ++step;
  const double pw = (Box.Right - Box.Left) / w, ph = (Box.Bottom - Box.Top) / h;
  for (int cy = 0; cy < h; cy += step)
    for (int cx = 0; cx < w; cx += step) {
      // The cell is tested at its middle pixel, clamped to the last row or column for the partial
      // cells at the edges.
      const int mx = std::min(cx + step / 2, w - 1), my = std::min(cy + step / 2, h - 1);
      if (Inside(Box.Left + (mx + 0.5) * pw, Box.Top + (my + 0.5) * ph)) continue;
      for (int y = cy; y < std::min(cy + step, h); ++y) {
        uint8_t* p = Out.ScanLine(y);
        // Writes byte 3 of 4-byte pixels, so Out must be 32-bit; both callers make it so whenever
        // Inside is given.
        for (int x = cx; x < std::min(cx + step, w); ++x) p[4 * x + 3] = 0;
      }
    }
}

}  // namespace

TvlDoubleRect TvlImagePlacement::Bounds() const {
  // All four corners are taken, because a turned or skewed image does not span Origin to
  // Origin+U+V.
  const TvlDoublePoint c[4] = {At(0, 0), At(1, 0), At(0, 1), At(1, 1)};
  return BoundsOf(c, 4);
}

TvlPlacedPicture PlacePicture(const TGraphic& Base, const std::function<std::shared_ptr<const TBitmap>()>& JpegBitmap,
                              const TvlImagePlacement& P, const TvlDoubleRect& Visible,
                              const std::function<bool(double, double)>* Inside) {
  TvlPlacedPicture out;
  if (!Finite(P.Origin) || !Finite(P.U) || !Finite(P.V)) return out;
  const double lu = Length(P.U), lv = Length(P.V);
  const double det = P.U.X * P.V.Y - P.V.X * P.U.Y;
  // Zero-length or parallel edges collapse the image, and det is divided by later; the negated
  // comparisons also reject NaN.
  if (!(lu > 1e-9) || !(lv > 1e-9) || !(std::fabs(det) > 1e-12)) return out;
  const TvlDoubleRect box = P.Bounds();
  const TvlDoubleRect vis = Intersect(box, Visible);
  if (!(vis.Right - vis.Left > 1e-6) || !(vis.Bottom - vis.Top > 1e-6)) return out;

  // alongX means U is horizontal and V vertical (upright, perhaps flipped); alongY means U is
  // vertical, so columns run down the page and the picture is transposed. Each test allows an
  // off-axis part of 0.1% of the edge's length.
  const bool alongX = std::fabs(P.U.Y) <= kAxisTolerance * lu && std::fabs(P.V.X) <= kAxisTolerance * lv;
  const bool alongY = std::fabs(P.U.X) <= kAxisTolerance * lu && std::fabs(P.V.Y) <= kAxisTolerance * lv;
  const int bw = Base.Width(), bh = Base.Height();
  if (bw <= 0 || bh <= 0) return out;

  if (alongX || alongY) {
    const bool transpose = alongY;
    // After transposition, output x follows the image's rows (V) and output y its columns (U).
    // Example: U=(0,-50), V=(80,0) gives no horizontal flip and a vertical flip.
    const bool flipH = transpose ? P.V.X < 0 : P.U.X < 0;
    const bool flipV = transpose ? P.U.Y < 0 : P.V.Y < 0;
    const int ow = transpose ? bh : bw, oh = transpose ? bw : bh;
    const double bxw = box.Right - box.Left, bxh = box.Bottom - box.Top;
    // The visible part in pixels of the turned picture, rounded outward.
    TRect crop{0, 0, ow, oh};
    if (bxw > 0 && bxh > 0) {
      // Floor on the left and top and ceil on the right and bottom keep partly visible pixels.
      // Example: box 100 wide, ow 200, vis.Left 25.3 maps to 50.6, giving column 50; the 1e-6
      // absorbs rounding at exact edges.
      crop.Left = std::clamp(static_cast<int>(std::floor((vis.Left - box.Left) / bxw * ow + 1e-6)), 0, ow);
      crop.Right = std::clamp(static_cast<int>(std::ceil((vis.Right - box.Left) / bxw * ow - 1e-6)), 0, ow);
      crop.Top = std::clamp(static_cast<int>(std::floor((vis.Top - box.Top) / bxh * oh + 1e-6)), 0, oh);
      crop.Bottom = std::clamp(static_cast<int>(std::ceil((vis.Bottom - box.Top) / bxh * oh - 1e-6)), 0, oh);
    }
    if (crop.Width() <= 0 || crop.Height() <= 0) return out;
    // The box is rebuilt from whole pixels, so it can reach slightly beyond vis: crop.Left 50 of
    // 200 over 100 points starts 25 points in.
    out.Box = {box.Left + crop.Left * bxw / ow, box.Top + crop.Top * bxh / oh, box.Left + crop.Right * bxw / ow,
               box.Top + crop.Bottom * bxh / oh};
    const bool whole = crop.Left == 0 && crop.Top == 0 && crop.Right == ow && crop.Bottom == oh;
    // The base picture, JPEG included, is reused as a clone only when it needs no cut, turn, flip
    // or clip mask.
    const bool plain = whole && !transpose && !flipH && !flipV && !Inside;
    if (plain) {
      out.Graphic = Base.Clone();
      return out;
    }
    std::shared_ptr<const TBitmap> src;
    if (Base.Kind() == TvlGraphicKind::gkJPEG) {
      // A null callback, or one giving null, ends with an empty result at the check below.
      src = JpegBitmap ? JpegBitmap() : nullptr;
    } else if (Base.Kind() == TvlGraphicKind::gkBitmap) {
      src = std::make_shared<TBitmap>(static_cast<const TBitmap&>(Base));
    } else {
      src = Base.Render();
    }
    src = Truecolour(src);
    if (!src || src->Width() <= 0 || src->Height() <= 0) return out;
    if (src->Width() != bw || src->Height() != bh) {
      // The pixels came out smaller (a large image averaged down): the same
      // cut in their own measure.
      const int sw = transpose ? src->Height() : src->Width(), sh = transpose ? src->Width() : src->Height();
      // Left and top scale down, right and bottom scale up. Example: ow 1000, sw 250, crop.Right
      // 503 gives (125750+999)/1000 = 126.
      crop = {static_cast<int>(int64_t{crop.Left} * sw / ow), static_cast<int>(int64_t{crop.Top} * sh / oh),
              static_cast<int>((int64_t{crop.Right} * sw + ow - 1) / ow),
              static_cast<int>((int64_t{crop.Bottom} * sh + oh - 1) / oh)};
      if (crop.Width() <= 0 || crop.Height() <= 0) return out;
    }
    // Alpha is asked for whenever a clip mask follows, so ClearOutside finds byte 3.
    auto bmp = Orient(*src, transpose, flipH, flipV, crop, Inside != nullptr);
    if (Inside) ClearOutside(*bmp, out.Box, *Inside);
    out.Graphic = std::move(bmp);
    return out;
  }

  // Turned by another angle or skewed: the picture of the visible box,
  // sampled back into the image, clear where the image is not.
  std::shared_ptr<const TBitmap> src;
  if (Base.Kind() == TvlGraphicKind::gkJPEG)
    src = JpegBitmap ? JpegBitmap() : nullptr;
  else if (Base.Kind() == TvlGraphicKind::gkBitmap)
    src = std::make_shared<TBitmap>(static_cast<const TBitmap&>(Base));
  else
    src = Base.Render();
  src = Truecolour(src);
  if (!src || src->Width() <= 0 || src->Height() <= 0) return out;
  const int sw = src->Width(), sh = src->Height();
  const double vw = vis.Right - vis.Left, vh = vis.Bottom - vis.Top;
  // r is the output's pixels per page point, the finer of the image's two resolutions; for
  // example, 600 pixels across a 300-point edge gives 2.
  double r = std::max(bw / lu, bh / lv);
  // The cap keeps vw*r by vh*r within kMaxPicturePixels before rounding up.
  r = std::min(r, std::sqrt(static_cast<double>(TvlPDImage::kMaxPicturePixels) / (vw * vh)));
  const int w = std::max(1, static_cast<int>(std::ceil(vw * r))), h = std::max(1, static_cast<int>(std::ceil(vh * r)));
  auto bmp = std::make_unique<TBitmap>(w, h, pf32bit);
  const int sbpp = src->PixelFormat() == pf32bit ? 4 : 3;
  const double pw = vw / w, ph = vh / h;
  for (int y = 0; y < h; ++y) {
    uint8_t* d = bmp->ScanLine(y);
    const double py = vis.Top + (y + 0.5) * ph - P.Origin.Y;
    for (int x = 0; x < w; ++x, d += 4) {
      const double px = vis.Left + (x + 0.5) * pw - P.Origin.X;
      // Solves offset = s*U + t*V by Cramer's rule. Example: U=(100,0), V=(0,50), det 5000, offset
      // (25,10) gives s 0.25 and t 0.2.
      const double s = (px * P.V.Y - py * P.V.X) / det, t = (P.U.X * py - P.U.Y * px) / det;
      if (!(s >= 0 && s < 1 && t >= 0 && t < 1)) continue;
      // The clamp covers an s just below 1 that rounds to sw.
      const int sx = std::min(static_cast<int>(s * sw), sw - 1), sy = std::min(static_cast<int>(t * sh), sh - 1);
      const uint8_t* sp = src->ScanLine(sy) + static_cast<size_t>(sx) * sbpp;
      d[0] = sp[0], d[1] = sp[1], d[2] = sp[2], d[3] = sbpp == 4 ? sp[3] : 255;
    }
  }
  // The box is the whole visible rectangle, not narrowed to the turned image.
  out.Box = vis;
  if (Inside) ClearOutside(*bmp, out.Box, *Inside);
  out.Graphic = std::move(bmp);
  return out;
}

// ---- the cache

void TvlPictureCache::Clear() {
  FSlots.clear();
  FOrder.clear();
  FUsed = 0;
}

void TvlPictureCache::Charge(Slot& S) {
  size_t bytes = 0;
  if (S.P.Jpeg) bytes += S.P.Jpeg->Data().size();
  if (S.P.Bitmap) bytes += S.P.Bitmap->Stride() * static_cast<size_t>(S.P.Bitmap->Height());
  // The slot's previous charge is swapped out, so charging one slot again never counts it twice.
  FUsed = FUsed - S.Bytes + bytes;
  S.Bytes = bytes;
}

TvlPictureCache::Picture TvlPictureCache::Get(TvlPDImage& Image, const TvlPDState& State, bool WantBitmap) {
  Image.SetState(&State);
  auto makeJpeg = [&Image]() -> std::shared_ptr<const TJPEGImage> {
    std::string bytes;
    if (!Image.JPEGData(bytes)) return nullptr;
    auto j = std::make_shared<TJPEGImage>();
    try {
      j->LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EInvalidGraphic&) {
      return nullptr;
    }
    // The data must hold what the image says it holds.
    TvlPDColorSpace* cs = Image.GetColorSpace();
    // A component count that differs from the colour space's rejects the JPEG, and the bitmap path
    // then decodes the image instead.
    if (!cs || j->Components() != cs->ComponentCount()) return nullptr;
    return j;
  };
  // Images without a stream, and inline ones, bypass the cache, but their bitmap decodes still
  // count.
  if (Image.IsInline || !Image.Stream()) {
    // Inline images live for one drawing: nothing to keep.
    Picture p;
    p.Jpeg = makeJpeg();
    if (WantBitmap || !p.Jpeg) {
      p.Bitmap = Image.MakeBitmap();
      ++FDecodes;
    }
    return p;
  }
  TColor fill = 0;
  // Only images that paint with the fill colour put it in the key, so one mask painted red and
  // then blue gets two slots; the others use 0.
  if (Image.UsesFillColor()) {
    int32_t r, g, b;
    State.GetFillRGB(r, g, b);
    fill = RGBToColor(FixedToByte(r), FixedToByte(g), FixedToByte(b));
  }
  const Key key{Image.Doc, Image.Stream(), fill};
  auto [it, added] = FSlots.try_emplace(key);
  Slot& slot = it->second;
  if (added) {
    FOrder.push_front(key);
  } else {
    // Splice moves the key without invalidating list iterators, so the Use member of every slot
    // stays valid.
    FOrder.splice(FOrder.begin(), FOrder, slot.Use);
  }
  slot.Use = FOrder.begin();
  // The Tried flags make each decode run at most once per slot, even when it failed and left null.
  if (!slot.JpegTried) {
    slot.JpegTried = true;
    slot.P.Jpeg = makeJpeg();
  }
  // A later call that asks for the bitmap adds it to a slot that had only the JPEG.
  if ((WantBitmap || !slot.P.Jpeg) && !slot.BitmapTried) {
    slot.BitmapTried = true;
    slot.P.Bitmap = Image.MakeBitmap();
    ++FDecodes;
  }
  Charge(slot);
  // The copy holds shared pointers, so the returned picture survives even when its own slot is
  // evicted at once for exceeding the budget alone.
  Picture p = slot.P;
  // The least recently used go until the rest fits; a picture larger than
  // the whole budget is not kept at all.
  while (FUsed > FBudget && !FOrder.empty()) {
    // Victims come from the back of FOrder, which holds the least recently used keys.
    auto victim = FSlots.find(FOrder.back());
    FUsed -= victim->second.Bytes;
    FOrder.pop_back();
    FSlots.erase(victim);
  }
  return p;
}

}  // namespace vlextract
