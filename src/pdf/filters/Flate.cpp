/*
 * Inflates zlib-wrapped deflate data from the source and compresses with zlib for writing.
 * ResetDecoder checks the two-byte zlib header. Refill then calls Inflate, which starts blocks
 * through StartBlock (and ReadDynamicTables) and decodes symbols with a BitReader over bit state
 * kept in State. Output goes into a sliding window whose newly written bytes become the stream's
 * read buffer. Any decoding error ends the data and sets FDamaged.
 */
#include "pdf/filters/Flate.h"

#include <zlib.h>

#include <cstring>

#include "pdf/core/PDModelException.h"

namespace {

// Base match lengths and their extra-bit counts, indexed by length symbol minus 257.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base distances and extra-bit counts for the 30 distance symbols; e.g. symbol 4 is 5 plus one
// extra bit, so 5 or 6.
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Order in which the 3-bit lengths of the code-length code arrive in a dynamic block header.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// History a distance may reach back into, and the output produced between
// two slides of the window.
constexpr size_t kHistory = 32768;
// The window holds up to kHistory bytes of history followed by new output; Refill slides it back
// once writing nears the end.
constexpr size_t kOutputArea = 65536;
constexpr size_t kWindowSize = kHistory + kOutputArea;
// Longest single match; Inflate stops before kWindowSize - kMaxMatch so a match can be copied
// without a bounds check.
constexpr size_t kMaxMatch = 258;

// Reverses the low bits of v; e.g. Reverse(0b110, 3) is 0b011. Huffman codes arrive most
// significant bit first inside an LSB-first bit stream, so table lookups need reversed codes.
uint32_t Reverse(uint32_t v, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

}  // namespace

// Builds canonical Huffman tables from per-symbol code lengths (0 = unused). Codes of one length
// are consecutive: FirstCode and FirstSymbol give the first code and its slot in Size/Value, and
// MaxCode holds the end of each length's range left-aligned to 16 bits. Codes of at most kFastBits
// also fill Fast at every index whose low bits equal the reversed code, packed as len << 9 |
// symbol. False when the lengths over-subscribe the code space.
bool TvlHuffman::Build(const uint8_t* Lengths, int Count) {
  int counts[17] = {};
  uint32_t nextCode[17];
  std::memset(Fast, 0, sizeof Fast);
  for (int i = 0; i < Count; ++i) ++counts[Lengths[i]];
  // Unused symbols must not take part in the code assignment.
  counts[0] = 0;
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len < 16; ++len) {
    nextCode[len] = code;
    FirstCode[len] = static_cast<uint16_t>(code);
    FirstSymbol[len] = static_cast<uint16_t>(k);
    code += counts[len];
    // E.g. three symbols of length 1 leave code at 3, and 3 - 1 = 2 does not fit in one bit.
    if (counts[len] && code - 1 >= (1u << len)) return false;  // over-subscribed
    // Every code of this length or shorter, left-aligned to 16 bits, is below this bound; Decode
    // scans lengths until the aligned input falls below it.
    MaxCode[len] = code << (16 - len);
    code <<= 1;
    k += counts[len];
  }
  // Sentinels: a 16-bit value is always below 0x10000, so the search in BitReader::Decode stops by
  // length 16.
  MaxCode[16] = 0x10000;
  MaxCode[17] = 0x10000;
  for (int sym = 0; sym < Count; ++sym) {
    int len = Lengths[sym];
    if (!len) continue;
    // Symbols of one length get codes in increasing symbol order, so slots run in code order.
    int slot = static_cast<int>(nextCode[len] - FirstCode[len] + FirstSymbol[len]);
    Size[slot] = static_cast<uint8_t>(len);
    Value[slot] = static_cast<uint16_t>(sym);
    if (len <= kFastBits) {
      for (uint32_t j = Reverse(nextCode[len], len); j < (1u << kFastBits); j += 1u << len)
        Fast[j] = static_cast<uint16_t>((len << 9) | sym);
    }
    ++nextCode[len];
  }
  return true;
}

struct TvlFlateStream::State {
  // Bytes before WritePos are decoded output; the last HistoryLen of them are reachable by
  // distances.
  uint8_t Window[kWindowSize];
  size_t WritePos = 0;    // next output byte in Window
  size_t HistoryLen = 0;  // bytes a distance may reach (at most kHistory)
  // LSB-first bit buffer with BitCount valid bits, kept here so bits read ahead carry across
  // Inflate calls and blocks.
  uint64_t Bits = 0;
  int BitCount = 0;
  bool InputEnded = false;
  bool InBlock = false;
  bool LastBlock = false;
  // Set when nothing more can be produced: after the final block, on any error, or after a
  // rejected header.
  bool DataEnded = false;
  bool Stored = false;
  // Bytes of the current stored block still to copy.
  uint32_t StoredLeft = 0;
  TvlHuffman Lit;
  TvlHuffman Dist;
};

TvlFlateStream::TvlFlateStream(TvlStream* Source, bool OwnsSource)
    : TvlFilterStream(Source, OwnsSource) {}

TvlFlateStream::~TvlFlateStream() = default;

void TvlFlateStream::ReleaseDecoder() { FState.reset(); }

// An existing State is kept across passes to avoid reallocating the window (about 96 KB); every
// field but the window contents is reset.
void TvlFlateStream::ResetDecoder() {
  if (!FState) FState = std::make_unique<State>();
  State& s = *FState;
  s.WritePos = 0;
  s.HistoryLen = 0;
  s.Bits = 0;
  s.BitCount = 0;
  s.InputEnded = false;
  s.InBlock = false;
  s.LastBlock = false;
  s.Stored = false;
  s.StoredLeft = 0;
  // Starts true and is cleared only when the header passes, so a rejected header yields an empty
  // stream.
  s.DataEnded = true;
  int cmf = FSource->ReadByte();
  // E.g. 0x78 0x9C passes: method 8, and 0x789C = 30876 = 31 × 996.
  int flg = FSource->ReadByte();
  // Only a zlib header with the deflate method, a valid check value and no
  // preset dictionary starts decoding; the window bits are not checked.
  if (cmf < 0 || flg < 0 || (cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20)) {
    FDamaged = cmf >= 0;  // no data at all is an empty stream
    return;
  }
  s.DataEnded = false;
}

namespace {

// Bit reader over the decoder's source; bits are taken LSB first.
struct BitReader {
  TvlStream& Src;
  uint64_t& Bits;
  int& Count;
  bool& Ended;
  // Tops up a byte at a time while at least 8 bits are free (Count ≤ 56); the first end of source
  // sets Ended and no further reads are tried.
  void Fill() {
    while (Count <= 56) {
      int c = Src.ReadByte();
      if (c < 0) {
        Ended = true;
        return;
      }
      // Each new byte goes above the bits already held, keeping LSB-first order.
      Bits |= static_cast<uint64_t>(c) << Count;
      Count += 8;
    }
  }
  // -1 when fewer than N bits remain.
  int Take(int N) {
    // Take(0) returns 0 and consumes nothing, since the mask is then 0.
    if (Count < N) {
      if (!Ended) Fill();
      if (Count < N) return -1;
    }
    int v = static_cast<int>(Bits & ((1ull << N) - 1));
    Bits >>= N;
    Count -= N;
    return v;
  }
  // Tries the fast table on the low kFastBits bits; a zero entry means a longer code, so 16 bits
  // are reversed into MSB-first order and compared with MaxCode length by length. -1 when the code
  // is incomplete in the buffer or matches no symbol.
  int Decode(const TvlHuffman& H) {
    if (Count < 16 && !Ended) Fill();
    uint32_t fast = H.Fast[Bits & ((1u << TvlHuffman::kFastBits) - 1)];
    if (fast) {
      int len = fast >> 9;
      // Bits above Count are zero, so a short code found near the end of input is rejected if its
      // bits never arrived.
      if (len > Count) return -1;
      Bits >>= len;
      Count -= len;
      return fast & 511;
    }
    uint32_t k = Reverse(static_cast<uint32_t>(Bits & 0xFFFF), 16);
    int len = TvlHuffman::kFastBits + 1;
    while (k >= H.MaxCode[len]) ++len;
    if (len >= 16 || len > Count) return -1;
    int slot = static_cast<int>((k >> (16 - len)) - H.FirstCode[len] + H.FirstSymbol[len]);
    // The slot must hold a symbol of exactly this length; otherwise the bits match no code.
    if (slot < 0 || slot >= 288 || H.Size[slot] != len) return -1;
    Bits >>= len;
    Count -= len;
    return H.Value[slot];
  }
};

// The fixed codes of block type 1, built once.
struct FixedTables {
  TvlHuffman Lit;
  TvlHuffman Dist;
  // Literal/length codes: 8 bits for 0–143, 9 for 144–255, 7 for 256–279, 8 for 280–287; all 30
  // distance codes are 5 bits.
  FixedTables() {
    uint8_t lens[288];
    std::memset(lens, 8, 144);
    std::memset(lens + 144, 9, 112);
    std::memset(lens + 256, 7, 24);
    std::memset(lens + 280, 8, 8);
    Lit.Build(lens, 288);
    std::memset(lens, 5, 30);
    Dist.Build(lens, 30);
  }
};

}  // namespace

// Reads HLIT, HDIST and HCLEN, the code-length code in kCodeLengthOrder, then all literal/length
// and distance lengths as one run, since repeats may cross from one table into the other. False on
// short input, too many codes, a bad repeat or tables that do not build.
bool TvlFlateStream::ReadDynamicTables() {
  State& s = *FState;
  BitReader br{*FSource, s.Bits, s.BitCount, s.InputEnded};
  int hlit = br.Take(5), hdist = br.Take(5), hclen = br.Take(4);
  if (hlit < 0 || hdist < 0 || hclen < 0) return false;
  hlit += 257;
  hdist += 1;
  hclen += 4;
  // E.g. HLIT 29 gives 286 codes, the most allowed; 30 or 31 would exceed the literal/length
  // table.
  if (hlit > 286 || hdist > 30) return false;
  uint8_t clens[19] = {};
  for (int i = 0; i < hclen; ++i) {
    int v = br.Take(3);
    if (v < 0) return false;
    clens[kCodeLengthOrder[i]] = static_cast<uint8_t>(v);
  }
  TvlHuffman cl;
  if (!cl.Build(clens, 19)) return false;
  uint8_t lens[286 + 30] = {};
  int n = 0;
  while (n < hlit + hdist) {
    int sym = br.Decode(cl);
    if (sym < 0) return false;
    if (sym < 16) {
      lens[n++] = static_cast<uint8_t>(sym);
      continue;
    }
    int repeat;
    uint8_t value = 0;
    // 16 repeats the previous length 3–6 times and so needs one; 17 gives 3–10 and 18 gives 11–138
    // zeros, value staying 0.
    if (sym == 16) {
      if (n == 0) return false;
      value = lens[n - 1];
      repeat = br.Take(2);
      if (repeat < 0) return false;
      repeat += 3;
    } else if (sym == 17) {
      repeat = br.Take(3);
      if (repeat < 0) return false;
      repeat += 3;
    } else {
      repeat = br.Take(7);
      if (repeat < 0) return false;
      repeat += 11;
    }
    // E.g. an 18 with extra bits 127 adds 138 lengths and fails if fewer remain to be declared.
    if (n + repeat > hlit + hdist) return false;
    std::memset(lens + n, value, static_cast<size_t>(repeat));
    n += repeat;
  }
  // The first hlit lengths build the literal/length table, the rest the distance table.
  return s.Lit.Build(lens, hlit) && s.Dist.Build(lens + hlit, hdist);
}

// Reads the 3-bit block header, bit 0 marking the last block and bits 1–2 the type, then sets up a
// stored copy, the fixed tables or dynamic ones. False on type 3 or short input, which Inflate
// turns into damage.
bool TvlFlateStream::StartBlock() {
  State& s = *FState;
  BitReader br{*FSource, s.Bits, s.BitCount, s.InputEnded};
  int header = br.Take(3);
  if (header < 0) return false;
  s.LastBlock = header & 1;
  int type = header >> 1;
  if (type == 0) {
    // Stored: drop to a byte boundary; LEN then NLEN (not checked).
    br.Take(s.BitCount & 7);
    // The preceding Take drops the partial byte. LEN comes low byte first; e.g. 0x10 0x27 gives
    // 10000 bytes to copy.
    int lo = br.Take(8), hi = br.Take(8);
    if (lo < 0 || hi < 0 || br.Take(16) < 0) return false;
    s.Stored = true;
    s.StoredLeft = static_cast<uint32_t>(lo | (hi << 8));
  } else if (type == 1) {
    // Built once on first use; copying into State lets Decode use s.Lit and s.Dist alike for fixed
    // and dynamic blocks.
    static const FixedTables kFixed;
    s.Stored = false;
    s.Lit = kFixed.Lit;
    s.Dist = kFixed.Dist;
  } else if (type == 2) {
    s.Stored = false;
    if (!ReadDynamicTables()) return false;
  } else {
    return false;
  }
  s.InBlock = true;
  return true;
}

// Decodes from WritePos until the window nears its end or the data ends, moving through blocks as
// each ends. Only the local pos advances in the loop; WritePos and HistoryLen are updated at the
// end, so available counts history plus this call's output.
void TvlFlateStream::Inflate() {
  State& s = *FState;
  uint8_t* win = s.Window;
  size_t pos = s.WritePos;
  const size_t limit = kWindowSize - kMaxMatch;
  BitReader br{*FSource, s.Bits, s.BitCount, s.InputEnded};
  while (pos < limit && !s.DataEnded) {
    if (!s.InBlock) {
      // After the final block has ended, the next block boundary ends the data.
      if (s.LastBlock) {
        s.DataEnded = true;
        break;
      }
      if (!StartBlock()) {
        s.DataEnded = FDamaged = true;
        break;
      }
    }
    if (s.Stored) {
      // Whole bytes left in the bit buffer come first, then the source.
      while (s.StoredLeft && pos < limit && s.BitCount >= 8) {
        win[pos++] = static_cast<uint8_t>(s.Bits);
        s.Bits >>= 8;
        s.BitCount -= 8;
        --s.StoredLeft;
      }
      // The bit buffer is byte-aligned here, so once it holds no whole byte it holds none, and the
      // rest comes straight from the source.
      if (s.StoredLeft && pos < limit) {
        size_t want = std::min<size_t>(s.StoredLeft, limit - pos);
        size_t got = FSource->ReadBuffer(win + pos, want);
        pos += got;
        s.StoredLeft -= static_cast<uint32_t>(got);
        // A short read means the source ended inside a stored block.
        if (got < want) {
          s.DataEnded = FDamaged = true;
          break;
        }
      }
      // A stored block larger than the room left stays InBlock and resumes on the next call.
      if (!s.StoredLeft) s.InBlock = false;
      continue;
    }
    while (pos < limit) {
      int sym = br.Decode(s.Lit);
      if (sym < 0) {
        s.DataEnded = FDamaged = true;
        break;
      }
      if (sym < 256) {
        win[pos++] = static_cast<uint8_t>(sym);
        continue;
      }
      if (sym == 256) {
        s.InBlock = false;
        break;
      }
      // Length symbols 257–285 become indexes 0–28; 286 and 287 exist in the fixed code but are
      // rejected.
      sym -= 257;
      if (sym >= 29) {
        s.DataEnded = FDamaged = true;
        break;
      }
      int extra = br.Take(kLengthExtra[sym]);
      int dsym = extra < 0 ? -1 : br.Decode(s.Dist);
      if (dsym < 0 || dsym >= 30) {
        s.DataEnded = FDamaged = true;
        break;
      }
      int dextra = br.Take(kDistExtra[dsym]);
      if (dextra < 0) {
        s.DataEnded = FDamaged = true;
        break;
      }
      // E.g. symbol 266 (index 9) with extra bit 1 gives 13 + 1 = 14; distance symbol 4 with extra
      // 1 gives 6.
      size_t len = kLengthBase[sym] + static_cast<size_t>(extra);
      size_t dist = kDistBase[dsym] + static_cast<size_t>(dextra);
      size_t available = s.HistoryLen + (pos - s.WritePos);
      if (dist > available || dist > pos) {  // reaches before the data began
        s.DataEnded = FDamaged = true;
        break;
      }
      const uint8_t* from = win + pos - dist;
      uint8_t* to = win + pos;
      // With dist < len the source overlaps the destination, and the byte loop repeats the last
      // dist bytes; e.g. dist 1, len 5 writes one byte five times.
      if (dist >= len) {
        std::memcpy(to, from, len);
      } else {
        for (size_t i = 0; i < len; ++i) to[i] = from[i];  // overlapping copies repeat
      }
      pos += len;
    }
  }
  size_t produced = pos - s.WritePos;
  // History is capped at kHistory, the farthest any distance reaches.
  s.HistoryLen = std::min(kHistory, s.HistoryLen + produced);
  s.WritePos = pos;
}

// Serves output straight from the window instead of the block buffer: the bytes from the old
// WritePos to the new one become the read buffer.
bool TvlFlateStream::Refill() {
  EnsureStarted();
  if (FEnded || !FState) return false;
  State& s = *FState;
  // E.g. WritePos 98100 exceeds 98304 - 258 - 1 = 98045, so the last 32768 bytes move to the front
  // and writing resumes at 32768.
  if (s.WritePos > kWindowSize - kMaxMatch - 1) {
    // Slide: keep the last kHistory bytes as history.
    std::memmove(s.Window, s.Window + s.WritePos - kHistory, kHistory);
    s.WritePos = kHistory;
  }
  size_t start = s.WritePos;
  while (s.WritePos == start && !s.DataEnded) Inflate();
  // No new bytes only happens once DataEnded is set; the end is then final until Reset.
  if (s.WritePos == start) {
    FEnded = true;
    ClearBuffer();
    return false;
  }
  FCur = s.Window + start;
  FEnd = s.Window + s.WritePos;
  return true;
}

// Compresses in one zlib call into a buffer of compressBound size, then trims to the actual
// length; any zlib failure throws with zlib's message.
AnsiString TvlFlateStream::Compress(std::string_view Data, int Level) {
  uLongf len = compressBound(static_cast<uLong>(Data.size()));
  AnsiString out(len, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                     reinterpret_cast<const Bytef*>(Data.data()), static_cast<uLong>(Data.size()),
                     Level);
  if (rc != Z_OK) throw ExCompressionError(zError(rc));
  out.resize(len);
  return out;
}

// Writes the zlib form of S to the source and returns what the source's WriteString returns for
// it.
size_t TvlFlateStream::WriteString(std::string_view S) {
  if (!FSource) throw ExInvalidStream();
  return FSource->WriteString(Compress(S));
}

// Reads Count bytes from the source through ReadString, compresses them in one piece, writes the
// result to Dest and returns the compressed size.
size_t TvlFlateStream::EncodeTo(TvlStream& Dest, size_t Count) {
  if (!FSource) throw ExInvalidStream();
  AnsiString data;
  FSource->ReadString(data, Count);
  AnsiString packed = Compress(data);
  Dest.WriteString(packed);
  return packed.size();
}
