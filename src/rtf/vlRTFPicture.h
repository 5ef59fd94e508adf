// Pictures placed on the page outside the text flow, each an RTF drawing
// object holding the picture's data, and the encoders that make the data:
// PNG (our own writer; zlib compresses), JPEG, enhanced metafile and a
// Windows-metafile wrapper around the bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/vlBitmap.h"
#include "platform/vlClasses.h"
#include "platform/vlGraphics.h"
#include "rtf/vlRTFElement.h"
#include "writer/vlConvUtils.h"
#include "writer/vlWriterClasses.h"

// The encoded data of one image ("\pngblip..." up to the end record),
// shared by every picture of that image so that it is made once. Our
// extension: the text depends only on the image and the settings below.
struct TvlRTFPictureData {
  bool Made = false;
  TvlOutputImageFormat Format = ifPNG;
  int Quality = 0;
  TColor Background = clWhite;
  AnsiString Text;
  // Made from drawn paths ("\emfblip ..."): written as it is, whatever the
  // settings.
  bool Fixed = false;
  // Bytes written after Text as hexadecimal digits: a drawn picture's data
  // kept at half the size of its text until its page is written.
  std::vector<uint8_t> HexBytes;
};

class TvlRTFPicture : public TvlRTFElement {
public:
  explicit TvlRTFPicture(double ATwipsPerPixel);

  std::unique_ptr<TvlImageSettings> ImageSettings;
  double Width = 0, Height = 0;  // pixels, whole numbers after placement
  std::unique_ptr<TPen> Pen;     // only when the settings ask for a Frame
  TvlDoubleRect Bounds;          // pixels
  std::unique_ptr<TBrush> Brush;
  int ImageIndex = -1;
  double TwipsPerPixel;
  const TGraphic* Graphic = nullptr;  // the writer's stored copy
  // Our extensions: the stacking order among the page's drawing objects
  // (later ones above), and the image's encoded data, shared.
  int ZOrder = 0;
  std::shared_ptr<TvlRTFPictureData> Data;
  // In the page header, placed on the page behind the text (Bounds from the
  // page's top left) instead of following the paragraph it is anchored to.
  bool InHeader = false;

  void RenderTo(AnsiString& Text) const override;
  // Large shared data goes to Out as it is, without a copy in Text.
  void WriteTo(AnsiString& Text, TvlRTFSink& Out) const override;

  // The picture bitmap: the graphic on its background, at its own pixel
  // size (or Width x Height with ActualSize); 32-bit with its alpha kept
  // when the graphic has transparent parts. Null when it cannot be drawn.
  std::unique_ptr<TBitmap> PictureBitmap() const;

private:
  void RenderWith(AnsiString& Text, TvlRTFSink* Out) const;
  void AppendData(AnsiString& Text) const;
};

// PNG of the bitmap: truecolour, with a tRNS chunk making TransparentColor
// transparent unless it is clNone; a 32-bit bitmap with transparent pixels
// is written with its alpha channel instead (our extension).
std::unique_ptr<TMemoryStream> BitmapToPNG(const TBitmap& Bitmap, TColor TransparentColor);
// JPEG of the bitmap at Quality (0..100); a bitmap one pixel high is made two
// pixels high first.
std::unique_ptr<TMemoryStream> BitmapToJPEG(const TBitmap& Bitmap, int Quality);
// Leaves the bitmap's DIB bytes (the BMP file from byte 14) in Stream at its
// start, and gives the metafile head as hexadecimal text.
void BitmapToWMF(TMemoryStream& Stream, const TBitmap& Bitmap, AnsiString& Head);
// Two uppercase hexadecimal digits per byte, nothing between them.
AnsiString HexText(std::string_view Bytes);
void AppendHexText(AnsiString& Out, const uint8_t* Bytes, size_t Count);
// The CRC-32 of the PNG standard over Bytes, continuing from Crc.
uint32_t PngCrc(const uint8_t* Bytes, size_t Count, uint32_t Crc = 0);
