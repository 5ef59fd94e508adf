/*
 * Reads one row's worth of packed bytes per call from a source stream and spreads them into one
 * byte per sample; 8-bit rows are handed back straight from the read buffer. The constructor sizes
 * both buffers and leaves the reader invalid for bad parameters.
 */
#include "pdf/content/PDImageStream.h"

#include <algorithm>
#include <cstring>

#include "pdf/core/BaseStream.h"

TvlPDImageStream::TvlPDImageStream(TvlStream* Source, int BitsPerComponent, int ComponentCount, int Width)
    : FSource(Source), FBits(BitsPerComponent) {
  if (!Source || Width <= 0 || ComponentCount <= 0) return;
  if (FBits != 1 && FBits != 2 && FBits != 4 && FBits != 8 && FBits != 16) return;
  const int64_t samples = int64_t{Width} * ComponentCount;
  if (samples > kMaxRowSamples) return;
  FRowLength = samples;
  // For example, 10 one-bit samples occupy 2 bytes, the last 6 bits being padding.
  FRowBytes = static_cast<size_t>((samples * FBits + 7) / 8);
  FPacked.resize(FRowBytes);
  // Rounded up to whole bytes of samples, so 1-bit rows unpack by bytes.
  FRow.resize(static_cast<size_t>((samples + 7) / 8 * 8));
}

void TvlPDImageStream::Reset() { FEnded = false; }

const uint8_t* TvlPDImageStream::ReadRow() {
  if (FRowLength == 0 || FEnded) return nullptr;
  const size_t got = FSource->ReadBuffer(FPacked.data(), FRowBytes);
  if (got < FRowBytes) {
    // Every later call returns null until Reset clears this flag.
    FEnded = true;
    if (got == 0) return nullptr;
    std::memset(FPacked.data() + got, 0, FRowBytes - got);
  }
  const uint8_t* in = FPacked.data();
  uint8_t* out = FRow.data();
  const size_t n = static_cast<size_t>(FRowLength);
  switch (FBits) {
    // The packed buffer is returned directly and is overwritten by the next call.
    case 8: return in;
    case 16:
      for (size_t i = 0; i < n; ++i) out[i] = in[2 * i];
      break;
    case 1:
      for (size_t i = 0; i < FRowBytes; ++i) {
        const uint8_t b = in[i];
        uint8_t* o = out + 8 * i;
        for (int k = 0; k < 8; ++k) o[k] = (b >> (7 - k)) & 1;
      }
      break;
    default: {
      // 2 and 4 bits: most significant bits first.
      const int perByte = 8 / FBits;
      const uint8_t mask = static_cast<uint8_t>((1 << FBits) - 1);
      for (size_t i = 0; i < n; ++i) {
        // With 4 bits, sample 0 takes shift 4 and sample 1 takes shift 0 of the same byte.
        const int shift = 8 - FBits * (1 + static_cast<int>(i % perByte));
        out[i] = (in[i / perByte] >> shift) & mask;
      }
      break;
    }
  }
  return out;
}
