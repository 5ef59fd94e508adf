#include "entry/vlOutputTarget.h"

#include <strings.h>
#include <sys/stat.h>

#include "entry/vlFileConverter.h"

AnsiString RTFNameFor(const AnsiString& Input) {
  const bool pdf = Input.size() >= 4 && strcasecmp(Input.c_str() + Input.size() - 4, ".pdf") == 0;
  return (pdf ? Input.substr(0, Input.size() - 4) : Input) + ".rtf";
}

bool NamesFolder(const AnsiString& Output) {
  struct stat st;
  return (!Output.empty() && Output.back() == '/') || (::stat(Output.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

AnsiString ResolveOutputFileName(const AnsiString& Input, const AnsiString& Output) {
  if (!NamesFolder(Output)) return CompleteOutputFileName(Output);
  const AnsiString name = RTFNameFor(Input);
  const size_t slash = name.find_last_of('/');
  return Output + (Output.back() == '/' ? "" : "/") + (slash == AnsiString::npos ? name : name.substr(slash + 1));
}

bool SameFile(const AnsiString& A, const AnsiString& B) {
  struct stat sa, sb;
  return ::stat(A.c_str(), &sa) == 0 && ::stat(B.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
