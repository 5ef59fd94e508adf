// An image XObject or inline image: its parameters, read on first use, its
// masks, and its conversion into a picture a writer can store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/PDColorSpace.h"
#include "pdf/content/PDXObject.h"

class TvlPDState;
class TBitmap;
class TMemoryStream;

// How WriteJPEGOrPicture encoded the picture.
enum TvlPictureEncoding : uint8_t { peBitmap, peJPEG };

class TvlPDImage : public TvlPDXObject {
public:
  // Pictures are made with at most this many pixels: a larger image is
  // averaged down by a whole factor (a page never shows more detail, and
  // the picture must fit in memory whatever size the image claims).
  static constexpr int64_t kMaxPicturePixels = int64_t(1) << 24;

  TvlPDImage(TvlPDDocument* Doc, TvlPDBaseObject* StreamObject, TvlPDResourceLookup* Owner,
             AnsiString Name = {});
  ~TvlPDImage() override;

  // Width/W (0 when missing or not an integer), Height/H (-1 then).
  int GetWidth();
  int GetHeight();
  // BitsPerComponent/BPC; missing: 1 for an image mask, else -1.
  int GetBitsPerComponent();
  // ImageMask/IM.
  bool GetImageMask();
  // ColorSpace/CS, built on first use (owned); a name the factory does not
  // know is looked up in the owner's resources. Null when there is none.
  TvlPDColorSpace* GetColorSpace();
  // Decode/D, or null.
  TvlPDBaseObject* GetDecode();
  // Kind code (TvlStreamKind) of the image data's outermost decoding layer:
  // skDCT, skJBIG2, skJPX, skFlate ... for a decoded filter, skPlain without
  // one, skEOF for a filter that is not decoded (its bytes come through as
  // stored) and when the object is not a stream.
  int StreamKind() const;

  // The image of a Mask stream (built on first use, owned), or null. A Mask
  // array instead sets HasColorKey and the ranges.
  TvlPDImage* GetStencilMask();
  // The image of the SMask stream (owned), or null.
  TvlPDImage* GetSoftMask();
  bool HasColorKey();
  // Colour-key ranges, one (min, max) pair per component of the image.
  const std::vector<int>& ColorKey();

  void SetState(const TvlPDState* S) { State = S; }
  void SetInline(bool V) { IsInline = V; }

  // The picture as a Windows bitmap file in Out (rewound); nothing is written
  // when the image gives no pixels.
  void WritePicture(TMemoryStream& Out);
  // JPEG data that can stand as it is: its bytes; otherwise the bitmap.
  void WriteJPEGOrPicture(TMemoryStream& Out, TvlPictureEncoding& Encoding);

  // Our extensions, which the writers of pictures use directly:
  // The picture as a 24-bit bitmap, or 32-bit when parts of it are
  // transparent (masks, colour keys, soft masks, alpha in JPX data, rows the
  // data never reached); null when the image gives no pixels.
  std::unique_ptr<TBitmap> MakeBitmap();
  // True when the image is JPEG data that a reader shows with the right
  // colours as stored (three RGB components, or one gray component, which
  // is our extension: the data stays exact and small and needs no
  // decoding; no Decode, no masks, not inline); Bytes receives the data
  // below the DCT filter.
  bool JPEGData(std::string& Bytes);
  // Whether the picture depends on the fill colour of the state it is
  // drawn with (image masks, and images masked by one).
  bool UsesFillColor();

  const TvlPDState* State = nullptr;  // fill colour paints image masks
  bool IsInline = false;

private:
  TvlPDBaseObject* Entry(const char* Key, const char* Abbrev) const;
  TvlPDDictionary* Dict() const;
  // The conversion; Masks false leaves the masks out.
  std::unique_ptr<TBitmap> Convert(bool Masks);
  // One gray byte per pixel of a Width x Height grid, taken by nearest
  // sample from this image: its gray, or, as a stencil, 255 where it is
  // painted and 0 elsewhere. False when the image gives nothing.
  bool AlphaPlane(int Width, int Height, bool AsStencil, std::vector<uint8_t>& Plane);

  int FWidth = -1, FHeight = -1, FBitsPerComponent = -1, FImageMaskRead = -1;
  bool FIsImageMask = false;
  bool FColorSpaceRead = false;
  std::unique_ptr<TvlPDColorSpace> FOwnedColorSpace;
  TvlPDColorSpace* FColorSpace = nullptr;
  bool FMaskRead = false;
  std::unique_ptr<TvlPDImage> FStencilMask;
  bool FHasColorKey = false;
  std::vector<int> FColorKey;
  bool FSoftMaskRead = false;
  std::unique_ptr<TvlPDImage> FSoftMask;
};
