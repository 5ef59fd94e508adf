// JPXDecode: JPEG 2000 (JP2 file or bare codestream) through OpenJPEG,
// delivered as 8-bit R, G, B triples per pixel, rows top to bottom, which is
// how the image code reads JPX data. Gray is spread to the three channels,
// CMYK and YCC are converted, palettes are applied; an alpha channel (for
// SMaskInData) is kept aside.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/FilterStream.h"

class TvlJPXStream : public TvlFilterStream {
public:
  // Decoded samples never exceed this many (OpenJPEG holds 32 bits each);
  // a larger image delivers the top rows that fit.
  static constexpr size_t kMaxSamples = size_t{48} << 20;

  using TvlFilterStream::TvlFilterStream;
  ~TvlJPXStream() override;
  TvlStreamKind GetKind() const override { return skJPX; }

  // After Reset: the decoded image (0 x 0 when nothing decoded). Height may
  // be less than the image's own height when it was cut to the cap.
  int ImageWidth() const { return FWidth; }
  int ImageHeight() const { return FHeight; }
  // The colour channels the data itself has (1 gray, 3 colour, 4 CMYK).
  int ImageComponents() const { return FComponents; }
  // One byte of alpha per pixel when the data has an alpha channel, else empty.
  const std::vector<uint8_t>& Alpha() const { return FAlpha; }

protected:
  size_t Decode(uint8_t* Out, size_t Capacity) override;
  void ResetDecoder() override;
  void ReleaseDecoder() override;

private:
  int FWidth = 0, FHeight = 0, FComponents = 0;
  std::vector<uint8_t> FRGB;
  std::vector<uint8_t> FAlpha;
  size_t FPos = 0;
};
