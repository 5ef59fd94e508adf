#include "pdf/security/Decrypt.h"

#include <cstring>
#include <vector>

const uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                      0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                      0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                      0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// ---- Key derivation and password checks ----

namespace {

AnsiString DigestBytes(const TvlMD5Digest& D, size_t N) {
  return AnsiString(reinterpret_cast<const char*>(D.data()), std::min<size_t>(N, 16));
}

// Twenty RC4 passes with the key XORed with 0..19 (or 19..0 when Down).
AnsiString Rc4Passes(const AnsiString& Key, AnsiString Data, bool Down) {
  for (int n = 0; n < 20; ++n) {
    int x = Down ? 19 - n : n;
    AnsiString k = Key;
    for (char& c : k) c = char(uint8_t(c) ^ x);
    Data = TvlRC4::Apply(k, Data);
  }
  return Data;
}

AnsiString Padding() { return AnsiString(reinterpret_cast<const char*>(kPasswordPadding), 32); }

}  // namespace

TvlDecrypt::TvlDecrypt(const TvlEncryptionSettings& Settings) : FSettings(Settings) {
  if (FSettings.KeyLength < 5) FSettings.KeyLength = 5;
  if (FSettings.KeyLength > 16) FSettings.KeyLength = 16;
  if (FSettings.Revision < 3) FSettings.KeyLength = 5;
}

AnsiString TvlDecrypt::PadPassword(std::string_view Password) {
  AnsiString p(Password.substr(0, 32));
  p.append(reinterpret_cast<const char*>(kPasswordPadding), 32 - p.size());
  return p;
}

AnsiString TvlDecrypt::ComputeKey(const TvlEncryptionSettings& S, std::string_view Password) {
  TvlMD5 m;
  m.Update(PadPassword(Password));
  m.Update(std::string_view(S.O).substr(0, 32));
  uint32_t p = static_cast<uint32_t>(S.PermissionFlags);
  uint8_t pb[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
  m.Update(pb, 4);
  m.Update(S.FileID);
  if (S.Revision >= 4 && !S.EncryptMetadata) m.Update("\xFF\xFF\xFF\xFF");
  TvlMD5Digest d = m.Final();
  const size_t n = size_t(S.Revision >= 3 ? S.KeyLength : 5);
  if (S.Revision >= 3)
    for (int i = 0; i < 50; ++i) d = TvlMD5::Hash(DigestBytes(d, n));
  return DigestBytes(d, n);
}

AnsiString TvlDecrypt::ComputeU(const TvlEncryptionSettings& S, const AnsiString& Key) {
  if (S.Revision < 3) return TvlRC4::Apply(Key, Padding());
  TvlMD5 m;
  m.Update(Padding());
  m.Update(S.FileID);
  TvlMD5Digest d = m.Final();
  AnsiString u = Rc4Passes(Key, DigestBytes(d, 16), false);
  return u + AnsiString(16, '\0');
}

namespace {

AnsiString OwnerKey(const TvlEncryptionSettings& S, std::string_view Owner) {
  TvlMD5Digest d = TvlMD5::Hash(TvlDecrypt::PadPassword(Owner));
  const size_t n = size_t(S.Revision >= 3 ? S.KeyLength : 5);
  if (S.Revision >= 3)
    for (int i = 0; i < 50; ++i) d = TvlMD5::Hash(DigestBytes(d, 16));
  return DigestBytes(d, n);
}

}  // namespace

AnsiString TvlDecrypt::ComputeO(const TvlEncryptionSettings& S, std::string_view Owner,
                                std::string_view User) {
  AnsiString key = OwnerKey(S, Owner.empty() ? User : Owner);
  AnsiString padded = PadPassword(User);
  return S.Revision < 3 ? TvlRC4::Apply(key, padded) : Rc4Passes(key, padded, false);
}

bool TvlDecrypt::AuthenticateUser(const AnsiString& Password) {
  if (FSettings.U.size() < 16) return false;
  AnsiString key = ComputeKey(FSettings, Password);
  AnsiString u = ComputeU(FSettings, key);
  size_t n = FSettings.Revision < 3 ? 32 : 16;
  if (FSettings.U.size() < n || FSettings.U.compare(0, n, u, 0, n) != 0) return false;
  FKey = key;
  return true;
}

bool TvlDecrypt::AuthenticateOwner(const AnsiString& Password, AnsiString& UserPassword) {
  if (FSettings.O.size() < 32) return false;
  AnsiString key = OwnerKey(FSettings, Password);
  AnsiString o = FSettings.O.substr(0, 32);
  AnsiString padded = FSettings.Revision < 3 ? TvlRC4::Apply(key, o) : Rc4Passes(key, o, true);
  if (!AuthenticateUser(padded)) return false;
  // The user password ends where the padding starts.
  size_t end = padded.find(AnsiString(reinterpret_cast<const char*>(kPasswordPadding), 2));
  UserPassword = padded.substr(0, end);
  return true;
}

bool TvlDecrypt::CheckPassword(TvlEncryptionSettings& Result, const AnsiString& Password) {
  Result = FSettings;
  Result.Level = FSettings.KeyLength > 5 ? el128Bit : el40Bit;
  // Blanks typed around a password are forgiven when the exact text fails.
  size_t b = Password.find_first_not_of(" \t\r\n"), e = Password.find_last_not_of(" \t\r\n");
  const AnsiString trimmed = b == AnsiString::npos ? AnsiString() : Password.substr(b, e - b + 1);
  std::vector<AnsiString> tries = {AnsiString()};
  if (!Password.empty()) tries.push_back(Password);
  if (trimmed != Password && !trimmed.empty()) tries.push_back(trimmed);
  for (size_t t = 0; t < tries.size(); ++t) {
    const AnsiString& pw = tries[t];
    AnsiString user;
    if (AuthenticateUser(pw)) {
      const uint32_t p = static_cast<uint32_t>(FSettings.PermissionFlags);
      TvlUserPermissions perms = kAllPermissions;
      auto drop = [&](int Bit, TvlUserPermissionsType T) {
        if (!(p & (1u << (Bit - 1)))) perms &= uint8_t(~(1u << T));
      };
      drop(3, AllowPrint);
      drop(4, AllowModify);
      drop(5, AllowCopy);
      drop(6, AllowAnnotation);
      if (FSettings.Revision >= 3) {
        drop(9, AllowFormFill);
        drop(10, AllowAccessibility);
        drop(11, AllowDocAssembly);
        drop(12, AllowHighResPrint);
      }
      Result.Enabled = true;
      Result.UserPassword = pw;
      Result.UserPermissions = perms;
      Result.OpenedWithOwnerPassword = 0;
      return true;
    }
    if (t > 0 && AuthenticateOwner(pw, user)) {
      Result.Enabled = true;
      Result.OwnerPassword = pw;
      Result.UserPassword = user;
      Result.UserPermissions = kAllPermissions;
      Result.OpenedWithOwnerPassword = 1;
      return true;
    }
  }
  return false;
}

AnsiString TvlDecrypt::ObjectKey(int32_t Number, int32_t Generation, TvlCryptMethod Method) const {
  TvlMD5 m;
  m.Update(FKey);
  uint8_t b[5] = {uint8_t(Number), uint8_t(Number >> 8), uint8_t(Number >> 16), uint8_t(Generation),
                  uint8_t(Generation >> 8)};
  m.Update(b, 5);
  if (Method == TvlCryptMethod::AESV2) m.Update("sAlT");
  return DigestBytes(m.Final(), FKey.size() + 5);
}

AnsiString TvlDecrypt::DecryptData(std::string_view Data, int32_t Number, int32_t Generation,
                                   TvlCryptMethod Method) const {
  if (Method == TvlCryptMethod::None || FKey.empty()) return AnsiString(Data);
  AnsiString key = ObjectKey(Number, Generation, Method);
  if (Method == TvlCryptMethod::AESV2) {
    if (key.size() != 16) return {};
    return AES128DecryptCBC(reinterpret_cast<const uint8_t*>(key.data()), Data);
  }
  return TvlRC4::Apply(key, Data);
}

AnsiString TvlDecrypt::EncryptData(std::string_view Data, int32_t Number, int32_t Generation,
                                   TvlCryptMethod Method, const uint8_t IV[16]) const {
  if (Method == TvlCryptMethod::None || FKey.empty()) return AnsiString(Data);
  AnsiString key = ObjectKey(Number, Generation, Method);
  if (Method == TvlCryptMethod::AESV2 && key.size() == 16)
    return AES128EncryptCBC(reinterpret_cast<const uint8_t*>(key.data()), IV, Data);
  return TvlRC4::Apply(key, Data);
}
