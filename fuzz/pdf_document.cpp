// Opens a document from the input bytes, fetches every object that has a
// cross-reference entry and reads every stream to its end (at most 4 MB of
// each). Image data (fax, JPEG, JBIG2, JPEG 2000) is left to the decoders'
// own targets, so that a decoder fault does not hold up this one.
#include <cstddef>
#include <cstdint>

#include "pdf/core/PDBaseDoc.h"
#include "pdf/pages/PDDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TvlPDDocument doc;
  try {
    doc.LoadFromStream(new TvlPlatformMemory(AnsiString(reinterpret_cast<const char*>(Data), Size)),
                       true);
  } catch (const Exception&) {
    return 0;
  }
  static uint8_t sink[65536];
  for (int32_t n : doc.GetBaseDoc()->GetXRef()->EntryNumbers()) {
    try {
      TvlPDBaseObject* o = doc.FetchObject(n);
      TvlPDStream* s = o ? o->AsStream() : nullptr;
      if (!s || !s->Data()) continue;
      const int kind = s->Data()->GetKind();
      if (kind == skCCITT || kind == skDCT || kind == skJBIG2 || kind == skJPX) continue;
      s->Reset();
      for (size_t total = 0; total < (size_t{4} << 20) && s->Data()->ReadBuffer(sink, sizeof sink) == sizeof sink;)
        total += sizeof sink;
      s->Data()->Finish();
    } catch (const Exception&) {
      // Fixed-message failures are allowed; crashes, hangs and leaks are not.
    }
  }
  doc.GetInfo();
  return 0;
}
