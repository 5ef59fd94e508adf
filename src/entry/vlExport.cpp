#include "entry/vlExport.h"

#include "entry/vlOutputTarget.h"
#include "entry/vlPDFConverter.h"
#include "entry/vlPageRange.h"

namespace {
AnsiString Arg(const char* const* p) { return p && *p ? AnsiString(*p) : AnsiString(); }
}  // namespace

// The arguments are read as the command line reads them, so a host sees the
// same refusals: a range that is not one or selects no page, an output that
// is the input. Success means the file was written.
extern "C" VL_EXPORT int32_t VL_STDCALL VelmoraPDFtoRTF(const char* const* inputFile,
                                                        const char* const* outputFile,
                                                        const char* const* pageRange) {
  try {
    const AnsiString input = Arg(inputFile);
    std::string range;
    if (!ReadPageRange(Arg(pageRange), range).empty()) return 0;
    const AnsiString output = ResolveOutputFileName(input, Arg(outputFile));
    if (SameFile(input, output)) return 0;
    TvlPDFConverter converter(nullptr);
    converter.SetInputFileName(input);
    converter.SetOutputFileName(output);
    converter.OutputSettings().PageRange = range;
    bool written = false;
    converter.SetOnEndPage([&written](TObject*, TvlPageEventArgs&) { written = true; });
    converter.Convert();
    return written ? -1 : 0;
  } catch (...) {
    return 0;
  }
}
