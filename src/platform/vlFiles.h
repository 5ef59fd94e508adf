// Files by 8-bit name: what a name stands for, whether two names are one
// file, reading at offsets and writing a new file. POSIX calls on Linux, the
// Windows API (the "A" functions, names in the ANSI code page) on Windows.
#pragma once

#include <cstdio>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vlBase.h"

namespace vl {

enum class TvlFileKind { fkMissing, fkRegular, fkDirectory, fkOther };

TvlFileKind FileKind(const AnsiString& FileName);
// Both names exist and stand for the same file (through links, other spellings).
bool SameFile(const AnsiString& A, const AnsiString& B);
// Whether C is a separator of folders in a file name ('/', and '\' on Windows).
bool IsPathSeparator(char C);
// The text of a system error code (errno, or GetLastError on Windows).
AnsiString SystemErrorText(int Code);

// A file opened for reading at any offset, shared with other readers and
// writers. Closed when destroyed.
class TvlReadFile {
public:
  // Nothing when the name is not a regular file that can be opened.
  static std::unique_ptr<TvlReadFile> Open(const AnsiString& FileName);
  ~TvlReadFile();
  TvlReadFile(const TvlReadFile&) = delete;
  TvlReadFile& operator=(const TvlReadFile&) = delete;
  int64_t Size() const;
  // Up to Count bytes from Offset; fewer at the end of the file or on an error.
  size_t ReadAt(int64_t Offset, void* Buffer, size_t Count);

private:
  explicit TvlReadFile(intptr_t Handle) : FHandle(Handle) {}
  intptr_t FHandle;
};

// A new file written from the start; an existing file of that name is
// replaced. Closed when destroyed (Close reports whether that went well).
class TvlWriteFile {
public:
  // Nothing when the file cannot be created; Error is then the system's code.
  static std::unique_ptr<TvlWriteFile> Create(const AnsiString& FileName, int& Error);
  ~TvlWriteFile();
  TvlWriteFile(const TvlWriteFile&) = delete;
  TvlWriteFile& operator=(const TvlWriteFile&) = delete;
  // Writes all Count bytes; 0, or the system's error code.
  int Write(const void* Buffer, size_t Count);
  // Closes the file: 0, or the system's error code.
  int Close();

private:
  explicit TvlWriteFile(intptr_t Handle) : FHandle(Handle) {}
  intptr_t FHandle;
  bool FOpen = true;
};

// An anonymous temporary file, read and written, gone when closed; null
// when none can be made. In Folder when one is given, else the system's
// (TMPDIR, else /tmp, on Linux).
std::FILE* OpenTemporaryFile(const AnsiString& Folder = AnsiString());

}  // namespace vl
