// The standard security handler: key derivation, password checks and the
// decryption of object data (RC4 revisions 2 to 4, AES-128 for crypt filter
// AESV2, and as our extension AES-256, revisions 5 and 6, crypt filter
// AESV3), on the primitives of Crypto.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/core/PDModelException.h"
#include "pdf/security/Crypto.h"
#include "pdf/security/EncryptionSettings.h"

// The 32-byte password padding of the standard handler.
extern const uint8_t kPasswordPadding[32];

class TvlDecrypt {
public:
  explicit TvlDecrypt(const TvlEncryptionSettings& Settings);
  // Empty password, then Password as user password, then as owner password.
  // On success fills Result and keeps the document key.
  bool CheckPassword(TvlEncryptionSettings& Result, const AnsiString& Password);
  bool AuthenticateUser(const AnsiString& Password);
  // The padded user password recovered from O, when Password is the owner's.
  bool AuthenticateOwner(const AnsiString& Password, AnsiString& UserPassword);

  // Decrypts Data of object Number/Generation with Method.
  AnsiString DecryptData(std::string_view Data, int32_t Number, int32_t Generation,
                         TvlCryptMethod Method) const;
  // The same key schedule enciphers (RC4 is symmetric); AES takes IV.
  AnsiString EncryptData(std::string_view Data, int32_t Number, int32_t Generation,
                         TvlCryptMethod Method, const uint8_t IV[16]) const;
  const AnsiString& DocumentKey() const { return FKey; }

  static AnsiString PadPassword(std::string_view Password);
  // The AES-256 password hash (revision 5: one SHA-256; revision 6: the
  // iterated hash) of a prepared password with an 8-byte salt and, for the
  // owner entries, the 48 bytes of U.
  static AnsiString Hash2B(std::string_view Password, std::string_view Salt, std::string_view UserKey,
                           int Revision);
  // Algorithm steps shared with the writer.
  static AnsiString ComputeKey(const TvlEncryptionSettings& S, std::string_view Password);
  static AnsiString ComputeU(const TvlEncryptionSettings& S, const AnsiString& Key);
  static AnsiString ComputeO(const TvlEncryptionSettings& S, std::string_view Owner,
                             std::string_view User);

private:
  // Revisions 5 and 6: checks Password against U (or O and OE) and
  // recovers the file key from UE (or OE); the Perms entry must agree.
  bool Authenticate256(const AnsiString& Password, bool Owner);
  AnsiString ObjectKey(int32_t Number, int32_t Generation, TvlCryptMethod Method) const;
  TvlEncryptionSettings FSettings;
  AnsiString FKey;
};
