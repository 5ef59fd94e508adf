// Fax decoding of arbitrary bytes: the first two bytes choose K, the flags
// and Columns, the rest is the data; output is read up to a bound.
#include <cstddef>
#include <cstdint>

#include "pdf/filters/CCITT.h"
#include "pdf/filters/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  TvlCCITTParams p;
  p.K = (Data[0] & 3) == 0 ? -1 : (Data[0] & 3) == 1 ? 0 : 1 + (Data[0] >> 6);
  p.EndOfLine = Data[0] & 4;
  p.EncodedByteAlign = Data[0] & 8;
  p.EndOfBlock = !(Data[0] & 16);
  p.BlackIs1 = Data[0] & 32;
  p.Columns = 1 + Data[1] * 13;
  p.Rows = Data[0] & 16 ? Data[1] : 0;
  TvlCCITTStream s(new TvlMemoryStream(AnsiString(reinterpret_cast<const char*>(Data) + 2, Size - 2)),
                   true, p);
  s.Reset();
  static uint8_t sink[65536];
  size_t total = 0, n;
  while ((n = s.ReadBuffer(sink, sizeof sink)) > 0 && total < (size_t{256} << 10)) total += n;
  s.Finish();
  return 0;
}
