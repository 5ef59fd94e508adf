#include "pdf/pages/PDDocument.h"

#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDModelException.h"
#include "pdf/filters/PDFilterManager.h"
#include "pdf/fonts/PDFont.h"
#include "pdf/pages/PDCatalog.h"
#include "pdf/pages/PDDocInfo.h"
#include "pdf/pages/PDPage.h"
#include "pdf/pages/PDPageTree.h"
#include "pdf/security/CryptStream.h"
#include "platform/vlFiles.h"

TvlPDDocument::TvlPDDocument() = default;

TvlPDDocument::~TvlPDDocument() { CloseDocument(); }

void TvlPDDocument::SetPassword(const TvlPDPermissions*, const AnsiString& Password) {
  FPassword = Password;
}

void TvlPDDocument::LoadFromFile(const AnsiString& FileName, bool OwnsStream) {
  CloseDocument();
  if (vl::FileKind(FileName) == vl::TvlFileKind::fkMissing) throw ExFileNotFound();
  FFileName = FileName;
  std::unique_ptr<TvlPlatformFile> file = TvlPlatformFile::Open(FileName);
  if (!file) throw ExFileOpenError();
  // The document opened the file, so it always closes it; OwnsStream keeps
  // its meaning for LoadFromStream.
  (void)OwnsStream;
  LoadFromStream(file.release(), true);
}

void TvlPDDocument::LoadFromStream(TvlPlatformStream* Stream, bool OwnsStream) {
  ReleaseStructure();
  if (FStream != Stream && FOwnsStream) delete FStream;
  FStream = Stream;
  FOwnsStream = OwnsStream;
  if (!Stream) throw ExInvalidStream();
  // The object layer sits below the filters and the security handler: the
  // document hands them in.
  auto base = std::make_unique<TvlPDBaseDoc>(&TvlPDFilterManager::CreateDecodedStream);
  base->Load(*Stream, FPassword);
  if (TvlPDDictionary* encrypt = base->GetEncrypt()) {
    try {
      base->SetSecurity(OpenStandardSecurity(*encrypt, base->GetTrailer(), FPassword));
    } catch (const ExInvalidPassword&) {
      throw ExPasswordRequired();
    } catch (const ExUnsupportedSecurity&) {
      // Another handler: the structure loads, the data stays as stored.
    }
  }
  FIsEncrypted = base->IsEncrypted();
  base->GetRoot();  // raises ExBadRootObj / ExNoPageTreeObj
  FBaseDoc = std::move(base);
}

void TvlPDDocument::ReleaseStructure() {
  // Wrappers first: they point into the object cache.
  FCatalog.reset();
  FDocInfo.reset();
  FSharedFonts.clear();
  FBaseDoc.reset();
  FIsEncrypted = false;
}

void TvlPDDocument::CloseDocument() {
  ReleaseStructure();
  if (FOwnsStream) delete FStream;
  FStream = nullptr;
  FOwnsStream = false;
}

TvlPDFont* TvlPDDocument::SharedFont(int32_t ObjNum, TvlPDDictionary* Dict) {
  auto [it, added] = FSharedFonts.try_emplace(ObjNum);
  if (!added) return it->second.get();
  // Built without a resource set and a resource name: pages name the font
  // each in their own way, and the model needs neither.
  try {
    it->second = TvlPDFont::CreateFont(this, nullptr, Dict, {});
  } catch (const std::exception&) {
    // Left out, like a dictionary that gives no font; not tried again.
  }
  return it->second.get();
}

TvlPDBaseObject* TvlPDDocument::FetchObject(int32_t Number) {
  return FBaseDoc ? FBaseDoc->FetchObject(Number) : nullptr;
}

TvlPDBaseObject* TvlPDDocument::FetchTransient(int32_t Number, TvlPDObjectPtr& Holder) {
  return FBaseDoc ? FBaseDoc->FetchTransient(Number, Holder) : nullptr;
}

TvlPDDictionary* TvlPDDocument::GetTrailer() const {
  return FBaseDoc ? FBaseDoc->GetTrailer() : nullptr;
}

TvlPDDictionary* TvlPDDocument::GetRoot() const {
  if (!FBaseDoc) throw ExBadRootObj();
  return FBaseDoc->GetRoot();
}

TvlPDDictionary* TvlPDDocument::GetInfo() const {
  return FBaseDoc ? FBaseDoc->GetInfo() : nullptr;
}

TvlPDDictionary* TvlPDDocument::GetEncrypt() const {
  return FBaseDoc ? FBaseDoc->GetEncrypt() : nullptr;
}

int32_t TvlPDDocument::GetObjectCount() const {
  return FBaseDoc ? FBaseDoc->GetXRef()->GetEntryCount() : 0;
}

// ---- page access

TvlPDCatalog* TvlPDDocument::GetCatalog() {
  if (!FCatalog) {
    FCatalog = std::make_shared<TvlPDCatalog>(this, GetRoot());
    // The producer stamp goes on the loaded copy as soon as pages are reached.
    if (!FDocInfo) FDocInfo = std::make_shared<TvlPDDocInfo>(this, FCatalog.get());
  }
  return FCatalog.get();
}

TvlPDDocInfo* TvlPDDocument::GetDocInfo() {
  GetCatalog();
  return FDocInfo.get();
}

int TvlPDDocument::GetPageCount() { return GetCatalog()->GetPageTree()->GetCount(); }

TvlPDPage* TvlPDDocument::GetPage(int N) { return GetCatalog()->GetPageTree()->GetPage(N); }

void TvlPDDocument::PlayPage(TvlPDExportDevice* Device, int N, bool DrawAnnotations, bool Crop,
                             bool UseMediaBox, int ExtraRotate, double HDPI, double VDPI) {
  TvlPDPage* page = GetPage(N);
  if (!page || !Device) return;
  page->Play(*Device, DrawAnnotations, Crop, UseMediaBox, ExtraRotate, HDPI, VDPI);
}
