// JBIG2 decoding of arbitrary bytes: the first byte tells how much of the
// rest (in 1/256ths) is the globals stream.
#include <cstddef>
#include <cstdint>

#include "pdf/filters/JBIG2.h"
#include "pdf/filters/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  size_t split = (Size - 1) * Data[0] / 256;
  std::string globals(reinterpret_cast<const char*>(Data) + 1, split);
  AnsiString page(reinterpret_cast<const char*>(Data) + 1 + split, Size - 1 - split);
  TvlJBIG2Stream s(new TvlMemoryStream(page), true, globals, !globals.empty(), true);
  s.Reset();
  static uint8_t sink[65536];
  while (s.ReadBuffer(sink, sizeof sink) > 0) {
  }
  s.Finish();
  return 0;
}
