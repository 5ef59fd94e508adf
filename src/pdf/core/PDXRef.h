// The cross-reference: finds startxref, reads the chain of sections from the
// newest to the oldest (classic tables, cross-reference streams, hybrid
// files), keeps the newest trailer, and fetches objects by number.
#pragma once

#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/core/FileStream.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/core/PDParser.h"
#include "pdf/core/PDXRefEntry.h"

// The objects of one object stream, parsed when it is loaded.
class TvlObjectStream {
public:
  explicit TvlObjectStream(int32_t Number) : FNumber(Number) {}
  int32_t FNumber;
  std::vector<int32_t> FNumbers;
  std::vector<TvlPDObjectPtr> FObjects;
  size_t FDecodedSize = 0;  // bytes of decoded data
};

// What the bytes after an object header found by a repair scan suggest it is.
enum TvlScanHint : uint8_t {
  shObjStm = 1,
  shXRef = 2,
  shCatalog = 4,
  shPages = 8,
  shPage = 16,
  shEncrypt = 32,  // names the standard security handler
};

class TvlPDXRef {
public:
  // Doc resolves references met while reading (an indirect /Length);
  // Decoder decodes stream data (cross-reference and object streams).
  TvlPDXRef(TvlFileStream* Stream, TvlPDObjectResolver* Doc, TvlPDStreamDecoder Decoder);
  TvlPDXRef(const TvlPDXRef&) = delete;
  TvlPDXRef& operator=(const TvlPDXRef&) = delete;
  ~TvlPDXRef();

  // Reads the whole chain. When it does not load (no startxref or trailer,
  // a section that is not where it is said to be, a broken /Prev), the table
  // is rebuilt from the file's bytes instead (PDXRefRepair.cpp). Raises
  // ExInvalidPDFFile (empty file) and, when neither the chain nor the repair
  // gives a trailer, ExStartXrefNotFound or ExImproperCrossRefTableOrStream.
  void Load();
  // True once the table was rebuilt from a scan of the file, an object was
  // found by the scan because its entry pointed elsewhere, or a table was
  // read past a known producer fault. Never set on a file whose
  // cross-reference is sound.
  bool WasRepaired() const { return FRepaired; }
  // A new object (caller owns): the object, or a TvlPDError when the entry is
  // free, unset, out of range or does not lead to the object.
  TvlPDObjectPtr Fetch(int32_t Number);

  TvlPDDictionary* GetTrailer() const { return FTrailer.get(); }
  const TvlPDXRefEntry* GetEntry(int32_t Number) const;
  // Numbers of all entries a section set (free ones included), ascending.
  std::vector<int32_t> EntryNumbers() const;
  // Highest object number that has an entry, + 1.
  int32_t GetEntryCount() const { return FEntryCount; }
  int32_t HighestObjectNumber = -1;
  int64_t GetStartXRef() const { return FStartXRef; }
  // Decryption from now on. The catalog of an encrypted file may sit in an
  // object stream that only reads once decrypted: it is checked here, and a
  // table that turns out unusable is rebuilt then.
  void SetSecurity(TvlPDSecurity* Security, int32_t EncryptNumber);

  // Object streams kept decoded at once.
  static constexpr size_t kObjectStreamCache = 4;
  // Nested fetches (an object stream's /Length in another object stream ...)
  // deeper than this fail instead of exhausting the stack.
  static constexpr int kMaxFetchDepth = 32;

private:
  // Sections (PDXRefSections.cpp). Also notes where the keyword stands.
  int64_t FindStartXRef();
  // Reads one section; returns the /Prev offset or -1.
  int64_t ReadSection(int64_t Offset, bool& Stop);
  bool ReadXRefTable(TvlPDParser& P, int64_t& Prev, bool& Stop);
  bool ReadXRefStream(TvlPDStream& S, int64_t& Prev);
  // Sets an entry unless a newer section set it already.
  void SetEntry(int64_t Number, uint8_t Type, int64_t Offset, int64_t Gen);
  void NoteSubsection(int64_t First, int64_t Count);
  TvlPDXRefEntry* EntryFor(int64_t Number, bool Create);
  // A parser from Offset; Window > 0 keeps it within that many bytes.
  std::unique_ptr<TvlPDParser> ParserAt(int64_t Offset, bool AllowStreams, int64_t Window = 0);
  TvlPDObjectPtr FetchInUse(int32_t Number, const TvlPDXRefEntry& E);
  // Object streams (PDXRefObjectStreams.cpp): the loaded stream, kept in a
  // small cache; the object E names inside it, or nothing.
  TvlObjectStream* ObjectStream(int32_t Number);
  TvlPDObjectPtr FetchCompressed(int32_t Number, const TvlPDXRefEntry& E);

  // Repair (PDXRefRepair.cpp). An object header or trailer found by the scan.
  struct TvlScanHit {
    int64_t Offset;
    int32_t Number;      // -1 for a trailer
    int32_t Generation;
    uint8_t Hints;       // shKind bits
  };
  // Reads the whole file once, in blocks, for "N G obj" headers and
  // "trailer" keywords; later calls return at once.
  void ScanFile();
  // Rebuilds entries and trailer from the scan; false when it finds no
  // trailer with a catalog and no catalog object.
  bool Repair();
  // Where the scan found the newest header of Number with generation Gen, or -1.
  int64_t ScannedOffset(int32_t Number, int32_t Gen);
  // Once the file was scanned: how many bytes from Offset to the next header
  // or trailer found (an object never runs past it), or 0 for no limit.
  int64_t ExtentFrom(int64_t Offset) const;
  // Compressed entries for the objects of the object streams the scan found.
  void IndexObjectStreams();
  // The numbers of an object stream's objects, and for each the shKind bits
  // its dictionary's /Type gives.
  static void ObjectStreamContents(const TvlObjectStream& Stream, std::vector<int32_t>& Numbers,
                                   std::vector<uint8_t>& Hints);
  // A catalog for the repaired table: a usable one named by the trailers, the
  // newest catalog object, or one made around the page tree or pages found.
  TvlPDObjectPtr RepairedRoot(const TvlPDBaseObject* Named);
  // The newest dictionary of the standard security handler the scan found,
  // as a reference, or nothing.
  TvlPDObjectPtr ScannedEncrypt();
  // Puts RepairedRoot into the trailer once object streams can be read.
  void SettleRoot();
  // Ref leads to a dictionary whose /Pages leads to a dictionary.
  bool UsableCatalog(const TvlPDBaseObject* Ref);
  void DropObjectStreams();
  bool FScanned = false;
  bool FRepaired = false;
  bool FRebuilt = false;  // the whole table comes from the scan
  // The catalog of an encrypted file cannot be judged before decryption:
  // FRootUnchecked for a chain that loaded, FRootPending for a rebuilt table.
  bool FRootUnchecked = false;
  bool FRootPending = false;
  // Where the startxref keyword stands, and whether it was in the file's tail.
  int64_t FStartXRefKeyword = -1;
  bool FStartXRefInTail = true;
  std::vector<TvlScanHit> FHits;                   // file order
  std::unordered_map<int32_t, size_t> FLastHit;    // object number -> newest header in FHits
  std::vector<TvlScanHit> FTyped;                  // objects with a type hint, direct or compressed

  TvlFileStream* FStream;
  TvlPDObjectResolver* FDoc;
  TvlPDStreamDecoder FDecoder;
  std::unique_ptr<TvlPDDictionary> FTrailer;
  bool FOK = true;  // the chain read so far holds together
  int64_t FStartXRef = 0;
  int32_t FEntryCount = 0;
  // Entries below FDenseLimit sit in a vector, the rest in a hash: object
  // numbers are a claim of the file, only entries actually read take room.
  std::vector<TvlPDXRefEntry> FDense;
  std::unordered_map<int32_t, TvlPDXRefEntry> FSparse;
  int64_t FDenseLimit;
  std::list<std::unique_ptr<TvlObjectStream>> FObjectStreams;  // most recent first
  std::unordered_set<int32_t> FLoadingStreams;
  int FDepth = 0;
  TvlPDSecurity* FSecurity = nullptr;
  int32_t FEncryptNumber = -1;
};
