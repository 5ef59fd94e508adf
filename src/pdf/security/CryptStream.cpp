/*
 * Reads a standard security handler's encryption dictionary into settings and decrypts strings and
 * streams with them. OpenStandardSecurity builds the settings and wraps them in a TvlCryptStream.
 * It returns that stream only if the password check succeeds and throws otherwise. The handler
 * keeps a copy of the settings for choosing methods and hands the bytes to FDecrypt, together with
 * the object and generation numbers of their owner. Streams are read whole into memory and come
 * back as a memory stream of the plain bytes.
 */
#include "pdf/security/CryptStream.h"

#include "pdf/filters/MemoryStream.h"

namespace {

AnsiString StringBytes(TvlPDBaseObject* O) {
  return O && O->IsString() ? static_cast<TvlPDString*>(O)->Bytes() : AnsiString();
}

// Identity, any filter name not found under CF, and any unknown CFM all mean no decryption.
TvlCryptMethod MethodOf(TvlPDDictionary& Encrypt, const AnsiString& FilterName) {
  if (FilterName == "Identity") return TvlCryptMethod::None;
  TvlPDDictionary* cf = Encrypt.GetDictionary("CF");
  TvlPDDictionary* f = cf ? cf->GetDictionary(FilterName) : nullptr;
  if (!f) return TvlCryptMethod::None;
  AnsiString cfm = f->GetName("CFM");
  if (cfm == "AESV2") return TvlCryptMethod::AESV2;
  if (cfm == "AESV3") return TvlCryptMethod::AESV3;
  if (cfm == "V2") return TvlCryptMethod::RC4;
  return TvlCryptMethod::None;
}

}  // namespace

TvlEncryptionSettings ReadEncryptionSettings(TvlPDDictionary& Encrypt, TvlPDDictionary* Trailer) {
  // Only the Standard handler is accepted; any other or missing Filter throws before anything is
  // read.
  if (Encrypt.GetName("Filter") != "Standard") throw ExUnsupportedSecurity();
  TvlEncryptionSettings s;
  const int v = Encrypt.GetInteger("V", 0);
  s.Revision = Encrypt.GetInteger("R", 2);
  s.O = StringBytes(Encrypt.Get("O"));
  s.U = StringBytes(Encrypt.Get("U"));
  s.OE = StringBytes(Encrypt.Get("OE"));
  s.UE = StringBytes(Encrypt.Get("UE"));
  s.Perms = StringBytes(Encrypt.Get("Perms"));
  s.PermissionFlags = Encrypt.GetInteger("P", 0);
  s.EncryptMetadata = Encrypt.GetBoolean("EncryptMetadata", true);
  int bits = Encrypt.GetInteger("Length", 40);
  // V 2 and 3 keep the Length entry, while V below 2 forces 40 bits.
  if (v >= 4) {
    // Crypt filters: the key is 128 bits; /StmF and /StrF pick the methods.
    bits = 128;
    // An absent StmF or StrF means no decryption for that kind of data.
    s.StreamMethod = Encrypt.GetDirect("StmF") ? MethodOf(Encrypt, Encrypt.GetName("StmF"))
                                                : TvlCryptMethod::None;
    s.StringMethod = Encrypt.GetDirect("StrF") ? MethodOf(Encrypt, Encrypt.GetName("StrF"))
                                                : TvlCryptMethod::None;
    if (TvlPDDictionary* cf = Encrypt.GetDictionary("CF"))
      for (int i = 0; i < cf->Count(); ++i)
        s.CryptFilters.emplace_back(cf->KeyAt(i), MethodOf(Encrypt, cf->KeyAt(i)));
  } else if (v < 2) {
    bits = 40;
  }
  // A length in bytes (some writers) or in bits; anything else falls back.
  int bytes = bits <= 16 ? bits : bits / 8;
  if (bytes < 5 || bytes > 16) bytes = bits < 40 ? 5 : 16;
  // Revisions below 3 always use 5 bytes and revisions 5 and up always use 32, whatever Length
  // says; only revisions 3 and 4 use the computed size.
  s.KeyLength = s.Revision < 3 ? 5 : s.Revision >= 5 ? 32 : bytes;
  s.Level = s.KeyLength > 5 ? el128Bit : el40Bit;
  // Only the first ID string is kept; with no trailer or no ID array, FileID stays empty.
  if (TvlPDArray* id = Trailer ? Trailer->GetArray("ID") : nullptr; id && id->Count() > 0)
    s.FileID = StringBytes(id->Get(0));
  return s;
}

TvlCryptStream::TvlCryptStream(const TvlEncryptionSettings& Settings)
    : FSettings(Settings), FDecrypt(Settings) {}

bool TvlCryptStream::CheckPassword(TvlEncryptionSettings& Result, const AnsiString& Password) {
  return FDecrypt.CheckPassword(Result, Password);
}

AnsiString TvlCryptStream::DecryptString(const AnsiString& Bytes, const TvlPDObjectContext& Ctx) {
  return FDecrypt.DecryptData(Bytes, Ctx.ObjectNumber, Ctx.GenerationNumber, FSettings.StringMethod);
}

std::unique_ptr<TvlStream> TvlCryptStream::DecryptStream(std::unique_ptr<TvlStream> Data,
                                                         const TvlPDDictionary& Dict,
                                                         const TvlPDObjectContext& Ctx) {
  TvlCryptMethod method = FSettings.StreamMethod;
  AnsiString type = Dict.GetName("Type");
  // Cross-reference streams are never encrypted; metadata only when asked.
  if (type == "XRef" || (type == "Metadata" && !FSettings.EncryptMetadata)) return Data;
  // A stream's own /Crypt filter names the crypt filter to use.
  TvlPDBaseObject* filter = Dict.Get("Filter");
  TvlPDBaseObject* parms = Dict.Get("DecodeParms");
  // Only the first filter of an array, and the matching first DecodeParms element, can name a
  // crypt filter.
  if (filter && filter->IsArray() && filter->AsArray()->Count() > 0) {
    filter = filter->AsArray()->Get(0);
    parms = parms && parms->IsArray() && parms->AsArray()->Count() > 0 ? parms->AsArray()->Get(0)
                                                                        : nullptr;
  }
  if (filter && filter->IsName() && static_cast<TvlPDName*>(filter)->Value == "Crypt") {
    AnsiString name = parms && parms->IsDictionary() ? parms->AsDictionary()->GetName("Name") : "";
    // A Crypt filter overrides StmF. A name not among CryptFilters leaves the stream undecrypted,
    // and with duplicate names the last listed filter wins.
    method = TvlCryptMethod::None;
    for (const auto& [n, m] : FSettings.CryptFilters)
      if (n == name) method = m;
  }
  if (method == TvlCryptMethod::None) return Data;
  AnsiString raw;
  // The stream is rewound before reading and finished afterwards; reading stops at
  // kMaxStreamBytes, so longer data is cut at that size.
  Data->Reset();
  char buf[65536];
  while (raw.size() < kMaxStreamBytes) {
    size_t n = Data->ReadBuffer(buf, std::min(sizeof(buf), kMaxStreamBytes - raw.size()));
    if (n == 0) break;
    raw.append(buf, n);
  }
  Data->Finish();
  return std::make_unique<TvlMemoryStream>(
      FDecrypt.DecryptData(raw, Ctx.ObjectNumber, Ctx.GenerationNumber, method));
}

std::unique_ptr<TvlCryptStream> OpenStandardSecurity(TvlPDDictionary& Encrypt, TvlPDDictionary* Trailer,
                                                     const AnsiString& Password) {
  auto handler = std::make_unique<TvlCryptStream>(ReadEncryptionSettings(Encrypt, Trailer));
  // The password check's filled-in settings are not kept; only success or failure matters here.
  TvlEncryptionSettings result;
  if (!handler->CheckPassword(result, Password)) throw ExInvalidPassword();
  return handler;
}
