// Pass-through for filters the system does not decode: the source's bytes
// come out unchanged, through ReadByte, PeekByte and ReadBuffer alike, so a
// consumer that recognises the data (DCT pictures) can read it as it stands.
#pragma once

#include "pdf/filters/FilterStream.h"

class TvlEOFStream final : public TvlPassThroughStream {
public:
  using TvlPassThroughStream::TvlPassThroughStream;
  TvlStreamKind GetKind() const override { return skEOF; }
};
