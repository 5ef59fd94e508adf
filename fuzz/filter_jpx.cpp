// JPEG 2000 decoding of arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "pdf/filters/JPX.h"
#include "pdf/filters/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TvlJPXStream s(new TvlMemoryStream(AnsiString(reinterpret_cast<const char*>(Data), Size)), true);
  s.Reset();
  static uint8_t sink[65536];
  // Output is read in 64 KB chunks and dropped until ReadBuffer returns 0. Unlike the fax and JPEG
  // targets, the total read is not bounded.
  while (s.ReadBuffer(sink, sizeof sink) > 0) {
  }
  s.Finish();
  return 0;
}
