/*
 * Loads a document's cross-reference and trailer, fetches and caches objects by number, and finds
 * the catalog, information and encryption dictionaries. Load comes first; SetSecurity then
 * decrypts what is fetched afterwards. Every fetch goes through ReadObject, whose set of numbers
 * in progress ends a fetch that reaches its own object again.
 */
#include "pdf/core/PDBaseDoc.h"

#include "pdf/core/PDModelException.h"

TvlPDBaseDoc::TvlPDBaseDoc(TvlPDStreamDecoder Decoder) : FDecoder(Decoder) {}
TvlPDBaseDoc::~TvlPDBaseDoc() = default;

void TvlPDBaseDoc::Load(TvlPlatformStream& Stream, const AnsiString& Password) {
  FCollection.Clear();
  FCatalog = FInfo = FEncrypt = nullptr;
  FReader.reset();
  FReader = std::make_unique<TvlPDReader>(Stream, this, FDecoder);
  FTrailer = FReader->Trailer();
  // References in the trailer then resolve through this document.
  FTrailer->SetDocument(this);
  // FEncrypt was cleared above, so this reads /Encrypt from the new trailer before any security is
  // set.
  FEncrypt = GetEncrypt();
  FIsEncrypted = FEncrypt != nullptr;
  FPassword = Password;
}

void TvlPDBaseDoc::SetSecurity(std::unique_ptr<TvlPDSecurity> Security) {
  FSecurity = std::move(Security);
  // Stays -1 when /Encrypt is direct or absent.
  int32_t encryptNumber = -1;
  if (TvlPDBaseObject* e = FTrailer ? FTrailer->GetDirect("Encrypt") : nullptr;
      e && e->IsIndirectRef())
    encryptNumber = e->ObjectNumber;
  if (!FReader) return;
  FReader->XRef().SetSecurity(FSecurity.get(), encryptNumber);
  // A damaged file's catalog may have been found only now (see TvlPDXRef::SetSecurity).
  if (TvlPDBaseObject* root = FReader->XRef().GetTrailer()->GetDirect("Root"))
    FTrailer->SetValue("Root", root->Clone());
  else
    FTrailer->RemoveKey("Root");
}

TvlPDObjectPtr TvlPDBaseDoc::ReadObject(int32_t Number) {
  // A number already in FPending is being read further up the call chain, so null ends the cycle.
  if (!FReader || !FPending.insert(Number).second) return nullptr;
  TvlPDObjectPtr o;
  try {
    o = FReader->Fetch(Number);
  } catch (...) {
    // The number leaves FPending on failure too, so a later fetch can try again.
    FPending.erase(Number);
    throw;
  }
  FPending.erase(Number);
  return o;
}

TvlPDBaseObject* TvlPDBaseDoc::FetchObject(int32_t Number) {
  if (TvlPDBaseObject* hit = FCollection.Get(Number)) return hit;
  TvlPDObjectPtr o = ReadObject(Number);
  if (!o) return nullptr;
  // A nested fetch may have stored the same number meanwhile; keep that one.
  if (TvlPDBaseObject* hit = FCollection.Get(Number)) return hit;
  return FCollection.Add(std::move(o));
}

TvlPDBaseObject* TvlPDBaseDoc::FetchTransient(int32_t Number, TvlPDObjectPtr& Holder) {
  if (TvlPDBaseObject* hit = FCollection.Get(Number)) return hit;
  Holder = ReadObject(Number);
  // A cached hit leaves Holder untouched; otherwise the pointer lives only as long as Holder.
  return Holder.get();
}

TvlPDDictionary* TvlPDBaseDoc::GetRoot() {
  if (!FCatalog) {
    TvlPDBaseObject* root = FTrailer ? FTrailer->Get("Root") : nullptr;
    if (!root || !root->IsDictionary()) throw ExBadRootObj();
    FCatalog = root->AsDictionary();
  }
  // The catalog is cached, but /Pages is checked on every call.
  if (!FCatalog->GetDirect("Pages")) throw ExNoPageTreeObj();
  return FCatalog;
}

TvlPDDictionary* TvlPDBaseDoc::GetInfo() {
  if (FInfo) return FInfo;
  if (TvlPDBaseObject* info = FTrailer ? FTrailer->Get("Info") : nullptr; info && info->IsDictionary())
    return FInfo = info->AsDictionary();
  if (!FTrailer) return nullptr;
  // The first number past both the highest number in use and the table: highest 41 with 45 entries
  // gives max(41, 44) + 1 = 45.
  int32_t number = std::max(GetXRef()->HighestObjectNumber, GetXRef()->GetEntryCount() - 1) + 1;
  auto info = std::make_unique<TvlPDDictionary>(this, number, 0);
  info->AddValue("Producer", std::make_unique<TvlPDString>(kProducer));
  FTrailer->SetValue("Info", std::make_unique<TvlPDIndirectRef>(number, 0));
  // Cached under that number, so the trailer's new reference resolves to it.
  FInfo = static_cast<TvlPDDictionary*>(FCollection.Add(std::move(info)));
  return FInfo;
}

TvlPDDictionary* TvlPDBaseDoc::GetEncrypt() {
  if (FEncrypt) return FEncrypt;
  TvlPDBaseObject* e = FTrailer ? FTrailer->Get("Encrypt") : nullptr;
  return e ? e->AsDictionary() : nullptr;
}
