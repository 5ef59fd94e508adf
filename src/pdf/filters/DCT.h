// DCTDecode: baseline, extended and progressive Huffman JPEG into
// interleaved 8-bit samples, one byte per component per pixel, rows top to
// bottom (Gray; RGB; CMYK).
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/filters/FilterStream.h"

class TvlDCTStream : public TvlFilterStream {
public:
  // Whole-image coefficient buffers (progressive and non-interleaved data)
  // never exceed this; a larger image delivers the top rows that fit.
  static constexpr size_t kMaxCoefficientBytes = size_t{256} << 20;

  // ColorTransform -1: decided from the data.
  TvlDCTStream(TvlStream* Source, bool OwnsSource, int ColorTransform = -1);
  ~TvlDCTStream() override;
  TvlStreamKind GetKind() const override { return skDCT; }

  // The frame as read by the last Reset (0 when the headers failed).
  int ImageWidth() const;
  int ImageHeight() const;
  int ImageComponents() const;

protected:
  size_t Decode(uint8_t* Out, size_t Capacity) override;
  void ResetDecoder() override;
  void ReleaseDecoder() override;

private:
  struct State;
  int FColorTransform;
  std::unique_ptr<State> FState;
};
