// Unpacks an image's decoded data into rows of samples, one byte per
// sample. Each row starts at a byte boundary of the data; 16-bit samples
// give their high byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TvlStream;

class TvlPDImageStream {
public:
  // Rows wider than this many samples are not unpacked (no real image is).
  static constexpr int64_t kMaxRowSamples = int64_t(1) << 26;

  // Source (not owned) is read from its current position; Reset does not
  // rewind it.
  TvlPDImageStream(TvlStream* Source, int BitsPerComponent, int ComponentCount, int Width);

  bool IsValid() const { return FRowLength > 0; }
  int RowLength() const { return static_cast<int>(FRowLength); }
  // Bytes of data per row.
  size_t RowBytes() const { return FRowBytes; }
  void Reset();
  // The next row (RowLength samples); null when the data ended before it.
  // A row the data ends inside is completed with zeros and still given.
  const uint8_t* ReadRow();

private:
  TvlStream* FSource;
  int FBits;
  int64_t FRowLength = 0;
  size_t FRowBytes = 0;
  bool FEnded = false;
  std::vector<uint8_t> FPacked;
  std::vector<uint8_t> FRow;
};
