/*
 * Decodes JBIG2 embedded streams with jbig2dec under a memory cap. DecodePage first screens the
 * global and page data for symbol dictionaries claiming more symbols than their bytes could code,
 * then feeds the globals into a context turned into a global context, feeds the page data and
 * copies each finished page into a byte-padded bit array. TvlJBIG2Decode writes that array as a
 * 1-bit bitmap; TvlJBIG2Stream decodes the whole page in Reset and hands out its inverted bytes
 * through Decode.
 */
#include "pdf/filters/JBIG2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jbig2.h>
}

#include "platform/vlBitmap.h"

namespace {

// An allocator that refuses to go beyond a fixed total, so a page header
// claiming a huge bitmap fails inside the library instead of exhausting
// memory. Each block carries its size in front.
struct CappedAllocator {
  // Must stay the first member: the library passes back the Jbig2Allocator pointer, and Self casts
  // it to the enclosing struct.
  Jbig2Allocator Base;
  size_t Used = 0;
  // Bytes in front of each block that hold its size, so Free and Realloc can adjust Used.
  static constexpr size_t kHeader = 16;

  static CappedAllocator* Self(Jbig2Allocator* A) { return reinterpret_cast<CappedAllocator*>(A); }
  static void* Alloc(Jbig2Allocator* A, size_t Size) {
    CappedAllocator* self = Self(A);
    // Written as a subtraction so Size + Used cannot overflow; with this check and Realloc's, Used
    // never exceeds kMaxMemory.
    if (Size > TvlJBIG2Decode::kMaxMemory - self->Used) return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(Size + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &Size, sizeof Size);
    self->Used += Size;
    return p + kHeader;
  }
  static void Free(Jbig2Allocator* A, void* P) {
    if (!P) return;
    auto* p = static_cast<unsigned char*>(P) - kHeader;
    size_t size;
    std::memcpy(&size, p, sizeof size);
    Self(A)->Used -= size;
    std::free(p);
  }
  static void* Realloc(Jbig2Allocator* A, void* P, size_t Size) {
    if (!P) return Alloc(A, Size);
    auto* old = static_cast<unsigned char*>(P) - kHeader;
    size_t oldSize;
    std::memcpy(&oldSize, old, sizeof oldSize);
    CappedAllocator* self = Self(A);
    // Only growth is checked against the cap; shrinking always proceeds.
    if (Size > oldSize && Size - oldSize > TvlJBIG2Decode::kMaxMemory - self->Used) return nullptr;
    auto* p = static_cast<unsigned char*>(std::realloc(old, Size + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &Size, sizeof Size);
    // E.g. a 100-byte block grown to 150 raises Used by 50.
    self->Used = self->Used - oldSize + Size;
    return p + kHeader;
  }
  CappedAllocator() : Base{&Alloc, &Free, &Realloc} {}
};

// Discards all library messages.
void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

// Feeds Data in chunks until it ends or the library reports an error.
void Feed(Jbig2Ctx* Ctx, const std::string& Data) {
  constexpr size_t kChunk = 4096;
  // A negative return stops feeding; what the library completed so far is kept.
  for (size_t at = 0; at < Data.size(); at += kChunk) {
    size_t n = std::min(kChunk, Data.size() - at);
    if (jbig2_data_in(Ctx, reinterpret_cast<const unsigned char*>(Data.data()) + at, n) < 0) break;
  }
}

// Big-endian 32-bit value at At; every caller first checks that four bytes remain.
uint32_t Be32At(const std::string& D, size_t At) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(D[At + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// False when a symbol dictionary claims more new symbols than its data can
// hold. The library decodes (and reports an error for) every claimed symbol,
// so a 32-byte segment claiming millions of them costs seconds. A Huffman
// coded symbol takes at least one bit; arithmetic coding gets a generous
// bound. Segments after one of unknown length are left to the library.
bool PlausibleSymbolCounts(const std::string& D) {
  constexpr int kSymbolDictionary = 0;
  constexpr uint64_t kArithmeticSymbolsPerByte = 1024;
  size_t at = 0;
  // Walks segment headers: a 4-byte number, a flags byte, the referred-to count in the top 3 bits
  // of the next byte, the referred segment numbers, the page association (4 bytes when flag 0x40
  // is set, else 1) and a 4-byte data length.
  while (D.size() - at >= 11) {
    uint8_t flags = static_cast<uint8_t>(D[at + 4]);
    uint8_t refers = static_cast<uint8_t>(D[at + 5]);
    uint32_t number = Be32At(D, at);
    size_t h = at + 6;
    uint64_t count = refers >> 5;
    // Count 7 is the long form: a 29-bit count, then one retention bit per referred segment plus
    // one, rounded up to bytes; e.g. 10 referred segments take 2 bytes.
    if (count == 7) {
      count = Be32At(D, at + 5) & 0x1fffffff;
      h = at + 9 + (count + 8) / 8;
    } else if (count > 4) {
      return true;  // malformed; the library refuses it
    }
    // E.g. segment 300 refers to others with 2-byte numbers.
    size_t refSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    uint64_t headerEnd = h + count * refSize + ((flags & 0x40) ? 4 : 1) + 4;
    if (headerEnd > D.size()) return true;
    uint32_t length = Be32At(D, static_cast<size_t>(headerEnd - 4));
    // A length of all ones is unknown, which ends the check.
    if (length == 0xffffffff) return true;
    size_t data = static_cast<size_t>(headerEnd);
    // Symbol dictionary data starts with 2 flag bytes, then template pixels (8 bytes for template
    // 0, 2 otherwise, none with Huffman), 4 more for refinement template 0, then the exported and
    // new symbol counts.
    if ((flags & 0x3f) == kSymbolDictionary && length >= 2 && D.size() - data >= 2) {
      uint16_t sdFlags = static_cast<uint16_t>(static_cast<unsigned char>(D[data]) << 8 |
                                               static_cast<unsigned char>(D[data + 1]));
      bool huffman = sdFlags & 1, refAgg = sdFlags & 2;
      int sdTemplate = (sdFlags >> 10) & 3, rTemplate = (sdFlags >> 12) & 1;
      size_t fixed = 2 + (huffman ? 0 : sdTemplate == 0 ? 8 : 2) + (refAgg && rTemplate == 0 ? 4 : 0);
      if (length >= fixed + 8 && D.size() - data >= fixed + 8) {
        uint64_t newSymbols = Be32At(D, data + fixed + 4);
        uint64_t coded = length - fixed - 8;
        // E.g. 24 coded bytes allow at most 192 Huffman symbols or 25 × 1024 = 25600 arithmetic
        // ones.
        uint64_t most = huffman ? coded * 8 : (coded + 1) * kArithmeticSymbolsPerByte;
        if (newSymbols > most) return false;
      }
    }
    // A segment running past the data ends the walk and is left to the library.
    if (length > D.size() - data) return true;
    at = data + length;
  }
  return true;
}

// Copies the whole memory stream's bytes.
std::string Bytes(const TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

}  // namespace

// Page is cleared first, so a failure leaves it empty. The globals' context becomes the global
// context the page context reads from, and it is freed after the page context.
bool TvlJBIG2Decode::DecodePage(const std::string& Data, const std::string& Globals,
                                TvlJBIG2Page& Page) {
  Page = {};
  // Implausible symbol counts reject the data before the library spends time on it.
  if (!PlausibleSymbolCounts(Globals) || !PlausibleSymbolCounts(Data)) return false;
  // One allocator, and so one cap, covers both contexts.
  CappedAllocator alloc;
  Jbig2GlobalCtx* global = nullptr;
  if (!Globals.empty()) {
    Jbig2Ctx* g = jbig2_ctx_new(&alloc.Base, JBIG2_OPTIONS_EMBEDDED, nullptr, Quiet, nullptr);
    if (!g) return false;
    Feed(g, Globals);
    global = jbig2_make_global_ctx(g);
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(&alloc.Base, JBIG2_OPTIONS_EMBEDDED, global, Quiet, nullptr);
  if (!ctx) {
    if (global) jbig2_global_ctx_free(global);
    return false;
  }
  Feed(ctx, Data);
  // Marks the page complete so jbig2_page_out can return it even without an end-of-page segment.
  jbig2_complete_page(ctx);
  // The embedded stream holds one page; a later page would replace it.
  while (Jbig2Image* img = jbig2_page_out(ctx)) {
    Page.Width = static_cast<int>(img->width);
    Page.Height = static_cast<int>(img->height);
    // Rows are repacked to the fewest whole bytes; e.g. width 13 gives stride 2, dropping any
    // further padding in the library's stride.
    Page.Stride = (img->width + 7) / 8;
    Page.Bits.resize(Page.Stride * img->height);
    for (uint32_t y = 0; y < img->height; ++y)
      std::memcpy(Page.Bits.data() + y * Page.Stride, img->data + static_cast<size_t>(y) * img->stride,
                  Page.Stride);
    jbig2_release_page(ctx, img);
  }
  jbig2_ctx_free(ctx);
  if (global) jbig2_global_ctx_free(global);
  // Recorded even after a failure, so GetPageWidth and GetPageHeight then report 0.
  FWidth = Page.Width;
  FHeight = Page.Height;
  return Page.Width > 0 && Page.Height > 0;
}

// Rows are copied as decoded, 1 for black, and the palette alone carries the polarity.
void TvlJBIG2Decode::WriteBitmap(const TvlJBIG2Page& Page, bool NormalPolarity, TStream& Output) {
  TBitmap bmp(Page.Width, Page.Height, pf1bit);
  TvlRGBQuad white{255, 255, 255, 0}, black{0, 0, 0, 0};
  bmp.SetPalette(NormalPolarity ? std::vector<TvlRGBQuad>{white, black}
                                : std::vector<TvlRGBQuad>{black, white});
  for (int y = 0; y < Page.Height; ++y)
    std::memcpy(bmp.ScanLine(y), Page.Bits.data() + static_cast<size_t>(y) * Page.Stride, Page.Stride);
  bmp.SaveToStream(Output);
}

// DecodePage's result is not checked; the page written is whatever it left, empty after a failure.
void TvlJBIG2Decode::DecodeToBitmap(TMemoryStream& Data, TStream& Output, bool NormalPolarity) {
  TvlJBIG2Page page;
  DecodePage(Bytes(Data), {}, page);
  WriteBitmap(page, NormalPolarity, Output);
}

void TvlJBIG2Decode::DecodeWithGlobals(TMemoryStream& Data, TMemoryStream& Globals,
                                       bool NormalPolarity, TStream& Output) {
  TvlJBIG2Page page;
  DecodePage(Bytes(Data), Bytes(Globals), page);
  WriteBitmap(page, NormalPolarity, Output);
}

TvlJBIG2Stream::TvlJBIG2Stream(TvlStream* Source, bool OwnsSource, std::string Globals,
                               bool HasGlobals, bool NormalPolarity)
    : TvlFilterStream(Source, OwnsSource),
      FGlobals(std::move(Globals)),
      FHasGlobals(HasGlobals),
      FNormalPolarity(NormalPolarity) {}

// An owned source is reset first, so the data is complete even after a decode pass; a source not
// owned is read from where it stands.
std::string TvlJBIG2Stream::ReadSourceData() {
  std::string data;
  if (!FSource) return data;
  if (FOwnsSource) FSource->Reset();
  char buf[16384];
  size_t n;
  while ((n = FSource->ReadBuffer(buf, sizeof buf)) > 0) data.append(buf, n);
  return data;
}

// Reads the whole remaining source, since the page is decoded in one piece, and keeps the page in
// FPage; a failed decode leaves FPage empty, so reads end at once.
void TvlJBIG2Stream::ResetDecoder() {
  FPos = 0;
  std::string data;
  char buf[16384];
  size_t n;
  while ((n = FSource->ReadBuffer(buf, sizeof buf)) > 0) data.append(buf, n);
  TvlJBIG2Decode decoder;
  decoder.DecodePage(data, FGlobals, FPage);
  // Samples: 0 is black.
  for (uint8_t& b : FPage.Bits) b = static_cast<uint8_t>(~b);
}

void TvlJBIG2Stream::ReleaseDecoder() {
  FPage = {};
  FPos = 0;
}

// Hands out the inverted page bytes in order from FPos, row padding included; 0 once all Stride ×
// Height bytes are out.
size_t TvlJBIG2Stream::Decode(uint8_t* Out, size_t Capacity) {
  size_t n = std::min(Capacity, FPage.Bits.size() - FPos);
  if (n == 0) return 0;
  std::memcpy(Out, FPage.Bits.data() + FPos, n);
  FPos += n;
  return n;
}
