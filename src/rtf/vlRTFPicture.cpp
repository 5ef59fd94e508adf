/*
 * Turns an image into the hex text of an RTF picture and wraps it in a shape group. The PNG writer
 * is built over zlib: it picks gray, palette or full colour, adds alpha only when some pixel is
 * not opaque, chooses row filters, and splits the data into chunks. JPEG output goes through
 * TJPEGImage, and the WMF route builds its header as hex text around the bitmap's
 * device-independent bytes. TvlRTFPicture::PictureBitmap draws the graphic into a bitmap,
 * AppendData picks the format and appends its hex, and RenderWith writes the shape around that
 * data. RenderWith rebuilds the shared Data text only when the settings it was made with change,
 * and it can hand large data to a sink in pieces.
 */
#include "rtf/vlRTFPicture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/vlJPEG.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

namespace {

// The six bytes that end every picture's data (the metafile's end record).
constexpr std::string_view kEndRecord = "030000000000";
// Size of each IDAT chunk the PNG writer emits; the chunk loop at the end of BitmapToPNG splits
// the compressed data by it.
constexpr size_t kIdatChunk = 10240;

// Byte-at-a-time lookup table for PngCrc, built once on the first call and shared by every later
// one.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Writes X most significant byte first, the byte order PNG uses for chunk lengths, widths and
// CRCs.
void Put32(std::vector<uint8_t>& V, uint32_t X) {
  V.push_back(static_cast<uint8_t>(X >> 24));
  V.push_back(static_cast<uint8_t>(X >> 16));
  V.push_back(static_cast<uint8_t>(X >> 8));
  V.push_back(static_cast<uint8_t>(X));
}

// Appends one chunk: the length counts only the data, while the CRC covers the type and the data
// but not the length, which is why start is taken after the length is written.
void Chunk(std::vector<uint8_t>& Out, const char* Type, const uint8_t* Data, size_t Size) {
  Put32(Out, static_cast<uint32_t>(Size));
  const size_t start = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  if (Size) Out.insert(Out.end(), Data, Data + Size);
  Put32(Out, PngCrc(Out.data() + start, Out.size() - start));
}

// Chooses each row's filter: the one whose bytes, read as signed, add up
// to the least, the usual guess at what compresses best. Raw holds rows of
// RowBytes, each a filter byte (none) and the pixels; Bpp bytes a pixel.
void FilterRows(std::vector<uint8_t>& Raw, size_t RowBytes, size_t Bpp) {
  // A row holding only its filter byte has no pixels to filter.
  if (RowBytes < 2) return;
  const size_t n = RowBytes - 1, rows = Raw.size() / RowBytes;
  // prev starts as zeros because the row above the first row counts as zero; the same holds for
  // bytes to the left of the first pixel.
  std::vector<uint8_t> prev(n, 0), cur(n), best(n), trial(n);
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = Raw.data() + y * RowBytes;
    std::copy(row + 1, row + RowBytes, cur.begin());
    uint64_t bestCost = UINT64_MAX;
    uint8_t bestType = 0;
    for (uint8_t type = 0; type < 5; ++type) {
      uint64_t cost = 0;
      for (size_t i = 0; i < n; ++i) {
        // a is the byte to the left, b the byte above, and c the byte above and to the left, all
        // taken from unfiltered rows, so cur is copied out before the row is overwritten.
        const int a = i >= Bpp ? cur[i - Bpp] : 0, b = prev[i], c = i >= Bpp ? prev[i - Bpp] : 0;
        int predict = 0;
        switch (type) {
          case 1: predict = a; break;
          case 2: predict = b; break;
          // Average filter, rounded down: a = 3 and b = 4 predict 3.
          case 3: predict = (a + b) / 2; break;
          case 4: {
            // Paeth predictor: the neighbour closest to a + b - c, with ties going to a, then to
            // b.
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predict = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
          }
          default: break;
        }
        // Wraps modulo 256, so the difference 10 - 20 is stored as 246.
        trial[i] = static_cast<uint8_t>(cur[i] - predict);
        // The byte is read as signed, so 246 costs 10 and 255 costs 1, which favours residues near
        // zero.
        cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(trial[i])));
      }
      // Strictly less, so on a tie the lower type wins and an unchanged row keeps type 0.
      if (cost < bestCost) {
        bestCost = cost;
        bestType = type;
        // Swapping keeps the best residues without copying them.
        best.swap(trial);
        trial.resize(n);
      }
    }
    row[0] = bestType;
    std::copy(best.begin(), best.end(), row + 1);
    // The next row predicts from this row's raw bytes, not from its filtered ones.
    prev.swap(cur);
    cur.resize(n);
  }
}

// Reports true only for a 32-bit bitmap in which some pixel's fourth byte, its alpha, is below
// 255; a 24-bit bitmap never counts.
bool HasClearPixels(const TBitmap& B) {
  if (B.PixelFormat() != pf32bit) return false;
  for (int y = 0; y < B.Height(); ++y) {
    const uint8_t* p = B.ScanLine(y);
    for (int x = 0; x < B.Width(); ++x)
      if (p[4 * x + 3] != 255) return true;
  }
  return false;
}

// LEn(v): v as n hexadecimal digits, least significant byte first.
void AppendLE(AnsiString& Out, uint32_t V, int Digits) {
  static const char* kHex = "0123456789ABCDEF";
  // Takes Digits / 2 bytes: V = 0x1234 with 4 digits gives "3412", and with 8 digits gives
  // "34120000".
  for (int i = 0; i < Digits / 2; ++i) {
    const uint8_t b = static_cast<uint8_t>(V >> (8 * i));
    Out.push_back(kHex[b >> 4]);
    Out.push_back(kHex[b & 15]);
  }
}

// The bitmap laid over a background colour (alpha blended), as 24 bits.
std::unique_ptr<TBitmap> Flatten(const TBitmap& Src, TColor Background) {
  // Turns Background into a plain RGB value before its components are read.
  Background = ColorToRGB(Background);
  auto out = std::make_unique<TBitmap>(Src.Width(), Src.Height(), pf24bit);
  // In blue, green, red order, to match the pixel bytes of the source.
  const int bg[3] = {GetBValue(Background), GetGValue(Background), GetRValue(Background)};
  for (int y = 0; y < Src.Height(); ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = out->ScanLine(y);
    for (int x = 0; x < Src.Width(); ++x, s += 4, d += 3) {
      const int a = s[3];
      // Src must be 32-bit, since each pixel takes 4 bytes and byte 3 is its alpha. The blend
      // rounds to nearest: a = 128, s = 200 over a background of 255 gives (25600 + 32385 + 127) /
      // 255 = 227.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * a + bg[k] * (255 - a) + 127) / 255);
    }
  }
  return out;
}

}  // namespace

uint32_t PngCrc(const uint8_t* Bytes, size_t Count, uint32_t Crc) {
  const auto& t = CrcTable();
  // The inversion before and after lets a result be passed back as Crc to continue over more
  // bytes, so a chunk's CRC can be built in parts.
  uint32_t c = Crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < Count; ++i) c = t[(c ^ Bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AppendHexText(AnsiString& Out, const uint8_t* Bytes, size_t Count) {
  static const char* kHex = "0123456789ABCDEF";
  // Grows the string once and then fills it, high nibble first in upper-case digits; a Count of 0
  // leaves Out unchanged.
  const size_t at = Out.size();
  Out.resize(at + 2 * Count);
  char* o = Out.data() + at;
  for (size_t i = 0; i < Count; ++i) {
    o[2 * i] = kHex[Bytes[i] >> 4];
    o[2 * i + 1] = kHex[Bytes[i] & 15];
  }
}

AnsiString HexText(std::string_view Bytes) {
  AnsiString out;
  AppendHexText(out, reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  return out;
}

std::unique_ptr<TMemoryStream> BitmapToPNG(const TBitmap& Bitmap, TColor TransparentColor) {
  const int w = Bitmap.Width(), h = Bitmap.Height();
  // A 32-bit bitmap whose pixels are all opaque is written with no alpha channel.
  const bool alpha = HasClearPixels(Bitmap);
  const TPixelFormat f = Bitmap.PixelFormat();
  // Other pixel formats are read through GetPixel, always as three RGB channels.
  const bool direct = f == pf24bit || f == pf32bit;
  const int bpp = f == pf32bit ? 4 : 3;
  // A picture with no colour in it is written as gray: a third of the data
  // to compress, and a smaller file (our extension; readers show the same).
  bool gray = direct && !(TransparentColor != clNone && !alpha);
  for (int y = 0; y < h && gray; ++y) {
    const uint8_t* p = Bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, p += bpp)
      if (p[0] != p[1] || p[1] != p[2]) {
        gray = false;
        break;
      }
  }
  // A picture of few colours (a diagram, a screenshot, a scanned page in
  // black and white) is written with a palette of them: a byte or less a
  // pixel instead of three.
  std::vector<uint32_t> palette;  // RGBA, alpha in the top byte
  // The palette is skipped for the same reason: a palette image cannot carry the RGB colour key.
  const bool plain = !(TransparentColor != clNone && !alpha);
  if (direct && plain) {
    std::unordered_map<uint32_t, uint8_t> seen;
    uint32_t last = 0;
    bool any = false;
    for (int y = 0; y < h && palette.size() <= 256; ++y) {
      const uint8_t* p = Bitmap.ScanLine(y);
      for (int x = 0; x < w; ++x, p += bpp) {
        // Packs red in the low byte and alpha in the top byte, with alpha set to 255 when the
        // image has none; identical colours then compare equal as one integer.
        const uint32_t c = p[2] | p[1] << 8 | p[0] << 16 | static_cast<uint32_t>(alpha ? p[3] : 255) << 24;
        // Runs of one colour skip the hash lookup.
        if (any && c == last) continue;
        any = true;
        last = c;
        if (seen.try_emplace(c, static_cast<uint8_t>(palette.size())).second) {
          palette.push_back(c);
          // Stops at 257 colours; the outer loop's condition then ends the scan, and the palette
          // is cleared below.
          if (palette.size() > 256) break;
        }
      }
    }
    // A gray picture of many levels is smaller as gray.
    if (palette.size() > 256 || (gray && palette.size() > 16)) palette.clear();
  }
  std::vector<uint8_t> raw;
  uint8_t depth = 8;
  size_t filterable = 0;  // the row length, for data that filters may shrink
  if (!palette.empty()) {
    // The smallest depth that holds every index: 3 colours give 2 bits, 17 colours give 8.
    depth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
    std::unordered_map<uint32_t, uint8_t> index;
    for (size_t i = 0; i < palette.size(); ++i) index.emplace(palette[i], static_cast<uint8_t>(i));
    // Rows: a filter byte (none, the best for indices), then the indices,
    // the first pixel in the high bits.
    const size_t rowBytes = 1 + (static_cast<size_t>(w) * depth + 7) / 8;
    // Zero-filled, so the OR below can place indices and every filter byte stays 0.
    raw.assign(rowBytes * static_cast<size_t>(std::max(h, 0)), 0);
    // palette[0] has index 0, so the starting pair agrees. Every colour in the image is in index,
    // since the palette is kept only when the scan covered every pixel.
    uint32_t last = palette[0];
    uint8_t lastIndex = 0;  // neighbouring pixels mostly share a colour
    for (int y = 0; y < h; ++y) {
      uint8_t* o = raw.data() + static_cast<size_t>(y) * rowBytes + 1;
      const uint8_t* p = Bitmap.ScanLine(y);
      for (int x = 0; x < w; ++x, p += bpp) {
        const uint32_t c = p[2] | p[1] << 8 | p[0] << 16 | static_cast<uint32_t>(alpha ? p[3] : 255) << 24;
        if (c != last) {
          last = c;
          lastIndex = index[c];
        }
        const size_t bit = static_cast<size_t>(x) * depth;
        // With depth 2, pixel 5 has bit = 10, so it goes into byte 1 shifted left by 4.
        o[bit / 8] |= static_cast<uint8_t>(lastIndex << (8 - depth - bit % 8));
      }
    }
  } else {
    // One gray or three RGB channels, plus one for alpha. A format read through GetPixel is never
    // gray and never has alpha, so this gives 3 for it.
    const int channels = (gray ? 1 : 3) + (alpha ? 1 : 0);
    // Rows: a filter byte, then the pixels.
    const size_t rowBytes = 1 + static_cast<size_t>(w) * channels;
    raw.resize(rowBytes * static_cast<size_t>(std::max(h, 0)));
    for (int y = 0; y < h; ++y) {
      uint8_t* o = raw.data() + static_cast<size_t>(y) * rowBytes;
      *o++ = 0;
      const uint8_t* s = Bitmap.ScanLine(y);
      if (direct) {
        for (int x = 0; x < w; ++x, s += bpp) {
          if (gray) {
            *o++ = s[0];
          } else {
            // Source bytes are blue, green, red; PNG wants red, green, blue.
            o[0] = s[2], o[1] = s[1], o[2] = s[0];
            o += 3;
          }
          if (alpha) *o++ = s[3];
        }
      } else {
        for (int x = 0; x < w; ++x, o += 3) {
          const TColor c = Bitmap.GetPixel(x, y);
          o[0] = GetRValue(c), o[1] = GetGValue(c), o[2] = GetBValue(c);
        }
      }
    }
    // Only unpaletted rows are tried with filters.
    filterable = rowBytes;
  }
  // zlib's default level: the best one takes eight times as long on a
  // scanned page for 8 % less data.
  auto pack = [](const std::vector<uint8_t>& Raw) {
    // compressBound is zlib's worst case, so the output buffer is always large enough; if
    // compress2 fails, size becomes 0 and the result is empty.
    uLongf size = compressBound(static_cast<uLong>(Raw.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, Raw.data(), static_cast<uLong>(Raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
      size = 0;
    out.resize(size);
    return out;
  };
  std::vector<uint8_t> packed = pack(raw);
  // raw is packed unfiltered first, because FilterRows rewrites it in place.
  if (filterable) {
    // Filters suit a photograph and may hurt a drawing of many shades:
    // the rows are filtered and the smaller data kept.
    FilterRows(raw, filterable, static_cast<size_t>((gray ? 1 : 3) + (alpha ? 1 : 0)));
    std::vector<uint8_t> filtered = pack(raw);
    // The filtered data is kept only when it is not empty and strictly smaller.
    if (!filtered.empty() && filtered.size() < packed.size()) packed = std::move(filtered);
  }
  // Frees the raw pixels before the file is built.
  raw = {};

  std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(w));
  Put32(ihdr, static_cast<uint32_t>(h));
  // PNG colour types: 3 for palette, 4 for gray with alpha, 0 for gray, 6 for RGBA and 2 for RGB.
  const uint8_t colourType = !palette.empty() ? 3 : gray ? (alpha ? 4 : 0) : (alpha ? 6 : 2);
  // Bit depth, colour type, then compression method 0, filter method 0 and no interlacing.
  ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
  Chunk(png, "IHDR", ihdr.data(), ihdr.size());
  if (!palette.empty()) {
    std::vector<uint8_t> plte, trns;
    for (uint32_t c : palette) {
      plte.insert(plte.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
      trns.push_back(static_cast<uint8_t>(c >> 24));
    }
    Chunk(png, "PLTE", plte.data(), plte.size());
    // Alphas up to the last entry that is not opaque.
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
    if (!trns.empty()) Chunk(png, "tRNS", trns.data(), trns.size());
  }
  // clNone names no colour: no pixel is made transparent for it.
  if (!alpha && TransparentColor != clNone) {
    const TColor c = ColorToRGB(TransparentColor);
    const uint8_t trns[6] = {0, GetRValue(c), 0, GetGValue(c), 0, GetBValue(c)};
    Chunk(png, "tRNS", trns, sizeof trns);
  }
  // Chunks of 10240 bytes; the last holds the rest, empty when nothing is left.
  size_t at = 0;
  // Writes at least one IDAT chunk: 25000 bytes give 10240, 10240 and 4520, while 20480 bytes give
  // 10240, 10240 and an empty chunk.
  do {
    const size_t n = std::min(kIdatChunk, packed.size() - at);
    Chunk(png, "IDAT", packed.data() + at, n);
    at += n;
    if (n < kIdatChunk) break;
  } while (true);
  Chunk(png, "IEND", nullptr, 0);
  auto out = std::make_unique<TMemoryStream>();
  out->Write(png.data(), png.size());
  // Rewound so the caller reads from the start.
  out->Seek(0, soBeginning);
  return out;
}

std::unique_ptr<TMemoryStream> BitmapToJPEG(const TBitmap& Bitmap, int Quality) {
  TBitmap b = Bitmap;
  // A bitmap one row tall is made two rows tall, the second row a copy of the first.
  if (b.Height() == 1) {
    b.SetHeight(2);
    std::memcpy(b.ScanLine(1), b.ScanLine(0), b.Stride());
  }
  TJPEGImage jpeg;
  jpeg.CompressionQuality = std::clamp(Quality, 0, 100);
  jpeg.Assign(b);
  auto out = std::make_unique<TMemoryStream>();
  jpeg.SaveToStream(*out);
  out->Seek(0, soBeginning);
  return out;
}

void BitmapToWMF(TMemoryStream& Stream, const TBitmap& Bitmap, AnsiString& Head) {
  TMemoryStream bmp;
  Bitmap.SaveToStream(bmp);
  const std::vector<uint8_t>& d = bmp.Bytes();
  // Reads the 32-bit little-endian file size from bytes 2 to 5 of the saved bitmap; it is 0 when
  // the stream is shorter than 6 bytes.
  const uint32_t size = d.size() >= 6 ? static_cast<uint32_t>(d[2] | (d[3] << 8) | (d[4] << 16) | (uint32_t(d[5]) << 24))
                                      : 0;
  // A saved bitmap of 1000 bytes gives r = 507, so 543 is the first value written after the fixed
  // prefix.
  const uint32_t r = size / 2 + 7;
  const uint32_t w = static_cast<uint32_t>(Bitmap.Width()), h = static_cast<uint32_t>(Bitmap.Height());
  // Head is rebuilt from scratch. Height comes before width each time, and 4 digits keep only the
  // low 16 bits of each.
  Head.clear();
  Head += "010009000003";
  AppendLE(Head, r + 36, 8);
  Head += "0000";
  AppendLE(Head, r, 8);
  Head += "0000050000000b0200000000050000000c02";
  AppendLE(Head, h, 4);
  AppendLE(Head, w, 4);
  Head += "05000000090200000000050000000102ffffff000400000007010300";
  AppendLE(Head, r, 8);
  Head += "430f2000cc000000";
  AppendLE(Head, h, 4);
  AppendLE(Head, w, 4);
  Head += "00000000";
  AppendLE(Head, h, 4);
  AppendLE(Head, w, 4);
  Head += "00000000";
  Head += CRLF;
  Stream.Clear();
  // Drops the 14-byte file header, so Stream holds the header and pixels that follow it in the
  // saved bitmap.
  if (d.size() > 14) Stream.Write(d.data() + 14, d.size() - 14);
  Stream.Seek(0, soBeginning);
}

TvlRTFPicture::TvlRTFPicture(double ATwipsPerPixel)
    : ImageSettings(std::make_unique<TvlImageSettings>()), Brush(std::make_unique<TBrush>()),
      TwipsPerPixel(ATwipsPerPixel) {}

// Returns null when there is no graphic, the graphic is empty, rendering fails, or the target size
// is not positive.
std::unique_ptr<TBitmap> TvlRTFPicture::PictureBitmap() const {
  if (!Graphic || Graphic->Empty()) return nullptr;
  const TvlImageSettings& s = *ImageSettings;
  const TColor background = Brush ? Brush->Color : clWhite;
  std::unique_ptr<TBitmap> g;
  if (Graphic->Kind() == TvlGraphicKind::gkBitmap) {
    g = std::make_unique<TBitmap>(static_cast<const TBitmap&>(*Graphic));
  } else {
    g = Graphic->Render();
    if (!g) return nullptr;
  }
  // The plain case: the graphic's own size and no transparency, over direct pixels.
  if (!s.ActualSize && !s.Transparent && (g->PixelFormat() == pf24bit || g->PixelFormat() == pf32bit)) {
    // Drawn over its background at its own size: the graphic's pixels as
    // they are, with transparency kept for the PNG (our extension).
    if (g->PixelFormat() == pf24bit || (s.OutputImageFormat == ifPNG && HasClearPixels(*g))) return g;
    return Flatten(*g, background);
  }
  // ActualSize stretches to the picture's own Width and Height; otherwise the graphic's size is
  // used.
  const int w = s.ActualSize ? static_cast<int>(Width) : g->Width();
  const int h = s.ActualSize ? static_cast<int>(Height) : g->Height();
  if (w <= 0 || h <= 0) return nullptr;
  auto out = std::make_unique<TBitmap>(w, h, s.ImagePixelFormat);
  // The fill goes in first so that any part the graphic leaves undrawn shows the background.
  out->Fill(background);
  // g is a private copy or render, so changing its transparency leaves Graphic untouched.
  g->Transparent = s.Transparent;
  if (s.Transparent) g->SetTransparentColor(background);
  if (s.ActualSize)
    out->StretchDraw({0, 0, w, h}, *g);
  else
    out->Draw(0, 0, *g);
  return out;
}

void TvlRTFPicture::AppendData(AnsiString& Text) const {
  const TvlImageSettings& s = *ImageSettings;
  // JPEG data drawn as it is needs no decoding: its own bytes are the
  // picture (our extension; readers show gray and RGB JPEG data as stored).
  if (Graphic && Graphic->Kind() == TvlGraphicKind::gkJPEG && !s.ActualSize && !s.Transparent &&
      (s.OutputImageFormat == ifPNG || s.OutputImageFormat == ifJPEG)) {
    const auto& j = static_cast<const TJPEGImage&>(*Graphic);
    // JPEG data with other component counts falls through and is decoded like any other graphic.
    if (j.Components() == 1 || j.Components() == 3) {
      Text += "\\jpegblip\\picbmp\\picbpp4 ";
      AppendHexText(Text, j.Data().data(), j.Data().size());
      Text += kEndRecord;
      return;
    }
  }
  // Output formats other than the three named below are written as WMF.
  const char* word = "\\wmetafile8";
  switch (s.OutputImageFormat) {
    case ifJPEG: word = "\\jpegblip"; break;
    case ifPNG: word = "\\pngblip"; break;
    case ifMetafile: word = "\\emfblip"; break;
    default: break;
  }
  Text += word;
  std::unique_ptr<TBitmap> bmp = PictureBitmap();
  if (!bmp) return;  // a graphic that cannot be drawn: the word alone
  Text += "\\picbmp\\picbpp4 ";
  std::unique_ptr<TMemoryStream> bytes;
  switch (s.OutputImageFormat) {
    // JPEG has no alpha, so clear pixels are blended onto the brush colour first.
    case ifJPEG: bytes = BitmapToJPEG(HasClearPixels(*bmp) ? *Flatten(*bmp, Brush ? Brush->Color : clWhite) : *bmp,
                                      s.JPEGQuality);
      break;
    // Alpha, if any, travels in the PNG itself, so no colour key is passed.
    case ifPNG: bytes = BitmapToPNG(*bmp, clNone); break;
    case ifMetafile: {
      TMetafile mf;
      // At least 1 × 1, so a zero size still gives a metafile.
      const int w = std::max(1, static_cast<int>(Width)), h = std::max(1, static_cast<int>(Height));
      mf.SetSize(w, h);
      if (s.Stretch || s.ActualSize)
        mf.Canvas().StretchDraw({0, 0, w, h}, *bmp);
      else if (s.Center)
        mf.Canvas().Draw((w - bmp->Width()) / 2, (h - bmp->Height()) / 2, *bmp);
      else
        mf.Canvas().Draw(0, 0, *bmp);
      bytes = std::make_unique<TMemoryStream>();
      mf.SaveToStream(*bytes);
      break;
    }
    default: {
      AnsiString head;
      bytes = std::make_unique<TMemoryStream>();
      // The header text comes before the hex of the bitmap bytes.
      BitmapToWMF(*bytes, HasClearPixels(*bmp) ? *Flatten(*bmp, Brush ? Brush->Color : clWhite) : *bmp, head);
      Text += head;
      break;
    }
  }
  AppendHexText(Text, bytes->Memory(), static_cast<size_t>(bytes->Size()));
  Text += kEndRecord;
}

// Writes everything into Text.
void TvlRTFPicture::RenderTo(AnsiString& Text) const { RenderWith(Text, nullptr); }

// Same output, but large data can go to Out in pieces.
void TvlRTFPicture::WriteTo(AnsiString& Text, TvlRTFSink& Out) const { RenderWith(Text, &Out); }

void TvlRTFPicture::RenderWith(AnsiString& Text, TvlRTFSink* Out) const {
  const double t = TwipsPerPixel;
  // Bounds is in pixels, and each edge is converted to twips with TwipsPerPixel.
  const int64_t L = Twips(Bounds.Left, t), T = Twips(Bounds.Top, t), R = Twips(Bounds.Right, t),
                B = Twips(Bounds.Bottom, t);
  // Header pictures always lie behind the text.
  const bool behind = ImageSettings->BehindText || InHeader;
  Text.append(CRLF);
  Text.append("{\\shp{\\*\\shpinst");
  AppendWord(Text, "\\shpleft", L);
  AppendWord(Text, "\\shptop", T);
  AppendWord(Text, "\\shpright", R);
  AppendWord(Text, "\\shpbottom", B);
  // Header shapes are placed relative to the page; body shapes are placed relative to the column
  // and paragraph.
  Text.append(InHeader ? "\\shpfhdr1\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3"
                       : "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr3");
  Text.append("\\shpwrk0");
  Text.append(behind ? "\\shpfblwtxt1" : "\\shpfblwtxt0");
  AppendWord(Text, "\\shpz", ZOrder);
  Text.append("{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}");
  Text.append("{\\sp{\\sn pib}{\\sv");
  Text.append("{\\pict");
  // The sizes are given in twips, both as the picture size and as the goal size.
  AppendWord(Text, "\\picw", R - L);
  AppendWord(Text, "\\pich", B - T);
  AppendWord(Text, "\\picwgoal", R - L);
  AppendWord(Text, "\\pichgoal", B - T);
  if (Data) {
    // Every picture of the image shares one encoding, made on first use.
    const TColor background = Brush ? Brush->Color : clWhite;
    // A Fixed encoding is kept as it is; otherwise the text is rebuilt when it was never made or
    // when the format, JPEG quality or background it was made with has changed.
    if (!Data->Fixed && (!Data->Made || Data->Format != ImageSettings->OutputImageFormat ||
                         Data->Quality != ImageSettings->JPEGQuality || Data->Background != background)) {
      Data->Text.clear();
      AppendData(Data->Text);
      Data->Made = true;
      Data->Format = ImageSettings->OutputImageFormat;
      Data->Quality = ImageSettings->JPEGQuality;
      Data->Background = background;
    }
    // With a sink, text of at least one chunk is written straight to Out after what Text holds so
    // far, rather than being appended to Text.
    if (Out && Data->Text.size() >= TvlRTFSink::kChunk) {
      Out->Put(Text);
      Out->Write(Data->Text);
    } else {
      Text.append(Data->Text);
    }
    const std::vector<uint8_t>& bytes = Data->HexBytes;
    // Each piece is kChunk / 2 bytes, so its hex text is kChunk characters: with K = kChunk / 2,
    // 2.5K bytes go out as pieces of K, K and 0.5K.
    if (Out && bytes.size() >= TvlRTFSink::kChunk / 2) {
      // In pieces: the text of the whole is never made.
      Out->Put(Text);
      for (size_t at = 0; at < bytes.size(); at += TvlRTFSink::kChunk / 2) {
        AppendHexText(Text, bytes.data() + at, std::min(TvlRTFSink::kChunk / 2, bytes.size() - at));
        Out->Put(Text);
      }
    } else {
      AppendHexText(Text, bytes.data(), bytes.size());
    }
  } else {
    AppendData(Text);
  }
  // Closes the \pict group, the \sv group and the pib property.
  Text.append("}}}");
  Text.append("{\\sp{\\sn pibFlags}{\\sv 2}}{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}");
  Text.append("{\\sp{\\sn fUseShapeAnchor}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}");
  Text.append(behind ? "{\\sp{\\sn fBehindDocument}{\\sv 1}}" : "{\\sp{\\sn fBehindDocument}{\\sv 0}}");
  // The last two braces close \shpinst and \shp.
  Text.append("{\\sp{\\sn fLayoutInCell}{\\sv 1}}}}");
}
