// Rebuilding the cross-reference of a damaged file from its bytes: one pass
// over the file collects "N G obj" headers and "trailer" keywords; the newest
// definition of each object wins, objects of object streams are found
// through their containers, and the trailer is merged from every trailer and
// cross-reference stream found, oldest first, with the catalog looked up by
// type when no trailer names a usable one.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "pdf/core/PDModelException.h"
#include "pdf/core/PDSyntax.h"
#include "pdf/core/PDXRef.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;
// Bytes read before a block (for the digits in front of "obj") and after it
// (for the hints that follow a header).
constexpr size_t kBefore = 64;
constexpr size_t kHintBytes = 1024;
// Bytes a trailer or cross-reference stream dictionary is read from: each
// keyword found costs at most this, however many the file holds.
constexpr int64_t kDictionaryWindow = 65536;

bool IsSpace(unsigned char c) { return vl::IsPDWhite(c); }
bool IsRegular(unsigned char c) { return vl::IsPDRegular(c); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number that ends just before End, walking back; Begin is
// where it starts. False when there is none or it is too long to be real.
bool NumberBefore(std::string_view Text, size_t End, size_t& Begin, int64_t& Value) {
  size_t i = End;
  while (i > 0 && IsDigit(static_cast<unsigned char>(Text[i - 1])) && End - i < 10) --i;
  if (i == End || (i > 0 && IsDigit(static_cast<unsigned char>(Text[i - 1])))) return false;
  Value = 0;
  for (size_t k = i; k < End; ++k) Value = Value * 10 + (Text[k] - '0');
  Begin = i;
  return true;
}

// A name as a whole token inside Text.
bool HasName(std::string_view Text, std::string_view Name) {
  for (size_t at = Text.find(Name); at != std::string_view::npos; at = Text.find(Name, at + 1)) {
    size_t end = at + Name.size();
    if (end >= Text.size() || !IsRegular(static_cast<unsigned char>(Text[end]))) return true;
  }
  return false;
}

uint8_t HintsAfter(std::string_view Text) {
  Text = Text.substr(0, std::min(Text.find("endobj"), Text.size()));
  Text = Text.substr(0, std::min(Text.find("stream"), Text.size()));
  uint8_t hints = 0;
  if (HasName(Text, "/ObjStm")) hints |= shObjStm;
  if (HasName(Text, "/XRef")) hints |= shXRef;
  if (HasName(Text, "/Catalog")) hints |= shCatalog;
  if (HasName(Text, "/Pages")) hints |= shPages;  // also the catalog's key: checked when used
  if (HasName(Text, "/Page")) hints |= shPage;
  if (HasName(Text, "/Standard")) hints |= shEncrypt;
  return hints;
}

}  // namespace

void TvlPDXRef::ScanFile() {
  if (FScanned) return;
  FScanned = true;
  TvlPlatformStream* src = FStream ? FStream->GetSourceStream() : nullptr;
  const int64_t size = src ? src->Size() : 0;
  AnsiString buf;
  for (int64_t start = 0; start < size; start += static_cast<int64_t>(kBlock)) {
    const int64_t from = std::max<int64_t>(0, start - static_cast<int64_t>(kBefore));
    const int64_t to = std::min<int64_t>(size, start + static_cast<int64_t>(kBlock + kHintBytes));
    buf.resize(static_cast<size_t>(to - from));
    buf.resize(src->ReadAt(from, buf.data(), buf.size()));
    const std::string_view text(buf);
    const size_t lo = static_cast<size_t>(start - from);
    const size_t hi = std::min(text.size(), lo + kBlock);
    // Headers and trailers of this block, merged in file order.
    std::vector<TvlScanHit> hits;
    for (size_t at = text.find("obj", lo); at != std::string_view::npos && at < hi;
         at = text.find("obj", at + 3)) {
      if (at + 3 < text.size() && IsRegular(static_cast<unsigned char>(text[at + 3]))) continue;
      size_t i = at;
      if (i == 0 || !IsSpace(static_cast<unsigned char>(text[i - 1]))) continue;
      while (i > 0 && IsSpace(static_cast<unsigned char>(text[i - 1]))) --i;
      size_t genBegin, numBegin;
      int64_t gen, num;
      if (!NumberBefore(text, i, genBegin, gen)) continue;
      i = genBegin;
      if (i == 0 || !IsSpace(static_cast<unsigned char>(text[i - 1]))) continue;
      while (i > 0 && IsSpace(static_cast<unsigned char>(text[i - 1]))) --i;
      if (!NumberBefore(text, i, numBegin, num)) continue;
      if (numBegin > 0 && IsRegular(static_cast<unsigned char>(text[numBegin - 1]))) continue;
      if (num > INT32_MAX - 1 || gen > 65535) continue;
      const int64_t offset = from + static_cast<int64_t>(numBegin);
      if (offset > INT32_MAX) break;  // entries hold 32-bit offsets
      hits.push_back({offset, static_cast<int32_t>(num), static_cast<int32_t>(gen),
                      HintsAfter(text.substr(at + 3, kHintBytes))});
    }
    for (size_t at = text.find("trailer", lo); at != std::string_view::npos && at < hi;
         at = text.find("trailer", at + 7)) {
      if (at > 0 && IsRegular(static_cast<unsigned char>(text[at - 1]))) continue;
      if (at + 7 < text.size() && IsRegular(static_cast<unsigned char>(text[at + 7]))) continue;
      hits.push_back({from + static_cast<int64_t>(at), -1, 0, 0});
    }
    std::sort(hits.begin(), hits.end(),
              [](const TvlScanHit& A, const TvlScanHit& B) { return A.Offset < B.Offset; });
    for (const TvlScanHit& h : hits) {
      if (h.Number >= 0) FLastHit[h.Number] = FHits.size();
      FHits.push_back(h);
    }
  }
  // A file cut short ends inside its last object: an older whole copy of
  // that object, when there is one, serves better than the cut one.
  auto last = std::find_if(FHits.rbegin(), FHits.rend(), [](const TvlScanHit& H) { return H.Number >= 0; });
  if (last == FHits.rend()) return;
  auto older = std::find_if(last + 1, FHits.rend(), [&](const TvlScanHit& H) { return H.Number == last->Number; });
  if (older == FHits.rend() || older->Generation != last->Generation) return;
  for (int64_t at = last->Offset; at < size; at += static_cast<int64_t>(kBlock)) {
    buf.resize(std::min<size_t>(kBlock + 6, static_cast<size_t>(size - at)));
    buf.resize(src->ReadAt(at, buf.data(), buf.size()));
    if (buf.find("endobj") != AnsiString::npos) return;
  }
  FLastHit[last->Number] = static_cast<size_t>(FHits.rend() - older) - 1;
}

int64_t TvlPDXRef::ExtentFrom(int64_t Offset) const {
  if (!FScanned) return 0;
  auto next = std::upper_bound(FHits.begin(), FHits.end(), Offset,
                               [](int64_t At, const TvlScanHit& H) { return At < H.Offset; });
  return next == FHits.end() ? 0 : next->Offset - Offset;
}

int64_t TvlPDXRef::ScannedOffset(int32_t Number, int32_t Gen) {
  ScanFile();
  auto it = FLastHit.find(Number);
  if (it == FLastHit.end()) return -1;
  const TvlScanHit& h = FHits[it->second];
  return h.Generation == Gen ? h.Offset : -1;
}

void TvlPDXRef::IndexObjectStreams() {
  // File offset of the definition that set each entry: the newest wins.
  std::unordered_map<int32_t, int64_t> definedAt;
  for (const auto& [number, index] : FLastHit) definedAt[number] = FHits[index].Offset;
  DropObjectStreams();
  FTyped.clear();
  std::vector<int32_t> numbers;
  std::vector<uint8_t> hints;
  // Containers are decoded up front here, so their data is held to a budget
  // the file's size sets (a small file of compressed bombs stays quick).
  const uint64_t budget = (uint64_t{16} << 20) + 16 * static_cast<uint64_t>(FStream->GetSize());
  uint64_t decoded = 0;
  for (const TvlScanHit& h : FHits) {
    if (decoded > budget) break;
    if (!(h.Hints & shObjStm)) continue;
    if (auto last = FLastHit.find(h.Number);
        last == FLastHit.end() || last->second != static_cast<size_t>(&h - FHits.data()))
      continue;  // an older copy of the container
    TvlObjectStream* os = ObjectStream(h.Number);
    if (!os) continue;
    decoded += os->FDecodedSize;
    ObjectStreamContents(*os, numbers, hints);
    for (size_t j = 0; j < numbers.size(); ++j) {
      auto [it, fresh] = definedAt.try_emplace(numbers[j], h.Offset);
      if (!fresh && it->second > h.Offset) continue;  // redefined later in the file
      it->second = h.Offset;
      TvlPDXRefEntry* e = EntryFor(numbers[j], true);
      if (!e) continue;
      e->EntryType = etCompressed;
      e->Offset = h.Number;
      e->GenerationNumber = static_cast<int32_t>(j);
      FEntryCount = std::max<int32_t>(FEntryCount, numbers[j] + 1);
      HighestObjectNumber = std::max(HighestObjectNumber, numbers[j]);
      if (hints[j]) FTyped.push_back({h.Offset, numbers[j], 0, hints[j]});
    }
  }
  for (const auto& [number, index] : FLastHit)
    if (FHits[index].Hints & (shCatalog | shPages | shPage)) FTyped.push_back(FHits[index]);
  std::stable_sort(FTyped.begin(), FTyped.end(),
                   [](const TvlScanHit& A, const TvlScanHit& B) { return A.Offset < B.Offset; });
}

bool TvlPDXRef::Repair() {
  if (FRebuilt) return true;
  ScanFile();
  if (FHits.empty()) return false;

  // Rebuild into fresh tables; the chain's are put back when nothing usable is found.
  auto oldDense = std::move(FDense);
  auto oldSparse = std::move(FSparse);
  const int32_t oldCount = FEntryCount, oldHighest = HighestObjectNumber;
  FDense.clear();
  FSparse.clear();
  FEntryCount = 0;
  HighestObjectNumber = -1;
  DropObjectStreams();
  for (const auto& [number, index] : FLastHit) {
    TvlPDXRefEntry* e = EntryFor(number, true);
    if (!e) continue;
    e->EntryType = etInUse;
    e->Offset = static_cast<int32_t>(FHits[index].Offset);
    e->GenerationNumber = FHits[index].Generation;
    FEntryCount = std::max<int32_t>(FEntryCount, number + 1);
    HighestObjectNumber = std::max(HighestObjectNumber, number);
  }
  IndexObjectStreams();

  // The trailer: every trailer and cross-reference stream, oldest first.
  auto merged = std::make_unique<TvlPDDictionary>(FDoc);
  auto take = [&](const TvlPDDictionary& From) {
    for (std::string_view key : {"Root", "Info", "Encrypt", "ID"})
      if (TvlPDBaseObject* v = From.GetDirect(key)) merged->SetValue(AnsiString(key), v->Clone());
  };
  for (const TvlScanHit& h : FHits) {
    if (h.Number >= 0 && !(h.Hints & shXRef)) continue;
    try {
      // "trailer", or "N G obj" of a cross-reference stream: its dictionary.
      const int64_t extent = ExtentFrom(h.Offset);
      auto p = ParserAt(h.Offset, false, extent > 0 ? std::min(extent, kDictionaryWindow) : kDictionaryWindow);
      for (int skip = h.Number < 0 ? 1 : 3; skip > 0; --skip) p->Advance();
      TvlPDObjectPtr t = p->ParseObject();
      if (t->IsDictionary()) take(*t->AsDictionary());
    } catch (const Exception&) {
      // An unreadable trailer adds nothing.
    }
  }
  if (!merged->GetDirect("Encrypt")) {
    // The trailers that named it are lost; without it the data would be read
    // as stored, which is never right.
    if (TvlPDObjectPtr encrypt = ScannedEncrypt()) merged->SetValue("Encrypt", std::move(encrypt));
  }
  const bool undecided = merged->GetDirect("Encrypt") && !FSecurity;
  if (undecided && UsableCatalog(merged->GetDirect("Root"))) {
    // The named catalog reads as it is.
  } else if (undecided) {
    // Catalog and pages may sit in object streams that read once decrypted:
    // decided in SetSecurity, with what the trailers named kept meanwhile.
    FRootPending = true;
  } else if (TvlPDObjectPtr root = RepairedRoot(merged->GetDirect("Root"))) {
    merged->SetValue("Root", std::move(root));
  } else {
    merged->RemoveKey("Root");
  }
  if (!merged->GetDirect("Root") && !FRootPending) {
    FDense = std::move(oldDense);
    FSparse = std::move(oldSparse);
    FEntryCount = oldCount;
    HighestObjectNumber = oldHighest;
    DropObjectStreams();
    return false;
  }
  merged->SetValue("Size", std::make_unique<TvlPDInteger>(FEntryCount));
  FTrailer = std::move(merged);
  FOK = true;
  FRepaired = FRebuilt = true;
  return true;
}

TvlPDObjectPtr TvlPDXRef::RepairedRoot(const TvlPDBaseObject* Named) {
  // The dictionary an indirect reference leads to, kept while it is looked at.
  auto typed = [&](int32_t Number, std::string_view Type) -> TvlPDObjectPtr {
    TvlPDObjectPtr o = Fetch(Number);
    if (!o->IsDictionary() || o->AsDictionary()->GetName("Type") != Type) return nullptr;
    return o;
  };
  auto usable = [&](const TvlPDBaseObject* Ref) { return UsableCatalog(Ref); };
  if (usable(Named)) return Named->Clone();
  for (auto it = FTyped.rbegin(); it != FTyped.rend(); ++it) {
    TvlPDIndirectRef ref(it->Number, it->Generation);
    if ((it->Hints & shCatalog) && usable(&ref)) return ref.Clone();
  }
  // No catalog survived: one around the biggest page tree without a parent,
  // or around every page found, in file order.
  auto catalog = std::make_unique<TvlPDDictionary>(FDoc);
  catalog->SetValue("Type", std::make_unique<TvlPDName>("Catalog"));
  int32_t best = -1, bestGen = 0, bestCount = -1;
  auto kids = std::make_unique<TvlPDArray>(FDoc);
  for (const TvlScanHit& h : FTyped) {
    if (h.Hints & shPages) {
      if (TvlPDObjectPtr o = typed(h.Number, "Pages"); o && !o->AsDictionary()->GetDirect("Parent")) {
        int32_t count = o->AsDictionary()->GetInteger("Count", 0);
        if (count > bestCount) best = h.Number, bestGen = h.Generation, bestCount = count;
      }
    }
    if ((h.Hints & shPage) && typed(h.Number, "Page"))
      kids->Add(std::make_unique<TvlPDIndirectRef>(h.Number, h.Generation));
  }
  if (best >= 0) {
    catalog->SetValue("Pages", std::make_unique<TvlPDIndirectRef>(best, bestGen));
  } else if (kids->Count() > 0) {
    auto pages = std::make_unique<TvlPDDictionary>(FDoc);
    pages->SetValue("Type", std::make_unique<TvlPDName>("Pages"));
    pages->SetValue("Count", std::make_unique<TvlPDInteger>(kids->Count()));
    pages->SetValue("Kids", std::move(kids));
    catalog->SetValue("Pages", std::move(pages));
  } else {
    return nullptr;
  }
  return catalog;
}

TvlPDObjectPtr TvlPDXRef::ScannedEncrypt() {
  for (auto it = FHits.rbegin(); it != FHits.rend(); ++it) {
    if (!(it->Hints & shEncrypt)) continue;
    if (FLastHit[it->Number] != static_cast<size_t>(FHits.rend() - it) - 1) continue;  // an older copy
    TvlPDObjectPtr o = Fetch(it->Number);
    const TvlPDDictionary* d = o->AsDictionary();
    if (d && d->GetName("Filter") == "Standard" && d->GetDirect("O") && d->GetDirect("U"))
      return std::make_unique<TvlPDIndirectRef>(it->Number, it->Generation);
  }
  return nullptr;
}

void TvlPDXRef::SettleRoot() {
  if (TvlPDObjectPtr root = RepairedRoot(FTrailer->GetDirect("Root")))
    FTrailer->SetValue("Root", std::move(root));
  else
    FTrailer->RemoveKey("Root");
}

bool TvlPDXRef::UsableCatalog(const TvlPDBaseObject* Ref) {
  if (!Ref || !Ref->IsIndirectRef()) return false;
  TvlPDObjectPtr o = Fetch(Ref->ObjectNumber);
  const TvlPDBaseObject* pages = o->IsDictionary() ? o->AsDictionary()->GetDirect("Pages") : nullptr;
  if (pages && pages->IsDictionary()) return true;
  return pages && pages->IsIndirectRef() && Fetch(pages->ObjectNumber)->IsDictionary();
}
