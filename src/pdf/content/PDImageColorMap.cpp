/*
 * Builds per-component tables that turn raw image samples into 16.16 component values through the
 * Decode ranges, then picks one of three routes to RGB. One-component images use a table of RGB
 * per sample value. Images whose components are the RGB channels themselves use three byte tables.
 * Everything else calls into the colour space per pixel, memoised in a small direct-mapped cache
 * when there are at most four components. Build runs once from the constructor; a map whose bit
 * depth or component count is refused stays invalid, and its getters then write black or zero
 * gray.
 */
#include "pdf/content/PDImageColorMap.h"

#include <algorithm>
#include <cmath>

#include "pdf/core/PDBaseObject.h"

namespace {

constexpr size_t kCacheSize = 4096;

bool IsRGBFamily(const TvlPDColorSpace* S) {
  return S && (S->Family() == cfDeviceRGB || S->Family() == cfCalRGB);
}

}  // namespace

TvlPDImageColorMap::TvlPDImageColorMap(int BitsPerComponent, TvlPDColorSpace* ColorSpace,
                                       TvlPDBaseObject* Decode)
    : FColorSpace(ColorSpace) {
  // Any other depth returns with FValid still false, so every getter writes zeros.
  if (BitsPerComponent != 1 && BitsPerComponent != 2 && BitsPerComponent != 4 && BitsPerComponent != 8 &&
      BitsPerComponent != 16)
    return;
  // 16-bit samples arrive as their high byte.
  FBits = std::min(BitsPerComponent, 8);
  FComponentCount = ColorSpace ? ColorSpace->ComponentCount() : 1;
  // A count outside 1..kMaxColorComponents leaves the map invalid, which also keeps every index
  // into FDecodeLow and FDecodeSpan in range.
  if (FComponentCount < 1 || FComponentCount > kMaxColorComponents) return;
  Build(Decode);
}

void TvlPDImageColorMap::Build(TvlPDBaseObject* Decode) {
  const int n = FComponentCount;
  const int values = 1 << FBits;
  const double maxPixel = values - 1;
  // The ranges: the Decode array when it has one pair per component, else
  // the space's defaults (a Decode that does not fit is ignored rather than
  // losing the picture).
  bool fromDecode = false;
  if (Decode && Decode->IsArray()) {
    TvlPDArray* a = Decode->AsArray();
    if (a->Count() == 2 * n) {
      fromDecode = true;
      for (int i = 0; i < n && fromDecode; ++i) {
        TvlPDBaseObject* lo = a->Get(2 * i);
        TvlPDBaseObject* hi = a->Get(2 * i + 1);
        if (!lo || !hi || !lo->IsNumber() || !hi->IsNumber()) {
          fromDecode = false;
          break;
        }
        FDecodeLow[i] = lo->NumberValue();
        FDecodeSpan[i] = hi->NumberValue() - FDecodeLow[i];
        // A non-finite bound drops the whole Decode, including components already read, and the
        // defaults then overwrite them.
        if (!std::isfinite(FDecodeLow[i]) || !std::isfinite(FDecodeSpan[i])) fromDecode = false;
      }
    }
  }
  if (!fromDecode) {
    if (FColorSpace) {
      FColorSpace->DefaultDecodeRanges(FDecodeLow, FDecodeSpan, maxPixel);
    } else {
      // Without a space the single gray component spans 0 to 1.
      FDecodeLow[0] = 0;
      FDecodeSpan[0] = 1;
    }
  }
  const bool indexed = FColorSpace && FColorSpace->Family() == cfIndexed;
  if (FColorSpace && FColorSpace->Family() == cfIndexed)
    FIndexBase = static_cast<TvlPDIndexedColorSpace*>(FColorSpace)->Base.get();
  else if (FColorSpace && FColorSpace->Family() == cfSeparation)
    FIndexBase = static_cast<TvlPDSeparationColorSpace*>(FColorSpace)->Alternate.get();
  FIndexBaseComponentCount = FIndexBase ? FIndexBase->ComponentCount() : 0;

  FLookup.assign(static_cast<size_t>(n), std::vector<int32_t>(static_cast<size_t>(values)));
  for (int c = 0; c < n; ++c)
    for (int i = 0; i < values; ++i) {
      // Sample i maps linearly onto [low, low + span]. For example, with 8 bits and Decode [1 0],
      // low 1 and span -1 give 1 for sample 0 and 0 for sample 255, an inverted image.
      double v = FDecodeLow[c] + i * FDecodeSpan[c] / maxPixel;
      if (indexed) {
        // A palette index: rounded and kept within the palette.
        const int hival = static_cast<TvlPDIndexedColorSpace*>(FColorSpace)->HiVal;
        // For example, 2.6 becomes index 3, and a value below 0 or past HiVal takes the nearest
        // end; a negative HiVal clamps every index to 0.
        v = std::clamp(std::floor(v + 0.5), 0.0, static_cast<double>(std::max(hival, 0)));
      }
      FLookup[static_cast<size_t>(c)][static_cast<size_t>(i)] = FixedFromDouble(v);
    }

  // With one component, every possible sample value goes through the space once here, so per-pixel
  // work is a single table read.
  if (n == 1) {
    FMode = mSingle;
    FSingleRGB.resize(static_cast<size_t>(values));
    for (int i = 0; i < values; ++i) {
      uint8_t s = static_cast<uint8_t>(i);
      PixelToRGB(&s, FSingleRGB[static_cast<size_t>(i)].data());
    }
  } else if (n == 3 && (IsRGBFamily(FColorSpace) ||
                        (FColorSpace->Family() == cfICCBased &&
                         IsRGBFamily(static_cast<TvlPDICCBasedColorSpace*>(FColorSpace)->Alternate.get())))) {
    // n can be 3 only when a space was given, because without one the count is 1, so the Family
    // call above needs no null check. RGB channels take the component byte straight from the
    // lookup, without calling ToRGB.
    FMode = mChannels;
    for (int c = 0; c < 3; ++c) {
      FChannel[static_cast<size_t>(c)].resize(static_cast<size_t>(values));
      for (int i = 0; i < values; ++i)
        FChannel[static_cast<size_t>(c)][static_cast<size_t>(i)] =
            FixedToByte(FLookup[static_cast<size_t>(c)][static_cast<size_t>(i)]);
    }
  } else if (n <= 4) {
    // Other spaces with up to four components get the cache, whose key packs one byte per sample.
    // With more components FCache stays empty and every pixel goes through PixelToRGB.
    FCache.resize(kCacheSize);
  }
  FValid = true;
}

void TvlPDImageColorMap::PixelToRGB(const uint8_t* Samples, uint8_t* RGB) const {
  TvlPDColor color{};
  for (int c = 0; c < FComponentCount; ++c)
    color[static_cast<size_t>(c)] = FLookup[static_cast<size_t>(c)][Samples[c] & ((1 << FBits) - 1)];
  int32_t rgb[3];
  if (FColorSpace) {
    FColorSpace->ToRGB(color, rgb);
  } else {
    // No space means one gray component, copied to all three channels.
    rgb[0] = rgb[1] = rgb[2] = color[0];
  }
  for (int k = 0; k < 3; ++k) RGB[k] = FixedToByte(rgb[k]);
}

void TvlPDImageColorMap::GetGray(const uint8_t* Row, int Offset, uint8_t& Gray) const {
  if (!FValid) {
    Gray = 0;
    return;
  }
  const uint8_t* s = Row + Offset;
  TvlPDColor color{};
  for (int c = 0; c < FComponentCount; ++c)
    color[static_cast<size_t>(c)] = FLookup[static_cast<size_t>(c)][s[c] & ((1 << FBits) - 1)];
  int32_t gray = color[0];
  // Without a space the first component already is the gray.
  if (FColorSpace) FColorSpace->ToGray(color, gray);
  Gray = FixedToByte(gray);
}

void TvlPDImageColorMap::GetRGB(const uint8_t* Row, int Offset, uint8_t* RGB) const {
  if (!FValid) {
    RGB[0] = RGB[1] = RGB[2] = 0;
    return;
  }
  const uint8_t* s = Row + Offset;
  switch (FMode) {
    case mSingle: {
      const auto& v = FSingleRGB[s[0] & ((1 << FBits) - 1)];
      RGB[0] = v[0], RGB[1] = v[1], RGB[2] = v[2];
      return;
    }
    case mChannels:
      for (int c = 0; c < 3; ++c) RGB[c] = FChannel[static_cast<size_t>(c)][s[c] & ((1 << FBits) - 1)];
      return;
    default: PixelToRGB(s, RGB);
  }
}

// Non-const because the general path fills FCache. RGB must hold Width × 3 bytes and Samples Width
// × ComponentCount bytes.
void TvlPDImageColorMap::RowToRGB(const uint8_t* Samples, int Width, uint8_t* RGB) {
  if (!FValid) {
    std::fill(RGB, RGB + static_cast<size_t>(Width) * 3, 0);
    return;
  }
  const uint8_t mask = static_cast<uint8_t>((1 << FBits) - 1);
  if (FMode == mSingle) {
    for (int x = 0; x < Width; ++x, RGB += 3) {
      const auto& v = FSingleRGB[Samples[x] & mask];
      RGB[0] = v[0], RGB[1] = v[1], RGB[2] = v[2];
    }
    return;
  }
  if (FMode == mChannels) {
    const uint8_t *r = FChannel[0].data(), *g = FChannel[1].data(), *b = FChannel[2].data();
    for (int x = 0; x < Width; ++x, Samples += 3, RGB += 3) {
      RGB[0] = r[Samples[0] & mask];
      RGB[1] = g[Samples[1] & mask];
      RGB[2] = b[Samples[2] & mask];
    }
    return;
  }
  const int n = FComponentCount;
  for (int x = 0; x < Width; ++x, Samples += n, RGB += 3) {
    // The cache is empty only for more than four components, whose samples do not fit a 32-bit
    // key.
    if (FCache.empty()) {
      PixelToRGB(Samples, RGB);
      continue;
    }
    uint32_t key = 0;
    for (int c = 0; c < n; ++c) key = (key << 8) | Samples[c];
    // Multiplicative hashing: the top bits of the product pick one of kCacheSize slots. A colour
    // landing on a slot held by another key replaces it, which is why the stored Key is compared
    // before use.
    CacheEntry& e = FCache[(key * 2654435761u) >> 20 & (kCacheSize - 1)];
    if (!e.Used || e.Key != key) {
      PixelToRGB(Samples, e.RGB);
      e.Key = key;
      e.Used = true;
    }
    RGB[0] = e.RGB[0], RGB[1] = e.RGB[1], RGB[2] = e.RGB[2];
  }
}
