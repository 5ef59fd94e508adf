// Image decoding throughput: the own DCT and fax decoders against
// libjpeg-turbo and libtiff on the same data, in one run. Data: the JPEG and
// CCITT images of the shared corpus (each image once, however many files
// hold it), or, without the corpus, nothing to measure.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "pdf/filters/CCITT.h"
#include "pdf/filters/DCT.h"
#include "pdf/filters/MemoryStream.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/core/PDBaseDoc.h"
#include "support/CorpusSupport.h"

namespace {

// One compressed image. Data holds the bytes the DCT or CCITT decoder reads. Fax_ is filled only
// when Fax is set, and Width and Height are 0 when the dictionary lacks them or they are not
// integers.
struct Image {
  std::string Name;
  std::string Data;  // the bytes below the image filter
  bool Fax = false;
  TvlCCITTParams Fax_;
  int Width = 0, Height = 0;
};

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Resets the stream and reads it in 64 KiB chunks until ReadBuffer returns 0.
std::string ReadSource(TvlStream* S) {
  std::string out;
  S->Reset();
  char buf[65536];
  while (size_t n = S->ReadBuffer(buf, sizeof buf)) out.append(buf, n);
  return out;
}

// Scans every xref entry of each unencrypted corpus file for Image streams whose data is DCT or
// CCITT. An exception abandons the rest of that file but keeps the images already collected.
std::vector<Image> CorpusImages() {
  std::vector<Image> out;
  std::set<std::string> seen;
  for (const vltest::CorpusDoc& d : vltest::CorpusDocs()) {
    if (d.Encrypted) continue;
    try {
      TvlPDDocument doc;
      doc.LoadFromFile(d.Pdf);
      for (int32_t n : doc.GetBaseDoc()->GetXRef()->EntryNumbers()) {
        TvlPDBaseObject* o = doc.FetchObject(n);
        TvlPDStream* s = o ? o->AsStream() : nullptr;
        if (!s || s->Dictionary()->GetName("Subtype") != "Image" || !s->Data()) continue;
        const int kind = s->Data()->GetKind();
        if (kind != skDCT && kind != skCCITT) continue;
        // Streams of these two kinds are used as filter streams, whose Source gives the
        // still-encoded bytes.
        auto* f = static_cast<TvlFilterStream*>(s->Data());
        Image img;
        img.Name = d.Name + " " + std::to_string(n);
        img.Data = ReadSource(f->Source());
        // Duplicates are found by comparing the encoded bytes, so an image shared by several files
        // is measured once.
        if (!seen.insert(img.Data).second) continue;
        if (kind == skCCITT) {
          img.Fax = true;
          img.Fax_ = static_cast<TvlCCITTStream*>(f)->Params();
        }
        TvlPDBaseObject* w = s->Dictionary()->Get("Width");
        TvlPDBaseObject* h = s->Dictionary()->Get("Height");
        img.Width = w && w->IsInteger() ? w->IntegerValue() : 0;
        img.Height = h && h->IsInteger() ? h->IntegerValue() : 0;
        out.push_back(std::move(img));
      }
    } catch (const Exception&) {
    }
  }
  return out;
}

// Decodes the whole image from memory with the own decoder and returns the decoded byte count used
// for MB/s. The static buffer is reused and its content discarded.
size_t OwnDecode(const Image& Img) {
  std::unique_ptr<TvlFilterStream> s;
  if (Img.Fax)
    s = std::make_unique<TvlCCITTStream>(new TvlMemoryStream(Img.Data), true, Img.Fax_);
  else
    s = std::make_unique<TvlDCTStream>(new TvlMemoryStream(Img.Data), true);
  s->Reset();
  static uint8_t buf[65536];
  size_t total = 0;
  while (size_t n = s->ReadBuffer(buf, sizeof buf)) total += n;
  return total;
}

// Decodes with libjpeg-turbo one scanline at a time. Fancy selects fancy upsampling,
// four-component images are output as CMYK, and the result is output_width × components × rows.
size_t TurboDecode(const std::string& Jpeg, bool Fancy) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(Jpeg.data()), Jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.do_fancy_upsampling = Fancy ? TRUE : FALSE;
  if (cinfo.num_components == 4) cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  std::vector<unsigned char> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  size_t total = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
    total += row.size();
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return total;
}

// A TIFF file in memory holding the fax data as one strip, for libtiff.
std::string FaxTiff(const Image& Img) {
  // Rows comes from the fax parameters if positive, else from the dictionary Height.
  const TvlCCITTParams& p = Img.Fax_;
  const int rows = p.Rows > 0 ? p.Rows : Img.Height;
  std::vector<std::pair<uint16_t, uint32_t>> tags = {
      {256, static_cast<uint32_t>(p.Columns)},           // ImageWidth
      {257, static_cast<uint32_t>(rows)},                // ImageLength
      {258, 1},                                          // BitsPerSample
      {259, p.K < 0 ? 4u : 3u},                          // Compression
      {262, p.BlackIs1 ? 1u : 0u},                       // Photometric
      {273, 0},                                          // StripOffsets (set below)
      {278, static_cast<uint32_t>(rows)},                // RowsPerStrip
      {279, static_cast<uint32_t>(Img.Data.size())},     // StripByteCounts
  };
  // T4Options is written only for Group 3 (K >= 0): value 1 marks 2-D coding when K > 0, and value
  // 4 is set when EncodedByteAlign is on.
  if (p.K >= 0) tags.insert(tags.begin() + 5, {292, (p.K > 0 ? 1u : 0u) | (p.EncodedByteAlign ? 4u : 0u)});
  // The data offset is the 8-byte header + the 2-byte entry count + 12 bytes per entry + the
  // 4-byte next-IFD offset. With 9 tags that is 8 + 2 + 108 + 4 = 122.
  const uint32_t ifd = 8, dataAt = ifd + 2 + 12 * static_cast<uint32_t>(tags.size()) + 4;
  std::string f = "II*";
  f.push_back('\0');
  // Little-endian writers, matching the "II" byte order in the header.
  auto u16 = [&](uint32_t v) { f.push_back(static_cast<char>(v & 0xFF)), f.push_back(static_cast<char>(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(ifd);
  u16(static_cast<uint32_t>(tags.size()));
  for (auto [tag, v] : tags) {
    u16(tag);
    // The three listed tags are written as SHORT (type 3), padded with 0 to fill the four-byte
    // value field; every other tag is a LONG (type 4) with a count of 1.
    u16(tag == 258 || tag == 259 || tag == 262 ? 3 : 4);
    u32(1);
    if (tag == 273) v = dataAt;
    if (tag == 258 || tag == 259 || tag == 262) u16(v), u16(0);
    else u32(v);
  }
  // A next-IFD offset of 0 ends the directory list, and the fax data follows directly at dataAt.
  u32(0);
  return f + Img.Data;
}

// Read cursor over a string, handed to libtiff as its client handle.
struct MemFile {
  const std::string* Data;
  toff_t Pos = 0;
};
tsize_t MemRead(thandle_t H, tdata_t Buf, tsize_t N) {
  auto* m = static_cast<MemFile*>(H);
  // A read is clamped to the bytes left, so at the end it returns 0.
  tsize_t n = std::min<tsize_t>(N, static_cast<tsize_t>(m->Data->size() - m->Pos));
  std::memcpy(Buf, m->Data->data() + m->Pos, static_cast<size_t>(n));
  m->Pos += static_cast<toff_t>(n);
  return n;
}
// The file is opened read-only, so writes are refused.
tsize_t MemWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t MemSeek(thandle_t H, toff_t Off, int Whence) {
  auto* m = static_cast<MemFile*>(H);
  m->Pos = Whence == SEEK_SET ? Off : Whence == SEEK_CUR ? m->Pos + Off : m->Data->size() + Off;
  return m->Pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t H) { return static_cast<MemFile*>(H)->Data->size(); }

size_t TiffDecode(const std::string& Tiff) {
  MemFile m{&Tiff};
  // The decode is read through the memory callbacks; if the TIFF cannot be opened, no bytes are
  // counted.
  TIFF* t = TIFFClientOpen("fax", "r", &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, nullptr, nullptr);
  if (!t) return 0;
  std::vector<uint8_t> buf(static_cast<size_t>(TIFFStripSize(t)));
  // Strip 0 holds the whole image, because RowsPerStrip equals the row count.
  tsize_t n = TIFFReadEncodedStrip(t, 0, buf.data(), static_cast<tsize_t>(buf.size()));
  TIFFClose(t);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Discards libtiff warnings and errors so they do not mix with the table.
void Quiet(const char*, const char*, va_list) {}

}  // namespace

int main() {
  TIFFSetWarningHandler(Quiet);
  TIFFSetErrorHandler(Quiet);
  std::vector<Image> images = CorpusImages();
  if (images.empty()) {
    std::printf("no JPEG or fax images (corpus absent)\n");
    return 0;
  }
  // Each measurement repeats one decode until a second has passed and reports the time per round.
  const double minSeconds = 1.0;
  struct Row {
    double Own = 0, Ref = 0, RefPlain = 0;
    size_t Bytes = 0;
  };
  // Keyed by Fax, so the JPEG total (false) prints before the fax total.
  std::map<bool, Row> totals;
  for (const Image& img : images) {
    // The TIFF wrapper is built outside the timed code.
    std::string tiff = img.Fax ? FaxTiff(img) : std::string();
    auto measure = [&](auto&& F) {
      size_t bytes = 0;
      int rounds = 0;
      auto t0 = std::chrono::steady_clock::now();
      do {
        bytes = F();
        ++rounds;
      } while (Seconds(t0) < minSeconds);
      return std::pair{Seconds(t0) / rounds, bytes};
    };
    auto [own, ownBytes] = measure([&] { return OwnDecode(img); });
    double ref = 0, refPlain = 0;
    size_t refBytes = 0;
    if (img.Fax) {
      std::tie(ref, refBytes) = measure([&] { return TiffDecode(tiff); });
      // libtiff has no upsampling choice, so the plain figure equals the regular one.
      refPlain = ref;
    } else {
      std::tie(ref, refBytes) = measure([&] { return TurboDecode(img.Data, true); });
      refPlain = measure([&] { return TurboDecode(img.Data, false); }).first;
    }
    // A ratio above 1 means the own decoder took less time per round than the reference.
    std::printf("%-34s %-4s %5dx%-5d own %7.1f MB/s  %s %7.1f MB/s%s  ratio %.2f (%zu / %zu bytes)\n",
                img.Name.c_str(), img.Fax ? "fax" : "jpeg", img.Width, img.Height, ownBytes / own / 1e6,
                img.Fax ? "libtiff" : "turbo", refBytes / ref / 1e6,
                img.Fax ? "" : (" (plain upsampling " + std::to_string(static_cast<int>(refBytes / refPlain / 1e6)) + ")").c_str(),
                ref / own, ownBytes, refBytes);
    Row& r = totals[img.Fax];
    r.Own += own;
    r.Ref += ref;
    r.RefPlain += refPlain;
    r.Bytes += ownBytes;
  }
  // Each total divides the own decoder's byte count by the summed per-round times of each decoder.
  for (auto& [fax, r] : totals)
    std::printf("%s total: own %.1f MB/s, %s %.1f MB/s (plain upsampling %.1f), own/reference %.2f\n",
                fax ? "fax " : "jpeg", r.Bytes / r.Own / 1e6, fax ? "libtiff" : "libjpeg-turbo",
                r.Bytes / r.Ref / 1e6, r.Bytes / r.RefPlain / 1e6, r.Ref / r.Own);
  return 0;
}
