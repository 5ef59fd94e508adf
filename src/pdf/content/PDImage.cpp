/*
 * Turns an image XObject's data into a picture in B, G, R order, with a fourth alpha byte when
 * anything can make it transparent. Dictionary entries are read lazily and cached; inline
 * abbreviations are used when the full key is missing. Samples come from the JPX, JBIG2 or DCT
 * decoder, or are read raw and mapped through the colour space and Decode. Pictures larger than
 * kMaxPicturePixels are reduced by a whole factor. Image masks, colour keys, stencil and soft
 * masks and JPX alpha then set the alpha, and a soft mask's Matte is taken back out. A plain DCT
 * image can also be handed over as its own JPEG bytes.
 */
#include "pdf/content/PDImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/content/PDImageColorMap.h"
#include "pdf/content/PDImageStream.h"
#include "pdf/content/PDState.h"
#include "pdf/core/BaseStream.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/filters/DCT.h"
#include "pdf/filters/FilterStream.h"
#include "pdf/filters/JBIG2.h"
#include "pdf/filters/JPX.h"
#include "platform/vlBitmap.h"
#include "platform/vlClasses.h"

namespace {

// Ends a pass over a stream's data however the conversion leaves.
struct PassGuard {
  TvlStream* S;
  // Runs on every return from Convert, the early null returns included.
  ~PassGuard() {
    if (S) S->Finish();
  }
};

// The whole factor that brings Width x Height within the picture cap.
int ReductionFactor(int64_t Width, int64_t Height) {
  int f = 1;
  while (((Width + f - 1) / f) * ((Height + f - 1) / f) > TvlPDImage::kMaxPicturePixels) ++f;
  return f;
}

// Averages source rows into the rows of a picture Factor times smaller in
// each direction; with Factor 1 the rows are stored as they come. Where the
// picture has alpha, colours are averaged weighted by it, so that clear
// pixels do not tint the visible ones.
class RowReducer {
public:
  RowReducer(TBitmap& Out, int SourceWidth, int Factor)
      : FOut(Out), FWidth(SourceWidth), FFactor(Factor), FAlpha(Out.PixelFormat() == pf32bit) {
    // Four sums per output pixel (weighted R, G, B and the weight), needed only when rows are
    // averaged.
    if (Factor > 1) FSum.assign(static_cast<size_t>(Out.Width()) * 4, 0);
  }
  // One source row: R, G, B per pixel and, when Alpha is given, one alpha
  // byte per pixel.
  void Add(const uint8_t* RGB, const uint8_t* Alpha) {
    if (FFactor == 1) {
      // Rows past the picture's height are ignored; R and B are swapped into the picture's order.
      if (FRow >= FOut.Height()) return;
      uint8_t* o = FOut.ScanLine(FRow++);
      const int bpp = FAlpha ? 4 : 3;
      for (int x = 0; x < FWidth; ++x, o += bpp, RGB += 3) {
        o[0] = RGB[2], o[1] = RGB[1], o[2] = RGB[0];
        // A row given without alpha counts as opaque.
        if (FAlpha) o[3] = Alpha ? Alpha[x] : 255;
      }
      return;
    }
    for (int x = 0; x < FWidth; ++x, RGB += 3) {
      // Source column x goes into output column x / Factor: with Factor 3, column 7 lands in
      // column 2.
      uint64_t* s = &FSum[static_cast<size_t>(x / FFactor) * 4];
      // Without an alpha channel every pixel weighs 1, so this is a plain average.
      const uint32_t a = FAlpha ? (Alpha ? Alpha[x] : 255) : 1;
      s[0] += uint64_t{RGB[0]} * a, s[1] += uint64_t{RGB[1]} * a, s[2] += uint64_t{RGB[2]} * a, s[3] += a;
    }
    // A band is written out once Factor rows have been summed.
    if (++FRowsIn == FFactor) Flush();
  }
  // The data ends: the rows it never reached stay clear (a new picture's
  // pixels are zero), only the band in progress is completed.
  void Missing() {
    if (FFactor > 1 && FRowsIn > 0) {
      // Counting the band as full makes the missing rows clear: with Factor 2 and one opaque row,
      // the alpha is (510 + 2) / 4 = 128.
      FRowsIn = FFactor;
      Flush();
    }
  }
  // The last band, which may hold fewer rows.
  void Finish() {
    // Unlike Missing, the band is divided by the rows it really has, so a short last band stays as
    // opaque as its rows.
    if (FFactor > 1 && FRowsIn > 0) Flush();
  }

private:
  void Flush() {
    if (FRow < FOut.Height()) {
      uint8_t* o = FOut.ScanLine(FRow);
      const int bpp = FAlpha ? 4 : 3;
      for (int x = 0; x < FOut.Width(); ++x, o += bpp) {
        uint64_t* s = &FSum[static_cast<size_t>(x) * 4];
        // The last column can be narrower: width 10 and Factor 3 give 1 pixel for output column 3.
        const uint64_t pixels = static_cast<uint64_t>(std::min(FFactor, FWidth - x * FFactor)) * FRowsIn;
        // A fully clear block has weight 0; dividing by 1 instead leaves its colour at 0.
        const uint64_t w = s[3] ? s[3] : 1;
        // Adding half the weight rounds to the nearest value instead of down.
        o[0] = static_cast<uint8_t>((s[2] + w / 2) / w);
        o[1] = static_cast<uint8_t>((s[1] + w / 2) / w);
        o[2] = static_cast<uint8_t>((s[0] + w / 2) / w);
        // The alpha is the mean alpha over the block's pixels.
        if (FAlpha) o[3] = static_cast<uint8_t>((s[3] + pixels / 2) / std::max<uint64_t>(pixels, 1));
        s[0] = s[1] = s[2] = s[3] = 0;
      }
      // A band past the last output row is dropped, but the band count is still reset.
      ++FRow;
    }
    FRowsIn = 0;
  }

  TBitmap& FOut;
  int FWidth, FFactor;
  bool FAlpha;
  int FRow = 0;
  int FRowsIn = 0;
  std::vector<uint64_t> FSum;
};

// Reads the rows of a stream of 8-bit R, G, B triples.
struct RgbRows {
  TvlStream* S;
  std::vector<uint8_t> Row;
  const uint8_t* Next() {
    // A short read gives null, which ends the caller's row loop.
    return S->ReadBuffer(Row.data(), Row.size()) == Row.size() ? Row.data() : nullptr;
  }
};

}  // namespace

TvlPDImage::TvlPDImage(TvlPDDocument* Doc, TvlPDBaseObject* StreamObject, TvlPDResourceLookup* Owner,
                       AnsiString Name)
    : TvlPDXObject(Doc, Owner, std::move(Name), StreamObject, xkImage) {}

TvlPDImage::~TvlPDImage() = default;

TvlPDDictionary* TvlPDImage::Dict() const {
  return Stream() ? Stream()->Dictionary() : (Object ? Object->AsDictionary() : nullptr);
}

TvlPDBaseObject* TvlPDImage::Entry(const char* Key, const char* Abbrev) const {
  TvlPDDictionary* d = Dict();
  if (!d) return nullptr;
  TvlPDBaseObject* v = d->Get(Key);
  // The abbreviation is tried only when the full key is absent and an abbreviation is given.
  return v || !Abbrev ? v : d->Get(Abbrev);
}

int TvlPDImage::GetWidth() {
  if (FWidth < 0) {
    TvlPDBaseObject* v = Entry("Width", "W");
    // A missing or non-integer Width is not cached, so it is looked up again on each call;
    // GetHeight returns -1 in the same case.
    if (!v || !v->IsInteger()) return 0;
    FWidth = v->IntegerValue();
  }
  return FWidth;
}

int TvlPDImage::GetHeight() {
  if (FHeight < 0) {
    TvlPDBaseObject* v = Entry("Height", "H");
    if (!v || !v->IsInteger()) return -1;
    FHeight = v->IntegerValue();
  }
  return FHeight;
}

bool TvlPDImage::GetImageMask() {
  if (FImageMaskRead < 0) {
    TvlPDBaseObject* v = Entry("ImageMask", "IM");
    // Only a boolean true counts; any other value means no image mask.
    FIsImageMask = v && v->IsBoolean() && static_cast<TvlPDBoolean*>(v)->Value;
    FImageMaskRead = 1;
  }
  return FIsImageMask;
}

int TvlPDImage::GetBitsPerComponent() {
  if (FBitsPerComponent < 0) {
    TvlPDBaseObject* v = Entry("BitsPerComponent", "BPC");
    // A missing value defaults to 1 for an image mask and -1 otherwise, and is not cached.
    if (!v) return GetImageMask() ? 1 : -1;
    if (!v->IsInteger()) return -1;
    FBitsPerComponent = v->IntegerValue();
  }
  return FBitsPerComponent;
}

TvlPDColorSpace* TvlPDImage::GetColorSpace() {
  if (!FColorSpaceRead) {
    FColorSpaceRead = true;
    TvlPDBaseObject* v = Entry("ColorSpace", "CS");
    // Only a colour space built from the entry itself is owned by the image; otherwise a name is
    // looked up in the owner's resources.
    FOwnedColorSpace = ColorSpaceFromObject(v, {});
    FColorSpace = FOwnedColorSpace.get();
    if (!FColorSpace && v && v->IsName() && Owner) FColorSpace = Owner->FindColorSpace(v->TextValue());
  }
  return FColorSpace;
}

TvlPDBaseObject* TvlPDImage::GetDecode() { return Entry("Decode", "D"); }

int TvlPDImage::StreamKind() const {
  TvlPDStream* s = Stream();
  // No stream or no data reports skEOF.
  if (!s || !s->Data()) return skEOF;
  return s->Data()->GetKind();
}

TvlPDImage* TvlPDImage::GetStencilMask() {
  if (!FMaskRead) {
    FMaskRead = true;
    TvlPDBaseObject* m = Entry("Mask", nullptr);
    // A Mask stream is a stencil mask image; a mask that is the image itself is not used.
    if (m && m->IsStream() && m != Object) {
      FStencilMask = std::make_unique<TvlPDImage>(Doc, m, Owner);
    } else if (m && m->IsArray()) {
      TvlPDArray* a = m->AsArray();
      // Reads at most 2 * kMaxColorComponents entries; non-numbers become 0, and numbers are
      // clamped to -1 through 65536 before truncation.
      for (int i = 0; i < a->Count() && i < 2 * kMaxColorComponents; ++i) {
        TvlPDBaseObject* v = a->Get(i);
        FColorKey.push_back(v && v->IsNumber() ? static_cast<int>(std::clamp(v->NumberValue(), -1.0, 65536.0)) : 0);
      }
      // At least one low/high pair is needed for the key to count.
      FHasColorKey = FColorKey.size() >= 2;
    }
  }
  return FStencilMask.get();
}

bool TvlPDImage::HasColorKey() {
  // The colour key is filled in only while the Mask entry is read.
  GetStencilMask();
  return FHasColorKey;
}

const std::vector<int>& TvlPDImage::ColorKey() {
  GetStencilMask();
  return FColorKey;
}

TvlPDImage* TvlPDImage::GetSoftMask() {
  if (!FSoftMaskRead) {
    FSoftMaskRead = true;
    TvlPDBaseObject* m = Entry("SMask", nullptr);
    // The same self-reference check as for Mask.
    if (m && m->IsStream() && m != Object) FSoftMask = std::make_unique<TvlPDImage>(Doc, m, Owner);
  }
  return FSoftMask.get();
}

bool TvlPDImage::UsesFillColor() { return GetImageMask(); }

// ---- conversion

bool TvlPDImage::AlphaPlane(int Width, int Height, bool AsStencil, std::vector<uint8_t>& Plane) {
  // A non-positive size returns false and leaves Plane untouched.
  if (Width <= 0 || Height <= 0) return false;
  // The mask is an image of its own, converted without masks of its own
  // (which could lead back to the image it masks) and then sampled.
  std::unique_ptr<TBitmap> mask = Convert(false);
  if (!mask) return false;
  const int w = mask->Width(), h = mask->Height();
  const bool alpha = mask->PixelFormat() == pf32bit;
  const int bpp = alpha ? 4 : 3;
  Plane.assign(static_cast<size_t>(Width) * Height, 0);
  std::vector<int> xs(static_cast<size_t>(Width));
  // Nearest sampling: with a mask 100 wide sampled to 40, column 39 reads mask column 97 (3900 /
  // 40, truncated).
  for (int x = 0; x < Width; ++x) xs[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * w / Width);
  for (int y = 0; y < Height; ++y) {
    const uint8_t* row = mask->ScanLine(static_cast<int>(int64_t{y} * h / Height));
    uint8_t* out = Plane.data() + static_cast<size_t>(y) * Width;
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(xs[static_cast<size_t>(x)]) * bpp;
      // A stencil shows the image where it is painted (its picture is
      // opaque there; one that is no image mask paints where it is black);
      // a soft mask's gray is the alpha.
      if (AsStencil)
        out[x] = alpha ? p[3] : (p[2] == 0 ? 255 : 0);
      else
        out[x] = alpha ? static_cast<uint8_t>(p[2] * p[3] / 255) : p[2];
    }
  }
  return true;
}

std::unique_ptr<TBitmap> TvlPDImage::MakeBitmap() { return Convert(true); }

std::unique_ptr<TBitmap> TvlPDImage::Convert(bool Masks) {
  TvlPDStream* s = Stream();
  if (!s || !s->Data()) return nullptr;
  TvlStream* data = s->Data();
  const int kind = data->GetKind();
  // The data is rewound before decoding; the guard finishes it on any return.
  s->Reset();
  PassGuard guard{data};

  int width = 0, height = 0, bits = 8, comps = 0;
  TvlPDColorSpace* cs = nullptr;
  std::unique_ptr<TvlPDColorSpace> ownCs;
  const bool imageMask = GetImageMask();
  const std::vector<uint8_t>* jpxAlpha = nullptr;
  // The JPX decoder delivers R, G, B rows itself; its alpha is used only when SMaskInData is a
  // non-zero number.
  if (kind == skJPX) {
    auto* jpx = static_cast<TvlJPXStream*>(data);
    width = jpx->ImageWidth();
    height = jpx->ImageHeight();
    comps = 3;
    TvlPDBaseObject* inData = Entry("SMaskInData", nullptr);
    if (!jpx->Alpha().empty() && inData && inData->IsNumber() && inData->NumberValue() != 0)
      jpxAlpha = &jpx->Alpha();
  } else {
    if (kind == skJBIG2) {
      auto* jb = static_cast<TvlJBIG2Stream*>(data);
      width = jb->PageWidth();
      height = jb->PageHeight();
      // JBIG2 size comes from the decoded page, and its data is always 1 bit.
      bits = 1;
    } else if (kind == skDCT) {
      auto* dct = static_cast<TvlDCTStream*>(data);
      width = dct->ImageWidth();
      height = dct->ImageHeight();
      // DCT size and component count come from the data, not the dictionary.
      comps = dct->ImageComponents();
    } else {
      width = GetWidth();
      height = GetHeight();
      bits = imageMask ? 1 : GetBitsPerComponent();
    }
    // An image mask is always 1 component of 1 bit, whatever the dictionary says.
    if (imageMask) {
      comps = 1;
      bits = 1;
    } else {
      cs = GetColorSpace();
      // Pattern spaces and spaces without components cannot map samples and are dropped.
      if (cs && (cs->Family() == cfPattern || cs->ComponentCount() < 1)) cs = nullptr;
      if (kind == skDCT && (!cs || cs->ComponentCount() != comps)) {
        // The data decides what it holds.
        ownCs = DeviceColorSpaceForComponents(comps);
        cs = ownCs.get();
      }
      // Anything still without a colour space is read as one gray component.
      if (!cs) {
        ownCs = DeviceColorSpaceForComponents(1);
        cs = ownCs.get();
      }
      comps = cs->ComponentCount();
    }
  }
  if (width <= 0 || height <= 0) return nullptr;

  // What makes parts of the picture transparent.
  TvlPDImage* stencil = imageMask || !Masks ? nullptr : GetStencilMask();
  TvlPDImage* soft = imageMask || !Masks ? nullptr : GetSoftMask();
  // JPX samples are already RGB, so a colour key cannot be compared against them.
  const bool colorKey = Masks && !imageMask && HasColorKey() && kind != skJPX;
  const bool transparent = imageMask || stencil || soft || colorKey || jpxAlpha;

  const int factor = ReductionFactor(width, height);
  // Output sizes round up: width 1001 with factor 2 gives 501.
  const int outW = (width + factor - 1) / factor, outH = (height + factor - 1) / factor;
  auto bmp = std::make_unique<TBitmap>(outW, outH, transparent ? pf32bit : pf24bit);
  RowReducer reducer(*bmp, width, factor);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
  std::vector<uint8_t> alpha(transparent ? static_cast<size_t>(width) : 0);
  int rows = 0;

  if (kind == skJPX) {
    RgbRows in{data, std::vector<uint8_t>(static_cast<size_t>(width) * 3)};
    for (; rows < height; ++rows) {
      const uint8_t* row = in.Next();
      if (!row) break;
      if (jpxAlpha)
        for (int x = 0; x < width; ++x)
          alpha[static_cast<size_t>(x)] = (*jpxAlpha)[static_cast<size_t>(rows) * width + x];
      reducer.Add(row, jpxAlpha ? alpha.data() : nullptr);
    }
  } else {
    // An image mask maps through Decode only; its colour comes from the fill colour below.
    TvlPDImageColorMap map(bits, imageMask ? nullptr : cs, GetDecode());
    if (!map.IsValid()) return nullptr;
    TvlPDImageStream in(data, bits, comps, width);
    if (!in.IsValid()) return nullptr;
    uint8_t fill[3] = {0, 0, 0};
    // Without a state, an image mask paints black.
    if (imageMask && State) {
      int32_t r, g, b;
      State->GetFillRGB(r, g, b);
      fill[0] = FixedToByte(r), fill[1] = FixedToByte(g), fill[2] = FixedToByte(b);
    }
    // Colour-key ranges compare the samples as stored (16-bit ones by their
    // high byte).
    std::vector<int> keyLow, keyHigh;
    if (colorKey) {
      const std::vector<int>& k = ColorKey();
      for (int c = 0; c < comps; ++c) {
        const size_t i = 2 * static_cast<size_t>(c);
        // A component without a pair gets 0 to -1, an empty range, so no pixel is keyed out.
        int lo = i + 1 < k.size() ? k[i] : 0, hi = i + 1 < k.size() ? k[i + 1] : -1;
        // A 16-bit key compares its high byte: 0x1234 becomes 0x12.
        if (bits == 16) lo >>= 8, hi >>= 8;
        keyLow.push_back(lo);
        keyHigh.push_back(hi);
      }
    }
    for (; rows < height; ++rows) {
      const uint8_t* samples = in.ReadRow();
      if (!samples) break;
      if (imageMask) {
        // Painted where the mapped sample is 0: the fill colour, opaque.
        for (int x = 0; x < width; ++x) {
          uint8_t g;
          map.GetGray(samples, x, g);
          // Decode can invert the mask, so what counts is the mapped gray, not the raw bit.
          const bool paint = g == 0;
          uint8_t* p = &rgb[static_cast<size_t>(x) * 3];
          if (paint) {
            p[0] = fill[0], p[1] = fill[1], p[2] = fill[2];
          } else {
            p[0] = p[1] = p[2] = 255;
          }
          alpha[static_cast<size_t>(x)] = paint ? 255 : 0;
        }
      } else {
        map.RowToRGB(samples, width, rgb.data());
        // Alpha is reset to opaque on every row before the colour key clears pixels.
        if (transparent) std::fill(alpha.begin(), alpha.end(), 255);
        if (colorKey) {
          for (int x = 0; x < width; ++x) {
            const uint8_t* p = samples + static_cast<size_t>(x) * comps;
            bool inside = true;
            for (int c = 0; c < comps && inside; ++c)
              inside = p[c] >= keyLow[static_cast<size_t>(c)] && p[c] <= keyHigh[static_cast<size_t>(c)];
            // A pixel is cleared only when every one of its components lies within its range.
            if (inside) alpha[static_cast<size_t>(x)] = 0;
          }
        }
      }
      reducer.Add(rgb.data(), transparent ? alpha.data() : nullptr);
    }
  }
  // A picture with no rows at all is not returned.
  if (rows == 0) return nullptr;
  if (rows < height) {
    // The data ended early: the rows below stay empty, and clear.
    if (!transparent) {
      reducer.Finish();
      auto with = std::make_unique<TBitmap>(outW, outH, pf32bit);
      // The finished rows rounded up to bands: 5 rows with factor 2 give 3 output rows, the third
      // made from one row by Finish.
      const int done = (rows + factor - 1) / factor;
      for (int y = 0; y < std::min(done, outH); ++y) {
        const uint8_t* src = bmp->ScanLine(y);
        uint8_t* dst = with->ScanLine(y);
        for (int x = 0; x < outW; ++x) {
          dst[4 * x] = src[3 * x], dst[4 * x + 1] = src[3 * x + 1], dst[4 * x + 2] = src[3 * x + 2];
          dst[4 * x + 3] = 255;
        }
      }
      return with;
    }
    reducer.Missing();
  } else {
    reducer.Finish();
  }

  // Masks drawn from images of their own, at the picture's size.
  std::vector<uint8_t> plane;
  // Multiplies the alpha already set by the mask's, rounded: 255 and 128 give (32640 + 127) / 255
  // = 128.
  auto apply = [&](TvlPDImage* Mask, bool AsStencil) {
    if (!Mask || !Mask->AlphaPlane(outW, outH, AsStencil, plane)) return;
    for (int y = 0; y < outH; ++y) {
      uint8_t* p = bmp->ScanLine(y);
      const uint8_t* a = plane.data() + static_cast<size_t>(y) * outW;
      for (int x = 0; x < outW; ++x) p[4 * x + 3] = static_cast<uint8_t>((p[4 * x + 3] * a[x] + 127) / 255);
    }
  };
  if (stencil) {
    // The stencil is converted with this image's state, which supplies the fill colour if it is an
    // image mask.
    stencil->SetState(State);
    apply(stencil, true);
  }
  if (soft) {
    apply(soft, false);
    // Colours premultiplied against a matte colour are taken back out.
    TvlPDBaseObject* matte = soft->Entry("Matte", nullptr);
    // Undone only when Matte has one value per component and the colour space is known.
    if (matte && matte->IsArray() && matte->AsArray()->Count() == comps && cs) {
      TvlPDColor m{};
      for (int c = 0; c < comps; ++c) {
        TvlPDBaseObject* v = matte->AsArray()->Get(c);
        m[static_cast<size_t>(c)] = FixedFromDouble(v && v->IsNumber() ? v->NumberValue() : 0);
      }
      int32_t mr[3];
      cs->ToRGB(m, mr);
      // The matte colour in B, G, R order to match the pixels.
      const int mb[3] = {FixedToByte(mr[2]), FixedToByte(mr[1]), FixedToByte(mr[0])};
      for (int y = 0; y < outH; ++y) {
        uint8_t* p = bmp->ScanLine(y);
        for (int x = 0; x < outW; ++x, p += 4) {
          // Clear pixels are skipped, which also avoids dividing by zero.
          if (p[3] == 0) continue;
          for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(std::clamp(mb[k] + (p[k] - mb[k]) * 255 / p[3], 0, 255));
        }
      }
    }
  }
  return bmp;
}

bool TvlPDImage::JPEGData(std::string& Bytes) {
  // Only the early returns leave Bytes empty; a failed marker check at the end leaves the bytes
  // read.
  Bytes.clear();
  TvlPDStream* s = Stream();
  if (IsInline || !s || !s->Data() || s->Data()->GetKind() != skDCT) return false;
  // The raw bytes cannot carry masks or a Decode array, so these images are converted instead.
  if (GetImageMask() || GetDecode() || Entry("SMask", nullptr) || Entry("Mask", nullptr)) return false;
  TvlPDColorSpace* cs = GetColorSpace();
  if (!cs || (cs->ComponentCount() != 3 && cs->ComponentCount() != 1)) return false;
  uint8_t family = cs->Family();
  if (family == cfICCBased) {
    const auto* alt = static_cast<TvlPDICCBasedColorSpace*>(cs)->Alternate.get();
    // An ICC space is judged by its alternate; without one it is treated as a pattern, which fails
    // below.
    family = alt ? alt->Family() : static_cast<uint8_t>(cfPattern);
  }
  const bool rgb = cs->ComponentCount() == 3 && (family == cfDeviceRGB || family == cfCalRGB);
  const bool gray = cs->ComponentCount() == 1 && (family == cfDeviceGray || family == cfCalGray);
  if (!rgb && !gray) return false;
  // A colour transform set against the data's own markers would give other
  // colours than a reader decoding the bytes.
  TvlPDBaseObject* parms = Entry("DecodeParms", nullptr);
  if (parms && parms->IsDictionary() && parms->AsDictionary()->Get("ColorTransform")) return false;
  // The bytes below the DCT decoder, that is the encoded JPEG data itself.
  TvlStream* below = static_cast<TvlFilterStream*>(s->Data())->Source();
  if (!below) return false;
  below->Reset();
  char buf[65536];
  while (size_t n = below->ReadBuffer(buf, sizeof buf)) Bytes.append(buf, n);
  below->Finish();
  // The data must be more than 4 bytes long and begin with the JPEG start-of-image marker.
  return Bytes.size() > 4 && static_cast<uint8_t>(Bytes[0]) == 0xFF && static_cast<uint8_t>(Bytes[1]) == 0xD8;
}

void TvlPDImage::WritePicture(TMemoryStream& Out) {
  Out.Clear();
  // If conversion fails, Out stays empty.
  if (auto bmp = MakeBitmap()) bmp->SaveToStream(Out);
  Out.Seek(0, soBeginning);
}

void TvlPDImage::WriteJPEGOrPicture(TMemoryStream& Out, TvlPictureEncoding& Encoding) {
  std::string jpeg;
  // The JPEG bytes are preferred; any other image falls back to a converted bitmap.
  if (JPEGData(jpeg)) {
    Out.Clear();
    Out.Write(jpeg.data(), jpeg.size());
    Out.Seek(0, soBeginning);
    Encoding = peJPEG;
    return;
  }
  Encoding = peBitmap;
  WritePicture(Out);
}
