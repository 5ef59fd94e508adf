// The sections of the cross-reference chain: finding startxref, classic
// tables with their trailers (and the stream of a hybrid file), and
// cross-reference streams.
#include <algorithm>
#include <cctype>
#include <climits>

#include "pdf/core/PDModelException.h"
#include "pdf/core/PDXRef.h"

namespace {

// Bytes read from the end when looking for startxref, and the chunk size
// when the whole file has to be searched.
constexpr size_t kTailBytes = 1024;
constexpr size_t kScanChunk = size_t{1} << 20;
// A cross-reference stream field wider than this cannot hold a number.
constexpr int kMaxFieldWidth = 8;

constexpr std::string_view kStartXRef = "startxref";

bool IsWordChar(unsigned char c) { return std::isalnum(c) != 0; }

// Offset of the last "startxref" in Data as a whole word, ignoring case; -1 if none.
int64_t LastKeyword(const AnsiString& Data) {
  const size_t n = kStartXRef.size();
  if (Data.size() < n) return -1;
  // The keyword is all letters: c | 0x20 equals a lower-case letter only for
  // that letter in either case (a whole-file search runs through here).
  auto same = [](char c, char lower) { return (static_cast<unsigned char>(c) | 0x20) == lower; };
  for (size_t i = Data.size() - n + 1; i-- > 0;) {
    if (!same(Data[i], 's')) continue;
    bool match = true;
    for (size_t k = 1; k < n && match; ++k) match = same(Data[i + k], kStartXRef[k]);
    if (!match) continue;
    if (i > 0 && IsWordChar(static_cast<unsigned char>(Data[i - 1]))) continue;
    if (i + n < Data.size() && IsWordChar(static_cast<unsigned char>(Data[i + n]))) continue;
    return static_cast<int64_t>(i);
  }
  return -1;
}

AnsiString ReadAt(TvlPlatformStream& S, int64_t Offset, size_t Count) {
  AnsiString out(Count, '\0');
  out.resize(S.ReadAt(Offset, out.data(), Count));
  return out;
}

// The startxref value: separators skipped, text up to the line end, blanks
// trimmed; text that is not a decimal integer counts as 0.
int64_t ParseStartXRefValue(const AnsiString& After) {
  size_t i = 0;
  auto sep = [](char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r'; };
  while (i < After.size() && (sep(After[i]) || After[i] == ' ')) ++i;
  size_t j = i;
  while (j < After.size() && !sep(After[j])) ++j;
  std::string_view text(After.data() + i, j - i);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 18) return 0;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

int64_t TvlPDXRef::FindStartXRef() {
  TvlPlatformStream* src = FStream->GetSourceStream();
  int64_t size = src ? src->Size() : 0;
  if (size <= 0) throw ExInvalidPDFFile();
  size_t tail = static_cast<size_t>(std::min<int64_t>(size, kTailBytes));
  int64_t base = size - static_cast<int64_t>(tail);
  AnsiString text = ReadAt(*src, base, tail);
  int64_t at = LastKeyword(text);
  FStartXRefInTail = at >= 0;
  if (at < 0) {
    // Search the whole file, last chunk first; chunks overlap by the keyword length.
    for (int64_t end = base; end > 0 && at < 0;) {
      int64_t start = std::max<int64_t>(0, end - static_cast<int64_t>(kScanChunk));
      text = ReadAt(*src, start, static_cast<size_t>(end - start) + kStartXRef.size());
      at = LastKeyword(text);
      base = start;
      end = start;
    }
  }
  if (at < 0) throw ExStartXrefNotFound();
  FStartXRefKeyword = base + at;
  int64_t value = ParseStartXRefValue(ReadAt(*src, base + at + static_cast<int64_t>(kStartXRef.size()), 64));
  if (value <= 0) throw ExStartXrefNotFound();
  return value;
}

int64_t TvlPDXRef::ReadSection(int64_t Offset, bool& Stop) {
  if (Offset < 0 || Offset >= FStream->GetSize()) {
    FOK = false;
    return -1;
  }
  int64_t prev = -1;
  try {
    auto p = ParserAt(Offset, true);
    if (p->Current()->IsCommand()) {
      if (!ReadXRefTable(*p, prev, Stop)) return -1;
      return prev;
    }
    if (p->Current()->IsInteger() && p->Next()->IsInteger()) {
      p->Advance();
      p->Advance();
      if (p->Current()->CommandEquals("obj")) {
        p->Advance();
        TvlPDObjectPtr o = p->ParseObject();
        if (o->IsStream() && ReadXRefStream(*o->AsStream(), prev)) return prev;
      }
    }
  } catch (const Exception&) {
    // Bad bytes inside a section (a name escape, an unreadable stream) end the chain.
  }
  FOK = false;
  return -1;
}

bool TvlPDXRef::ReadXRefTable(TvlPDParser& P, int64_t& Prev, bool& Stop) {
  P.Advance();  // "xref"
  bool sawSubsection = false;
  for (;;) {
    TvlPDBaseObject* cur = P.Current();
    if (cur->CommandEquals("trailer")) {
      P.Advance();
      break;
    }
    if (!cur->IsInteger() || !P.Next()->IsInteger()) {
      FOK = false;
      return false;
    }
    int64_t first = cur->IntegerValue();
    int64_t count = P.Next()->IntegerValue();
    if (first < 0 || count < 0 || first + count > INT32_MAX) {
      FOK = false;
      return false;
    }
    P.Advance();
    P.Advance();
    // A first subsection numbered from 1 whose first entry is the head of
    // the free list (0 65535 f) is a known producer fault: it means 0.
    if (first == 1 && count > 0 && !sawSubsection && P.Current()->IsInteger() &&
        P.Current()->IntegerValue() == 0 && P.Next()->IsInteger() && P.Next()->IntegerValue() == 65535) {
      first = 0;
      FRepaired = true;
    }
    sawSubsection = true;
    NoteSubsection(first, count);
    for (int64_t i = 0; i < count; ++i) {
      TvlPDBaseObject* off = P.Current();
      TvlPDBaseObject* gen = P.Next();
      if (!off->IsInteger() || !gen->IsInteger()) {
        FOK = false;
        return false;
      }
      int64_t o = off->IntegerValue(), g = gen->IntegerValue();
      P.Advance();
      P.Advance();
      TvlPDBaseObject* kind = P.Current();
      bool inUse = kind->CommandEquals("n");
      if (!inUse && !kind->CommandEquals("f")) {
        FOK = false;
        return false;
      }
      P.Advance();
      SetEntry(first + i, inUse ? etInUse : etFree, o, g);
    }
  }
  TvlPDObjectPtr trailer = P.ParseObject();
  if (!trailer->IsDictionary()) {
    FOK = false;
    return false;
  }
  auto* dict = trailer->AsDictionary();
  if (TvlPDBaseObject* prev = dict->GetDirect("Prev"); prev && prev->IsInteger())
    Prev = prev->IntegerValue();
  TvlPDBaseObject* xrefStm = dict->GetDirect("XRefStm");
  int64_t hybrid = xrefStm && xrefStm->IsInteger() ? xrefStm->IntegerValue() : -1;
  if (!FTrailer) FTrailer.reset(static_cast<TvlPDDictionary*>(trailer.release()));
  if (hybrid >= 0) {
    // Read at once, so the table's entries win over the stream's and both
    // over older sections.
    bool ignored = false;
    ReadSection(hybrid, ignored);
    if (!FOK) {
      FOK = true;
      Stop = true;
    }
  }
  return true;
}

bool TvlPDXRef::ReadXRefStream(TvlPDStream& S, int64_t& Prev) {
  TvlPDDictionary* dict = S.Dictionary();
  TvlPDBaseObject* size = dict->Get("Size");
  TvlPDArray* w = dict->GetArray("W");
  if (!size || !size->IsInteger() || !w || w->Count() < 3) return false;
  int widths[3];
  for (int i = 0; i < 3; ++i) {
    TvlPDBaseObject* v = w->Get(i);
    if (!v || !v->IsInteger() || v->IntegerValue() < 0 || v->IntegerValue() > kMaxFieldWidth)
      return false;
    widths[i] = v->IntegerValue();
  }
  // Entries that take no bytes would let a claimed count run unchecked.
  if (widths[0] + widths[1] + widths[2] == 0) return false;
  std::vector<std::pair<int64_t, int64_t>> subsections;
  if (TvlPDArray* index = dict->GetArray("Index")) {
    for (int i = 0; i + 1 < index->Count(); i += 2) {
      TvlPDBaseObject* a = index->Get(i);
      TvlPDBaseObject* b = index->Get(i + 1);
      if (!a || !b || !a->IsInteger() || !b->IsInteger() || a->IntegerValue() < 0 ||
          b->IntegerValue() < 0)
        return false;
      subsections.emplace_back(a->IntegerValue(), b->IntegerValue());
    }
  } else {
    subsections.emplace_back(0, std::max(size->IntegerValue(), 0));
  }
  S.Reset();
  TvlStream* data = S.Data();
  bool ok = true;
  for (auto [first, count] : subsections) {
    if (first + count > INT32_MAX) {
      ok = false;
      break;
    }
    NoteSubsection(first, count);
    for (int64_t i = 0; i < count; ++i) {
      // Entries need bytes: the data's end ends the table.
      if (data->PeekByte() < 0) break;
      int64_t fields[3];
      for (int f = 0; f < 3; ++f) {
        int64_t v = 0;
        for (int k = 0; k < widths[f]; ++k) {
          int c = data->ReadByte();
          v = (v << 8) | (c < 0 ? 255 : c);  // past the end counts as 255
        }
        fields[f] = v;
      }
      if (widths[0] == 0) fields[0] = 1;
      const TvlPDXRefEntry* e = GetEntry(static_cast<int32_t>(first + i));
      if (e && e->IsSet()) continue;
      if (fields[0] > 2) {
        ok = false;
        break;
      }
      SetEntry(first + i, static_cast<uint8_t>(fields[0]), fields[1], fields[2]);
    }
    if (!ok) break;
  }
  data->Finish();
  if (!ok) return false;
  if (TvlPDBaseObject* prev = dict->GetDirect("Prev"); prev && prev->IsInteger())
    Prev = prev->IntegerValue();
  if (!FTrailer) FTrailer = dict->CloneDictionary();
  return true;
}
