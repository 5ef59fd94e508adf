/*
 * Implements the standard PDF security handler. The constructor normalises the key length, then
 * CheckPassword tries candidate passwords through AuthenticateUser and AuthenticateOwner, and a
 * successful check stores the document key in FKey. Revisions below 5 derive that key from an MD5
 * of the padded password and the dictionary values, then verify it by recomputing U. Revisions 5
 * and 6 hash a prepared password with salts taken from U or O and unwrap the key from UE or OE.
 * DecryptData and EncryptData depend on that stored key: while FKey is empty they return the data
 * unchanged.
 */
#include "pdf/security/Decrypt.h"

#include <cstring>
#include <string>
#include <vector>

// Fills a password out to 32 bytes and is also enciphered or hashed into U. Its first two bytes
// mark where a recovered user password ends.
const uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                      0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                      0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                      0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// ---- Key derivation and password checks ----

namespace {

// Copies at most 16 bytes of a digest, so ObjectKey's request for key length plus 5 yields 16 once
// the key is 11 bytes or longer.
AnsiString DigestBytes(const TvlMD5Digest& D, size_t N) {
  return AnsiString(reinterpret_cast<const char*>(D.data()), std::min<size_t>(N, 16));
}

// Twenty RC4 passes with the key XORed with 0..19 (or 19..0 when Down).
AnsiString Rc4Passes(const AnsiString& Key, AnsiString Data, bool Down) {
  // Each pass re-enciphers the previous output with the key's bytes XORed with the pass number.
  // RC4 under a fixed key undoes itself, so running the keys in reverse order (Down) inverts a
  // forward run; AuthenticateOwner relies on this to read O.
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
  // Revision 5 and later always use 32 bytes. Earlier revisions clamp to 5..16, and revision 2
  // forces 5: KeyLength 20 at revision 3 becomes 16, and KeyLength 16 at revision 2 becomes 5.
  if (FSettings.Revision >= 5) {
    FSettings.KeyLength = 32;
    return;
  }
  if (FSettings.KeyLength < 5) FSettings.KeyLength = 5;
  if (FSettings.KeyLength > 16) FSettings.KeyLength = 16;
  if (FSettings.Revision < 3) FSettings.KeyLength = 5;
}

AnsiString TvlDecrypt::PadPassword(std::string_view Password) {
  // Takes at most 32 bytes of the password and fills the rest from the start of the padding, so
  // the result is always 32 bytes; an empty password gives the padding itself.
  AnsiString p(Password.substr(0, 32));
  p.append(reinterpret_cast<const char*>(kPasswordPadding), 32 - p.size());
  return p;
}

AnsiString TvlDecrypt::ComputeKey(const TvlEncryptionSettings& S, std::string_view Password) {
  TvlMD5 m;
  m.Update(PadPassword(Password));
  // Only the first 32 bytes of O enter the hash, even when the entry is longer.
  m.Update(std::string_view(S.O).substr(0, 32));
  uint32_t p = static_cast<uint32_t>(S.PermissionFlags);
  // The flags are hashed as the four little-endian bytes of their 32-bit pattern, so a negative
  // value hashes as its unsigned form.
  uint8_t pb[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
  m.Update(pb, 4);
  m.Update(S.FileID);
  // With metadata left unencrypted, revision 4 and later hash four extra 0xFF bytes, so the key
  // depends on that flag.
  if (S.Revision >= 4 && !S.EncryptMetadata) m.Update("\xFF\xFF\xFF\xFF");
  TvlMD5Digest d = m.Final();
  // Revision 2 always uses 5 bytes. From revision 3 on, the first n bytes of the digest are
  // re-hashed 50 times, and the key is the first n bytes of the last digest.
  const size_t n = size_t(S.Revision >= 3 ? S.KeyLength : 5);
  if (S.Revision >= 3)
    for (int i = 0; i < 50; ++i) d = TvlMD5::Hash(DigestBytes(d, n));
  return DigestBytes(d, n);
}

AnsiString TvlDecrypt::ComputeU(const TvlEncryptionSettings& S, const AnsiString& Key) {
  // For revision 2, U is the padding enciphered once with the file key, and all 32 bytes are
  // compared.
  if (S.Revision < 3) return TvlRC4::Apply(Key, Padding());
  TvlMD5 m;
  m.Update(Padding());
  m.Update(S.FileID);
  TvlMD5Digest d = m.Final();
  // From revision 3, the MD5 of padding and file ID goes through the 20 ascending passes. The 16
  // zero bytes only fill U to 32 bytes; AuthenticateUser compares just the first 16.
  AnsiString u = Rc4Passes(Key, DigestBytes(d, 16), false);
  return u + AnsiString(16, '\0');
}

namespace {

AnsiString OwnerKey(const TvlEncryptionSettings& S, std::string_view Owner) {
  // The owner key comes from the padded owner password alone. Unlike ComputeKey, the 50 extra
  // rounds re-hash the full 16-byte digest, and only the final digest is cut to the key length.
  TvlMD5Digest d = TvlMD5::Hash(TvlDecrypt::PadPassword(Owner));
  const size_t n = size_t(S.Revision >= 3 ? S.KeyLength : 5);
  if (S.Revision >= 3)
    for (int i = 0; i < 50; ++i) d = TvlMD5::Hash(DigestBytes(d, 16));
  return DigestBytes(d, n);
}

}  // namespace

AnsiString TvlDecrypt::ComputeO(const TvlEncryptionSettings& S, std::string_view Owner,
                                std::string_view User) {
  // An empty owner password falls back to the user password, so O is then enciphered under a key
  // derived from the user's password.
  AnsiString key = OwnerKey(S, Owner.empty() ? User : Owner);
  AnsiString padded = PadPassword(User);
  // O is the padded user password enciphered under the owner key: once for revision 2, and with 20
  // ascending passes from revision 3.
  return S.Revision < 3 ? TvlRC4::Apply(key, padded) : Rc4Passes(key, padded, false);
}

// ---- AES-256 (revisions 5 and 6)

namespace {

// A password as the AES-256 handler hashes it: SASLprep's mappings (other
// spaces become a space, characters mapped to nothing go) on UTF-8 text,
// cut to 127 bytes. Text that is not UTF-8 is taken as it is.
AnsiString PreparePassword(const AnsiString& Password) {
  std::u32string cps;
  const auto* b = reinterpret_cast<const unsigned char*>(Password.data());
  const size_t n = Password.size();
  // Decodes UTF-8 into code points. An invalid lead byte, a truncated sequence or a bad
  // continuation byte abandons the mapping and returns the raw bytes cut to 127.
  for (size_t i = 0; i < n;) {
    uint32_t c = b[i];
    // extra is the number of continuation bytes the lead byte announces: 0 for ASCII, 1 to 3 for
    // the 110, 1110 and 11110 patterns, and -1 for anything else.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // For a multibyte sequence, i + extra must stay below n, or the text ends mid-character. The
    // added 1 keeps the test from ever firing for ASCII.
    if (extra < 0 || i + extra >= n + (extra == 0 ? 1 : 0)) return Password.substr(0, 127);
    // Keeps only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    if (extra) c &= 0x3F >> extra;
    for (int k = 1; k <= extra; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return Password.substr(0, 127);
      c = c << 6 | (b[i + k] & 0x3F);
    }
    i += size_t(extra) + 1;
    cps.push_back(c);
  }
  AnsiString out;
  for (char32_t c : cps) {
    const bool space = c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
                       c == 0x205F || c == 0x3000;
    const bool nothing = c == 0xAD || c == 0x34F || c == 0x1806 || (c >= 0x180B && c <= 0x180D) ||
                         (c >= 0x200B && c <= 0x200D) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) ||
                         c == 0xFEFF;
    // U+200B lies in both sets. Excluding it here keeps it, so it becomes a space below, while
    // every other character of the second set is dropped.
    if (nothing && c != 0x200B) continue;
    if (space) c = ' ';
    // Re-encodes the mapped code points as UTF-8; U+3000, for example, has become a space and
    // emits the single byte 0x20.
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  // The cut counts encoded bytes, so it can split a multibyte character.
  if (out.size() > 127) out.resize(127);
  return out;
}

}  // namespace

AnsiString TvlDecrypt::Hash2B(std::string_view Password, std::string_view Salt, std::string_view UserKey,
                              int Revision) {
  // Revision 5 is a single SHA-256 over password, salt and user key, the last being empty for user
  // entries.
  AnsiString input(Password);
  input.append(Salt).append(UserKey);
  AnsiString k = SHA256(input);
  if (Revision < 6) return k;
  // Revision 6: rounds of AES-128 and SHA-2 until the last byte of the
  // enciphered block allows stopping (at least 64 rounds).
  for (int round = 0;; ++round) {
    AnsiString k1;
    // Each round enciphers 64 copies of password, current hash and user key. A 10-byte password
    // with a 32-byte hash and no user key gives 42 bytes per copy, 2688 in all.
    AnsiString block(Password);
    block.append(k).append(UserKey);
    k1.reserve(block.size() * 64);
    for (int i = 0; i < 64; ++i) k1.append(block);
    // AES-128 without padding, keyed by the first 16 bytes of the hash with the next 16 as IV. The
    // leading 16 bytes of the call's output are dropped before use.
    const AnsiString e = AESEncryptCBC(std::string_view(k).substr(0, 16),
                                       reinterpret_cast<const uint8_t*>(k.data()) + 16, k1, false)
                             .substr(16);
    unsigned sum = 0;
    // The byte sum of the first 16 enciphered bytes, taken mod 3, picks SHA-256, SHA-384 or
    // SHA-512, so the next hash is 32, 48 or 64 bytes long.
    for (int i = 0; i < 16; ++i) sum += uint8_t(e[i]);
    switch (sum % 3) {
      case 0: k = SHA256(e); break;
      case 1: k = SHA384(e); break;
      default: k = SHA512(e); break;
    }
    // Stopping needs round 63 or later and a last enciphered byte of at most round - 31. At round
    // 63 a last byte of 32 stops and 33 goes on; each further round raises the bound by one.
    if (round >= 63 && uint8_t(e.back()) <= round + 1 - 32) break;
    if (round > 10000) break;  // cannot happen for a sound hash; a guard all the same
  }
  // The final hash may be 48 or 64 bytes; only its first 32 are returned.
  return k.substr(0, 32);
}

bool TvlDecrypt::Authenticate256(const AnsiString& Password, bool Owner) {
  const AnsiString& u = FSettings.U;
  const AnsiString& o = FSettings.O;
  // Each entry needs 48 bytes: a 32-byte hash, an 8-byte validation salt at offset 32 and an
  // 8-byte key salt at offset 40.
  if (u.size() < 48 || (Owner && o.size() < 48)) return false;
  const AnsiString pw = PreparePassword(Password);
  const int r = FSettings.Revision;
  // Owner checks mix in the first 48 bytes of U; user checks add nothing.
  const std::string_view userKey = Owner ? std::string_view(u).substr(0, 48) : std::string_view();
  const std::string_view entry = Owner ? std::string_view(o) : std::string_view(u);
  // The hash with the validation salt must equal the entry's first 32 bytes. Only then is the hash
  // with the key salt computed to unwrap the file key.
  if (Hash2B(pw, entry.substr(32, 8), userKey, r) != entry.substr(0, 32)) return false;
  const AnsiString intermediate = Hash2B(pw, entry.substr(40, 8), userKey, r);
  const AnsiString& wrapped = Owner ? FSettings.OE : FSettings.UE;
  if (wrapped.size() < 32) return false;
  // Sixteen zero bytes go in front of the 32 wrapped bytes as the starting block of the unpadded
  // CBC decryption, which must give back exactly 32 bytes.
  AnsiString data(16, '\0');
  data.append(wrapped.substr(0, 32));
  const AnsiString key = AESDecryptCBC(intermediate, data, false);
  if (key.size() != 32) return false;
  // The permissions, enciphered with the file key, must read back.
  if (FSettings.Perms.size() >= 16) {
    const AnsiString perms = AESDecryptBlocks(key, std::string_view(FSettings.Perms).substr(0, 16));
    // Bytes 9 to 11 of the deciphered Perms block must read adb. A Perms entry shorter than 16
    // bytes skips this check.
    if (perms.size() != 16 || perms.compare(9, 3, "adb") != 0) return false;
  }
  // FKey is set only after every check has passed, so a failed attempt leaves any earlier key in
  // place.
  FKey = key;
  return true;
}

bool TvlDecrypt::AuthenticateUser(const AnsiString& Password) {
  if (FSettings.Revision >= 5) return Authenticate256(Password, false);
  if (FSettings.U.size() < 16) return false;
  // Recomputes the key from the candidate and then U from that key; a match proves the password.
  AnsiString key = ComputeKey(FSettings, Password);
  AnsiString u = ComputeU(FSettings, key);
  // Revision 2 compares 32 bytes and later revisions 16, because ComputeU fills the rest with
  // zeros that need not match the stored U.
  size_t n = FSettings.Revision < 3 ? 32 : 16;
  if (FSettings.U.size() < n || FSettings.U.compare(0, n, u, 0, n) != 0) return false;
  FKey = key;
  return true;
}

bool TvlDecrypt::AuthenticateOwner(const AnsiString& Password, AnsiString& UserPassword) {
  if (FSettings.Revision >= 5) {
    // The user password cannot be recovered from an AES-256 owner entry.
    UserPassword.clear();
    return Authenticate256(Password, true);
  }
  if (FSettings.O.size() < 32) return false;
  // Deciphers O with the owner key, using 20 descending passes from revision 3, to get the padded
  // user password. That password is then checked as a user password, which also sets FKey.
  AnsiString key = OwnerKey(FSettings, Password);
  AnsiString o = FSettings.O.substr(0, 32);
  AnsiString padded = FSettings.Revision < 3 ? TvlRC4::Apply(key, o) : Rc4Passes(key, o, true);
  if (!AuthenticateUser(padded)) return false;
  // The user password ends where the padding starts.
  size_t end = padded.find(AnsiString(reinterpret_cast<const char*>(kPasswordPadding), 2));
  // If the padding's first two bytes never occur, find returns npos and all 32 bytes are kept.
  UserPassword = padded.substr(0, end);
  return true;
}

bool TvlDecrypt::CheckPassword(TvlEncryptionSettings& Result, const AnsiString& Password) {
  // Result starts as a copy of the settings. Level is 128-bit for any key longer than 5 bytes,
  // including the 32-byte AES-256 key.
  Result = FSettings;
  Result.Level = FSettings.KeyLength > 5 ? el128Bit : el40Bit;
  // Blanks typed around a password are forgiven when the exact text fails.
  size_t b = Password.find_first_not_of(" \t\r\n"), e = Password.find_last_not_of(" \t\r\n");
  const AnsiString trimmed = b == AnsiString::npos ? AnsiString() : Password.substr(b, e - b + 1);
  // Candidates come in this order: empty, the password as given, the trimmed form when it differs
  // and is not empty, then Latin-1 forms. For example, " pw " gives "", " pw " and "pw".
  std::vector<AnsiString> tries = {AnsiString()};
  if (!Password.empty()) tries.push_back(Password);
  if (trimmed != Password && !trimmed.empty()) tries.push_back(trimmed);
  // Before revision 5 passwords are 8-bit text: a typed UTF-8 password is
  // tried in Latin-1 too.
  if (FSettings.Revision < 5) {
    // n is read before Latin-1 forms are appended, so only the typed and trimmed texts are
    // converted. Starting at 1 skips the empty try.
    const size_t n = tries.size();
    for (size_t i = 1; i < n; ++i) {
      AnsiString latin;
      const AnsiString& t = tries[i];
      bool ok = true, any = false;
      for (size_t k = 0; k < t.size() && ok; ++k) {
        const uint8_t c = uint8_t(t[k]);
        if (c < 0x80) {
          latin.push_back(char(c));
        } else if ((c == 0xC2 || c == 0xC3) && k + 1 < t.size() && (uint8_t(t[k + 1]) & 0xC0) == 0x80) {
          latin.push_back(char(((c & 0x03) << 6) | (uint8_t(t[k + 1]) & 0x3F)));
          any = true;
          ++k;
        } else {
          ok = false;
        }
      }
      // A form is added only when the whole text converted and at least one pair changed, so pure
      // ASCII is not tried twice.
      if (ok && any) tries.push_back(latin);
    }
  }
  for (size_t t = 0; t < tries.size(); ++t) {
    const AnsiString& pw = tries[t];
    AnsiString user;
    // The user test comes first for each candidate, so a password valid as both user and owner
    // opens with user permissions.
    if (AuthenticateUser(pw)) {
      const uint32_t p = static_cast<uint32_t>(FSettings.PermissionFlags);
      TvlUserPermissions perms = kAllPermissions;
      // Bit is the 1-based bit number in the dictionary's flags, and a clear bit removes
      // permission T. For example, Bit 3 tests mask 0x04 and, when it is clear, clears the
      // AllowPrint bit.
      auto drop = [&](int Bit, TvlUserPermissionsType T) {
        if (!(p & (1u << (Bit - 1)))) perms &= uint8_t(~(1u << T));
      };
      drop(3, AllowPrint);
      drop(4, AllowModify);
      drop(5, AllowCopy);
      drop(6, AllowAnnotation);
      // Bits 9 to 12 count only from revision 3; revision 2 leaves those permissions granted.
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
    // t > 0 keeps the empty candidate from being tried as an owner password.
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
  // The low three bytes of the object number and the low two of the generation are hashed, least
  // significant first.
  uint8_t b[5] = {uint8_t(Number), uint8_t(Number >> 8), uint8_t(Number >> 16), uint8_t(Generation),
                  uint8_t(Generation >> 8)};
  m.Update(b, 5);
  // AESV2 object keys also hash these four bytes after the object bytes.
  if (Method == TvlCryptMethod::AESV2) m.Update("sAlT");
  // The key is FKey plus 5 bytes long, capped at 16: a 5-byte file key gives 10 bytes, and one of
  // 11 bytes or more gives 16.
  return DigestBytes(m.Final(), FKey.size() + 5);
}

AnsiString TvlDecrypt::DecryptData(std::string_view Data, int32_t Number, int32_t Generation,
                                   TvlCryptMethod Method) const {
  // With no method or no key, as before any successful password check, the data comes back
  // unchanged.
  if (Method == TvlCryptMethod::None || FKey.empty()) return AnsiString(Data);
  // AES-256 enciphers every object with the file key itself.
  if (Method == TvlCryptMethod::AESV3) return FKey.size() == 32 ? AESDecryptCBC(FKey, Data, true) : AnsiString();
  AnsiString key = ObjectKey(Number, Generation, Method);
  if (Method == TvlCryptMethod::AESV2) {
    // AES-128 needs a 16-byte object key, so with a file key under 11 bytes an AESV2 object
    // decrypts to empty output.
    if (key.size() != 16) return {};
    return AES128DecryptCBC(reinterpret_cast<const uint8_t*>(key.data()), Data);
  }
  return TvlRC4::Apply(key, Data);
}

AnsiString TvlDecrypt::EncryptData(std::string_view Data, int32_t Number, int32_t Generation,
                                   TvlCryptMethod Method, const uint8_t IV[16]) const {
  if (Method == TvlCryptMethod::None || FKey.empty()) return AnsiString(Data);
  // AESV3 enciphers with the file key itself and the caller's IV, the key that DecryptData's AESV3
  // path deciphers with.
  if (Method == TvlCryptMethod::AESV3) return FKey.size() == 32 ? AESEncryptCBC(FKey, IV, Data, true) : AnsiString();
  AnsiString key = ObjectKey(Number, Generation, Method);
  if (Method == TvlCryptMethod::AESV2 && key.size() == 16)
    return AES128EncryptCBC(reinterpret_cast<const uint8_t*>(key.data()), IV, Data);
  return TvlRC4::Apply(key, Data);
}
