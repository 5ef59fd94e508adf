// Helpers shared by the tests that drive a document writer.
#pragma once

#include "writer/vlDocumentWriter.h"

namespace vltest {

// A US Letter page, lengths in points; the margins stay the writer's own.
inline void LetterPage(TvlDocumentWriter& Writer) {
  Writer.SetMeasurementUnit(muPoint);
  TvlPageSettings& p = Writer.GetCurrentPageSettings();
  p.SetPaperSize(TvlPaperSize::Custom);
  p.SetWidth(612);
  p.SetHeight(792);
}

}  // namespace vltest
