// Where a conversion's RTF goes, decided the same way by the command line
// and the exported call.
#pragma once

#include "platform/vlBase.h"

// The RTF name of a PDF name: a ".pdf" ending (any case) becomes ".rtf",
// any other name gets ".rtf" appended.
AnsiString RTFNameFor(const AnsiString& Input);

// Whether Output names a folder: an existing one, or any name ending in "/"
// (or "\" on Windows).
bool NamesFolder(const AnsiString& Output);

// Output completed by CompleteOutputFileName, except that a folder
// (NamesFolder) receives the file under the input's name (RTFNameFor's
// base name).
AnsiString ResolveOutputFileName(const AnsiString& Input, const AnsiString& Output);

// Whether A and B are one existing file, however each is spelled (links,
// "./", other folders): same device and inode (volume and file index on
// Windows).
bool SameFile(const AnsiString& A, const AnsiString& B);
