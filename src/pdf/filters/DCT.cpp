#include "pdf/filters/DCT.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Natural (row-major) position of the k-th coefficient in zig-zag order;
// the tail keeps corrupt run lengths inside the block.
constexpr uint8_t kZigZag[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Markers.
constexpr int kSOF0 = 0xC0, kSOF1 = 0xC1, kSOF2 = 0xC2, kDHT = 0xC4, kRST0 = 0xD0, kSOI = 0xD8,
              kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB, kDRI = 0xDD, kAPP0 = 0xE0, kAPP14 = 0xEE;

// Canonical Huffman decoding: a table for codes up to kFast bits, a search
// by length for longer ones. AC tables also get a table of whole
// coefficients: a short code whose magnitude bits fit in the same kFast bits
// gives the run and the signed value in one lookup.
struct Huffman {
  static constexpr int kFast = 9;
  bool Present = false;
  uint16_t Fast[1 << kFast];  // (length << 8) | symbol; 0: longer code
  int32_t MaxCode[18];        // largest code of each length, left-aligned to 16 bits; -1 none
  int32_t Offset[17];         // value index minus first code, per length
  uint8_t Values[256];
  struct Coefficient {
    int16_t Value;
    uint8_t Run;
    uint8_t Length;  // code and magnitude bits; 0: not in this table
  };
  Coefficient FastAc[1 << kFast];

  // False for counts that claim more codes than a length has room for.
  bool Build(const uint8_t Counts[16], const uint8_t* Vals, int Total) {
    for (int len = 1, room = 1; len <= 16; ++len) {
      room = room * 2 - Counts[len - 1];
      if (room < 0) return false;
    }
    std::memcpy(Values, Vals, static_cast<size_t>(Total));
    std::memset(Fast, 0, sizeof Fast);
    int code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
      Offset[len] = k - code;
      int n = Counts[len - 1];
      for (int i = 0; i < n; ++i, ++k, ++code) {
        if (len <= kFast) {
          int first = code << (kFast - len), count = 1 << (kFast - len);
          for (int j = 0; j < count; ++j)
            Fast[first + j] = static_cast<uint16_t>((len << 8) | Values[k]);
        }
      }
      MaxCode[len] = n ? ((code - 1) << (16 - len)) | ((1 << (16 - len)) - 1) : -1;
      code <<= 1;
    }
    MaxCode[17] = 0x7FFFFFFF;
    for (int i = 0; i < (1 << kFast); ++i) {
      FastAc[i] = {0, 0, 0};
      const int len = Fast[i] >> 8, rs = Fast[i] & 0xFF, size = rs & 15;
      if (!Fast[i] || size == 0 || len + size > kFast) continue;
      int v = (i >> (kFast - len - size)) & ((1 << size) - 1);
      if (v < (1 << (size - 1))) v += 1 - (1 << size);
      FastAc[i] = {static_cast<int16_t>(v), static_cast<uint8_t>(rs >> 4), static_cast<uint8_t>(len + size)};
    }
    Present = true;
    return true;
  }
};

// Large zeroed buffers come from calloc so that untouched pages cost nothing.
struct FreeDeleter {
  void operator()(void* P) const { std::free(P); }
};

struct Component {
  int Id = 0, H = 1, V = 1, Tq = 0;
  int Td = 0, Ta = 0;      // Huffman tables of the current scan
  int Pred = 0;            // DC prediction
  int BlocksW = 0, BlocksH = 0;  // blocks in the padded MCU grid
  int RealW = 0, RealH = 0;      // blocks covering the component's own samples
  int KeptRows = 0;              // block rows that have coefficient storage
  std::unique_ptr<int16_t[], FreeDeleter> Coefs;  // whole-image coefficients (natural order)
  std::vector<uint8_t> Samples;  // one MCU row of samples
  int Stride = 0;
  std::vector<int> XMap;         // output column -> sample column
  std::vector<uint8_t> Upsampled;  // one line at full width
};

inline uint8_t Clamp(int V) { return static_cast<uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V); }

// 8x8 inverse DCT (Loeffler-Ligtenberg-Moschytz, 12-bit constants) of
// dequantised coefficients in natural order into 8 rows of samples. With
// coefficients within [-4096, 4095] every product stays within 32 bits
// (the largest is about 1.0e9). The column pass works on all eight columns
// at once, step by step, so that it runs on vector registers.
constexpr int kC1 = 4017, kS1 = 799, kC3 = 3406, kS3 = 2276, kC6 = 1567, kS6 = 3784;
constexpr int kSqrt2 = 5793, kHalfSqrt2 = 2896;
// Columns give 16 times the sample; the level shift of 128 and the
// rounding ride on the DC term.
constexpr int32_t kBias = 4 * (128 * 16 + 8);

// The one sample of a block whose only coefficient is its DC value, exactly
// as the full transform computes it.
inline uint8_t DCOnlySample(int32_t Dc);

void InverseDCT(int32_t* B, uint8_t* Out, int Stride) {
  // Rows: results scaled by 8 relative to the unnormalised transform.
  for (int r = 0; r < 8; ++r) {
    int32_t* p = B + r * 8;
    if ((p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0) {
      int32_t v = (((((kSqrt2 * p[0] + 128) >> 8) + 1) >> 1) + 1) >> 1;
      for (int i = 0; i < 8; ++i) p[i] = v;
      continue;
    }
    int32_t v0 = (kSqrt2 * p[0] + 128) >> 8, v1 = (kSqrt2 * p[4] + 128) >> 8;
    int32_t v2 = p[2], v3 = p[6];
    int32_t v4 = (kHalfSqrt2 * (p[1] - p[7]) + 128) >> 8;
    int32_t v7 = (kHalfSqrt2 * (p[1] + p[7]) + 128) >> 8;
    int32_t v5 = p[3] * 16, v6 = p[5] * 16;
    int32_t t = (v0 + v1 + 1) >> 1;
    v1 = t - v1;
    v0 = t;
    t = (v2 * kS6 + v3 * kC6 + 128) >> 8;
    v2 = (v2 * kC6 - v3 * kS6 + 128) >> 8;
    v3 = t;
    t = (v4 + v6 + 1) >> 1;
    v6 = t - v6;
    v4 = t;
    t = (v7 + v5 + 1) >> 1;
    v5 = t - v5;
    v7 = t;
    t = (v0 + v3 + 1) >> 1;
    v3 = t - v3;
    v0 = t;
    t = (v1 + v2 + 1) >> 1;
    v2 = t - v2;
    v1 = t;
    t = (v4 * kS3 + v7 * kC3 + 2048) >> 12;
    v4 = (v4 * kC3 - v7 * kS3 + 2048) >> 12;
    v7 = t;
    t = (v5 * kS1 + v6 * kC1 + 2048) >> 12;
    v5 = (v5 * kC1 - v6 * kS1 + 2048) >> 12;
    v6 = t;
    p[0] = v0 + v7;
    p[7] = v0 - v7;
    p[1] = v1 + v6;
    p[6] = v1 - v6;
    p[2] = v2 + v5;
    p[5] = v2 - v5;
    p[3] = v3 + v4;
    p[4] = v3 - v4;
  }
  int32_t o[8][8];
  for (int c = 0; c < 8; ++c) {
    const int32_t* p = B + c;
    int32_t v0 = ((kSqrt2 * p[0] + 2048) >> 12) + kBias;
    int32_t v1 = (kSqrt2 * p[32] + 2048) >> 12;
    int32_t v2 = p[16], v3 = p[48];
    int32_t v4 = (kHalfSqrt2 * (p[8] - p[56]) + 2048) >> 12;
    int32_t v7 = (kHalfSqrt2 * (p[8] + p[56]) + 2048) >> 12;
    int32_t v5 = p[24], v6 = p[40];
    int32_t t = (v0 + v1 + 1) >> 1;
    v1 = t - v1;
    v0 = t;
    t = (v2 * kS6 + v3 * kC6 + 2048) >> 12;
    v2 = (v2 * kC6 - v3 * kS6 + 2048) >> 12;
    v3 = t;
    t = (v4 + v6 + 1) >> 1;
    v6 = t - v6;
    v4 = t;
    t = (v7 + v5 + 1) >> 1;
    v5 = t - v5;
    v7 = t;
    t = (v0 + v3 + 1) >> 1;
    v3 = t - v3;
    v0 = t;
    t = (v1 + v2 + 1) >> 1;
    v2 = t - v2;
    v1 = t;
    t = (v4 * kS3 + v7 * kC3 + 2048) >> 12;
    v4 = (v4 * kC3 - v7 * kS3 + 2048) >> 12;
    v7 = t;
    t = (v5 * kS1 + v6 * kC1 + 2048) >> 12;
    v5 = (v5 * kC1 - v6 * kS1 + 2048) >> 12;
    v6 = t;
    o[0][c] = (v0 + v7) >> 4;
    o[7][c] = (v0 - v7) >> 4;
    o[1][c] = (v1 + v6) >> 4;
    o[6][c] = (v1 - v6) >> 4;
    o[2][c] = (v2 + v5) >> 4;
    o[5][c] = (v2 - v5) >> 4;
    o[3][c] = (v3 + v4) >> 4;
    o[4][c] = (v3 - v4) >> 4;
  }
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) Out[r * Stride + c] = Clamp(o[r][c]);
}

inline uint8_t DCOnlySample(int32_t Dc) {
  const int32_t row = (((((kSqrt2 * Dc + 128) >> 8) + 1) >> 1) + 1) >> 1;
  const int32_t v0 = ((kSqrt2 * row + 2048) >> 12) + kBias;
  // A column of zeros below its first value: every butterfly halves it.
  return Clamp(((((v0 + 1) >> 1) + 1) >> 1) >> 4);
}

void FillBlock(uint8_t* Out, int Stride, uint8_t V) {
  for (int r = 0; r < 8; ++r) std::memset(Out + r * Stride, V, 8);
}

// Dequantised coefficients are kept within what 8-bit data can produce, so
// the transform's products stay within range whatever the tables say.
inline int32_t Dequantise(int Coef, int Q) {
  int32_t v = Coef * Q;
  return v < -4096 ? -4096 : v > 4095 ? 4095 : v;
}

// Entropy-coded bits: 0xFF00 is a data 0xFF, any other 0xFF xx is a
// marker, after which zeros are supplied.
class BitReader {
public:
  void Start(TvlStream* Source) {
    FSource = Source;
    FBits = 0;
    FCount = 0;
    FPadded = 0;
    FMarker = -1;
  }
  void Fill() {
    while (FCount <= 56) {
      int b = 0;
      if (FMarker < 0) {
        b = FSource->ReadByte();
        if (b == 0xFF) {
          int m = FSource->ReadByte();
          while (m == 0xFF) m = FSource->ReadByte();
          if (m != 0) {
            FMarker = m < 0 ? kEOI : m;
            b = 0;
          }
        } else if (b < 0) {
          FMarker = kEOI;
          b = 0;
        }
      }
      if (FMarker >= 0) FPadded += 8;
      FBits |= static_cast<uint64_t>(b) << (56 - FCount);
      FCount += 8;
    }
  }
  uint32_t Peek16() {
    if (FCount < 16) Fill();
    return static_cast<uint32_t>(FBits >> 48);
  }
  // At least 32 bits buffered: a code and its magnitude bits need no refill.
  void Ensure32() {
    if (FCount < 32) Fill();
  }
  // The next kFast bits (after Ensure32).
  uint32_t PeekFast() const { return static_cast<uint32_t>(FBits >> (64 - Huffman::kFast)); }
  void Skip(int N) {
    FBits <<= N;
    FCount -= N;
  }
  int Bits(int N) {  // N in 1..16
    if (FCount < N) Fill();
    int v = static_cast<int>(FBits >> (64 - N));
    Skip(N);
    return v;
  }
  int Bit() { return Bits(1); }
  int Decode(const Huffman& H) {
    uint32_t peek = Peek16();
    uint16_t f = H.Fast[peek >> (16 - Huffman::kFast)];
    if (f) {
      Skip(f >> 8);
      return f & 0xFF;
    }
    for (int len = Huffman::kFast + 1; len <= 16; ++len) {
      if (static_cast<int32_t>(peek) <= H.MaxCode[len]) {
        int code = static_cast<int>(peek >> (16 - len));
        Skip(len);
        int idx = code + H.Offset[len];
        return idx >= 0 && idx < 256 ? H.Values[idx] : 0;
      }
    }
    Skip(16);  // not a code: skipped, read as zero
    return 0;
  }
  // The signed value of an S-bit magnitude category.
  int Receive(int S) {
    if (S == 0) return 0;
    if (S > 16) S = 16;
    int v = Bits(S);
    return v < (1 << (S - 1)) ? v - (1 << S) + 1 : v;
  }
  // True when decoding has used bits beyond the data before a marker.
  bool Overrun() const { return FPadded > FCount; }
  // The marker that ended the bits (-1 none yet).
  int Marker() const { return FMarker; }
  void ClearMarker() { FMarker = -1; }
  // Drops buffered bits (before a restart or the next scan's header).
  void Align() {
    FBits = 0;
    FCount = 0;
    FPadded = 0;
  }

private:
  TvlStream* FSource = nullptr;
  uint64_t FBits = 0;
  int FCount = 0;
  int FPadded = 0;
  int FMarker = -1;
};

}  // namespace

struct TvlDCTStream::State {
  TvlStream* Src = nullptr;
  int ColorTransform = -1;
  bool Progressive = false;
  bool Streaming = false;  // one sequential scan with every component
  bool Failed = true;
  int Width = 0, Height = 0, NComp = 0;
  int HMax = 1, VMax = 1, McusX = 0, McusY = 0, McuRowsKept = 0;
  int OutHeight = 0;
  // Lines of the image that the data of a scan laying down DC values
  // (baseline, or the first DC pass of progressive data) has reached: rows
  // below were never coded, and a frame may claim far more than it holds.
  int DataLines = 0;
  Component Comp[4];
  uint16_t Quant[4][64] = {};  // natural order
  Huffman Dc[4], Ac[4];
  int RestartInterval = 0;
  bool JFIF = false, Adobe = false;
  int AdobeTransform = -1;
  // The current scan.
  int ScanComp[4] = {}, ScanCount = 0;
  int Ss = 0, Se = 63, Ah = 0, Al = 0;
  int EobRun = 0;
  BitReader In;
  bool EntropyEnded = false;
  int NextRst = 0;
  int McusToRestart = 0;
  // Output.
  int McuRow = 0;       // next MCU row to decode or transform
  int LineInRow = 0;    // next line of the current MCU row
  int LinesInRow = 0;   // lines of the current MCU row available
  int Y = 0;            // output rows delivered
  std::vector<uint8_t> Line;
  size_t LinePos = 0;
  int32_t Block[64];
  // YCbCr to RGB, 16.16 fixed point.
  int CrR[256], CbB[256], CrG[256], CbG[256];

  int ReadU8() {
    int b = Src->ReadByte();
    return b;
  }
  int ReadU16() {
    int a = Src->ReadByte(), b = Src->ReadByte();
    return a < 0 || b < 0 ? -1 : (a << 8) | b;
  }
  // The payload of a marker segment; false when it is cut short.
  bool ReadSegment(std::vector<uint8_t>& Data) {
    int len = ReadU16();
    if (len < 2) return false;
    Data.resize(static_cast<size_t>(len - 2));
    return Src->ReadBuffer(Data.data(), Data.size()) == Data.size();
  }
  // The next marker code outside entropy-coded data; -1 at the end.
  int NextMarker() {
    int b = Src->ReadByte();
    for (;;) {
      while (b >= 0 && b != 0xFF) b = Src->ReadByte();
      if (b < 0) return -1;
      while (b == 0xFF) b = Src->ReadByte();
      if (b < 0) return -1;
      if (b != 0) return b;
      b = Src->ReadByte();
    }
  }

  bool ReadFrame(const std::vector<uint8_t>& D, bool IsProgressive);
  bool ReadHuffman(const std::vector<uint8_t>& D);
  bool ReadQuant(const std::vector<uint8_t>& D);
  bool ReadScanHeader(const std::vector<uint8_t>& D);
  // Reads markers up to the next SOS; false at EOI, an unsupported marker
  // or the end of the input.
  bool ReadToScan(int Marker);
  bool Start();
  void SetupOutput();
  bool AllocateCoefficients();

  // Entropy decoding.
  bool Restart();
  // One sequential block: each coefficient goes to P(natural index, value);
  // true when some AC coefficient was coded.
  template <class Put>
  bool DecodeBlock(Component& C, Put&& P);
  void DecodeBaselineBlock(Component& C, int16_t* Coef);
  void DecodeDCFirst(Component& C, int16_t* Coef);
  void DecodeDCRefine(int16_t* Coef);
  void DecodeACFirst(const Component& C, int16_t* Coef);
  void DecodeACRefine(const Component& C, int16_t* Coef);
  bool DecodeMcuRowStreaming();
  // Decodes one whole scan into the coefficient buffers.
  void DecodeScan();
  void TransformMcuRow(int Row);
  void EmitLine(int LineInMcuRow);
};

bool TvlDCTStream::State::ReadFrame(const std::vector<uint8_t>& D, bool IsProgressive) {
  if (D.size() < 6 || NComp) return false;
  if (D[0] != 8) return false;
  Height = (D[1] << 8) | D[2];
  Width = (D[3] << 8) | D[4];
  NComp = D[5];
  if (NComp < 1 || NComp > 4 || D.size() < 6 + 3 * static_cast<size_t>(NComp)) return false;
  if (Width == 0 || Height == 0) return false;
  Progressive = IsProgressive;
  HMax = VMax = 1;
  for (int i = 0; i < NComp; ++i) {
    Component& c = Comp[i];
    c.Id = D[6 + 3 * i];
    c.H = D[7 + 3 * i] >> 4;
    c.V = D[7 + 3 * i] & 15;
    c.Tq = D[8 + 3 * i] & 3;
    if (NComp == 1) c.H = c.V = 1;
    if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4) return false;
    HMax = std::max(HMax, c.H);
    VMax = std::max(VMax, c.V);
  }
  McusX = (Width + 8 * HMax - 1) / (8 * HMax);
  McusY = (Height + 8 * VMax - 1) / (8 * VMax);
  for (int i = 0; i < NComp; ++i) {
    Component& c = Comp[i];
    c.BlocksW = McusX * c.H;
    c.BlocksH = McusY * c.V;
    int w = (Width * c.H + HMax - 1) / HMax, h = (Height * c.V + VMax - 1) / VMax;
    c.RealW = (w + 7) / 8;
    c.RealH = (h + 7) / 8;
  }
  return true;
}

bool TvlDCTStream::State::ReadHuffman(const std::vector<uint8_t>& D) {
  size_t p = 0;
  while (p + 17 <= D.size()) {
    int tc = D[p] >> 4, th = D[p] & 15;
    if (tc > 1 || th > 3) return false;
    const uint8_t* counts = &D[p + 1];
    int total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    if (total > 256 || p + 17 + static_cast<size_t>(total) > D.size()) return false;
    if (!(tc ? Ac : Dc)[th].Build(counts, &D[p + 17], total)) return false;
    p += 17 + static_cast<size_t>(total);
  }
  return true;
}

bool TvlDCTStream::State::ReadQuant(const std::vector<uint8_t>& D) {
  size_t p = 0;
  while (p < D.size()) {
    int pq = D[p] >> 4, tq = D[p] & 15;
    if (pq > 1 || tq > 3) return false;
    size_t need = 1 + 64 * (pq + 1);
    if (p + need > D.size()) return false;
    for (int k = 0; k < 64; ++k)
      Quant[tq][kZigZag[k]] = static_cast<uint16_t>(
          pq ? (D[p + 1 + 2 * k] << 8) | D[p + 2 + 2 * k] : D[p + 1 + k]);
    p += need;
  }
  return true;
}

bool TvlDCTStream::State::ReadScanHeader(const std::vector<uint8_t>& D) {
  if (!NComp || D.empty()) return false;
  int n = D[0];
  if (n < 1 || n > 4 || D.size() < 4 + 2 * static_cast<size_t>(n)) return false;
  ScanCount = n;
  for (int i = 0; i < n; ++i) {
    int id = D[1 + 2 * i], tables = D[2 + 2 * i];
    int found = -1;
    for (int c = 0; c < NComp; ++c)
      if (Comp[c].Id == id) found = c;
    if (found < 0) return false;
    ScanComp[i] = found;
    Comp[found].Td = (tables >> 4) & 3;
    Comp[found].Ta = tables & 3;
  }
  size_t p = 1 + 2 * static_cast<size_t>(n);
  Ss = D[p];
  Se = D[p + 1];
  Ah = D[p + 2] >> 4;
  Al = D[p + 2] & 15;
  if (!Progressive) {
    Ss = 0;
    Se = 63;
    Ah = Al = 0;
  } else {
    if (Ss > 63 || Se > 63 || Ss > Se || Al > 13 || (Ss == 0 && Se != 0) || (Ss > 0 && n != 1))
      return false;
  }
  for (int i = 0; i < n; ++i) Comp[ScanComp[i]].Pred = 0;
  EobRun = 0;
  NextRst = 0;
  McusToRestart = RestartInterval;
  return true;
}

bool TvlDCTStream::State::ReadToScan(int Marker) {
  std::vector<uint8_t> d;
  for (;;) {
    if (Marker < 0) Marker = NextMarker();
    switch (Marker) {
      case -1:
      case kEOI: return false;
      case kSOI: break;
      case kSOF0:
      case kSOF1:
      case kSOF2:
        if (!ReadSegment(d) || !ReadFrame(d, Marker == kSOF2)) return false;
        break;
      case kDHT:
        if (!ReadSegment(d) || !ReadHuffman(d)) return false;
        break;
      case kDQT:
        if (!ReadSegment(d) || !ReadQuant(d)) return false;
        break;
      case kDRI:
        if (!ReadSegment(d) || d.size() != 2) return false;
        RestartInterval = (d[0] << 8) | d[1];
        break;
      case kSOS:
        return ReadSegment(d) && ReadScanHeader(d);
      default:
        if (Marker >= kRST0 && Marker <= kRST0 + 7) break;  // stray restart marker
        if (Marker >= kAPP0 || Marker == 0xFE) {
          if (!ReadSegment(d)) return false;
          if (Marker == kAPP0 && d.size() >= 5 && std::memcmp(d.data(), "JFIF\0", 5) == 0)
            JFIF = true;
          if (Marker == kAPP14 && d.size() >= 12 && std::memcmp(d.data(), "Adobe", 5) == 0) {
            Adobe = true;
            AdobeTransform = d[11];
          }
          break;
        }
        // Arithmetic coding, lossless, hierarchical and anything unknown.
        return false;
    }
    Marker = -1;
  }
}

bool TvlDCTStream::State::AllocateCoefficients() {
  size_t perMcuRow = 0;
  for (int i = 0; i < NComp; ++i)
    perMcuRow += static_cast<size_t>(Comp[i].BlocksW) * Comp[i].V * 64 * sizeof(int16_t);
  size_t rows = std::min<size_t>(static_cast<size_t>(McusY), kMaxCoefficientBytes / perMcuRow);
  if (rows == 0) return false;
  McuRowsKept = static_cast<int>(rows);
  for (int i = 0; i < NComp; ++i) {
    Component& c = Comp[i];
    c.KeptRows = McuRowsKept * c.V;
    c.Coefs.reset(static_cast<int16_t*>(
        std::calloc(static_cast<size_t>(c.BlocksW) * c.KeptRows * 64, sizeof(int16_t))));
    if (!c.Coefs) return false;
  }
  return true;
}

void TvlDCTStream::State::SetupOutput() {
  if (ColorTransform < 0) {
    ColorTransform = 0;
    if (NComp == 3)
      ColorTransform =
          !JFIF && Comp[0].Id == 'R' && Comp[1].Id == 'G' && Comp[2].Id == 'B' ? 0 : 1;
  }
  if (Adobe) ColorTransform = AdobeTransform;
  for (int i = 0; i < 256; ++i) {
    int x = i - 128;
    CrR[i] = (91881 * x + 32768) >> 16;
    CbB[i] = (116130 * x + 32768) >> 16;
    CrG[i] = -46802 * x;
    CbG[i] = -22553 * x + 32768;
  }
  for (int i = 0; i < NComp; ++i) {
    Component& c = Comp[i];
    c.Stride = c.BlocksW * 8;
    c.Samples.assign(static_cast<size_t>(c.Stride) * c.V * 8, 0);
    c.XMap.resize(static_cast<size_t>(Width));
    for (int x = 0; x < Width; ++x) c.XMap[static_cast<size_t>(x)] = x * c.H / HMax;
    if (c.H != HMax) c.Upsampled.assign(static_cast<size_t>(Width), 0);
  }
  Line.assign(static_cast<size_t>(Width) * NComp, 0);
  LinePos = Line.size();
}

bool TvlDCTStream::State::Start() {
  if (!ReadToScan(-1)) return false;
  if (!Quant[0][0] && !Quant[1][0] && !Quant[2][0] && !Quant[3][0]) {
    // No quantisation tables: treat as all ones rather than all zeros.
    for (auto& q : Quant)
      for (auto& v : q) v = 1;
  }
  for (auto& q : Quant)
    for (auto& v : q)
      if (v == 0) v = 1;
  Streaming = !Progressive && (ScanCount == NComp);
  OutHeight = Height;
  SetupOutput();
  In.Start(Src);
  if (Streaming) {
    McuRowsKept = McusY;
    return true;
  }
  if (!AllocateCoefficients()) return false;
  // Every scan up to EOI into the coefficient buffers.
  for (;;) {
    DecodeScan();
    // A scan left early (rows beyond the buffers, a failed restart) is
    // skipped up to the next marker that is not a restart.
    int m = In.Marker();
    In.Align();
    In.ClearMarker();
    if (m < 0) m = NextMarker();
    while (m >= kRST0 && m <= kRST0 + 7) m = NextMarker();
    if (m < 0 || m == kEOI) break;
    if (!ReadToScan(m)) break;
    In.Start(Src);
  }
  OutHeight = std::min({Height, McuRowsKept * 8 * VMax, DataLines});
  return OutHeight > 0;
}

bool TvlDCTStream::State::Restart() {
  In.Align();
  int m = In.Marker();
  if (m < 0) m = NextMarker();
  In.ClearMarker();
  if (m != kRST0 + NextRst) {
    EntropyEnded = true;
    return false;
  }
  NextRst = (NextRst + 1) & 7;
  for (int i = 0; i < NComp; ++i) Comp[i].Pred = 0;
  EobRun = 0;
  McusToRestart = RestartInterval;
  return true;
}

template <class Put>
inline bool TvlDCTStream::State::DecodeBlock(Component& C, Put&& P) {
  In.Ensure32();
  int s = In.Decode(Dc[C.Td]);
  C.Pred += In.Receive(s);
  C.Pred = std::clamp(C.Pred, -32768, 32767);
  P(0, C.Pred);
  const Huffman& ac = Ac[C.Ta];
  bool any = false;
  for (int k = 1; k < 64;) {
    In.Ensure32();
    const Huffman::Coefficient& f = ac.FastAc[In.PeekFast()];
    if (f.Length) {
      In.Skip(f.Length);
      k += f.Run;
      if (k < 64) P(kZigZag[k], f.Value);
      any = true;
      ++k;
      continue;
    }
    int rs = In.Decode(ac);
    int r = rs >> 4, sz = rs & 15;
    if (sz) {
      k += r;
      int v = In.Receive(sz);
      if (k < 64) P(kZigZag[k], v);
      any = true;
      ++k;
    } else {
      if (r != 15) break;
      k += 16;
    }
  }
  return any;
}

void TvlDCTStream::State::DecodeBaselineBlock(Component& C, int16_t* Coef) {
  DecodeBlock(C, [Coef](int N, int V) { Coef[N] = static_cast<int16_t>(V); });
}

void TvlDCTStream::State::DecodeDCFirst(Component& C, int16_t* Coef) {
  int s = In.Decode(Dc[C.Td]);
  C.Pred += In.Receive(s);
  C.Pred = std::clamp(C.Pred, -32768, 32767);
  Coef[0] = static_cast<int16_t>(static_cast<uint32_t>(C.Pred) << Al);
}

void TvlDCTStream::State::DecodeDCRefine(int16_t* Coef) {
  if (In.Bit()) Coef[0] = static_cast<int16_t>(Coef[0] | (1 << Al));
}

void TvlDCTStream::State::DecodeACFirst(const Component& C, int16_t* Coef) {
  if (EobRun > 0) {
    --EobRun;
    return;
  }
  const Huffman& ac = Ac[C.Ta];
  for (int k = Ss; k <= Se;) {
    int rs = In.Decode(ac);
    int r = rs >> 4, s = rs & 15;
    if (s) {
      k += r;
      int v = In.Receive(s);
      if (k <= Se) Coef[kZigZag[k]] = static_cast<int16_t>(static_cast<uint32_t>(v) << Al);
      ++k;
    } else if (r == 15) {
      k += 16;
    } else {
      EobRun = (1 << r) - 1;
      if (r) EobRun += In.Bits(r);
      break;
    }
  }
}

void TvlDCTStream::State::DecodeACRefine(const Component& C, int16_t* Coef) {
  const int p1 = 1 << Al, m1 = -(1 << Al);
  const Huffman& ac = Ac[C.Ta];
  auto refine = [&](int16_t& c) {
    if (In.Bit() && (c & p1) == 0) c = static_cast<int16_t>(c + (c >= 0 ? p1 : m1));
  };
  int k = Ss;
  if (EobRun == 0) {
    for (; k <= Se; ++k) {
      int rs = In.Decode(ac);
      int r = rs >> 4, s = rs & 15;
      int value = 0;
      if (s) {
        value = In.Bit() ? p1 : m1;
      } else if (r != 15) {
        EobRun = 1 << r;
        if (r) EobRun += In.Bits(r);
        break;
      }
      // Skip r zero-history coefficients, refining the nonzero ones passed.
      while (k <= Se) {
        int16_t& c = Coef[kZigZag[k]];
        if (c != 0) {
          refine(c);
        } else {
          if (r == 0) break;
          --r;
        }
        ++k;
      }
      if (value && k <= Se) Coef[kZigZag[k]] = static_cast<int16_t>(value);
    }
  }
  if (EobRun > 0) {
    for (; k <= Se; ++k) {
      int16_t& c = Coef[kZigZag[k]];
      if (c != 0) refine(c);
    }
    --EobRun;
  }
}

void TvlDCTStream::State::DecodeScan() {
  EntropyEnded = false;
  auto block = [&](Component& c, int bx, int by) -> int16_t* {
    return c.Coefs.get() + (static_cast<size_t>(by) * c.BlocksW + bx) * 64;
  };
  auto decode = [&](Component& c, int16_t* coef) {
    if (!Progressive)
      DecodeBaselineBlock(c, coef);
    else if (Ss == 0)
      Ah == 0 ? DecodeDCFirst(c, coef) : DecodeDCRefine(coef);
    else
      Ah == 0 ? DecodeACFirst(c, coef) : DecodeACRefine(c, coef);
  };
  auto beforeMcu = [&]() -> bool {
    if (RestartInterval) {
      if (McusToRestart == 0 && !Restart()) return false;
      --McusToRestart;
    }
    return true;
  };
  // Every block of such a scan costs at least one bit, so the lines it
  // reaches are bounded by its data.
  const bool laysDC = !Progressive || (Ss == 0 && Ah == 0);
  auto reached = [&](int Lines) {
    if (laysDC) DataLines = std::max(DataLines, std::min(Lines, Height));
  };
  if (ScanCount == 1) {
    // Non-interleaved: the component's own blocks, one per MCU.
    Component& c = Comp[ScanComp[0]];
    int rows = std::min(c.RealH, c.KeptRows);
    for (int by = 0; by < rows; ++by) {
      for (int bx = 0; bx < c.RealW; ++bx) {
        if (!beforeMcu()) return;
        decode(c, block(c, bx, by));
        if (bx == 0) reached(static_cast<int>((int64_t{by} + 1) * 8 * VMax / c.V));
      }
      if (In.Overrun()) return;
    }
    return;
  }
  for (int my = 0; my < McuRowsKept; ++my) {
    for (int mx = 0; mx < McusX; ++mx) {
      if (!beforeMcu()) return;
      for (int i = 0; i < ScanCount; ++i) {
        Component& c = Comp[ScanComp[i]];
        for (int v = 0; v < c.V; ++v)
          for (int h = 0; h < c.H; ++h) decode(c, block(c, mx * c.H + h, my * c.V + v));
      }
      if (mx == 0) reached((my + 1) * 8 * VMax);
    }
    if (In.Overrun()) return;
  }
}

bool TvlDCTStream::State::DecodeMcuRowStreaming() {
  if (EntropyEnded || McuRow >= McusY) return false;
  for (int mx = 0; mx < McusX; ++mx) {
    if (RestartInterval) {
      if (McusToRestart == 0 && !Restart()) return mx > 0;
      --McusToRestart;
    }
    for (int i = 0; i < ScanCount; ++i) {
      Component& c = Comp[ScanComp[i]];
      const uint16_t* q = Quant[c.Tq];
      for (int v = 0; v < c.V; ++v)
        for (int h = 0; h < c.H; ++h) {
          uint8_t* out = c.Samples.data() + static_cast<size_t>(v) * 8 * c.Stride + (mx * c.H + h) * 8;
          std::memset(Block, 0, sizeof Block);
          int32_t* b = Block;
          if (DecodeBlock(c, [b, q](int N, int V) { b[N] = Dequantise(V, q[N]); }))
            InverseDCT(Block, out, c.Stride);
          else
            FillBlock(out, c.Stride, DCOnlySample(Block[0]));
        }
    }
  }
  if (In.Overrun()) EntropyEnded = true;
  return true;
}

void TvlDCTStream::State::TransformMcuRow(int Row) {
  for (int i = 0; i < NComp; ++i) {
    Component& c = Comp[i];
    const uint16_t* q = Quant[c.Tq];
    for (int v = 0; v < c.V; ++v) {
      const int16_t* coefRow =
          c.Coefs.get() + (static_cast<size_t>(Row) * c.V + v) * c.BlocksW * 64;
      for (int bx = 0; bx < c.BlocksW; ++bx) {
        const int16_t* coef = coefRow + static_cast<size_t>(bx) * 64;
        uint8_t* out = c.Samples.data() + static_cast<size_t>(v) * 8 * c.Stride + bx * 8;
        int ac = 0;
        for (int k = 1; k < 64; ++k) ac |= coef[k];
        if (ac == 0) {
          FillBlock(out, c.Stride, DCOnlySample(Dequantise(coef[0], q[0])));
          continue;
        }
        for (int k = 0; k < 64; ++k) Block[k] = Dequantise(coef[k], q[k]);
        InverseDCT(Block, out, c.Stride);
      }
    }
  }
}

void TvlDCTStream::State::EmitLine(int L) {
  // Each component's samples for the line, at full width.
  const uint8_t* rows[4];
  const int w = Width;
  for (int i = 0; i < NComp; ++i) {
    Component& c = Comp[i];
    const uint8_t* row = c.Samples.data() + static_cast<size_t>(L * c.V / VMax) * c.Stride;
    if (c.H == HMax) {
      rows[i] = row;
      continue;
    }
    uint8_t* up = c.Upsampled.data();
    if (HMax == 2 * c.H) {
      for (int x = 0; x + 1 < w; x += 2) up[x] = up[x + 1] = row[x >> 1];
      if (w & 1) up[w - 1] = row[(w - 1) >> 1];
    } else {
      for (int x = 0; x < w; ++x) up[x] = row[c.XMap[static_cast<size_t>(x)]];
    }
    rows[i] = up;
  }
  uint8_t* out = Line.data();
  if (NComp == 1) {
    std::memcpy(out, rows[0], static_cast<size_t>(w));
  } else if (NComp == 3 && ColorTransform != 0) {
    const uint8_t *Y = rows[0], *Cb = rows[1], *Cr = rows[2];
    for (int x = 0; x < w; ++x, out += 3) {
      const int y = Y[x], cb = Cb[x], cr = Cr[x];
      out[0] = Clamp(y + CrR[cr]);
      out[1] = Clamp(y + ((CbG[cb] + CrG[cr]) >> 16));
      out[2] = Clamp(y + CbB[cb]);
    }
  } else if (NComp == 4 && ColorTransform != 0) {
    const uint8_t *Y = rows[0], *Cb = rows[1], *Cr = rows[2], *K = rows[3];
    for (int x = 0; x < w; ++x, out += 4) {
      const int y = Y[x], cb = Cb[x], cr = Cr[x];
      out[0] = static_cast<uint8_t>(255 - Clamp(y + CrR[cr]));
      out[1] = static_cast<uint8_t>(255 - Clamp(y + ((CbG[cb] + CrG[cr]) >> 16)));
      out[2] = static_cast<uint8_t>(255 - Clamp(y + CbB[cb]));
      out[3] = K[x];
    }
  } else {
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < NComp; ++i) *out++ = rows[i][x];
  }
  LinePos = 0;
}

TvlDCTStream::TvlDCTStream(TvlStream* Source, bool OwnsSource, int ColorTransform)
    : TvlFilterStream(Source, OwnsSource), FColorTransform(ColorTransform) {}

TvlDCTStream::~TvlDCTStream() = default;

int TvlDCTStream::ImageWidth() const { return FState && !FState->Failed ? FState->Width : 0; }
int TvlDCTStream::ImageHeight() const { return FState && !FState->Failed ? FState->Height : 0; }
int TvlDCTStream::ImageComponents() const {
  return FState && !FState->Failed ? FState->NComp : 0;
}

void TvlDCTStream::ResetDecoder() {
  FState = std::make_unique<State>();
  FState->Src = FSource;
  FState->ColorTransform = FColorTransform;
  FState->Failed = !FState->Start();
}

void TvlDCTStream::ReleaseDecoder() { FState.reset(); }

size_t TvlDCTStream::Decode(uint8_t* Out, size_t Capacity) {
  State* s = FState.get();
  if (!s || s->Failed) return 0;
  size_t done = 0;
  while (done < Capacity) {
    if (s->LinePos == s->Line.size()) {
      if (s->Y >= s->OutHeight) break;
      if (s->LineInRow == s->LinesInRow) {
        if (s->Streaming) {
          if (!s->DecodeMcuRowStreaming()) {
            s->OutHeight = s->Y;
            break;
          }
        } else {
          s->TransformMcuRow(s->McuRow);
        }
        ++s->McuRow;
        s->LineInRow = 0;
        s->LinesInRow = 8 * s->VMax;
      }
      s->EmitLine(s->LineInRow++);
      ++s->Y;
    }
    size_t n = std::min(Capacity - done, s->Line.size() - s->LinePos);
    std::memcpy(Out + done, s->Line.data() + s->LinePos, n);
    s->LinePos += n;
    done += n;
  }
  return done;
}
