// Decoding chains built from dictionary text, and the simple decoders.
#include "pdf/filters/PDFilterManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "pdf/core/PDModelException.h"
#include "pdf/core/PDParser.h"
#include "pdf/filters/ASCIIHex.h"
#include "pdf/filters/Flate.h"
#include "pdf/filters/ImageFixtures.h"
#include "pdf/filters/MemoryStream.h"

namespace {

// Parses Text as a single PDF object through a lexer over an in-memory stream; the static_cast
// does not check the object's kind, so callers pass only text that starts with "<<".
std::unique_ptr<TvlPDDictionary> Dict(const std::string& Text) {
  TvlPDParser p(nullptr, false,
                std::make_unique<TvlPDLexer>(new TvlMemoryStream(Text), true));
  auto o = p.ParseObject();
  return std::unique_ptr<TvlPDDictionary>(static_cast<TvlPDDictionary*>(o.release()));
}

// PNG rows: tag byte + data, each row filtered against the one above.
std::string PngEncode(const std::vector<std::string>& Rows, const std::vector<int>& Tags, int Bpp) {
  // prev starts as a zero row as long as the first row, so the first row's Up, Average and Paeth
  // predictions see zeros above it; every row is taken to have that length, and Rows must not be
  // empty.
  std::string out, prev(Rows[0].size(), '\0');
  for (size_t r = 0; r < Rows.size(); ++r) {
    const std::string& row = Rows[r];
    out += static_cast<char>(Tags[r]);
    for (size_t i = 0; i < row.size(); ++i) {
      int x = static_cast<uint8_t>(row[i]);
      // a (left) and c (upper left) are zero for the first Bpp bytes of each row, where no byte
      // lies Bpp to the left.
      int a = i >= static_cast<size_t>(Bpp) ? static_cast<uint8_t>(row[i - Bpp]) : 0;
      int b = static_cast<uint8_t>(prev[i]);
      int c = i >= static_cast<size_t>(Bpp) ? static_cast<uint8_t>(prev[i - Bpp]) : 0;
      int pred = 0;
      // Tag 0 keeps pred at zero, so that row's bytes go out unchanged.
      switch (Tags[r]) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
          // Paeth picks the nearest of a, b and c, with ties going to a and then b; for "ZYXWV"
          // under "AAAAA" with Bpp 1, the first byte has a=c=0 and b=65, so p=65, b is chosen and
          // 'Z'-'A'=25 is written.
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
      }
      // The char cast wraps the difference modulo 256: row "BCDEF" with tag 1 gives 'B' and then
      // 'C'-'B'=1 for each later byte, while a negative difference such as 1-2 becomes 0xFF.
      out += static_cast<char>(x - pred);
    }
    prev = row;
  }
  return out;
}

// LZW codes packed MSB first with the widths an encoder with EarlyChange uses.
std::string LzwPack(const std::vector<int>& Codes, int EarlyChange) {
  std::string out;
  // bits collects codes until whole bytes can be taken from its top; count is how many low bits
  // are still unwritten, always under 8 once a code has been handled.
  uint32_t bits = 0;
  // Codes 256 and 257 are taken (clear and end), so after a clear the first new table entry is
  // 258.
  int count = 0, next = 258, width = 9;
  bool first = true;
  for (int code : Codes) {
    bits = (bits << width) | static_cast<uint32_t>(code);
    count += width;
    while (count >= 8) {
      // The char cast keeps the low 8 bits of the shifted value, which are the top 8 of the
      // pending bits; the bits above them are not emitted.
      out += static_cast<char>(bits >> (count - 8));
      count -= 8;
    }
    // A clear resets width to 9 and marks the next code as first, because the code right after a
    // clear adds no table entry.
    if (code == 256) {
      next = 258;
      width = 9;
      first = true;
      continue;
    }
    // Each later code adds one table entry, so next moves on by one.
    if (!first) ++next;
    first = false;
    int n = next + EarlyChange;
    // Sets the width for the following code. With EarlyChange 1 it grows one code sooner: next 511
    // gives n 512 and 10 bits, while with EarlyChange 0 the width stays at 9 until next itself
    // reaches 512.
    width = n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
  }
  // Leftover bits are flushed in one byte, padded with zeros on the right.
  if (count) out += static_cast<char>(bits << (8 - count));
  return out;
}

// Each case decodes Data through the chain that DictText describes, using vltest::DecodeWith, and
// compares the result with Want.
TEST(PDFilterManagerTest, DecoderTable) {
  std::string rows[] = {"ABCDE", "BCDEF", "AAAAA", "ZYXWV"};
  // Tags 0, 1, 2 and 4 give the four rows None, Sub, Up and Paeth; Bpp 1 matches Columns 5 with
  // one 8-bit colour, the defaults the dictionaries below rely on.
  std::string png = PngEncode({rows[0], rows[1], rows[2], rows[3]}, {0, 1, 2, 4}, 1);
  std::string pngRows = rows[0] + rows[1] + rows[2] + rows[3];
  // TIFF 2, 8-bit RGB: each byte is the difference to the byte three back.
  std::string tiffPlain = "\x10\x20\x30\x11\x22\x33";
  // From the fourth byte on, each byte is the difference to the same channel of the pixel before:
  // 0x11-0x10=1, 0x22-0x20=2, 0x33-0x30=3.
  std::string tiffCoded = "\x10\x20\x30\x01\x02\x03";
  // "ABABABA" in LZW: A B 258(AB) 260(ABA) then end.
  std::vector<int> lzw = {256, 'A', 'B', 258, 260, 257};
  // For the ASCII85 rows, z inside a group is digit 89, and a short group is padded with u (84).
  // So "!z" gives 89*85^3 + 84*85^2 + 84*85 + 84 = 55271249, whose top byte is 3, and "5u" gives
  // 20*85^4 + 84*(85^3+85^2+85+1) = 1096213124, whose top byte is 65, 'A'.
  struct Case {
    const char* Note;
    std::string DictText;
    // For RunLength, length byte 0xFE repeats the next byte 257-254=3 times, 0x02 copies the next
    // 3 bytes and 0x80 ends the data; "\x03ab" asks for 4 literal bytes but has 2, and the two
    // missing ones are expected as 0xFF.
    std::string Data;
    // For 1-bit TIFF, 0xC0 is 11000000 and each bit is added to the one before it modulo 2, giving
    // 10000000. For 4-bit, the nibbles 1,1,1,1 sum to 1,2,3,4. Cutting two bytes from the last
    // 6-byte PNG row leaves three full rows.
    std::string Want;
  } cases[] = {
      {"no filter", "<< >>", "raw", "raw"},
      {"ASCIIHex", "<< /Filter /ASCIIHexDecode >>", "48656C6C6F>", "Hello"},
      {"ASCIIHex odd digit", "<< /Filter /AHx >>", "4>", "\x40"},
      {"ASCIIHex without end", "<< /Filter /AHx >>", "41 42", std::string("AB\0", 3)},
      {"ASCII85", "<< /Filter /ASCII85Decode >>", "87cURD]i,\"Ebo80~>", "Hello World!"},
      {"ASCII85 z and short group", "<< /Filter /A85 >>", "z5u~>", std::string("\0\0\0\0A", 5)},
      {"ASCII85 z inside a group is a digit", "<< /Filter /A85 >>", "!z~>", "\x03"},
      {"RunLength", "<< /Filter /RunLengthDecode >>", "\xFE" "A\x02xyz\x80zzz", "AAAxyz"},
      {"RunLength cut short", "<< /Filter /RL >>", "\x03" "ab", "ab\xFF\xFF"},
      {"LZW EarlyChange 1", "<< /Filter /LZWDecode >>", LzwPack(lzw, 1), "ABABABA"},
      {"LZW EarlyChange 0", "<< /Filter /LZW /DecodeParms << /EarlyChange 0 >> >>",
       LzwPack(lzw, 0), "ABABABA"},
      {"LZW code past next code ends", "<< /Filter /LZW >>", LzwPack({'A', 300, 'B'}, 1), "A"},
      {"PNG predictor, mixed tags", "<< /Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 5 >> >>",
       TvlFlateStream::Compress(png), pngRows},
      {"incomplete last row dropped", "<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 5 >> >>",
       TvlFlateStream::Compress(png.substr(0, png.size() - 2)), rows[0] + rows[1] + rows[2]},
      {"TIFF predictor RGB", "<< /Filter /Fl /DecodeParms << /Predictor 2 /Colors 3 /Columns 2 >> >>",
       TvlFlateStream::Compress(tiffCoded), tiffPlain},
      {"TIFF predictor 1 bit", "<< /Filter /Fl /DecodeParms << /Predictor 2 /Columns 8 /BitsPerComponent 1 >> >>",
       TvlFlateStream::Compress("\xC0"), "\x80"},
      {"TIFF predictor 4 bit", "<< /Filter /Fl /DecodeParms << /Predictor 2 /Columns 4 /BitsPerComponent 4 >> >>",
       TvlFlateStream::Compress("\x11\x11"), "\x12\x34"},
      {"invalid predictor dropped", "<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 0 >> >>",
       TvlFlateStream::Compress("\x02" "ab"), "\x02" "ab"},
      {"predictor on the Flate stage only",
       "<< /Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 5 >>] >>",
       TvlASCIIHexStream::Encode(TvlFlateStream::Compress(png)), pngRows},
      {"empty first parameter dictionary: defaults for all",
       "<< /Filter [/AHx /Fl] /DecodeParms [<< >> << /Predictor 12 /Columns 5 >>] >>",
       TvlASCIIHexStream::Encode(TvlFlateStream::Compress(png)), png},
      {"name filter with parameter array: defaults",
       "<< /Filter /Fl /DecodeParms [<< /Predictor 12 /Columns 5 >>] >>",
       TvlFlateStream::Compress(png), png},
      {"inline abbreviations", "<< /F /AHx >>", "414243>", "ABC"},
      {"unknown filter passes through", "<< /Filter /NoSuchDecode >>", "\xFF\xD8xyz", "\xFF\xD8xyz"},
      {"unknown filter after a known one", "<< /Filter [/AHx /NoSuchDecode] >>", "4142>", "AB"},
      {"non-name in filter array: the rest undecoded", "<< /Filter [/AHx 5] >>", "4142>", "AB"},
      {"non-name first in filter array", "<< /Filter [5 /AHx] >>", "4142>", "4142>"},
      {"filter of the wrong kind", "<< /Filter 5 >>", "data", "<null>"},
  };
  for (const auto& c : cases) EXPECT_EQ(vltest::DecodeWith(c.DictText, c.Data), c.Want) << c.Note;
}

TEST(PDFilterManagerTest, UnknownFiltersGiveTheUndecodedBytes) {
  std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(40000, 'j') + "\xFF\xD9";
  // The input is longer than 40000 bytes, so reading all of it spans more than one block.
  auto s = TvlPDFilterManager::CreateDecodedStream(Dict("<< /Filter /NoSuchDecode >>"),
                                                   std::make_unique<TvlMemoryStream>(jpeg));
  TvlStream* d = s->Data();
  // An unknown filter name gives a stream of kind skEOF that still hands back the raw bytes.
  EXPECT_EQ(d->GetKind(), skEOF);
  // Rewinds before reading; PeekByte does not advance, since the ReadByte after it returns the
  // same 0xFF.
  d->Reset();
  EXPECT_EQ(d->PeekByte(), 0xFF);
  EXPECT_EQ(d->ReadByte(), 0xFF);
  EXPECT_EQ(d->ReadByte(), 0xD8);
  EXPECT_EQ(s->ReadAll(), jpeg);  // past one block, from the start again
  // Even after ReadAll has consumed the data, every byte still comes back through
  // vltest::ReadEveryWay.
  EXPECT_EQ(vltest::ReadEveryWay(*d), jpeg);
}

// Each filter name, full or abbreviated, maps to one stream kind. Names are case-sensitive, so
// "/dct" gives skEOF, and "/JBIG2" is not an accepted abbreviation. The last row shows that a
// predictor leaves the Flate kind unchanged.
TEST(PDFilterManagerTest, KindsAndErrors) {
  struct Case {
    const char* Filter;
    TvlStreamKind Kind;
  } cases[] = {{"/Fl", skFlate}, {"/LZW", skLZW}, {"/AHx", skASCIIHex}, {"/A85", skASCII85},
               {"/RL", skRunLength}, {"/JBIG2Decode", skJBIG2}, {"/JPXDecode", skJPX},
               {"/CCF", skCCITT}, {"/CCITTFaxDecode", skCCITT}, {"/DCT", skDCT},
               {"/DCTDecode", skDCT}, {"/JBIG2", skEOF}, {"/dct", skEOF},
               {"/Fl /DecodeParms << /Predictor 12 >>", skFlate}};
  for (const auto& c : cases) {
    auto s = TvlPDFilterManager::CreateDecodedStream(Dict(std::string("<< /Filter ") + c.Filter + " >>"),
                                                     std::make_unique<TvlMemoryStream>(""));
    EXPECT_EQ(s->Data()->GetKind(), c.Kind) << c.Filter;
  }
  // A null dictionary throws ExInvalidObject; a null source stream throws ExInvalidStream, even
  // with an empty dictionary.
  EXPECT_THROW(TvlPDFilterManager::CreateDecodedStream(nullptr, std::make_unique<TvlMemoryStream>("")),
               ExInvalidObject);
  EXPECT_THROW(TvlPDFilterManager::CreateDecodedStream(Dict("<< >>"), nullptr), ExInvalidStream);
}

TEST(PDFilterManagerTest, Encoders) {
  // Encode writes two uppercase digits per byte and a closing '>'.
  EXPECT_EQ(TvlASCIIHexStream::Encode("\x01\xAB"), "01AB>");
  std::string sixtyFive(65, 'A');
  std::string hex = TvlASCIIHexStream::Encode(sixtyFive);
  // 65 bytes give 130 digits; a single "\r" follows the first 128 digits (64 bytes), so the size
  // is 130 plus one for the break and one for '>'.
  EXPECT_EQ(hex.substr(128, 1), "\r");
  EXPECT_EQ(hex.size(), 65u * 2 + 2);
  TvlMemoryStream target("");
  // Encoder and decoder both wrap target, which is rewound between writing and reading so that the
  // decoder starts at the compressed bytes.
  TvlFlateStream enc(&target, false);
  enc.WriteString("packed text packed text");
  target.Reset();
  TvlFlateStream dec(&target, false);
  dec.Reset();
  AnsiString back;
  // Asks for up to 100 characters; the round trip must give back the 23 that were written.
  dec.ReadString(back, 100);
  EXPECT_EQ(back, "packed text packed text");
}

}  // namespace
