// The hash and cipher primitives under the standard security handler.
#include "pdf/security/Crypto.h"

#include <algorithm>
#include <cstring>

#include "pdf/core/PDModelException.h"

// ---- MD5 (RFC 1321) ----

namespace {

// Left-rotation amount for each of the 64 steps in Block, four per group repeating within each
// 16-step round.
constexpr uint32_t kMD5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// One value is added into each step i of Block, alongside the message word and the round function.
constexpr uint32_t kMD5Table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t Rotl(uint32_t X, uint32_t N) { return (X << N) | (X >> (32 - N)); }

}  // namespace

TvlMD5::TvlMD5() : FState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, FBuffer{} {}

void TvlMD5::Block(const uint8_t* P) {
  // Message words are read little-endian: bytes 01 02 03 04 give 0x04030201.
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(P[i * 4]) | uint32_t(P[i * 4 + 1]) << 8 | uint32_t(P[i * 4 + 2]) << 16 |
           uint32_t(P[i * 4 + 3]) << 24;
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  // Four rounds of 16 steps, each with its own mixing function and message-word order g. Step 17
  // uses word 86 & 15 = 6, step 33 uses word 104 & 15 = 8, and step 50 uses word 350 & 15 = 14.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The registers rotate so the new value lands in b and the old d becomes a.
    uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kMD5Table[i] + m[g], kMD5Shift[i]);
    a = t;
  }
  // Adding the block's result into the chaining state makes each block depend on all blocks before
  // it.
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TvlMD5::Update(const void* Data, size_t Count) {
  const auto* p = static_cast<const uint8_t*>(Data);
  // This counts bytes from every call, including the padding that Final adds, which is why Final
  // reads the length first.
  FLength += Count;
  while (Count > 0) {
    size_t n = std::min(Count, 64 - FFill);
    std::memcpy(FBuffer + FFill, p, n);
    FFill += n;
    p += n;
    Count -= n;
    // Each full 64-byte buffer is compressed at once; a partial one waits for more data or for
    // Final.
    if (FFill == 64) {
      Block(FBuffer);
      FFill = 0;
    }
  }
}

TvlMD5Digest TvlMD5::Final() {
  // The bit count is taken before padding, since the padding Updates below also raise FLength.
  uint64_t bits = FLength * 8;
  uint8_t pad = 0x80;
  Update(&pad, 1);
  pad = 0;
  while (FFill != 56) Update(&pad, 1);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (8 * i));
  // The bit length goes in little-endian, filling the block to 64 so Update compresses it.
  Update(len, 8);
  TvlMD5Digest out;
  // The digest is the four state words, each written little-endian.
  for (int i = 0; i < 16; ++i) out[i] = uint8_t(FState[i / 4] >> (8 * (i % 4)));
  return out;
}

TvlMD5Digest TvlMD5::Hash(std::string_view S) {
  TvlMD5 m;
  m.Update(S);
  return m.Final();
}

// ---- RC4 ----

TvlRC4::TvlRC4(const uint8_t* Key, size_t Length) {
  // RC4 accepts keys of 1 to 256 bytes; anything else throws before the state is touched.
  if (Length < 1 || Length > 256) throw ExInvalidKeyLen();
  for (int i = 0; i < 256; ++i) FS[i] = uint8_t(i);
  uint8_t j = 0;
  // In key scheduling, j wraps modulo 256 through the uint8_t casts and a short key repeats. A
  // 5-byte key is used 51 times in full and then once more for its first byte.
  for (int i = 0; i < 256; ++i) {
    j = uint8_t(j + FS[i] + Key[i % Length]);
    std::swap(FS[i], FS[j]);
  }
}

// FI, FJ and FS persist across calls, so applying to two buffers in turn gives the same bytes as
// one call on both joined.
void TvlRC4::Apply(uint8_t* Data, size_t Count) {
  for (size_t k = 0; k < Count; ++k) {
    FI = uint8_t(FI + 1);
    FJ = uint8_t(FJ + FS[FI]);
    std::swap(FS[FI], FS[FJ]);
    Data[k] ^= FS[uint8_t(FS[FI] + FS[FJ])];
  }
}

// Each call starts a fresh state. The same call both encrypts and decrypts, since it XORs with the
// keystream.
AnsiString TvlRC4::Apply(std::string_view Key, std::string_view Data) {
  TvlRC4 rc4(reinterpret_cast<const uint8_t*>(Key.data()), Key.size());
  AnsiString out(Data);
  rc4.Apply(reinterpret_cast<uint8_t*>(out.data()), out.size());
  return out;
}

// ---- AES-128 (FIPS 197) ----

namespace {

struct TvlAESTables {
  uint8_t S[256], Inv[256];
  TvlAESTables() {
    // The S-box from the multiplicative inverse in GF(2^8) and the affine map.
    uint8_t p = 1, q = 1;
    do {
      p = uint8_t(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));
      q ^= uint8_t(q << 1);
      q ^= uint8_t(q << 2);
      q ^= uint8_t(q << 4);
      if (q & 0x80) q ^= 0x09;
      uint8_t x = uint8_t(q ^ Rot(q, 1) ^ Rot(q, 2) ^ Rot(q, 3) ^ Rot(q, 4));
      S[p] = x ^ 0x63;
    } while (p != 1);
    // Zero is not visited by the loop, so its entry is set directly.
    S[0] = 0x63;
    // Inv holds the inverse mapping, which relies on S being a permutation of 0..255.
    for (int i = 0; i < 256; ++i) Inv[S[i]] = uint8_t(i);
  }
  static uint8_t Rot(uint8_t X, int N) { return uint8_t((X << N) | (X >> (8 - N))); }
};

// The table is built once on first use; the function-local static makes that initialization
// thread-safe.
const TvlAESTables& AES() {
  static const TvlAESTables t;
  return t;
}

// Multiplication by 2 in GF(2^8): a shift, reduced by 0x1B when the top bit falls out.
inline uint8_t XTime(uint8_t X) { return uint8_t((X << 1) ^ (X & 0x80 ? 0x1B : 0)); }

// Shift-and-add multiply: Mul(A, 3) adds A for bit 0, then XTime(A) for bit 1, giving XTime(A) ^
// A.
uint8_t Mul(uint8_t A, uint8_t B) {
  uint8_t r = 0;
  while (B) {
    if (B & 1) r ^= A;
    A = XTime(A);
    B >>= 1;
  }
  return r;
}

// The round keys of a 16- or 32-byte key: 11 or 15 of 16 bytes each.
struct TvlAESKey {
  // 240 bytes hold the 15 round keys of a 32-byte key; a 16-byte key uses the first 176.
  uint8_t W[240];
  int Rounds;
};

TvlAESKey ExpandKey(const uint8_t* Key, size_t Length) {
  const auto& t = AES();
  TvlAESKey k;
  // Any length other than 32 is expanded as a 16-byte key, so callers check the length first. nk 4
  // gives 10 rounds and nk 8 gives 14.
  const int nk = Length == 32 ? 8 : 4;
  k.Rounds = nk + 6;
  const int total = 16 * (k.Rounds + 1);
  std::memcpy(k.W, Key, size_t(nk) * 4);
  uint8_t rcon = 1;
  for (int i = nk * 4; i < total; i += 4) {
    uint8_t tmp[4] = {k.W[i - 4], k.W[i - 3], k.W[i - 2], k.W[i - 1]};
    // The first word of each key-sized group is rotated, substituted and mixed with rcon. rcon
    // doubles each time (1, 2, 4 and so on), with XTime turning 0x80 into 0x1B.
    if ((i / 4) % nk == 0) {
      uint8_t f = tmp[0];
      tmp[0] = uint8_t(t.S[tmp[1]] ^ rcon);
      tmp[1] = t.S[tmp[2]];
      tmp[2] = t.S[tmp[3]];
      tmp[3] = t.S[f];
      rcon = XTime(rcon);
    } else if (nk == 8 && (i / 4) % nk == 4) {
      for (uint8_t& b : tmp) b = t.S[b];
    }
    // Each new word is the word one key length back, XOR the transformed previous word.
    for (int j = 0; j < 4; ++j) k.W[i + j] = k.W[i - nk * 4 + j] ^ tmp[j];
  }
  return k;
}

void AddRoundKey(uint8_t* B, const uint8_t* K) {
  for (int i = 0; i < 16; ++i) B[i] ^= K[i];
}

void EncryptBlock(const TvlAESKey& K, uint8_t* B) {
  const auto& t = AES();
  const uint8_t* W = K.W;
  const int last = K.Rounds;
  AddRoundKey(B, W);
  for (int round = 1; round <= last; ++round) {
    uint8_t s[16];
    // SubBytes and ShiftRows are done together. The state is column-major, with byte c*4+r being
    // row r of column c.
    for (int i = 0; i < 16; ++i) s[i] = t.S[B[i]];
    // Row r of column c moves to column c - r.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) B[c * 4 + r] = s[((c + r) % 4) * 4 + r];
    // The last round skips MixColumns.
    if (round != last) {
      for (int c = 0; c < 4; ++c) {
        uint8_t* col = B + c * 4;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = uint8_t(Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3);
        col[1] = uint8_t(a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3);
        col[2] = uint8_t(a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3));
        col[3] = uint8_t(Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2));
      }
    }
    AddRoundKey(B, W + round * 16);
  }
}

void DecryptBlock(const TvlAESKey& K, uint8_t* B) {
  const auto& t = AES();
  const uint8_t* W = K.W;
  AddRoundKey(B, W + 16 * K.Rounds);
  // Rounds run backwards, each undoing ShiftRows and SubBytes, then the round key, then MixColumns
  // except after round 0. Round 0's key W undoes the first AddRoundKey of encryption.
  for (int round = K.Rounds - 1; round >= 0; --round) {
    uint8_t s[16];
    std::memcpy(s, B, 16);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) B[((c + r) % 4) * 4 + r] = t.Inv[s[c * 4 + r]];
    AddRoundKey(B, W + round * 16);
    if (round != 0) {
      for (int c = 0; c < 4; ++c) {
        uint8_t* col = B + c * 4;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = uint8_t(Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9));
        col[1] = uint8_t(Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13));
        col[2] = uint8_t(Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11));
        col[3] = uint8_t(Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14));
      }
    }
  }
}

}  // namespace

AnsiString AESDecryptCBC(std::string_view Key, std::string_view Data, bool Unpad) {
  // At least 32 bytes are needed, the IV plus one block; shorter data or a key of another length
  // gives an empty result.
  if (Data.size() < 32 || (Key.size() != 16 && Key.size() != 32)) return {};
  const TvlAESKey w = ExpandKey(reinterpret_cast<const uint8_t*>(Key.data()), Key.size());
  uint8_t prev[16];
  std::memcpy(prev, Data.data(), 16);
  // For example, 50 bytes give (50 - 16) / 16 = 2 blocks and 32 bytes of output; the last 2 bytes
  // are ignored.
  size_t blocks = (Data.size() - 16) / 16;  // a partial last block is dropped
  AnsiString out(blocks * 16, '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  const auto* in = reinterpret_cast<const uint8_t*>(Data.data()) + 16;
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t blk[16];
    std::memcpy(blk, in + b * 16, 16);
    DecryptBlock(w, blk);
    for (int i = 0; i < 16; ++i) o[b * 16 + i] = blk[i] ^ prev[i];
    // The chaining value is the ciphertext block just used, read from the input rather than from
    // blk, which now holds plain bytes.
    std::memcpy(prev, in + b * 16, 16);
  }
  const size_t total = blocks * 16;
  if (!Unpad) return out;
  const uint8_t pad = o[total - 1];
  // Padding is removed only when the last byte n is 1 to 16 and the last n bytes all equal n; for
  // example, an ending of 03 03 03 drops 3 bytes. Otherwise all bytes are returned.
  bool wellFormed = pad >= 1 && pad <= 16;
  for (size_t i = 0; wellFormed && i < pad; ++i) wellFormed = o[total - 1 - i] == pad;
  return AnsiString(out.data(), wellFormed ? total - pad : total);
}

AnsiString AESEncryptCBC(std::string_view Key, const uint8_t IV[16], std::string_view Data, bool Pad) {
  if (Key.size() != 16 && Key.size() != 32) return {};
  const TvlAESKey w = ExpandKey(reinterpret_cast<const uint8_t*>(Key.data()), Key.size());
  AnsiString plain(Data);
  if (Pad) {
    // Padding is always added: 5 bytes get 11 bytes of 0x0B, and 32 bytes get a full block of
    // 0x10.
    const size_t pad = 16 - Data.size() % 16;
    plain.append(pad, char(pad));
  } else {
    plain.resize(plain.size() / 16 * 16);
  }
  // The output starts with the IV, matching what AESDecryptCBC expects.
  AnsiString out(reinterpret_cast<const char*>(IV), 16);
  uint8_t prev[16];
  std::memcpy(prev, IV, 16);
  for (size_t b = 0; b < plain.size(); b += 16) {
    uint8_t blk[16];
    // Each plain block is XORed with the previous cipher block, or with the IV for the first
    // block, before enciphering.
    for (int i = 0; i < 16; ++i) blk[i] = uint8_t(plain[b + i]) ^ prev[i];
    EncryptBlock(w, blk);
    out.append(reinterpret_cast<const char*>(blk), 16);
    std::memcpy(prev, blk, 16);
  }
  return out;
}

AnsiString AESDecryptBlocks(std::string_view Key, std::string_view Data) {
  if (Key.size() != 16 && Key.size() != 32) return {};
  const TvlAESKey w = ExpandKey(reinterpret_cast<const uint8_t*>(Key.data()), Key.size());
  // There is no IV and no chaining; a partial last block is dropped, and data under 16 bytes gives
  // an empty result.
  AnsiString out(Data.substr(0, Data.size() / 16 * 16));
  for (size_t b = 0; b < out.size(); b += 16) DecryptBlock(w, reinterpret_cast<uint8_t*>(out.data()) + b);
  return out;
}

// Always removes well-formed padding.
AnsiString AES128DecryptCBC(const uint8_t Key[16], std::string_view Data) {
  return AESDecryptCBC(std::string_view(reinterpret_cast<const char*>(Key), 16), Data, true);
}

AnsiString AES128EncryptCBC(const uint8_t Key[16], const uint8_t IV[16], std::string_view Data) {
  return AESEncryptCBC(std::string_view(reinterpret_cast<const char*>(Key), 16), IV, Data, true);
}

// ---- SHA-2 (FIPS 180-4) ----

namespace {

template <typename Word>
inline Word Ror(Word X, int N) {
  // N must be between 1 and the word width minus 1, as every traits amount is; 0 would shift by
  // the full width.
  return (X >> N) | (X << (8 * sizeof(Word) - N));
}

// SHA-256 and SHA-512 share their structure: 64 or 80 rounds over blocks of
// 16 big-endian words of 32 or 64 bits, each with its rotation amounts.
struct TvlSha256Traits {
  using Word = uint32_t;
  static constexpr int Rounds = 64;
  // The big sigmas S0 and S1 apply to a and e. The small sigmas s0 and s1 use two rotations, with
  // a right shift as their third value.
  static constexpr int S0[3] = {2, 13, 22}, S1[3] = {6, 11, 25}, s0[3] = {7, 18, 3}, s1[3] = {17, 19, 10};
};
struct TvlSha512Traits {
  using Word = uint64_t;
  static constexpr int Rounds = 80;
  static constexpr int S0[3] = {28, 34, 39}, S1[3] = {14, 18, 41}, s0[3] = {1, 8, 7}, s1[3] = {19, 61, 6};
};

// One constant is added per round of SHA-256.
const uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
// One constant is added per round of SHA-512 and SHA-384.
const uint64_t kSha512K[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

template <typename T>
AnsiString Sha2(std::string_view Data, const typename T::Word (&Init)[8], const typename T::Word* K,
                size_t OutBytes) {
  using Word = typename T::Word;
  constexpr size_t wordBytes = sizeof(Word), block = 16 * wordBytes;
  Word h[8];
  std::memcpy(h, Init, sizeof h);
  AnsiString m(Data);
  // The bit count is taken from the input size, and the length field holds only 64 bits of it.
  const uint64_t bits = uint64_t(Data.size()) * 8;
  m.push_back(char(0x80));
  while (m.size() % block != block - 2 * wordBytes) m.push_back('\0');
  m.append(2 * wordBytes - 8, '\0');
  for (int i = 7; i >= 0; --i) m.push_back(char(bits >> (8 * i)));
  Word w[T::Rounds];
  for (size_t off = 0; off < m.size(); off += block) {
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const uint8_t*>(m.data()) + off + wordBytes * i;
      w[i] = 0;
      // Words are read big-endian.
      for (size_t j = 0; j < wordBytes; ++j) w[i] = Word(w[i] << 8 | p[j]);
    }
    // The schedule extends the 16 block words to one word per round.
    for (int i = 16; i < T::Rounds; ++i) {
      const Word s0 = Ror(w[i - 15], T::s0[0]) ^ Ror(w[i - 15], T::s0[1]) ^ (w[i - 15] >> T::s0[2]);
      const Word s1 = Ror(w[i - 2], T::s1[0]) ^ Ror(w[i - 2], T::s1[1]) ^ (w[i - 2] >> T::s1[2]);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    Word a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < T::Rounds; ++i) {
      const Word t1 = hh + (Ror(e, T::S1[0]) ^ Ror(e, T::S1[1]) ^ Ror(e, T::S1[2])) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      const Word t2 = (Ror(a, T::S0[0]) ^ Ror(a, T::S0[1]) ^ Ror(a, T::S0[2])) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    // Adds the block's result into the chaining values, so each block depends on all before it.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  AnsiString out;
  for (Word v : h)
    for (int i = int(wordBytes) - 1; i >= 0; --i) out.push_back(char(v >> (8 * i)));
  // Output words are written big-endian, and SHA-384 keeps the first 48 of its 64 bytes.
  out.resize(OutBytes);
  return out;
}

}  // namespace

AnsiString SHA256(std::string_view Data) {
  static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  return Sha2<TvlSha256Traits>(Data, init, kSha256K, 32);
}

// Uses the same rounds as SHA-512 with its own starting values, truncated to 48 bytes.
AnsiString SHA384(std::string_view Data) {
  static const uint64_t init[8] = {0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL,
                                   0x152fecd8f70e5939ULL, 0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL,
                                   0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};
  return Sha2<TvlSha512Traits>(Data, init, kSha512K, 48);
}

AnsiString SHA512(std::string_view Data) {
  static const uint64_t init[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                   0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                   0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
  return Sha2<TvlSha512Traits>(Data, init, kSha512K, 64);
}
