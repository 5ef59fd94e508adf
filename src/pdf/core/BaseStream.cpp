/*
 * Implements the memory and file sources and the block-buffered reading that every TvlStream
 * shares. The bulk readers (ReadBuffer, ReadString, CopyTo, Skip) drain the window [FCur, FEnd)
 * and call Refill when it is empty, stopping at the first refill that fails. TvlEmbededStream
 * refills from another stream, up to its length.
 */
#include "pdf/core/BaseStream.h"

#include <algorithm>
#include <cstring>

size_t TvlPlatformMemory::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  // Offsets outside [0, Size) read nothing; otherwise the copy is cut at the end, e.g. size 10,
  // offset 8, count 5 copies 2 bytes.
  if (Offset < 0 || Offset >= Size()) return 0;
  size_t n = std::min(Count, FBytes.size() - static_cast<size_t>(Offset));
  std::memcpy(Buffer, FBytes.data() + Offset, n);
  return n;
}

size_t TvlPlatformMemory::Write(const void* Buffer, size_t Count) {
  FBytes.append(static_cast<const char*>(Buffer), Count);
  return Count;
}

std::unique_ptr<TvlPlatformFile> TvlPlatformFile::Open(const AnsiString& FileName) {
  std::unique_ptr<vl::TvlReadFile> file = vl::TvlReadFile::Open(FileName);
  if (!file) return nullptr;
  return std::unique_ptr<TvlPlatformFile>(new TvlPlatformFile(std::move(file)));
}

TvlPlatformFile::~TvlPlatformFile() = default;

int64_t TvlPlatformFile::Size() const { return FFile->Size(); }

size_t TvlPlatformFile::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  return FFile->ReadAt(Offset, Buffer, Count);
}

size_t TvlStream::Write(const void*, size_t) { return 0; }
void TvlStream::Seek(int64_t, int) {}
size_t TvlStream::EncodeTo(TvlStream&, size_t) { return 0; }

size_t TvlStream::ReadBuffer(void* Buffer, size_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  size_t done = 0;
  while (done < Count) {
    // A failed refill means the end, so the count returned is short only there.
    if (FCur == FEnd && !Refill()) break;
    size_t n = std::min(Count - done, static_cast<size_t>(FEnd - FCur));
    std::memcpy(out + done, FCur, n);
    FCur += n;
    done += n;
  }
  return done;
}

size_t TvlStream::ReadString(AnsiString& S, size_t Count) {
  S.clear();
  char chunk[4096];
  while (S.size() < Count) {
    size_t want = std::min(sizeof chunk, Count - S.size());
    size_t n = ReadBuffer(chunk, want);
    S.append(chunk, n);
    // A short read means the end of the data, so a Count of SIZE_MAX reads everything.
    if (n < want) break;
  }
  return S.size();
}

size_t TvlStream::CopyTo(TvlStream& Dest, size_t Count) {
  char chunk[4096];
  size_t done = 0;
  while (done < Count) {
    size_t want = std::min(sizeof chunk, Count - done);
    size_t n = ReadBuffer(chunk, want);
    Dest.Write(chunk, n);
    done += n;
    // The count returned is bytes read, whatever Dest reports as written.
    if (n < want) break;
  }
  return done;
}

size_t TvlStream::ReadLine(AnsiString& S, size_t Max) {
  S.clear();
  while (S.size() < Max) {
    int c = ReadByte();
    if (c < 0) break;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end; a lone CR ends the line as well.
      if (PeekByte() == '\n') ReadByte();
      break;
    }
    S.push_back(static_cast<char>(c));
  }
  return S.size();
}

int64_t TvlStream::Skip(int64_t Count) {
  int64_t done = 0;
  while (done < Count) {
    if (FCur == FEnd && !Refill()) break;
    int64_t n = std::min<int64_t>(Count - done, FEnd - FCur);
    FCur += n;
    done += n;
  }
  return done;
}

void TvlEmbededStream::Reset() {
  // The window starts where the source stood at the first Reset or read, not where it stood at
  // construction.
  if (FStart < 0) FStart = FSource.GetPosition();
  FSource.Seek(FStart, 0);
  FDone = 0;
  ClearBuffer();
}

bool TvlEmbededStream::Refill() {
  if (FStart < 0) FStart = FSource.GetPosition();
  if (FDone >= FLength) return false;
  // At most one block and never past the length: with a length of 5000, the second refill asks for
  // 904 bytes.
  size_t want = static_cast<size_t>(std::min<int64_t>(kBlock, FLength - FDone));
  size_t n = FSource.ReadBuffer(FBuffer, want);
  // A source that ends early ends the window too.
  if (n == 0) return false;
  FDone += static_cast<int64_t>(n);
  FCur = FBuffer;
  FEnd = FBuffer + n;
  return true;
}
