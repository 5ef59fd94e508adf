/*
 * Builds and reads back the image fixtures for the decoder tests. ReadEveryWay checks that a
 * stream gives the same bytes under several read patterns, and DecodeWith parses a dictionary and
 * runs its filter chain over data. The readers pull raw samples from PNM files, from the strips of
 * little-endian TIFF files and from the image streams of a PDF. External programs run through
 * RunProgram: HaveTool and Run look only at the exit status, ListPdfImages parses `pdfimages
 * -list` output and DrawPicture drives ImageMagick's convert.
 */
#include "pdf/filters/ImageFixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pdf/core/PDParser.h"
#include "pdf/filters/MemoryStream.h"
#include "pdf/filters/PDFilterManager.h"
#include "pdf/pages/PDDocument.h"
#include "support/OfficeText.h"

namespace vltest {

std::string ReadEveryWay(TvlStream& S) {
  std::string all;
  // The 100000-byte pass must come first because it fills all, which the 3- and 1-byte passes are
  // compared against; each pass resets the stream so it starts from the first byte.
  for (size_t block : {size_t{100000}, size_t{3}, size_t{1}}) {
    std::string got;
    S.Reset();
    std::vector<char> chunk(block);
    while (size_t n = S.ReadBuffer(chunk.data(), block)) got.append(chunk.data(), n);
    if (block == 100000) all = got;
    else if (got != all) return "<ReadBuffer(" + std::to_string(block) + ") differs>";
  }
  std::string bytes;
  S.Reset();
  // A negative peek ends the loop, and each peeked byte must equal what the following ReadByte
  // returns.
  for (int c = S.PeekByte(); c >= 0; c = S.PeekByte()) {
    if (S.ReadByte() != c) return "<PeekByte differs>";
    bytes += static_cast<char>(c);
  }
  if (S.ReadByte() != -1) return "<ReadByte after the end>";
  if (bytes != all) return "<ReadByte differs>";
  return all;
}

std::string DecodeWith(const std::string& DictText, const std::string& Data) {
  TvlPDParser p(nullptr, false, std::make_unique<TvlPDLexer>(new TvlMemoryStream(DictText), true));
  TvlPDObjectPtr o = p.ParseObject();
  // A parse result that is not a dictionary gives a marker string in place of decoded bytes.
  if (!o->IsDictionary()) return "<not a dictionary>";
  auto s = TvlPDFilterManager::CreateDecodedStream(o->AsDictionary()->CloneDictionary(),
                                                   std::make_unique<TvlMemoryStream>(Data));
  return s ? ReadEveryWay(*s->Data()) : "<null>";
}

bool HaveTool(const std::string& Name) {
  // `command -v` exits 0 only when the shell resolves the name; Name goes into the shell line
  // unquoted.
  return RunProgram({"sh", "-c", "command -v " + Name}, 30).Status == 0;
}

bool Run(const std::vector<std::string>& Argv) { return RunProgram(Argv, 120).Status == 0; }

std::optional<Pnm> ReadPnm(const std::string& Path) {
  std::string bytes = ReadWholeFile(Path);
  std::istringstream in(bytes);
  std::string magic;
  Pnm p;
  int maxval = 1;
  in >> magic >> p.Width >> p.Height;
  // P4 has no maxval field, so maxval stays 1 and the 255 check below applies only to P5 and P6.
  if (magic == "P5" || magic == "P6") in >> maxval;
  if (!in || (maxval != 255 && magic != "P4")) return std::nullopt;
  // Skips the single whitespace byte that ends the header, so tellg points at the first sample
  // byte.
  in.get();
  p.Channels = magic == "P4" ? 0 : magic == "P5" ? 1 : magic == "P6" ? 3 : -1;
  if (p.Channels < 0) return std::nullopt;
  // P4 packs 8 pixels per byte with rows padded to whole bytes: a width of 333 gives 42 bytes per
  // row.
  size_t rowBytes = p.Channels ? static_cast<size_t>(p.Width) * p.Channels : (p.Width + 7) / 8;
  p.Data = bytes.substr(static_cast<size_t>(in.tellg()), rowBytes * p.Height);
  return p;
}

std::string TiffStripData(const std::string& Path) {
  std::string f = ReadWholeFile(Path);
  // Only little-endian ("II") files are read; anything else gives empty data.
  if (f.size() < 8 || f.compare(0, 2, "II") != 0) return {};
  auto u16 = [&](size_t o) -> uint32_t {
    // Offsets past the end read as 0, so a truncated file yields zeros instead of reading out of
    // range.
    return o + 2 <= f.size() ? static_cast<uint8_t>(f[o]) | static_cast<uint8_t>(f[o + 1]) << 8 : 0;
  };
  auto u32 = [&](size_t o) -> uint32_t { return u16(o) | u16(o + 2) << 16; };
  // Only the first IFD is walked, which is why only the first image is returned.
  size_t ifd = u32(4);
  uint32_t n = u16(ifd);
  std::vector<uint32_t> offsets, counts;
  for (uint32_t i = 0; i < n; ++i) {
    size_t e = ifd + 2 + 12 * i;
    uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
    // Tags 273 and 279 are the standard StripOffsets and StripByteCounts.
    if (tag != 273 && tag != 279) continue;
    size_t size = type == 3 ? 2 : 4;
    // Values that fit the 4-byte field sit inline at e + 8; longer lists are stored at the offset
    // held there. One LONG offset, for example, is 4 bytes and is read inline.
    size_t at = count * size <= 4 ? e + 8 : u32(e + 8);
    std::vector<uint32_t>& v = tag == 273 ? offsets : counts;
    for (uint32_t k = 0; k < count; ++k) v.push_back(size == 2 ? u16(at + 2 * k) : u32(at + 4 * k));
  }
  std::string data;
  // Offsets and counts are paired up to the shorter list.
  for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
    data += f.substr(offsets[i], counts[i]);
  return data;
}

std::vector<PdfImage> PdfImages(const std::string& Path) {
  std::vector<PdfImage> images;
  TvlPDDocument doc;
  doc.LoadFromFile(Path);
  // Objects that don't fetch, aren't streams or aren't /Subtype /Image are skipped.
  for (int32_t i = 1; i < doc.GetObjectCount(); ++i) {
    TvlPDBaseObject* o = doc.FetchObject(i);
    TvlPDStream* s = o ? o->AsStream() : nullptr;
    if (!s) continue;
    const TvlPDBaseObject* sub = s->Dictionary()->Get("Subtype");
    if (!sub || !sub->NameEquals("Image")) continue;
    PdfImage img;
    img.Object = i;
    img.Dict = s->Dictionary()->ToPDF();
    img.Decoded = s->ReadAll();
    images.push_back(std::move(img));
  }
  return images;
}

std::vector<ListedImage> ListPdfImages(const std::string& Pdf, const std::string& Password) {
  std::vector<std::string> argv = {"pdfimages", "-list"};
  // The user password is passed only when it is non-empty.
  if (!Password.empty()) argv.insert(argv.end(), {"-upw", Password});
  argv.push_back(Pdf);
  auto run = RunProgram(argv, 120);
  std::vector<ListedImage> out;
  std::istringstream in(run.Out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    ListedImage l;
    int w, h, bpc, gen;
    std::string color, interp;
    // Lines whose twelve fields don't parse, such as the column heading, are dropped.
    if (f >> l.Page >> l.Num >> l.Type >> w >> h >> color >> l.Comps >> bpc >> l.Enc >> interp >> l.Object >> gen)
      out.push_back(l);
  }
  return out;
}

double Psnr(const std::string& A, const std::string& B) {
  if (A.size() != B.size() || A.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    double d = static_cast<uint8_t>(A[i]) - static_cast<uint8_t>(B[i]);
    sum += d * d;
  }
  // Identical strings would divide by zero, so 99 stands in. A mean squared error of 1 gives
  // 10·log10(65025) ≈ 48.1 dB.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(A.size())));
}

bool DrawPicture(const std::string& Path, int Width, int Height, bool Bilevel) {
  std::string size = std::to_string(Width) + "x" + std::to_string(Height);
  // The circle has its centre at (W/3, H/2) and passes through (W/2, H/2), so its radius is W/6:
  // 55 for a width of 333.
  std::vector<std::string> argv = {"convert", "-size", size, "gradient:#204080-#f0c020",
                                   "-fill", "#c02020", "-draw", "circle " + std::to_string(Width / 3) +
                                   "," + std::to_string(Height / 2) + " " + std::to_string(Width / 2) +
                                   "," + std::to_string(Height / 2),
                                   "-fill", "black", "-draw",
                                   "rectangle 3,3 " + std::to_string(Width / 4) + "," +
                                       std::to_string(Height / 5),
                                   "-fill", "white", "-draw",
                                   "line 0," + std::to_string(Height - 1) + " " +
                                       std::to_string(Width - 1) + ",0",
                                   "-swirl", "60"};
  if (Bilevel) argv.insert(argv.end(), {"-threshold", "50%", "-monochrome"});
  // The settings go before the path because convert writes to its last argument; depth 8 keeps
  // maxval 255, which ReadPnm requires.
  argv.insert(argv.end(), {"-depth", "8"});
  argv.push_back(Path);
  return Run(argv);
}

}  // namespace vltest
