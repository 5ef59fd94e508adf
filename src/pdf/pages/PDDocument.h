// The document the rest of the program uses: loading (the object layer with
// the filters and the security handler plugged in) and page access.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "pdf/core/BaseStream.h"
#include "pdf/core/PDBaseObject.h"

class TvlPDBaseDoc;
class TvlPDCatalog;
class TvlPDDocInfo;
class TvlPDPage;
class TvlPDExportDevice;
class TvlPDFont;
struct TvlPDPermissions;

class TvlPDDocument {
public:
  TvlPDDocument();
  TvlPDDocument(const TvlPDDocument&) = delete;
  TvlPDDocument& operator=(const TvlPDDocument&) = delete;
  virtual ~TvlPDDocument();

  // Remembers Password for the next load. (Permissions only matter when
  // saving, which the conversion never does; may be nothing.)
  void SetPassword(const TvlPDPermissions* Permissions, const AnsiString& Password);
  // Raises ExFileNotFound, ExFileOpenError, or what LoadFromStream raises.
  void LoadFromFile(const AnsiString& FileName, bool OwnsStream = true);
  // Loads the structure from Stream (owned when OwnsStream). Raises
  // ExInvalidPDFFile, ExStartXrefNotFound, ExImproperCrossRefTableOrStream,
  // ExPasswordRequired, ExBadRootObj, ExNoPageTreeObj.
  void LoadFromStream(TvlPlatformStream* Stream, bool OwnsStream);
  // Releases the loaded structure; keeps the remembered password.
  void CloseDocument();

  bool IsLoaded() const { return FBaseDoc != nullptr; }
  bool IsEncrypted() const { return FIsEncrypted; }
  const AnsiString& GetFileName() const { return FFileName; }
  const AnsiString& GetPassword() const { return FPassword; }
  TvlPDBaseDoc* GetBaseDoc() const { return FBaseDoc.get(); }

  // Through the object cache: the object stays owned by the document until
  // it is closed; nothing when it cannot be loaded or no document is loaded.
  TvlPDBaseObject* FetchObject(int32_t Number);
  // TvlPDBaseDoc::FetchTransient.
  TvlPDBaseObject* FetchTransient(int32_t Number, TvlPDObjectPtr& Holder);
  TvlPDDictionary* GetTrailer() const;
  // The catalog; raises ExBadRootObj / ExNoPageTreeObj.
  TvlPDDictionary* GetRoot() const;
  TvlPDDictionary* GetInfo() const;
  TvlPDDictionary* GetEncrypt() const;
  // Cross-reference entries (highest object number + 1), for visited sets.
  int32_t GetObjectCount() const;
  // The font model of the font dictionary Dict, object ObjNum, built on its
  // first use and then shared by every page that names the object (fonts
  // are read-only once built, and rebuilding them per page was a large
  // part of converting long documents). Null when the dictionary gives no
  // font or building it fails. The document belongs to one thread at a
  // time, so the cache takes no lock.
  TvlPDFont* SharedFont(int32_t ObjNum, TvlPDDictionary* Dict);

  // ---- Page access
  int GetPageCount();
  TvlPDPage* GetPage(int N);
  void PlayPage(TvlPDExportDevice* Device, int N, bool DrawAnnotations, bool Crop,
                bool UseMediaBox, int ExtraRotate, double HDPI, double VDPI);
  TvlPDCatalog* GetCatalog();
  TvlPDDocInfo* GetDocInfo();

protected:
  // Wrappers of the page side, made on first use and released with the
  // loaded structure.
  std::shared_ptr<TvlPDCatalog> FCatalog;
  std::shared_ptr<TvlPDDocInfo> FDocInfo;

private:
  void ReleaseStructure();

  std::unique_ptr<TvlPDBaseDoc> FBaseDoc;
  std::unordered_map<int32_t, std::unique_ptr<TvlPDFont>> FSharedFonts;
  AnsiString FFileName;
  TvlPlatformStream* FStream = nullptr;
  bool FOwnsStream = false;
  AnsiString FPassword;
  bool FIsEncrypted = false;
};
