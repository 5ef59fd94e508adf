/*
 * Implements the file helpers twice, over the Windows API and over POSIX, chosen at compile time
 * by _WIN32. Readers and writers keep their system handle in an intptr_t: a cast HANDLE on
 * Windows, a file descriptor elsewhere. The destructors close it. A writer's FOpen flag lets Close
 * run once, so calling Close and then destroying the writer closes the handle a single time. Reads
 * carry their own offset, and failures come back as the system's codes, which SystemErrorText
 * turns into text.
 */
#include "platform/vlFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vl {

#ifdef _WIN32

namespace {
// Turns the stored intptr_t back into the HANDLE that Open or Create cast into it.
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

TvlFileKind FileKind(const AnsiString& FileName) {
  const DWORD a = GetFileAttributesA(FileName.c_str());
  // Any failure to read the attributes counts as a missing file, not only a name that does not
  // exist.
  if (a == INVALID_FILE_ATTRIBUTES) return TvlFileKind::fkMissing;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return TvlFileKind::fkDirectory;
  if (a & FILE_ATTRIBUTE_DEVICE) return TvlFileKind::fkOther;
  return TvlFileKind::fkRegular;
}

bool SameFile(const AnsiString& A, const AnsiString& B) {
  // A file is its volume's serial number and the file index on that volume.
  auto identify = [](const AnsiString& name, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks for no read or write rights. FILE_FLAG_BACKUP_SEMANTICS lets a directory be
    // opened as well, so two names of one directory also compare equal.
    HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  // B is only opened once A has been identified; the result is false when either name cannot be
  // opened.
  return identify(A, a) && identify(B, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool IsPathSeparator(char C) { return C == '/' || C == '\\'; }

AnsiString SystemErrorText(int Code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(Code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // The count n leaves out the terminating null; trailing CR, LF and spaces are trimmed below.
  // Without system text the result reads, for example, "error 5".
  AnsiString s = n && text ? AnsiString(text, n) : "error " + std::to_string(Code);
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::unique_ptr<TvlReadFile> TvlReadFile::Open(const AnsiString& FileName) {
  // Directories and devices are turned away before opening. The sharing flags let other readers,
  // writers and deleters keep using the file.
  if (FileKind(FileName) != TvlFileKind::fkRegular) return nullptr;
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<TvlReadFile>(new TvlReadFile(reinterpret_cast<intptr_t>(h)));
}

TvlReadFile::~TvlReadFile() { CloseHandle(H(FHandle)); }

int64_t TvlReadFile::Size() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(H(FHandle), &size) ? static_cast<int64_t>(size.QuadPart) : 0;
}

size_t TvlReadFile::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  if (Offset < 0) return 0;
  size_t done = 0;
  while (done < Count) {
    // The offset travels with each read, so readers never share a position.
    OVERLAPPED at{};
    // The 64-bit position is split into 32-bit halves; offset 5,000,000,000 gives OffsetHigh 1 and
    // Offset 705,032,704.
    const uint64_t pos = static_cast<uint64_t>(Offset) + done;
    at.Offset = static_cast<DWORD>(pos);
    at.OffsetHigh = static_cast<DWORD>(pos >> 32);
    // A DWORD holds the count, so reads go in chunks of at most 1 GiB and a larger Count loops.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(Count - done, 1u << 30));
    DWORD n = 0;
    // A read of 0 bytes (end of file) or a failed read ends the loop, returning what was read so
    // far.
    if (!ReadFile(H(FHandle), static_cast<char*>(Buffer) + done, want, &n, &at) || n == 0) break;
    done += n;
  }
  return done;
}

std::unique_ptr<TvlWriteFile> TvlWriteFile::Create(const AnsiString& FileName, int& Error) {
  // CREATE_ALWAYS truncates an existing file; FILE_SHARE_READ lets readers open it while it is
  // written.
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Error = static_cast<int>(GetLastError());
    return nullptr;
  }
  Error = 0;
  return std::unique_ptr<TvlWriteFile>(new TvlWriteFile(reinterpret_cast<intptr_t>(h)));
}

TvlWriteFile::~TvlWriteFile() { Close(); }

int TvlWriteFile::Write(const void* Buffer, size_t Count) {
  const char* p = static_cast<const char*>(Buffer);
  while (Count > 0) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(Count, 1u << 30));
    DWORD n = 0;
    // Bytes written by earlier chunks stay in the file when a later chunk fails.
    if (!WriteFile(H(FHandle), p, want, &n, nullptr)) return static_cast<int>(GetLastError());
    p += n;
    Count -= n;
  }
  return 0;
}

int TvlWriteFile::Close() {
  if (!FOpen) return 0;
  // FOpen is cleared before closing, so a failed close is reported once and never retried.
  FOpen = false;
  return CloseHandle(H(FHandle)) ? 0 : static_cast<int>(GetLastError());
}

std::FILE* OpenTemporaryFile(const AnsiString& Folder) {
  char dir[MAX_PATH + 1], name[MAX_PATH + 1];
  if (!Folder.empty()) {
    // The folder and its terminating null must fit the MAX_PATH + 1 buffer.
    if (Folder.size() >= sizeof dir) return nullptr;
    std::memcpy(dir, Folder.c_str(), Folder.size() + 1);
  } else if (!GetTempPathA(sizeof dir, dir)) {
    return nullptr;
  }
  // With 0 as the unique number, GetTempFileNameA creates an empty file under a new "vlr" name.
  if (!GetTempFileNameA(dir, "vlr", 0, name)) return nullptr;
  // Deleted by the system when the last handle closes.
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Removes the empty file that GetTempFileNameA created.
    DeleteFileA(name);
    return nullptr;
  }
  // From here on the descriptor owns the handle: closing fd closes h.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "w+b");
  if (!f) _close(fd);
  return f;
}

#else

TvlFileKind FileKind(const AnsiString& FileName) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is fkRegular.
  if (::stat(FileName.c_str(), &st) != 0) return TvlFileKind::fkMissing;
  if (S_ISREG(st.st_mode)) return TvlFileKind::fkRegular;
  if (S_ISDIR(st.st_mode)) return TvlFileKind::fkDirectory;
  return TvlFileKind::fkOther;
}

bool SameFile(const AnsiString& A, const AnsiString& B) {
  struct stat sa, sb;
  return ::stat(A.c_str(), &sa) == 0 && ::stat(B.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool IsPathSeparator(char C) { return C == '/'; }

AnsiString SystemErrorText(int Code) { return std::strerror(Code); }

std::unique_ptr<TvlReadFile> TvlReadFile::Open(const AnsiString& FileName) {
  // The kind is checked with fstat on the opened descriptor, so it is the kind of the file
  // actually read.
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TvlReadFile>(new TvlReadFile(fd));
}

TvlReadFile::~TvlReadFile() { ::close(static_cast<int>(FHandle)); }

int64_t TvlReadFile::Size() const {
  struct stat st {};
  return ::fstat(static_cast<int>(FHandle), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

size_t TvlReadFile::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  if (Offset < 0) return 0;
  size_t done = 0;
  while (done < Count) {
    ssize_t n = ::pread(static_cast<int>(FHandle), static_cast<char*>(Buffer) + done, Count - done,
                        static_cast<off_t>(Offset + done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::unique_ptr<TvlWriteFile> TvlWriteFile::Create(const AnsiString& FileName, int& Error) {
  // An existing file is replaced; if it cannot be removed, creating it
  // below reports why.
  ::unlink(FileName.c_str());
  // After the unlink, a reader still holding the old file keeps its old content, because the name
  // now refers to a new file. The mode 0666 is reduced by the umask.
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Error = errno;
    return nullptr;
  }
  Error = 0;
  return std::unique_ptr<TvlWriteFile>(new TvlWriteFile(fd));
}

TvlWriteFile::~TvlWriteFile() { Close(); }

int TvlWriteFile::Write(const void* Buffer, size_t Count) {
  const char* p = static_cast<const char*>(Buffer);
  while (Count > 0) {
    const ssize_t n = ::write(static_cast<int>(FHandle), p, Count);
    if (n < 0) {
      // An interrupted write is retried; any other failure returns errno.
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    Count -= static_cast<size_t>(n);
  }
  return 0;
}

int TvlWriteFile::Close() {
  if (!FOpen) return 0;
  FOpen = false;
  return ::close(static_cast<int>(FHandle)) != 0 ? errno : 0;
}

std::FILE* OpenTemporaryFile(const AnsiString& Folder) {
  // TMPDIR is only consulted when no folder is given; an unset or empty value falls back to /tmp.
  const char* dir = Folder.empty() ? std::getenv("TMPDIR") : Folder.c_str();
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vlrtf-XXXXXX";
  // mkstemp replaces the six X characters in place, then creates and opens that new file.
  const int fd = mkstemp(path.data());
  if (fd < 0) return nullptr;
  // The name is removed at once, so the file lasts only as long as its descriptor.
  unlink(path.c_str());
  std::FILE* f = fdopen(fd, "w+b");
  if (!f) ::close(fd);
  return f;
}

#endif

}  // namespace vl
