/*
 * Shared block loop of the decoding streams: Reset clears the buffer, resets an owned source and
 * calls ResetDecoder; Refill asks Decode for one block at a time; Finish frees the block and
 * decoder state and ends the source.
 */
#include "pdf/filters/FilterStream.h"

#include "pdf/core/PDModelException.h"

TvlFilterStream::TvlFilterStream(TvlStream* Source, bool OwnsSource)
    : FSource(Source), FOwnsSource(OwnsSource) {}

TvlFilterStream::~TvlFilterStream() {
  if (FOwnsSource) delete FSource;
}

TvlPlatformStream* TvlFilterStream::GetSourceStream() {
  return FSource ? FSource->GetSourceStream() : nullptr;
}

void TvlFilterStream::Reset() {
  if (!FSource) throw ExInvalidStream();
  ClearBuffer();
  if (FOwnsSource) FSource->Reset();
  FStarted = true;
  FEnded = false;
  FDamaged = false;
  ResetDecoder();
}

void TvlFilterStream::Finish() {
  ClearBuffer();
  FBlock.reset();
  ReleaseDecoder();
  FEnded = true;
  if (FSource) FSource->Finish();
}

bool TvlFilterStream::Refill() {
  EnsureStarted();
  if (FEnded) return false;
  // The block is allocated on the first refill and dropped by Finish, so a finished stream holds
  // no block memory.
  if (!FBlock) FBlock = std::make_unique<uint8_t[]>(kBlockSize);
  size_t n = Decode(FBlock.get(), kBlockSize);
  // A zero count is final: FEnded stays set until Reset, so later refills return false without
  // calling Decode.
  if (n == 0) {
    FEnded = true;
    ClearBuffer();
    return false;
  }
  FCur = FBlock.get();
  FEnd = FCur + n;
  return true;
}

size_t TvlFilterStream::Decode(uint8_t*, size_t) { return 0; }
