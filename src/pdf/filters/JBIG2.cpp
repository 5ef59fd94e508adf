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
  Jbig2Allocator Base;
  size_t Used = 0;
  static constexpr size_t kHeader = 16;

  static CappedAllocator* Self(Jbig2Allocator* A) { return reinterpret_cast<CappedAllocator*>(A); }
  static void* Alloc(Jbig2Allocator* A, size_t Size) {
    CappedAllocator* self = Self(A);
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
    if (Size > oldSize && Size - oldSize > TvlJBIG2Decode::kMaxMemory - self->Used) return nullptr;
    auto* p = static_cast<unsigned char*>(std::realloc(old, Size + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &Size, sizeof Size);
    self->Used = self->Used - oldSize + Size;
    return p + kHeader;
  }
  CappedAllocator() : Base{&Alloc, &Free, &Realloc} {}
};

void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

// Feeds Data in chunks until it ends or the library reports an error.
void Feed(Jbig2Ctx* Ctx, const std::string& Data) {
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < Data.size(); at += kChunk) {
    size_t n = std::min(kChunk, Data.size() - at);
    if (jbig2_data_in(Ctx, reinterpret_cast<const unsigned char*>(Data.data()) + at, n) < 0) break;
  }
}

std::string Bytes(const TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

}  // namespace

bool TvlJBIG2Decode::DecodePage(const std::string& Data, const std::string& Globals,
                                TvlJBIG2Page& Page) {
  Page = {};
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
  jbig2_complete_page(ctx);
  // The embedded stream holds one page; a later page would replace it.
  while (Jbig2Image* img = jbig2_page_out(ctx)) {
    Page.Width = static_cast<int>(img->width);
    Page.Height = static_cast<int>(img->height);
    Page.Stride = (img->width + 7) / 8;
    Page.Bits.resize(Page.Stride * img->height);
    for (uint32_t y = 0; y < img->height; ++y)
      std::memcpy(Page.Bits.data() + y * Page.Stride, img->data + static_cast<size_t>(y) * img->stride,
                  Page.Stride);
    jbig2_release_page(ctx, img);
  }
  jbig2_ctx_free(ctx);
  if (global) jbig2_global_ctx_free(global);
  FWidth = Page.Width;
  FHeight = Page.Height;
  return Page.Width > 0 && Page.Height > 0;
}

void TvlJBIG2Decode::WriteBitmap(const TvlJBIG2Page& Page, bool NormalPolarity, TStream& Output) {
  TBitmap bmp(Page.Width, Page.Height, pf1bit);
  TvlRGBQuad white{255, 255, 255, 0}, black{0, 0, 0, 0};
  bmp.SetPalette(NormalPolarity ? std::vector<TvlRGBQuad>{white, black}
                                : std::vector<TvlRGBQuad>{black, white});
  for (int y = 0; y < Page.Height; ++y)
    std::memcpy(bmp.ScanLine(y), Page.Bits.data() + static_cast<size_t>(y) * Page.Stride, Page.Stride);
  bmp.SaveToStream(Output);
}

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

std::string TvlJBIG2Stream::ReadSourceData() {
  std::string data;
  if (!FSource) return data;
  if (FOwnsSource) FSource->Reset();
  char buf[16384];
  size_t n;
  while ((n = FSource->ReadBuffer(buf, sizeof buf)) > 0) data.append(buf, n);
  return data;
}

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

size_t TvlJBIG2Stream::Decode(uint8_t* Out, size_t Capacity) {
  size_t n = std::min(Capacity, FPage.Bits.size() - FPos);
  if (n == 0) return 0;
  std::memcpy(Out, FPage.Bits.data() + FPos, n);
  FPos += n;
  return n;
}
