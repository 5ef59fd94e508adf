#include "pdf/filters/CCITT.h"

#include <algorithm>
#include <cstring>

namespace {

struct Code {
  int Value;
  const char* Bits;
};

// Run-length codes (white, black) and the make-up codes both colours share.
constexpr Code kWhite[] = {
    {0, "00110101"},   {1, "000111"},     {2, "0111"},       {3, "1000"},       {4, "1011"},
    {5, "1100"},       {6, "1110"},       {7, "1111"},       {8, "10011"},      {9, "10100"},
    {10, "00111"},     {11, "01000"},     {12, "001000"},    {13, "000011"},    {14, "110100"},
    {15, "110101"},    {16, "101010"},    {17, "101011"},    {18, "0100111"},   {19, "0001100"},
    {20, "0001000"},   {21, "0010111"},   {22, "0000011"},   {23, "0000100"},   {24, "0101000"},
    {25, "0101011"},   {26, "0010011"},   {27, "0100100"},   {28, "0011000"},   {29, "00000010"},
    {30, "00000011"},  {31, "00011010"},  {32, "00011011"},  {33, "00010010"},  {34, "00010011"},
    {35, "00010100"},  {36, "00010101"},  {37, "00010110"},  {38, "00010111"},  {39, "00101000"},
    {40, "00101001"},  {41, "00101010"},  {42, "00101011"},  {43, "00101100"},  {44, "00101101"},
    {45, "00000100"},  {46, "00000101"},  {47, "00001010"},  {48, "00001011"},  {49, "01010010"},
    {50, "01010011"},  {51, "01010100"},  {52, "01010101"},  {53, "00100100"},  {54, "00100101"},
    {55, "01011000"},  {56, "01011001"},  {57, "01011010"},  {58, "01011011"},  {59, "01001010"},
    {60, "01001011"},  {61, "00110010"},  {62, "00110011"},  {63, "00110100"},  {64, "11011"},
    {128, "10010"},    {192, "010111"},   {256, "0110111"},  {320, "00110110"}, {384, "00110111"},
    {448, "01100100"}, {512, "01100101"}, {576, "01101000"}, {640, "01100111"}, {704, "011001100"},
    {768, "011001101"}, {832, "011010010"}, {896, "011010011"}, {960, "011010100"},
    {1024, "011010101"}, {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"},
    {1280, "011011001"}, {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"},
    {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},   {1728, "010011011"},
};

constexpr Code kBlack[] = {
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},
    {4, "011"},           {5, "0011"},          {6, "0010"},          {7, "00011"},
    {8, "000101"},        {9, "000100"},        {10, "0000100"},      {11, "0000101"},
    {12, "0000111"},      {13, "00000100"},     {14, "00000111"},     {15, "000011000"},
    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},
    {24, "00000010111"},  {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    {64, "0000001111"},   {128, "000011001000"}, {192, "000011001001"}, {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"}, {448, "000000110101"},
    {512, "0000001101100"}, {576, "0000001101101"}, {640, "0000001001010"},
    {704, "0000001001011"}, {768, "0000001001100"}, {832, "0000001001101"},
    {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"},
    {1280, "0000001010010"}, {1344, "0000001010011"}, {1408, "0000001010100"},
    {1472, "0000001010101"}, {1536, "0000001011010"}, {1600, "0000001011011"},
    {1664, "0000001100100"}, {1728, "0000001100101"},
};

constexpr Code kMakeUpShared[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},
    {1984, "000000010010"}, {2048, "000000010011"}, {2112, "000000010100"},
    {2176, "000000010101"}, {2240, "000000010110"}, {2304, "000000010111"},
    {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

enum Mode { mPass, mHoriz, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3, mNone };

constexpr Code kModes[] = {
    {mPass, "0001"},   {mHoriz, "001"},     {mV0, "1"},       {mVR1, "011"},     {mVR2, "000011"},
    {mVR3, "0000011"}, {mVL1, "010"},       {mVL2, "000010"}, {mVL3, "0000010"},
};

struct Entry {
  int16_t Value = -1;  // -1: no code starts with these bits
  uint8_t Length = 0;
};

constexpr int kRunBits = 13;
constexpr int kModeBits = 7;

template <int Bits>
struct Table {
  Entry E[1 << Bits];
  void Add(const Code& C) {
    int len = static_cast<int>(std::strlen(C.Bits));
    unsigned v = 0;
    for (int i = 0; i < len; ++i) v = (v << 1) | (C.Bits[i] == '1');
    unsigned first = v << (Bits - len), count = 1u << (Bits - len);
    for (unsigned i = 0; i < count; ++i) E[first + i] = {static_cast<int16_t>(C.Value),
                                                         static_cast<uint8_t>(len)};
  }
};

struct Tables {
  Table<kRunBits> Run[2];
  Table<kModeBits> Modes;
  Tables() {
    for (const Code& c : kWhite) Run[0].Add(c);
    for (const Code& c : kBlack) Run[1].Add(c);
    for (const Code& c : kMakeUpShared) {
      Run[0].Add(c);
      Run[1].Add(c);
    }
    for (const Code& c : kModes) Modes.Add(c);
  }
};

const Tables& CodeTables() {
  static const Tables t;
  return t;
}

constexpr uint32_t kEOL = 1;  // 000000000001

}  // namespace

TvlCCITTStream::TvlCCITTStream(TvlStream* Source, bool OwnsSource, const TvlCCITTParams& Params)
    : TvlFilterStream(Source, OwnsSource), FParams(Params) {
  if (FParams.Columns < 1) FParams.Columns = 1;
}

void TvlCCITTStream::Fill() {
  while (FBitCount <= 56 && !FInputEnded) {
    int b = FSource->ReadByte();
    if (b < 0) {
      FInputEnded = true;
      break;
    }
    FBits |= static_cast<uint64_t>(b) << (56 - FBitCount);
    FBitCount += 8;
  }
}

void TvlCCITTStream::ResetDecoder() {
  FBits = 0;
  FBitCount = 0;
  FInputEnded = false;
  FRow = 0;
  FLineError = false;
  FDone = FParams.Columns > kMaxColumns;
  if (FDone) {
    FRowPos = FRowBytes.size();
    return;
  }
  int columns = FParams.Columns;
  FRef.assign(static_cast<size_t>(columns) + 4, columns);
  FCoding.assign(static_cast<size_t>(columns) + 4, columns);
  FRef[0] = columns;  // an all-white line above the first one
  FCodingCount = 0;
  FRowBytes.assign((static_cast<size_t>(columns) + 7) / 8, 0);
  FRowPos = FRowBytes.size();
  FNext2D = FParams.K < 0;
  SkipToEOL();
  if (FParams.K > 0) FNext2D = ReadBit() == 0;
}

void TvlCCITTStream::ReleaseDecoder() {
  FRef = {};
  FCoding = {};
  FRowBytes = {};
}

bool TvlCCITTStream::SkipToEOL() {
  // Fill bits are zeros; only an EOL has eleven zeros in a row.
  while (Available() >= 12 && Peek(12) == 0) Skip(1);
  if (Available() >= 12 && Peek(12) == kEOL) {
    Skip(12);
    return true;
  }
  return false;
}

bool TvlCCITTStream::ResyncToEOL() {
  while (Available() >= 12) {
    if (Peek(12) == kEOL) {
      Skip(12);
      return true;
    }
    Skip(1);
  }
  return false;
}

int TvlCCITTStream::ReadRun(int Color) {
  const Entry* table = CodeTables().Run[Color].E;
  int total = 0;
  for (;;) {
    if (Available() == 0) return -1;
    const Entry& e = table[Peek(kRunBits)];
    if (e.Value < 0 || e.Length > FBitCount) {
      // Not a code: a run of one, and the line is marked damaged.
      Skip(1);
      FLineError = true;
      return total + 1;
    }
    Skip(e.Length);
    total += e.Value;
    if (e.Value < 64) return total;
    // Cap sums of make-up codes so a stream of them cannot overflow.
    if (total > FParams.Columns) total = FParams.Columns;
  }
}

void TvlCCITTStream::AddChange(int Pos) {
  int last = FCodingCount ? FCoding[FCodingCount - 1] : 0;
  Pos = std::clamp(Pos, last, FParams.Columns);
  if (FCodingCount < FParams.Columns + 1) FCoding[FCodingCount++] = Pos;
}

bool TvlCCITTStream::DecodeLine1D() {
  const int columns = FParams.Columns;
  int a0 = 0, color = 0;
  while (a0 < columns) {
    int run = ReadRun(color);
    if (run < 0) return FCodingCount > 0;
    a0 = std::min(columns, a0 + run);
    AddChange(a0);
    color ^= 1;
  }
  return true;
}

bool TvlCCITTStream::DecodeLine2D() {
  const int columns = FParams.Columns;
  const int* ref = FRef.data();
  int a0 = -1, color = 0;
  size_t j = 0;  // index of b1 in the reference line
  const Entry* modes = CodeTables().Modes.E;
  while (a0 < columns) {
    // b1: the first change on the reference line right of a0 whose colour
    // is opposite to a0's (changes to black sit at even indices).
    while (ref[j] <= a0 && ref[j] < columns) ++j;
    if ((j & 1) != static_cast<size_t>(color)) ++j;
    int b1 = ref[j], b2 = ref[j + 1];
    if (Available() == 0) return FCodingCount > 0;
    const Entry& e = modes[Peek(kModeBits)];
    if (e.Value < 0 || e.Length > FBitCount) {
      // An undecodable mode (an extension, an EOL in the middle of a line).
      // Its first bit is taken so that the next line reads on from there.
      Skip(1);
      FLineError = true;
      return true;
    }
    Skip(e.Length);
    int start = a0 < 0 ? 0 : a0;
    switch (e.Value) {
      case mPass:
        if (b2 >= columns && start >= columns) break;
        // The run continues to below b2, with no change of colour.
        a0 = b2;
        j += 2;
        break;
      case mHoriz: {
        int r1 = ReadRun(color);
        int r2 = r1 < 0 ? -1 : ReadRun(color ^ 1);
        if (r2 < 0) return true;
        int a1 = std::min(columns, start + r1);
        int a2 = std::min(columns, a1 + r2);
        AddChange(a1);
        AddChange(a2);
        a0 = a2;
        break;
      }
      default: {
        static constexpr int kDelta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
        int a1 = b1 + kDelta[e.Value];
        if (a1 >= columns) {
          AddChange(columns);
          a0 = columns;
          break;
        }
        if (a1 < start || (a0 >= 0 && a1 == a0 && kDelta[e.Value] < 0)) {
          // Would move back past a0: ignored.
          FLineError = true;
          break;
        }
        AddChange(a1);
        a0 = a1;
        color ^= 1;
        // a0 may now lie left of b1: look for the next b1 from a little
        // further back.
        j = j >= 3 ? j - 3 : 0;
        break;
      }
    }
  }
  return true;
}

bool TvlCCITTStream::DecodeLine() {
  const int columns = FParams.Columns;
  FCodingCount = 0;
  FLineError = false;
  bool ok = FNext2D ? DecodeLine2D() : DecodeLine1D();
  if (!ok) return false;
  // Close the line at Columns; a line that falls short is damaged.
  if (FCodingCount == 0 || FCoding[FCodingCount - 1] != columns) {
    if (FCodingCount && FCoding[FCodingCount - 1] < columns) FLineError = true;
    AddChange(columns);
  }
  return true;
}

void TvlCCITTStream::EmitRow() {
  // White everywhere, then the black runs cleared bit range by bit range.
  uint8_t* row = FRowBytes.data();
  std::memset(row, 0xFF, FRowBytes.size());
  int pos = 0;
  for (int i = 0; i < FCodingCount; ++i) {
    int next = FCoding[i];
    if (i & 1) {
      // Black from pos to next.
      int x0 = pos, x1 = next;
      while (x0 < x1 && (x0 & 7)) {
        row[x0 >> 3] &= static_cast<uint8_t>(~(0x80 >> (x0 & 7)));
        ++x0;
      }
      if (x0 < x1) {
        int full = (x1 - x0) >> 3;
        std::memset(row + (x0 >> 3), 0, static_cast<size_t>(full));
        x0 += full << 3;
        while (x0 < x1) {
          row[x0 >> 3] &= static_cast<uint8_t>(~(0x80 >> (x0 & 7)));
          ++x0;
        }
      }
    }
    pos = next;
  }
  if (FParams.BlackIs1)
    for (uint8_t& b : FRowBytes) b = static_cast<uint8_t>(~b);
  FRowPos = 0;
}

bool TvlCCITTStream::EndLine() {
  const TvlCCITTParams& p = FParams;
  ++FRow;
  // This line becomes the reference: zero-length runs dropped so that the
  // changes strictly increase, then closed with Columns entries.
  {
    int n = 0;
    for (int i = 0; i < FCodingCount; ++i) {
      int v = FCoding[i];
      if (v >= p.Columns) break;
      if (n && FRef[n - 1] == v)
        --n;
      else
        FRef[n++] = v;
    }
    for (int i = 0; i < 4; ++i) FRef[n + i] = p.Columns;
  }
  // Aligned data: the next line starts at a byte boundary. Where EOLs are
  // used the fill comes before the EOL, and dropping the rest of the byte
  // first could cut into the EOL itself, so the EOL is looked for first.
  if (p.EncodedByteAlign && p.K < 0) Skip(FBitCount & 7);
  if (!p.EndOfBlock && p.Rows > 0 && FRow >= p.Rows) return false;
  bool eol = false;
  if (FLineError && p.EndOfLine) {
    if (!ResyncToEOL()) return false;
    eol = true;
  } else {
    eol = SkipToEOL();
    if (!eol && p.EncodedByteAlign && p.K >= 0) Skip(FBitCount & 7);
  }
  // Only fill bits left: no code is all zeros.
  if (Available() < 12 && Peek(12) == 0) return false;
  if (eol && p.EndOfBlock) {
    // A second EOL (after the tag bit in mixed data) ends the block.
    if (p.K > 0 ? Peek(13) == ((1u << 12) | kEOL) : Peek(12) == kEOL) return false;
    if (p.K > 0 && Peek(12) == kEOL) return false;
  }
  if (p.K > 0) {
    int tag = ReadBit();
    if (tag < 0) return false;
    FNext2D = tag == 0;
  }
  return true;
}

size_t TvlCCITTStream::Decode(uint8_t* Out, size_t Capacity) {
  size_t done = 0;
  while (done < Capacity) {
    if (FRowPos == FRowBytes.size()) {
      if (FDone) break;
      if (!DecodeLine()) {
        FDone = true;
        break;
      }
      EmitRow();
      if (!EndLine()) FDone = true;
    }
    size_t n = std::min(Capacity - done, FRowBytes.size() - FRowPos);
    std::memcpy(Out + done, FRowBytes.data() + FRowPos, n);
    FRowPos += n;
    done += n;
  }
  return done;
}
