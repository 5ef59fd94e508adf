// JBIG2Decode through jbig2dec. The filter stream carries the embedded data,
// the decoded JBIG2Globals and the polarity of the image's Decode array;
// TvlJBIG2Decode turns the data into a page bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/filters/FilterStream.h"
#include "platform/vlClasses.h"

// One decoded page: rows of Width bits, most significant bit first, padded
// to whole bytes; a 1 bit is black (JBIG2's own sense).
struct TvlJBIG2Page {
  int Width = 0, Height = 0;
  size_t Stride = 0;
  std::vector<uint8_t> Bits;
};

class TvlJBIG2Decode {
public:
  // jbig2dec's allocations for one decode never exceed this; a page that
  // claims more is not decoded.
  static constexpr size_t kMaxMemory = size_t{256} << 20;

  // Decodes embedded-stream data (no file header), with the global segments
  // when Globals is not empty. Whatever the library completes before an
  // error is kept; false when no page came out.
  bool DecodePage(const std::string& Data, const std::string& Globals, TvlJBIG2Page& Page);

  // The page as a 1-bit Windows bitmap written to Output: with normal
  // polarity palette entry 0 is white and 1 black, otherwise the reverse.
  void DecodeToBitmap(TMemoryStream& Data, TStream& Output, bool NormalPolarity);
  void DecodeWithGlobals(TMemoryStream& Data, TMemoryStream& Globals, bool NormalPolarity,
                         TStream& Output);
  // Size of the last decoded page.
  int GetPageWidth() const { return FWidth; }
  int GetPageHeight() const { return FHeight; }

private:
  void WriteBitmap(const TvlJBIG2Page& Page, bool NormalPolarity, TStream& Output);
  int FWidth = 0, FHeight = 0;
};

class TvlJBIG2Stream : public TvlFilterStream {
public:
  // Globals: the decoded JBIG2Globals data (empty: none). NormalPolarity is
  // false when the image's Decode array starts with 1.
  TvlJBIG2Stream(TvlStream* Source, bool OwnsSource, std::string Globals, bool HasGlobals,
                 bool NormalPolarity);
  TvlStreamKind GetKind() const override { return skJBIG2; }

  bool HasGlobals() const { return FHasGlobals; }
  const std::string& Globals() const { return FGlobals; }
  bool NormalPolarity() const { return FNormalPolarity; }
  // The undecoded JBIG2 data below this filter (one pass over the source).
  std::string ReadSourceData();

  // Our extension: reading the stream gives the page as image samples, rows
  // of packed bits with 0 for black and 1 for white, the way a 1-bit
  // DeviceGray image stores them (the image's Decode array still applies).
  // The page is decoded in Reset.
  int PageWidth() const { return FPage.Width; }
  int PageHeight() const { return FPage.Height; }

protected:
  size_t Decode(uint8_t* Out, size_t Capacity) override;
  void ResetDecoder() override;
  void ReleaseDecoder() override;

private:
  std::string FGlobals;
  bool FHasGlobals;
  bool FNormalPolarity;
  TvlJBIG2Page FPage;
  size_t FPos = 0;
};
