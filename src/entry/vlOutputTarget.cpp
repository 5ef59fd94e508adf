/*
 * Works out which RTF file a conversion writes. A plain output name is completed with ".rtf". A
 * folder instead receives the input's base name, with its ".pdf" swapped for ".rtf".
 */
#include "entry/vlOutputTarget.h"

#include <strings.h>

#include "entry/vlFileConverter.h"
#include "platform/vlFiles.h"

AnsiString RTFNameFor(const AnsiString& Input) {
  const bool pdf = Input.size() >= 4 && strcasecmp(Input.c_str() + Input.size() - 4, ".pdf") == 0;
  return (pdf ? Input.substr(0, Input.size() - 4) : Input) + ".rtf";
}

bool NamesFolder(const AnsiString& Output) {
  return (!Output.empty() && vl::IsPathSeparator(Output.back())) ||
         vl::FileKind(Output) == vl::TvlFileKind::fkDirectory;
}

AnsiString ResolveOutputFileName(const AnsiString& Input, const AnsiString& Output) {
  if (!NamesFolder(Output)) return CompleteOutputFileName(Output);
  const AnsiString name = RTFNameFor(Input);
  // Scans back for the last separator so only the input's base name lands in the folder:
  // "docs/a.PDF" into "out/" gives "docs/a.rtf", then "a.rtf", then "out/a.rtf".
  size_t slash = AnsiString::npos;
  for (size_t i = name.size(); i-- > 0;)
    if (vl::IsPathSeparator(name[i])) {
      slash = i;
      break;
    }
  const bool separated = vl::IsPathSeparator(Output.back());
  return Output + (separated ? "" : "/") + (slash == AnsiString::npos ? name : name.substr(slash + 1));
}

bool SameFile(const AnsiString& A, const AnsiString& B) { return vl::SameFile(A, B); }
