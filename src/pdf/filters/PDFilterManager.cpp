/*
 * Turns a PDF stream dictionary's /Filter and /DecodeParms into a chain of decoding streams.
 * kFilters maps each full name or abbreviation to a FilterId. CreateFilter builds one link from
 * that id, reading the link's parameter dictionary with IntParm and BoolParm and adding a
 * predictor over Flate and LZW. BuildChain handles a single name or an array of names, giving each
 * link the previous one as its source and ownership of it. CreateDecodedStream wraps the finished
 * chain in a stream object.
 */
#include "pdf/filters/PDFilterManager.h"

#include "pdf/core/PDModelException.h"
#include "pdf/core/PDWarning.h"
#include "pdf/filters/ASCII85.h"
#include "pdf/filters/ASCIIHex.h"
#include "pdf/filters/CCITT.h"
#include "pdf/filters/DCT.h"
#include "pdf/filters/EOFStream.h"
#include "pdf/filters/Flate.h"
#include "pdf/filters/JBIG2.h"
#include "pdf/filters/JPX.h"
#include "pdf/filters/LZW.h"
#include "pdf/filters/Predictor.h"
#include "pdf/filters/RunLength.h"

namespace {

// Unknown is the id CreateFilter keeps when no table entry matches.
enum class FilterId { Flate, LZW, ASCIIHex, ASCII85, RunLength, CCITT, DCT, JBIG2, JPX, Unknown };

struct FilterName {
  std::string_view Name;
  FilterId Id;
};

// Full names and abbreviations, compared exactly.
constexpr FilterName kFilters[] = {
    {"FlateDecode", FilterId::Flate},  {"Fl", FilterId::Flate},
    {"LZWDecode", FilterId::LZW},      {"LZW", FilterId::LZW},
    {"ASCIIHexDecode", FilterId::ASCIIHex}, {"AHx", FilterId::ASCIIHex},
    {"ASCII85Decode", FilterId::ASCII85},   {"A85", FilterId::ASCII85},
    {"RunLengthDecode", FilterId::RunLength}, {"RL", FilterId::RunLength},
    {"CCITTFaxDecode", FilterId::CCITT}, {"CCF", FilterId::CCITT},
    {"DCTDecode", FilterId::DCT},      {"DCT", FilterId::DCT},
    {"JBIG2Decode", FilterId::JBIG2},  {"JPXDecode", FilterId::JPX},
};

// Returns Default when there is no dictionary, no such key, or a value of another type, such as a
// real 2.0 where an integer is expected.
int IntParm(const TvlPDDictionary* Parms, std::string_view Key, int Default) {
  if (!Parms) return Default;
  const TvlPDBaseObject* v = Parms->Get(Key);
  return v && v->IsInteger() ? v->IntegerValue() : Default;
}

bool BoolParm(const TvlPDDictionary* Parms, std::string_view Key, bool Default) {
  if (!Parms) return Default;
  const TvlPDBaseObject* v = Parms->Get(Key);
  return v && v->IsBoolean() ? static_cast<const TvlPDBoolean*>(v)->Value : Default;
}

// Each default comes from TvlCCITTParams itself, so a missing key keeps that member's value.
TvlCCITTParams CCITTParms(const TvlPDDictionary* Parms) {
  TvlCCITTParams p;
  p.K = IntParm(Parms, "K", p.K);
  p.EndOfLine = BoolParm(Parms, "EndOfLine", p.EndOfLine);
  p.EncodedByteAlign = BoolParm(Parms, "EncodedByteAlign", p.EncodedByteAlign);
  p.Columns = IntParm(Parms, "Columns", p.Columns);
  p.Rows = IntParm(Parms, "Rows", p.Rows);
  p.EndOfBlock = BoolParm(Parms, "EndOfBlock", p.EndOfBlock);
  p.BlackIs1 = BoolParm(Parms, "BlackIs1", p.BlackIs1);
  return p;
}

// The full key wins. A missing or null full key falls back to the abbreviation, and a null under
// either key counts as absent.
const TvlPDBaseObject* FilterEntry(const TvlPDDictionary& Dict, std::string_view Full,
                                   std::string_view Short) {
  const TvlPDBaseObject* v = Dict.Get(Full);
  if (!v || v->IsNull()) v = Dict.Get(Short);
  if (v && v->IsNull()) v = nullptr;
  return v;
}

// JBIG2 reads the image's own dictionary: its Decode array, and the
// globals when DecodeParms is one dictionary.
std::unique_ptr<TvlFilterStream> JBIG2Filter(TvlStream* Source, bool OwnsSource,
                                             const TvlPDDictionary* StreamDict) {
  bool normal = true, hasGlobals = false;
  std::string globals;
  if (StreamDict) {
    const TvlPDBaseObject* decode = FilterEntry(*StreamDict, "Decode", "D");
    // A Decode array whose first number is 1 sets normal to false. The globals are read with a 64
    // MiB cap, and hasGlobals is set even when that read yields no bytes.
    if (decode && decode->IsArray() && decode->AsArray()->Get(0))
      normal = decode->AsArray()->Get(0)->NumberValue() != 1;
    const TvlPDBaseObject* parms = FilterEntry(*StreamDict, "DecodeParms", "DP");
    const TvlPDDictionary* d = parms ? parms->AsDictionary() : nullptr;
    const TvlPDBaseObject* g = d ? d->Get("JBIG2Globals") : nullptr;
    if (g && g->IsStream()) {
      hasGlobals = true;
      globals = const_cast<TvlPDStream*>(g->AsStream())->ReadAll(size_t{64} << 20);
    }
  }
  return std::make_unique<TvlJBIG2Stream>(Source, OwnsSource, std::move(globals), hasGlobals, normal);
}

// Flate and LZW put a predictor on top when the parameters ask for one.
std::unique_ptr<TvlFilterStream> WithPredictor(std::unique_ptr<TvlFilterStream> Decoder,
                                               const TvlPDDictionary* Parms) {
  // A missing Predictor means 1, which adds nothing. Columns, Colors and BitsPerComponent default
  // to 1, 1 and 8. When IsValid rejects them, the plain decoder is returned rather than failing.
  // Otherwise the predictor takes ownership of the released decoder.
  int predictor = IntParm(Parms, "Predictor", 1);
  if (predictor == 1) return Decoder;
  int columns = IntParm(Parms, "Columns", 1);
  int colors = IntParm(Parms, "Colors", 1);
  int bits = IntParm(Parms, "BitsPerComponent", 8);
  if (!TvlStreamPredictor::IsValid(columns, colors, bits)) return Decoder;
  return std::make_unique<TvlStreamPredictor>(Decoder.release(), true, predictor, columns, colors,
                                              bits);
}


// Builds the chain over Source; nothing when /Filter has the wrong kind.
// Owns Source when OwnsSource, on success and on failure alike.
std::unique_ptr<TvlStream> BuildChain(const TvlPDDictionary& Dict, TvlStream* Source,
                                      bool OwnsSource) {
  // guard deletes an owned Source on every early return. It is released just before Source is
  // handed to CreateFilter, which owns it from then on.
  std::unique_ptr<TvlStream> guard(OwnsSource ? Source : nullptr);
  const TvlPDBaseObject* filter = FilterEntry(Dict, "Filter", "F");
  const TvlPDBaseObject* parms = FilterEntry(Dict, "DecodeParms", "DP");
  // An empty DecodeParms array, or one whose first element is an empty dictionary, counts as no
  // parameters at all.
  if (parms && parms->IsArray()) {
    const TvlPDArray* a = parms->AsArray();
    const TvlPDBaseObject* first = a->Get(0);
    if (a->Count() == 0 || (first && first->IsDictionary() && first->AsDictionary()->Count() == 0))
      parms = nullptr;
  }
  // With neither entry, an owned Source is returned undecoded, and without ownership the result is
  // nothing.
  if (!filter && !parms) return guard ? std::move(guard) : nullptr;
  if (filter && filter->IsName()) {
    guard.release();
    return TvlPDFilterManager::CreateFilter(filter->TextValue(), parms, Source, OwnsSource, &Dict);
  }
  if (filter && filter->IsArray()) {
    const TvlPDArray* names = filter->AsArray();
    if (names->Count() == 0) return guard ? std::move(guard) : nullptr;
    const TvlPDArray* parmArray = parms ? parms->AsArray() : nullptr;
    TvlStream* current = Source;
    bool ownsCurrent = OwnsSource;
    guard.release();
    std::unique_ptr<TvlStream> top;
    // Each link is built over the chain so far and owns it from the second link on. For example,
    // [/A85 /Fl] gives Flate over ASCII85 over Source. Parameters are matched to names by index.
    for (int i = 0; i < names->Count(); ++i) {
      const TvlPDBaseObject* name = names->Get(i);
      // A non-name entry ends the chain: the links built so far are wrapped in a TvlEOFStream and
      // returned, and the remaining names are ignored.
      if (!name || !name->IsName()) {
        top = std::make_unique<TvlEOFStream>(current, ownsCurrent);
        return top;
      }
      const TvlPDBaseObject* p = parmArray ? parmArray->Get(i) : nullptr;
      auto link = TvlPDFilterManager::CreateFilter(name->TextValue(), p, current, ownsCurrent, &Dict);
      current = link.release();
      ownsCurrent = true;
    }
    return std::unique_ptr<TvlStream>(current);
  }
  // A Filter of any other type, or DecodeParms without any Filter, gives nothing, and guard
  // deletes an owned Source.
  return nullptr;
}

}  // namespace

std::unique_ptr<TvlFilterStream> TvlPDFilterManager::CreateFilter(std::string_view Name,
                                                                  const TvlPDBaseObject* Parms,
                                                                  TvlStream* Source,
                                                                  bool OwnsSource,
                                                                  const TvlPDDictionary* StreamDict) {
  FilterId id = FilterId::Unknown;
  // An exact, case-sensitive scan of every table entry.
  for (const auto& f : kFilters)
    if (f.Name == Name) id = f.Id;
  // Parms that are not a dictionary count as absent, so the decoder gets its defaults.
  const TvlPDDictionary* parms = Parms ? Parms->AsDictionary() : nullptr;
  switch (id) {
    case FilterId::Flate:
      return WithPredictor(std::make_unique<TvlFlateStream>(Source, OwnsSource), parms);
    case FilterId::LZW:
      // EarlyChange defaults to 1 here, and DCT's ColorTransform defaults to -1.
      return WithPredictor(
          std::make_unique<TvlLZWStream>(Source, OwnsSource, IntParm(parms, "EarlyChange", 1)),
          parms);
    case FilterId::ASCIIHex: return std::make_unique<TvlASCIIHexStream>(Source, OwnsSource);
    case FilterId::ASCII85: return std::make_unique<TvlASCII85Stream>(Source, OwnsSource);
    case FilterId::RunLength: return std::make_unique<TvlRunLengthStream>(Source, OwnsSource);
    case FilterId::CCITT:
      return std::make_unique<TvlCCITTStream>(Source, OwnsSource, CCITTParms(parms));
    case FilterId::DCT:
      return std::make_unique<TvlDCTStream>(Source, OwnsSource, IntParm(parms, "ColorTransform", -1));
    case FilterId::JBIG2: return JBIG2Filter(Source, OwnsSource, StreamDict);
    case FilterId::JPX: return std::make_unique<TvlJPXStream>(Source, OwnsSource);
    case FilterId::Unknown:
      // The identity crypt filter leaves the data as it is, like an unknown one, rightly.
      if (Name != "Crypt") ReportWarning(wkUnknownFilter, AnsiString(Name));
      break;
  }
  return std::make_unique<TvlEOFStream>(Source, OwnsSource);
}

std::unique_ptr<TvlPDStream> TvlPDFilterManager::CreateDecodedStream(
    std::unique_ptr<TvlPDDictionary> StreamDict, std::unique_ptr<TvlStream> Source) {
  if (!StreamDict) throw ExInvalidObject();
  if (!Source) throw ExInvalidStream();
  // Ownership of Source moves to BuildChain here, so it is freed even when no chain results.
  auto chain = BuildChain(*StreamDict, Source.release(), true);
  // No chain means /Filter was of the wrong kind; StreamDict is then destroyed along with it.
  if (!chain) return nullptr;
  return std::make_unique<TvlPDStream>(std::shared_ptr<TvlStream>(std::move(chain)),
                                       std::move(StreamDict));
}
