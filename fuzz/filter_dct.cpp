// JPEG decoding of arbitrary bytes, output read up to a bound.
#include <cstddef>
#include <cstdint>

#include "pdf/filters/DCT.h"
#include "pdf/filters/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TvlDCTStream s(new TvlMemoryStream(AnsiString(reinterpret_cast<const char*>(Data), Size)), true);
  s.Reset();
  static uint8_t sink[65536];
  size_t total = 0, n;
  while ((n = s.ReadBuffer(sink, sizeof sink)) > 0 && total < (size_t{1} << 20)) total += n;
  s.Finish();
  return 0;
}
