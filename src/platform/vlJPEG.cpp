/*
 * Wraps libjpeg in two in-memory helpers and uses them in TJPEGImage. Decode reads only the header
 * when the image is loaded, and fills a 24-bit bitmap later, in Render; Encode turns a rendered
 * bitmap into JPEG bytes for Assign. Both route libjpeg errors through ErrorMgr, which longjmps
 * back to a setjmp point that destroys the codec, frees the row buffer and returns false. The
 * image keeps its raw bytes in a shared const vector, so copies made by Clone or Assign share them
 * until one of them loads new data.
 */
#include "platform/vlJPEG.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// pub must stay the first member: cinfo->err points at it, and OnError casts that pointer back to
// the whole struct to reach jump.
struct ErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, so this jumps to the setjmp in Decode or Encode, which
// then returns false.
void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped instead of being printed.
void OnMessage(j_common_ptr) {}

// Largest pixel count decoded into a bitmap, 2^28; 16384 x 16384 is exactly 2^28 and passes, while
// 16385 x 16384 fails the ">" tests.
constexpr long kMaxPixels = 1L << 28;

// Reads the header, and with Out also the pixels (as 24-bit B,G,R rows).
// Everything with a destructor lives outside, so the jump skips none.
bool Decode(const std::vector<uint8_t>& data, int& width, int& height, int& components, TBitmap* out) {
  if (data.empty()) return false;
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = OnMessage;
  // Set to null before setjmp so that an error raised before the malloc frees nothing.
  JSAMPROW rowbuf[1] = {nullptr};
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(rowbuf[0]);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  // TRUE demands an image; a truncated or non-JPEG header longjmps to the false return.
  jpeg_read_header(&cinfo, TRUE);
  width = static_cast<int>(cinfo.image_width);
  height = static_cast<int>(cinfo.image_height);
  components = cinfo.num_components;
  // In header-only mode any size succeeds, so LoadFromBytes accepts images that Render will refuse
  // to decode.
  if (!out || static_cast<long>(width) * height > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    return !out;
  }
  // YCCK is requested as CMYK so libjpeg converts it; everything else, grayscale included, is
  // expanded to RGB, so n is 4 or 3.
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  int n = cinfo.output_components;
  rowbuf[0] = static_cast<JSAMPROW>(std::malloc(static_cast<size_t>(cinfo.output_width) * n));
  while (cinfo.output_scanline < cinfo.output_height) {
    // Read before jpeg_read_scanlines, which advances output_scanline.
    int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, rowbuf, 1);
    // out must have at least output_height rows of 3 bytes per pixel; Render sizes it from the
    // stored header.
    uint8_t* dst = out->ScanLine(y);
    const uint8_t* src = rowbuf[0];
    for (unsigned x = 0; x < cinfo.output_width; ++x, src += n, dst += 3) {
      if (n == 4) {
        // Adobe writes CMYK JPEGs inverted; this is the usual naive conversion.
        unsigned k = src[3];
        // Each channel is scaled by k; for example 200 with k = 128 gives 25600 / 255 = 100.
        dst[0] = static_cast<uint8_t>(src[2] * k / 255);
        dst[1] = static_cast<uint8_t>(src[1] * k / 255);
        dst[2] = static_cast<uint8_t>(src[0] * k / 255);
      } else {
        // The library gives R,G,B; the bitmap row takes B,G,R.
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(rowbuf[0]);
  return true;
}

// jpeg_mem_dest allocates *outbuf with malloc, and the caller must free it even when false is
// returned.
bool Encode(const TBitmap& src, int quality, unsigned char** outbuf, unsigned long* outsize) {
  jpeg_compress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = OnMessage;
  JSAMPROW rowbuf[1] = {nullptr};
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(rowbuf[0]);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, outbuf, outsize);
  cinfo.image_width = static_cast<JDIMENSION>(src.Width());
  cinfo.image_height = static_cast<JDIMENSION>(src.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Out-of-range values are clamped: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  rowbuf[0] = static_cast<JSAMPROW>(std::malloc(static_cast<size_t>(src.Width()) * 3));
  for (int y = 0; y < src.Height(); ++y) {
    for (int x = 0; x < src.Width(); ++x) {
      TColor c = src.GetPixel(x, y);
      rowbuf[0][x * 3] = GetRValue(c);
      rowbuf[0][x * 3 + 1] = GetGValue(c);
      rowbuf[0][x * 3 + 2] = GetBValue(c);
    }
    jpeg_write_scanlines(&cinfo, rowbuf, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(rowbuf[0]);
  return true;
}

}  // namespace

void TJPEGImage::LoadFromBytes(std::vector<uint8_t> Bytes) {
  int w = 0, h = 0, n = 0;
  // Only the header is checked, and the fields are set after it, so a throw leaves the previous
  // picture untouched.
  if (!Decode(Bytes, w, h, n, nullptr)) throw EInvalidGraphic("JPEG error #53");
  FData = std::make_shared<const std::vector<uint8_t>>(std::move(Bytes));
  FWidth = w;
  FHeight = h;
  FComponents = n;
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  std::vector<uint8_t> d;
  int64_t rest = Stream.Size() - Stream.Position();
  if (rest > 0) {
    d.resize(static_cast<size_t>(rest));
    // Read may return fewer bytes; the vector is shrunk to what arrived. An empty stream reaches
    // LoadFromBytes and throws.
    d.resize(Stream.Read(d.data(), d.size()));
  }
  LoadFromBytes(std::move(d));
}

// The stored bytes are written unchanged; an image with no data writes nothing.
void TJPEGImage::SaveToStream(TStream& Stream) const { Stream.WriteBuffer(Data().data(), Data().size()); }

std::unique_ptr<TGraphic> TJPEGImage::Clone() const { return std::make_unique<TJPEGImage>(*this); }

std::unique_ptr<TBitmap> TJPEGImage::Render() const {
  // Empty or oversized images return null before the bitmap is allocated.
  if (FWidth <= 0 || FHeight <= 0 || static_cast<long>(FWidth) * FHeight > kMaxPixels) return nullptr;
  auto bmp = std::make_unique<TBitmap>(FWidth, FHeight, pf24bit);
  int w, h, n;
  if (!Decode(Data(), w, h, n, bmp.get())) return nullptr;
  return bmp;
}

void TJPEGImage::Assign(const TPersistent& Source) {
  if (auto* j = dynamic_cast<const TJPEGImage*>(&Source)) {
    // Copying shares the source's byte vector; assigning an image to itself does nothing.
    if (j != this) *this = *j;
    return;
  }
  if (auto* g = dynamic_cast<const TGraphic*>(&Source)) {
    // Any other graphic is rendered and encoded again as RGB, at CompressionQuality.
    std::unique_ptr<TBitmap> bmp = g->Render();
    if (!bmp || bmp->Empty()) throw EInvalidGraphic("JPEG error #42");
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    bool ok = Encode(*bmp, CompressionQuality, &buf, &size);
    std::vector<uint8_t> bytes;
    // The bytes are copied before the free, so the libjpeg buffer is released on both the success
    // and the failure path.
    if (ok) bytes.assign(buf, buf + size);
    std::free(buf);
    if (!ok) throw EInvalidGraphic("JPEG error #42");
    FData = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    FWidth = bmp->Width();
    FHeight = bmp->Height();
    FComponents = 3;
    return;
  }
  // Sources that are not graphics go to the base class.
  TPersistent::Assign(Source);
}
