// Hash and cipher primitives: MD5 (RFC 1321), RC4, AES-128 and AES-256 in
// CBC mode (FIPS 197) and SHA-256/384/512 (FIPS 180-4), as the standard
// security handler uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vlBase.h"

using TvlMD5Digest = std::array<uint8_t, 16>;

class TvlMD5 {
public:
  TvlMD5();
  void Update(const void* Data, size_t Count);
  void Update(std::string_view S) { Update(S.data(), S.size()); }
  TvlMD5Digest Final();
  static TvlMD5Digest Hash(std::string_view S);

private:
  void Block(const uint8_t* P);
  uint32_t FState[4];
  uint64_t FLength = 0;
  uint8_t FBuffer[64];
  size_t FFill = 0;
};

class TvlRC4 {
public:
  // Raises ExInvalidKeyLen for a key shorter than 1 or longer than 256 bytes.
  TvlRC4(const uint8_t* Key, size_t Length);
  void Apply(uint8_t* Data, size_t Count);
  static AnsiString Apply(std::string_view Key, std::string_view Data);

private:
  uint8_t FS[256];
  uint8_t FI = 0, FJ = 0;
};

// AES-128 CBC decryption: the first 16 bytes are the IV, PKCS#5 padding is
// removed when it is well formed. Data shorter than one block gives nothing.
AnsiString AES128DecryptCBC(const uint8_t Key[16], std::string_view Data);
// For tests and writing: CBC encryption with the given IV and PKCS#5 padding;
// the IV is put first.
AnsiString AES128EncryptCBC(const uint8_t Key[16], const uint8_t IV[16], std::string_view Data);

// AES with a 16- or 32-byte key (anything else gives nothing). CBC
// decryption takes the IV from the first 16 bytes; Unpad removes a
// well-formed PKCS#5 padding. Encryption puts the IV first; without Pad the
// data is cut to whole blocks.
AnsiString AESDecryptCBC(std::string_view Key, std::string_view Data, bool Unpad);
AnsiString AESEncryptCBC(std::string_view Key, const uint8_t IV[16], std::string_view Data, bool Pad);
// Each whole 16-byte block deciphered on its own (ECB).
AnsiString AESDecryptBlocks(std::string_view Key, std::string_view Data);

AnsiString SHA256(std::string_view Data);
AnsiString SHA384(std::string_view Data);
AnsiString SHA512(std::string_view Data);
