// JBIG2 data written here segment by segment (Debian has no JBIG2 encoder):
// a generic region whose MMR data is libtiff's Group 4 coding of a picture,
// and a symbol dictionary in the globals with a text region placing its
// symbols. Checked against the picture and against the jbig2dec program.
#include "pdf/filters/JBIG2.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pdf/filters/ImageFixtures.h"
#include "pdf/filters/MemoryStream.h"
#include "pdf/pages/PDDocument.h"
#include "platform/vlBitmap.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

std::string Be32(uint32_t V) {
  return {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
          static_cast<char>(V)};
}
std::string Be16(uint16_t V) { return {static_cast<char>(V >> 8), static_cast<char>(V)}; }

std::string Segment(uint32_t Number, int Type, int Page, const std::vector<uint8_t>& Refers,
                    const std::string& Data) {
  std::string s = Be32(Number);
  s += static_cast<char>(Type);
  s += static_cast<char>(Refers.size() << 5);
  for (uint8_t r : Refers) s += static_cast<char>(r);
  s += static_cast<char>(Page);
  return s + Be32(static_cast<uint32_t>(Data.size())) + Data;
}

std::string PageInfo(int W, int H) {
  return Be32(W) + Be32(H) + Be32(0) + Be32(0) + std::string(1, '\0') + Be16(0);
}

std::string RegionInfo(int W, int H, int X, int Y) {
  return Be32(W) + Be32(H) + Be32(X) + Be32(Y) + std::string(1, '\0');
}

// Bits written most significant first.
struct BitWriter {
  std::string Out;
  int Count = 0;
  void Put(uint32_t V, int N) {
    for (int i = N - 1; i >= 0; --i) {
      if (Count % 8 == 0) Out += '\0';
      if ((V >> i) & 1) Out.back() = static_cast<char>(Out.back() | (0x80 >> (Count % 8)));
      ++Count;
    }
  }
  void Align() { Count = (Count + 7) / 8 * 8; }
  void Bytes(const std::string& B) {
    Align();
    Out += B;
    Count += static_cast<int>(B.size()) * 8;
  }
};

// A standard Huffman table: lines of (prefix length, range length, range
// low); codes are assigned by prefix length, then in line order.
struct Line {
  int PrefLen, RangeLen, Low;
  bool Oob = false;
};
struct Table {
  std::vector<Line> Lines;
  std::vector<uint32_t> Codes;
  explicit Table(std::vector<Line> L) : Lines(std::move(L)), Codes(Lines.size()) {
    uint32_t code = 0;
    for (int len = 1; len <= 32; ++len) {
      for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].PrefLen == len) Codes[i] = code++;
      code <<= 1;
    }
  }
  void Put(BitWriter& W, int V) const {
    for (size_t i = 0; i < Lines.size(); ++i) {
      const Line& l = Lines[i];
      if (l.Oob || l.PrefLen == 0 || l.RangeLen >= 32) continue;
      if (V >= l.Low && V < l.Low + (1 << l.RangeLen)) {
        W.Put(Codes[i], l.PrefLen);
        W.Put(static_cast<uint32_t>(V - l.Low), l.RangeLen);
        return;
      }
    }
    ADD_FAILURE() << "value outside the table: " << V;
  }
  void PutOob(BitWriter& W) const {
    for (size_t i = 0; i < Lines.size(); ++i)
      if (Lines[i].Oob) W.Put(Codes[i], Lines[i].PrefLen);
  }
};

// The standard tables the symbol dictionary and the text region use.
const Table kB1({{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}});
const Table kB2({{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {0, 32, -1}, {6, 32, 75},
                 {6, 0, 0, true}});
const Table kB4({{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {0, 32, -1}, {5, 32, 76}});
const Table kB6({{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128},
                 {5, 5, -64}, {4, 5, -32}, {2, 7, 0}, {3, 7, 128}, {3, 8, 256}, {4, 9, 512},
                 {4, 10, 1024}, {6, 32, -2049}, {6, 32, 2048}});
const Table kB8({{8, 3, -15}, {9, 1, -7}, {8, 1, -5}, {9, 0, -3}, {7, 0, -2}, {4, 0, -1},
                 {2, 1, 0},   {5, 0, 2},  {6, 0, 3},  {3, 4, 4},  {6, 1, 20}, {4, 4, 22},
                 {4, 5, 38},  {5, 6, 70}, {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646},
                 {9, 32, -16}, {9, 32, 1670}, {2, 0, 0, true}});
const Table kB11({{1, 0, 1}, {2, 1, 2}, {4, 0, 3}, {4, 1, 5}, {5, 1, 7}, {5, 2, 9}, {6, 2, 13},
                  {7, 2, 17}, {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {7, 32, 141}});

constexpr int kSymW = 9, kSymH = 12, kSymbols = 4;

// Symbol s: a frame with a diagonal and s + 1 bars, rows of kSymW bits.
bool SymbolPixel(int S, int X, int Y) {
  if (X == 0 || Y == 0 || X == kSymW - 1 || Y == kSymH - 1) return S != 3;
  if (X == Y * kSymW / kSymH) return true;
  return Y % 3 == 0 && Y / 3 <= S;
}

// Globals: one height class of four symbols in an uncompressed collective
// bitmap, all exported.
std::string SymbolDictionary() {
  BitWriter w;
  kB4.Put(w, kSymH);  // height class delta
  for (int s = 0; s < kSymbols; ++s) kB2.Put(w, s == 0 ? kSymW : 0);
  kB2.PutOob(w);
  kB1.Put(w, 0);  // BMSIZE 0: stored uncompressed
  int total = kSymW * kSymbols;
  std::string bitmap;
  for (int y = 0; y < kSymH; ++y) {
    BitWriter row;
    for (int x = 0; x < total; ++x) row.Put(SymbolPixel(x / kSymW, x % kSymW, y), 1);
    bitmap += row.Out;
  }
  w.Bytes(bitmap);
  kB1.Put(w, 0);         // no symbol is not exported
  kB1.Put(w, kSymbols);  // then all are
  w.Align();
  std::string data = Be16(0x0001) + Be32(kSymbols) + Be32(kSymbols) + w.Out;
  return Segment(1, 0, 0, {}, data);
}

struct Placement {
  int Symbol, X, Y;
};

// A text region of the placements, in strips of one row each (one strip
// per distinct Y, ascending), top-left reference corner.
std::string TextRegion(int W, int H, const std::vector<Placement>& P) {
  BitWriter w;
  // Symbol ID codes: every symbol gets a 2-bit code through run code 2.
  for (int i = 0; i < 35; ++i) w.Put(i == 2 ? 1 : 0, 4);
  for (int s = 0; s < kSymbols; ++s) w.Put(0, 1);
  w.Align();
  kB11.Put(w, 1);  // STRIPT starts at -1
  int stripT = -1, firstS = 0;
  for (size_t i = 0; i < P.size();) {
    int y = P[i].Y;
    kB11.Put(w, y - stripT);
    stripT = y;
    kB6.Put(w, P[i].X - firstS);
    firstS = P[i].X;
    int curS = P[i].X;
    for (bool first = true; i < P.size() && P[i].Y == y; ++i, first = false) {
      if (!first) kB8.Put(w, P[i].X - curS);
      w.Put(static_cast<uint32_t>(P[i].Symbol), 2);
      curS = P[i].X + kSymW - 1;
    }
    kB8.PutOob(w);
  }
  w.Align();
  std::string data = RegionInfo(W, H, 0, 0) + Be16(0x0011) + Be16(0x0000) +
                     Be32(static_cast<uint32_t>(P.size())) + w.Out;
  return Segment(3, 6, 1, {1}, data);
}

std::vector<Placement> Layout(int W, int H) {
  std::vector<Placement> p;
  int n = 0;
  for (int y = 2; y + kSymH <= H; y += kSymH + 3)
    for (int x = 1 + (y % 5); x + kSymW <= W; x += kSymW + 1 + (n % 3)) p.push_back({n++ % kSymbols, x, y});
  return p;
}

std::string ExpectedText(int W, int H, const std::vector<Placement>& P) {
  size_t stride = (W + 7) / 8;
  std::string bits(stride * H, '\0');
  for (const Placement& p : P)
    for (int y = 0; y < kSymH; ++y)
      for (int x = 0; x < kSymW; ++x)
        if (SymbolPixel(p.Symbol, x, y)) {
          int px = p.X + x, py = p.Y + y;
          bits[py * stride + px / 8] = static_cast<char>(bits[py * stride + px / 8] | (0x80 >> (px % 8)));
        }
  return bits;
}

std::string TextPage(int W, int H) {
  return Segment(2, 48, 1, {}, PageInfo(W, H)) + TextRegion(W, H, Layout(W, H)) +
         Segment(4, 49, 1, {}, "");
}

std::string Inverted(std::string S) {
  for (char& c : S) c = static_cast<char>(~c);
  return S;
}

TEST(JBIG2Test, TextRegionWithGlobals) {
  const int w = 200, h = 60;
  std::string globals = SymbolDictionary(), page = TextPage(w, h);
  std::string expected = ExpectedText(w, h, Layout(w, h));
  TvlJBIG2Decode dec;
  TvlJBIG2Page out;
  ASSERT_TRUE(dec.DecodePage(page, globals, out));
  EXPECT_EQ(out.Width, w);
  EXPECT_EQ(out.Height, h);
  EXPECT_TRUE(std::string(out.Bits.begin(), out.Bits.end()) == expected);
  // Without the globals the region has no symbols to place.
  TvlJBIG2Page bare;
  dec.DecodePage(page, "", bare);
  EXPECT_TRUE(std::string(bare.Bits.begin(), bare.Bits.end()) != expected);

  if (!vltest::HaveTool("jbig2dec")) GTEST_SKIP() << "jbig2dec program missing";
  vltest::TempDir dir;
  {
    std::ofstream(dir.File("g.jb2"), std::ios::binary) << globals;
    std::ofstream(dir.File("p.jb2"), std::ios::binary) << page;
  }
  ASSERT_TRUE(vltest::Run({"jbig2dec", "-e", "-t", "pbm", "-o", dir.File("p.pbm"), dir.File("g.jb2"),
                           dir.File("p.jb2")}));
  auto pbm = vltest::ReadPnm(dir.File("p.pbm"));
  ASSERT_TRUE(pbm);
  EXPECT_TRUE(pbm->Data == expected);
}

// Through a PDF: globals found in DecodeParms, Decode [1 0] kept as the
// polarity, samples with 0 for black.
TEST(JBIG2Test, PdfImageStreams) {
  const int w = 120, h = 40;
  std::string globals = SymbolDictionary(), page = TextPage(w, h);
  std::string samples = Inverted(ExpectedText(w, h, Layout(w, h)));
  for (const char* decode : {"", "/Decode [1 0]"}) {
    vltest::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Stream(3, "/Type /XObject /Subtype /Image /Width 120 /Height 40 /BitsPerComponent 1 "
                   "/ColorSpace /DeviceGray /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 4 0 R >> " +
                       std::string(decode),
                page)
        .Stream(4, "", globals)
        .Stream(5, "/Subtype /Image /Filter [/JBIG2Decode] /DecodeParms [<< /JBIG2Globals 4 0 R >>]", page)
        .Trailer("/Root 1 0 R");
    TvlPDDocument doc;
    doc.LoadFromStream(new TvlPlatformMemory(b.Build()), true);
    TvlPDStream* s = doc.FetchObject(3)->AsStream();
    auto* jb = dynamic_cast<TvlJBIG2Stream*>(s->Data());
    ASSERT_NE(jb, nullptr);
    EXPECT_TRUE(jb->HasGlobals());
    EXPECT_EQ(jb->NormalPolarity(), *decode == 0);
    EXPECT_TRUE(vltest::ReadEveryWay(*s->Data()) == samples);
    // A parameter array does not give the globals.
    auto* arr = dynamic_cast<TvlJBIG2Stream*>(doc.FetchObject(5)->AsStream()->Data());
    ASSERT_NE(arr, nullptr);
    EXPECT_FALSE(arr->HasGlobals());
  }
}

// The bitmap form: a 1-bit BMP whose palette follows the polarity.
TEST(JBIG2Test, BitmapPolarity) {
  const int w = 40, h = 30;
  TMemoryStream data, globals;
  std::string page = TextPage(w, h), g = SymbolDictionary();
  data.Write(page.data(), page.size());
  globals.Write(g.data(), g.size());
  for (bool normal : {true, false}) {
    TMemoryStream out;
    TvlJBIG2Decode dec;
    dec.DecodeWithGlobals(data, globals, normal, out);
    EXPECT_EQ(dec.GetPageWidth(), w);
    out.SetPosition(0);
    TBitmap bmp;
    bmp.LoadFromStream(out);
    ASSERT_EQ(bmp.Width(), w);
    // (1, 2) is on the first symbol's frame: black in normal polarity.
    EXPECT_EQ(bmp.GetPixel(1 + (2 % 5), 2) == 0, normal);
  }
}

// Generic region, MMR coded: the Group 4 data of a picture from libtiff.
TEST(JBIG2Test, GenericRegionFromGroup4) {
  for (const char* t : {"convert", "tiffcp"})
    if (!vltest::HaveTool(t)) GTEST_SKIP() << t << " missing";
  vltest::TempDir dir;
  const int w = 333, h = 150;
  ASSERT_TRUE(vltest::DrawPicture(dir.File("a.pbm"), w, h, true));
  ASSERT_TRUE(vltest::Run({"convert", dir.File("a.pbm"), "-define", "quantum:polarity=min-is-white",
                           dir.File("a.tif")}));
  ASSERT_TRUE(vltest::Run({"tiffcp", "-c", "g4", "-r", "100000", dir.File("a.tif"), dir.File("b.tif")}));
  std::string mmr = vltest::TiffStripData(dir.File("b.tif"));
  auto pbm = vltest::ReadPnm(dir.File("a.pbm"));
  ASSERT_TRUE(pbm);
  std::string page = Segment(0, 48, 1, {}, PageInfo(w, h)) +
                     Segment(1, 38, 1, {}, RegionInfo(w, h, 0, 0) + std::string(1, '\x01') + mmr) +
                     Segment(2, 49, 1, {}, "");
  TvlJBIG2Decode dec;
  TvlJBIG2Page out;
  ASSERT_TRUE(dec.DecodePage(page, "", out));
  EXPECT_TRUE(std::string(out.Bits.begin(), out.Bits.end()) == pbm->Data);
  // Cut in half: the library's partial page or nothing, never more.
  TvlJBIG2Page half;
  dec.DecodePage(page.substr(0, page.size() / 2), "", half);
  EXPECT_LE(half.Bits.size(), pbm->Data.size());
}

// A page claiming 100,000 x 100,000 pixels is refused within the memory cap.
TEST(JBIG2Test, HugePageIsRefused) {
  std::string page = Segment(0, 48, 1, {}, PageInfo(100000, 100000)) +
                     Segment(1, 38, 1, {}, RegionInfo(100000, 100000, 0, 0) + std::string(1, '\x01') +
                                               std::string(100, '\0')) +
                     Segment(2, 49, 1, {}, "");
  TvlJBIG2Decode dec;
  TvlJBIG2Page out;
  EXPECT_FALSE(dec.DecodePage(page, "", out));
  EXPECT_TRUE(out.Bits.empty());
}

// Symbol dictionaries claiming millions of symbols in a few bytes, Huffman
// and arithmetic coded, in the globals or the page: refused before decoding
// (the library would spend seconds reporting each missing symbol).
TEST(JBIG2Test, SymbolCountBeyondTheDataIsRefused) {
  std::string page = Segment(0, 48, 1, {}, PageInfo(64, 64)) + Segment(2, 49, 1, {}, "");
  std::string huffman = Segment(0, 0, 0, {}, Be16(0x0001) + Be32(0x5700201e) + Be32(9764622) +
                                                 std::string(22, 'r'));
  std::string arithmetic = Segment(0, 0, 0, {}, Be16(0x0000) + std::string(8, '\0') + Be32(1 << 30) +
                                                    Be32(1 << 30) + std::string(22, 'r'));
  TvlJBIG2Decode dec;
  TvlJBIG2Page out;
  EXPECT_FALSE(dec.DecodePage(page, huffman, out));
  EXPECT_FALSE(dec.DecodePage(page, arithmetic, out));
  EXPECT_FALSE(dec.DecodePage(huffman + page, "", out));
  // The sound dictionary of the other tests passes the check.
  EXPECT_TRUE(dec.DecodePage(TextPage(200, 60), SymbolDictionary(), out));
}

}  // namespace
