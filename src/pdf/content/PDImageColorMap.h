// How an image's samples become colours: the Decode array maps each sample
// into its component's range, the colour space turns components into gray
// or RGB. Samples are bytes (16-bit images hand over their high byte and are
// mapped as 8-bit ones).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pdf/content/PDColorSpace.h"

class TvlPDBaseObject;

class TvlPDImageColorMap {
public:
  // ColorSpace (not owned) may be null: one component, gray. Decode may be
  // null (the space's default ranges); an array whose length does not match
  // the space makes the map invalid.
  TvlPDImageColorMap(int BitsPerComponent, TvlPDColorSpace* ColorSpace, TvlPDBaseObject* Decode);

  bool IsValid() const { return FValid; }
  int ComponentCount() const { return FComponentCount; }
  int BitsPerComponent() const { return FBits; }
  TvlPDColorSpace* ColorSpace() const { return FColorSpace; }

  // The pixel whose samples start at Row[Offset], as gray / as R, G, B bytes.
  void GetGray(const uint8_t* Row, int Offset, uint8_t& Gray) const;
  void GetRGB(const uint8_t* Row, int Offset, uint8_t* RGB) const;
  // A whole row: Width pixels of ComponentCount samples each into Width
  // R, G, B triples.
  void RowToRGB(const uint8_t* Samples, int Width, uint8_t* RGB);

  // The component value (16.16) a sample stands for.
  int32_t Lookup(int Component, int Sample) const {
    return FLookup[static_cast<size_t>(Component)][static_cast<size_t>(Sample)];
  }

private:
  void Build(TvlPDBaseObject* Decode);
  void PixelToRGB(const uint8_t* Samples, uint8_t* RGB) const;

  bool FValid = false;
  int FBits = 8;
  int FComponentCount = 1;
  TvlPDColorSpace* FColorSpace;
  TvlPDColorSpace* FIndexBase = nullptr;  // Indexed base or Separation alternate
  int FIndexBaseComponentCount = 0;
  double FDecodeLow[kMaxColorComponents] = {};
  double FDecodeSpan[kMaxColorComponents] = {};
  // Per output component (the base's for Indexed and Separation), one
  // 16.16 value per sample value.
  std::vector<std::vector<int32_t>> FLookup;

  // Fast paths, decided once: a single sample decides the colour (one
  // table of RGB per sample value), or each RGB channel is its own
  // component (three byte tables).
  enum { mGeneral, mSingle, mChannels } FMode = mGeneral;
  std::vector<std::array<uint8_t, 3>> FSingleRGB;
  std::array<std::vector<uint8_t>, 3> FChannel;
  // Colours computed through the space, by their samples (up to four).
  struct CacheEntry {
    uint32_t Key = 0;
    bool Used = false;
    uint8_t RGB[3] = {};
  };
  std::vector<CacheEntry> FCache;
};

// A 16.16 channel as a byte: (value × 255 + 32768) >> 16, clamped.
inline uint8_t FixedToByte(int32_t V) {
  const int32_t c = ClampFixed(V);
  return static_cast<uint8_t>((int64_t{c} * 255 + 32768) >> 16);
}
