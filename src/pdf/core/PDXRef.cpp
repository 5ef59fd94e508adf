#include "pdf/core/PDXRef.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "pdf/core/PDModelException.h"

namespace {

// Entry vectors never grow past this by themselves; larger numbers are hashed.
constexpr int64_t kMaxDenseEntries = int64_t{1} << 22;

struct DepthGuard {
  int& Depth;
  explicit DepthGuard(int& D) : Depth(D) { ++Depth; }
  ~DepthGuard() { --Depth; }
};

}  // namespace

TvlPDXRef::TvlPDXRef(TvlFileStream* Stream, TvlPDObjectResolver* Doc, TvlPDStreamDecoder Decoder)
    : FStream(Stream), FDoc(Doc), FDecoder(Decoder) {
  int64_t size = Stream ? Stream->GetSize() : 0;
  FDenseLimit = std::clamp<int64_t>(size / 4 + 1024, 1024, kMaxDenseEntries);
}

TvlPDXRef::~TvlPDXRef() = default;

void TvlPDXRef::SetSecurity(TvlPDSecurity* Security, int32_t EncryptNumber) {
  FSecurity = Security;
  FEncryptNumber = EncryptNumber;
  DropObjectStreams();
  if (!FSecurity) return;
  if (FRebuilt) {
    // Object streams of a repaired file could only be read once decrypted.
    IndexObjectStreams();
    if (FRootPending) SettleRoot();
  } else if (FRootUnchecked && !UsableCatalog(FTrailer->GetDirect("Root"))) {
    Repair();
  }
  FRootUnchecked = FRootPending = false;
}

const TvlPDXRefEntry* TvlPDXRef::GetEntry(int32_t Number) const {
  if (Number < 0) return nullptr;
  if (Number < FDenseLimit) {
    if (static_cast<size_t>(Number) >= FDense.size()) return nullptr;
    return &FDense[static_cast<size_t>(Number)];
  }
  auto it = FSparse.find(Number);
  return it == FSparse.end() ? nullptr : &it->second;
}

std::vector<int32_t> TvlPDXRef::EntryNumbers() const {
  std::vector<int32_t> out;
  for (size_t i = 0; i < FDense.size(); ++i)
    if (FDense[i].IsSet()) out.push_back(static_cast<int32_t>(i));
  size_t dense = out.size();
  for (const auto& [n, e] : FSparse)
    if (e.IsSet()) out.push_back(n);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(dense), out.end());
  return out;
}

TvlPDXRefEntry* TvlPDXRef::EntryFor(int64_t Number, bool Create) {
  if (Number < 0 || Number >= INT32_MAX) return nullptr;
  if (Number < FDenseLimit) {
    auto n = static_cast<size_t>(Number);
    if (n >= FDense.size()) {
      if (!Create) return nullptr;
      size_t grown = std::max<size_t>(n + 1, std::max<size_t>(1024, FDense.size() * 2));
      FDense.resize(std::min<size_t>(grown, static_cast<size_t>(FDenseLimit)));
    }
    return &FDense[n];
  }
  auto key = static_cast<int32_t>(Number);
  if (!Create) {
    auto it = FSparse.find(key);
    return it == FSparse.end() ? nullptr : &it->second;
  }
  return &FSparse[key];
}

void TvlPDXRef::SetEntry(int64_t Number, uint8_t Type, int64_t Offset, int64_t Gen) {
  TvlPDXRefEntry* e = EntryFor(Number, true);
  if (!e || e->IsSet()) return;  // a newer section decided already
  e->EntryType = Type;
  e->Offset = Offset > INT32_MAX ? -2 : static_cast<int32_t>(Offset);
  e->GenerationNumber = Gen > INT32_MAX ? INT32_MAX : static_cast<int32_t>(Gen);
  FEntryCount = std::max<int32_t>(FEntryCount, static_cast<int32_t>(Number + 1));
}

void TvlPDXRef::NoteSubsection(int64_t First, int64_t Count) {
  if (Count > 0)
    HighestObjectNumber =
        std::max<int32_t>(HighestObjectNumber, static_cast<int32_t>(First + Count - 1));
}

std::unique_ptr<TvlPDParser> TvlPDXRef::ParserAt(int64_t Offset, bool AllowStreams, int64_t Window) {
  auto lexer = std::make_unique<TvlPDLexer>(FStream->CreateSubStream(Offset, Window, Window > 0).release(), true);
  return std::make_unique<TvlPDParser>(FDoc, AllowStreams, std::move(lexer), FSecurity, FDecoder);
}

void TvlPDXRef::Load() {
  if (!FStream) throw ExInvalidStream();
  bool sound = false;
  try {
    FStartXRef = FindStartXRef();
    std::unordered_set<int64_t> visited;
    int64_t offset = FStartXRef;
    while (offset >= 0 && FOK) {
      if (!visited.insert(offset).second) break;  // a /Prev loop ends the chain
      bool stop = false;
      int64_t prev = ReadSection(offset, stop);
      if (stop) break;
      offset = prev;
    }
    // A chain whose catalog cannot be read is as good as none; an encrypted
    // file's catalog may only read once decrypted (see SetSecurity).
    sound = FOK && FTrailer && UsableCatalog(FTrailer->GetDirect("Root"));
    if (!sound && FOK && FTrailer && FTrailer->GetDirect("Encrypt")) sound = FRootUnchecked = true;
    // A startxref found far from the end, with objects after it: the file was
    // updated past it and the newer sections are lost.
    if (sound && !FStartXRefInTail) {
      ScanFile();
      if (!FHits.empty() && FHits.back().Offset > FStartXRefKeyword) sound = FRootUnchecked = false;
    }
  } catch (const ExStartXrefNotFound&) {
    if (!Repair()) throw;
    return;
  }
  if (!sound && !Repair() && !FTrailer) throw ExImproperCrossRefTableOrStream();
}

TvlPDObjectPtr TvlPDXRef::FetchInUse(int32_t Number, const TvlPDXRefEntry& E) {
  if (E.Offset < 0 || E.Offset >= FStream->GetSize()) return std::make_unique<TvlPDError>();
  // In a scanned file no object is read past the next header: damaged
  // objects cost their own bytes only, however many are fetched.
  auto p = ParserAt(E.Offset, true, ExtentFrom(E.Offset));
  if (!p->Current()->IsInteger() || p->Current()->IntegerValue() != Number ||
      !p->Next()->IsInteger() || p->Next()->IntegerValue() != E.GenerationNumber)
    return std::make_unique<TvlPDError>();
  p->Advance();
  p->Advance();
  if (!p->Current()->CommandEquals("obj")) return std::make_unique<TvlPDError>();
  p->Advance();
  TvlPDObjectContext ctx{Number, E.GenerationNumber};
  bool decrypt = FSecurity && Number != FEncryptNumber;
  return p->ParseObject(decrypt ? &ctx : nullptr);
}

TvlPDObjectPtr TvlPDXRef::Fetch(int32_t Number) {
  if (!FStream) throw ExInvalidStream();
  const TvlPDXRefEntry* e = GetEntry(Number);
  if (!e || !e->IsSet() || FDepth >= kMaxFetchDepth) return std::make_unique<TvlPDError>();
  DepthGuard guard(FDepth);
  const TvlPDXRefEntry entry = *e;  // the table may grow while fetching
  TvlPDObjectPtr result;
  try {
    if (entry.EntryType == etInUse) {
      result = FetchInUse(Number, entry);
      if (result->IsError()) {
        // The entry points elsewhere than the object: the scan may know where it is.
        int64_t found = ScannedOffset(Number, entry.GenerationNumber);
        if (found >= 0 && found != entry.Offset && found <= INT32_MAX) {
          TvlPDXRefEntry moved = entry;
          moved.Offset = static_cast<int32_t>(found);
          result = FetchInUse(Number, moved);
          if (!result->IsError()) FRepaired = true;
        }
      }
    } else if (entry.EntryType == etCompressed) {
      result = FetchCompressed(Number, entry);
    }
  } catch (const Exception&) {
    result.reset();  // bad bytes inside the object make it unreadable
  }
  if (!result || result->IsError() || result->IsEOF()) return std::make_unique<TvlPDError>();
  result->ObjectNumber = Number;
  result->GenerationNumber = entry.GenerationNumber;
  result->Written = false;
  result->Modified = false;
  if (TvlPDStream* s = result->AsStream()) {
    s->Dictionary()->Written = false;
    s->Dictionary()->Modified = false;
  }
  return result;
}
