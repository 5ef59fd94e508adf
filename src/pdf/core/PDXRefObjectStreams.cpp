// Object streams: loading one (its header of numbers and offsets, then each
// object parsed from its window), a small cache of the recent ones, and
// fetching a compressed object from its container.
#include <algorithm>

#include "pdf/core/PDXRef.h"

namespace {

// A decoded object stream bigger than this is cut there: it guards against
// data that inflates without end, far beyond any real object stream.
constexpr size_t kMaxObjectStreamBytes = size_t{256} << 20;

}  // namespace

void TvlPDXRef::ObjectStreamContents(const TvlObjectStream& Stream, std::vector<int32_t>& Numbers,
                                     std::vector<uint8_t>& Hints) {
  Numbers = Stream.FNumbers;
  Hints.assign(Numbers.size(), 0);
  // Hints follow FNumbers by index; an object that is not a dictionary gets 0, and only the
  // Catalog, Pages and Page types give bits.
  for (size_t i = 0; i < Numbers.size() && i < Stream.FObjects.size(); ++i) {
    const TvlPDBaseObject& o = *Stream.FObjects[i];
    if (!o.IsDictionary()) continue;
    const AnsiString type = o.AsDictionary()->GetName("Type");
    Hints[i] = type == "Catalog" ? shCatalog : type == "Pages" ? shPages : type == "Page" ? shPage : 0;
  }
}

void TvlPDXRef::DropObjectStreams() { FObjectStreams.clear(); }

TvlObjectStream* TvlPDXRef::ObjectStream(int32_t Number) {
  // A cache hit moves to the front, so the least recently used stream is dropped first when a
  // fifth is loaded.
  for (auto it = FObjectStreams.begin(); it != FObjectStreams.end(); ++it) {
    if ((*it)->FNumber == Number) {
      FObjectStreams.splice(FObjectStreams.begin(), FObjectStreams, it);
      return FObjectStreams.front().get();
    }
  }
  if (!FLoadingStreams.insert(Number).second) return nullptr;  // it contains itself
  // Unmark clears the loading mark on every exit, including when Fetch or parsing throws.
  struct Unmark {
    std::unordered_set<int32_t>& Set;
    int32_t N;
    ~Unmark() { Set.erase(N); }
  } unmark{FLoadingStreams, Number};

  auto os = std::make_unique<TvlObjectStream>(Number);
  // Fetch can come back here for a container that is itself compressed; the mark above stops a
  // loop, and Fetch's depth limit stops long chains.
  TvlPDObjectPtr obj = Fetch(Number);
  if (TvlPDStream* s = obj->AsStream()) {
    TvlPDBaseObject* n = s->Dictionary()->Get("N");
    TvlPDBaseObject* first = s->Dictionary()->Get("First");
    // With a non-positive /N or a negative /First the stream is cached with no objects, so later
    // lookups fail without refetching.
    if (n && n->IsInteger() && n->IntegerValue() > 0 && first && first->IsInteger() &&
        first->IntegerValue() >= 0) {
      const int32_t count = n->IntegerValue();
      const int64_t firstOffset = first->IntegerValue();
      auto bytes = std::make_shared<TvlPlatformMemory>(s->ReadAll(kMaxObjectStreamBytes));
      const int64_t size = bytes->Size();
      os->FDecodedSize = static_cast<size_t>(size);
      std::vector<int64_t> offsets;
      {
        // The header window covers bytes 0 up to /First, where the number and offset pairs sit.
        auto header = std::make_unique<TvlFileStream>(*bytes, true, firstOffset, 0);
        TvlPDParser p(FDoc, false, std::make_unique<TvlPDLexer>(header.release(), true));
        for (int32_t j = 0; j < count; ++j) {
          TvlPDBaseObject* num = p.Current();
          TvlPDBaseObject* off = p.Next();
          // Pairs must be non-negative integers with offsets not decreasing; one bad pair discards
          // the whole header, leaving the stream empty rather than partly indexed.
          if (!num->IsInteger() || !off->IsInteger() || num->IntegerValue() < 0 ||
              off->IntegerValue() < 0 || (!offsets.empty() && off->IntegerValue() < offsets.back())) {
            os->FNumbers.clear();
            offsets.clear();
            break;
          }
          os->FNumbers.push_back(num->IntegerValue());
          offsets.push_back(off->IntegerValue());
          p.Advance();
          p.Advance();
        }
      }
      // Each object runs from /First plus its offset to the next object's start, the last to the
      // data's end; e.g. First 20 and offsets 0 and 15 in 60 bytes give windows 20 to 35 and 35 to
      // 60, and a start past the end gives an empty window.
      for (size_t j = 0; j < offsets.size(); ++j) {
        int64_t start = firstOffset + offsets[j];
        int64_t end = j + 1 < offsets.size() ? firstOffset + offsets[j + 1] : size;
        auto window = std::make_unique<TvlFileStream>(*bytes, true, std::max<int64_t>(end - start, 0), start);
        TvlPDParser p(FDoc, false, std::make_unique<TvlPDLexer>(window.release(), true));
        os->FObjects.push_back(p.ParseObject());
      }
    }
  }
  // Even an empty load is cached, so a broken container is not fetched again while it stays
  // cached.
  FObjectStreams.push_front(std::move(os));
  if (FObjectStreams.size() > kObjectStreamCache) FObjectStreams.pop_back();
  return FObjectStreams.front().get();
}

TvlPDObjectPtr TvlPDXRef::FetchCompressed(int32_t Number, const TvlPDXRefEntry& E) {
  // For a compressed entry, Offset holds the container's object number and GenerationNumber the
  // index inside it, as IndexObjectStreams sets them.
  TvlObjectStream* os = ObjectStream(E.Offset);
  const int32_t idx = E.GenerationNumber;
  // The number recorded at that index must match, so an entry naming the wrong slot gives nothing
  // rather than another object.
  if (os && idx >= 0 && static_cast<size_t>(idx) < os->FObjects.size() &&
      os->FNumbers[static_cast<size_t>(idx)] == Number)
    return os->FObjects[static_cast<size_t>(idx)]->Clone();
  // Fetch turns this null into a TvlPDError.
  return nullptr;
}
