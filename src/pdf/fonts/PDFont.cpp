/*
 * Holds what all fonts share. CreateFont reads a font dictionary's Subtype and builds a
 * TvlPDCIDFont for Type0 or a TvlPD8bitFont for anything else. ReadFontDescriptor fills the flags,
 * metrics, embedded program reference and refined kind, and ReadToUnicode parses the ToUnicode
 * stream into FToUnicode. TextCharacter draws on these fields to pick a code's Unicode value.
 * GetFontFileStream caches its first answer, so calling it before ReadFontDescriptor has set the
 * program reference leaves it null for good.
 */
#include "pdf/fonts/PDFont.h"

#include <cmath>

#include "pdf/fonts/PD8bitFont.h"
#include "pdf/fonts/PDAdobeGlyphList.h"
#include "pdf/fonts/PDCIDFont.h"
#include "pdf/fonts/PDCMapParser.h"
#include "pdf/fonts/PDFontObjects.h"

using namespace vl::fontobj;

TvlPDFont::TvlPDFont(TvlPDDocument* Doc, TvlPDResource* Resource, TvlPDDictionary* FontDict,
                     std::string_view ResourceName, TvlFontKind Kind, std::string_view BaseFont)
    : TvlPDElement(FontDict, Doc, nullptr),
      FResource(Resource),
      FDict(FontDict),
      FResourceName(ResourceName),
      FFontKind(Kind),
      FBaseFont(BaseFont) {}

TvlPDFont::~TvlPDFont() = default;

double TvlPDFont::GetWidth(std::uint16_t) const { return 0; }

// Tries its sources in order and returns the first value found: the glyph name (for a simple
// TrueType font with Differences, also the encoding's name for Code), then the ToUnicode map, then
// the encoding's glyph name for a non-symbolic simple TrueType font, and finally the caller's
// Unicode. Letters is cleared first and set only on that last path.
std::uint16_t TvlPDFont::TextCharacter(int Code, std::uint16_t Unicode, std::string_view GlyphName,
                                       std::u16string_view& Letters) const {
  Letters = {};
  const bool simple = !IsCIDFont();
  const bool zapf = FBaseFont.find("ZapfDingbats") != AnsiString::npos;
  std::string_view name = GlyphName;
  std::string differencesName;
  if (name.empty() && simple && FFontKind == fkTrueType && FHasEncoding && FHasDifferences) {
    // The static cast relies on CreateFont building a TvlPD8bitFont for every non-Type0 subtype.
    static_cast<const TvlPD8bitFont&>(*this).GetGlyphName(Code, differencesName);
    name = differencesName;
  }
  if (!name.empty()) {
    const std::uint16_t u = vl::GlyphNameToUnicode(name, zapf);
    // The glyph list gives the increment sign for Delta; in the Symbol font
    // the glyph is the Greek capital.
    if (u == 0x2206 && FBaseFont.find("Symbol") != AnsiString::npos) return 0x0394;
    if (u != 0) return u;
  }
  if (const TvlPDCMapParser* toUnicode = simple ? FToUnicode.get() : nullptr) {
    const int mapped = toUnicode->MapCode(Code);
    // An unmapped code (-1), 0 and 0xFFFF all fall through to the next source.
    if (mapped > 0 && mapped < 0xFFFF) return static_cast<std::uint16_t>(mapped);
  }
  // A text font whose codes the producer named by a standard encoding
  // (a Mac producer's MacRomanEncoding, WinAnsi's quotes at 0x93): the
  // encoding's glyph name says which character a code is; the code itself
  // is another one.
  if (simple && FFontKind == fkTrueType && FHasEncoding && !IsSymbolic() && FBaseFont.find("Symbol") == AnsiString::npos) {
    std::string encodingName;
    static_cast<const TvlPD8bitFont&>(*this).GetGlyphName(Code, encodingName);
    if (const std::uint16_t u = vl::GlyphNameToUnicode(encodingName, false)) return u;
  }
  if (simple) Letters = NameText(Code);
  return Unicode;
}

std::unique_ptr<TvlPDFont> TvlPDFont::CreateFont(TvlPDDocument* Doc, TvlPDResource* Resource,
                                                 TvlPDDictionary* FontDict,
                                                 std::string_view ResourceName) {
  // No dictionary or no Subtype name gives no font. Unknown subtypes still get a TvlPD8bitFont of
  // kind fkUnknown, and MMType1 counts as Type1.
  if (!FontDict) return nullptr;
  std::optional<AnsiString> subtype = AsName(Entry(FontDict, "Subtype"));
  if (!subtype) return nullptr;
  AnsiString baseFont = AsName(Entry(FontDict, "BaseFont")).value_or("");
  TvlFontKind kind = fkUnknown;
  if (*subtype == "Type1" || *subtype == "MMType1") kind = fkType1;
  else if (*subtype == "Type1C") kind = fkType1C;
  else if (*subtype == "Type3") kind = fkType3;
  else if (*subtype == "TrueType") kind = fkTrueType;
  else if (*subtype == "Type0")
    return std::make_unique<TvlPDCIDFont>(Doc, baseFont, ResourceName, FontDict, Resource);
  return std::make_unique<TvlPD8bitFont>(Doc, kind, baseFont, ResourceName, FontDict, Resource);
}

void TvlPDFont::ReadFontDescriptor(TvlPDDictionary* Dict) {
  // Defaults are set before the descriptor is looked up, so a font without one still ends with the
  // Serif flag and a missing width of 0.
  FFlags = kFontFlagSerif;
  FMissingWidth = 0;
  // A subset name carries a six-character tag and a plus; in "ABCDEF+Times" the plus is at index
  // 6.
  const bool subset = FBaseFont.size() > 6 && FBaseFont[6] == '+';
  TvlPDDictionary* fd = AsDictionary(Entry(Dict, "FontDescriptor"));
  if (!fd) return;
  if (auto flags = AsInteger(Entry(fd, "Flags"))) FFlags = *flags;
  if (auto name = AsName(Entry(fd, "FontName"))) FFontName = *name;

  // The font program. A reference to object -1 counts as no entry.
  bool embedded = false;
  int num = -1, gen = 0;
  // take writes the num and gen left by the EntryReference call that succeeded, since it captures
  // them by reference.
  auto take = [&](TvlFontKind kind) {
    FFontFileObjNum = num;
    FFontFileGenNum = gen;
    FFontKind = kind;
  };
  // FontFile wins over FontFile2, which wins over FontFile3.
  if (EntryReference(fd, "FontFile", num, gen) && num >= 0) {
    embedded = true;
    take(fkType1);
  } else if (EntryReference(fd, "FontFile2", num, gen) && num >= 0) {
    embedded = true;
    // FontFile2 keeps a TrueType or CIDFontType2 kind, turns CIDFontType0 into CIDFontType2 and
    // makes anything else TrueType.
    take(FFontKind == fkTrueType || FFontKind == fkCIDFontType2 ? FFontKind
         : FFontKind == fkCIDFontType0                          ? fkCIDFontType2
                                                                : fkTrueType);
  } else if (EntryReference(fd, "FontFile3", num, gen) && num >= 0) {
    embedded = true;
    TvlPDStream* program = AsStream(Entry(fd, "FontFile3"));
    std::optional<AnsiString> sub =
        program ? AsName(Entry(StreamDictionary(program), "Subtype")) : std::nullopt;
    if (sub == "Type1") take(fkType1);
    else if (sub == "Type1C") take(fkType1C);
    else if (sub == "TrueType") take(fkTrueType);
    else if (sub == "CIDFontType0C") take(fkCIDFontType0C);
    else if (sub == "OpenType") {
      // OpenType refines the kind already known from the font's Subtype; other kinds stay as they
      // are.
      switch (FFontKind) {
        case fkTrueType: take(fkTrueTypeOT); break;
        case fkType1: take(fkType1COT); break;
        case fkCIDFontType0: take(fkCIDFontType0OT); break;
        case fkCIDFontType2: take(fkCIDFontType2OT); break;
        default: take(FFontKind); break;
      }
    }
  }
  FEmbedState = !embedded ? kNotEmbedded : subset ? kEmbeddedSubset : kEmbedded;

  TvlPDBaseObject* mw = Entry(fd, "MissingWidth");
  if (auto n = AsNumber(mw)) {
    // Reals round to the nearest integer, halves to even.
    double v = IsReal(mw) ? std::nearbyint(*n) : *n;
    // Values beyond ±1e9, infinities and NaN leave the width at 0, which keeps the int conversion
    // defined.
    if (std::isfinite(v) && std::fabs(v) < 1e9) FMissingWidth = static_cast<int>(v);
  }
  // Ascent and Descent are in thousandths of the em, and a zero keeps the earlier value. Descent
  // is made negative whatever its sign, so 200 gives -0.2.
  if (auto a = AsNumber(Entry(fd, "Ascent")); a && *a != 0) FAscent = *a * 0.001;
  if (auto d = AsNumber(Entry(fd, "Descent")); d && *d != 0) FDescent = -std::fabs(*d) * 0.001;
  // The box is taken only when its first four items are all numbers.
  if (TvlPDArray* box = AsArray(Entry(fd, "FontBBox")); box && Count(box) >= 4) {
    double v[4];
    bool ok = true;
    for (std::size_t i = 0; i < 4 && ok; ++i) {
      auto n = AsNumber(Item(box, i));
      ok = n.has_value();
      if (ok) v[i] = *n;
    }
    if (ok) FFontBBox = TvlPDRect(v[0], v[1], v[2], v[3]);
  }
}

void TvlPDFont::ReadToUnicode(TvlPDDictionary* Dict) {
  TvlPDStream* stream = AsStream(Entry(Dict, "ToUnicode"));
  // Without a ToUnicode stream, FToUnicode keeps whatever it held.
  if (!stream) return;
  std::vector<std::uint8_t> data = DecodedData(stream);
  // Only EConvertError is caught; any other exception from the parser leaves this function.
  try {
    FToUnicode = std::make_unique<TvlPDCMapParser>(data);
  } catch (const EConvertError&) {
    // A map with a malformed number is dropped rather than failing the
    // whole font: without the font none of its text would be shown.
    FToUnicode.reset();
  }
}

const std::vector<std::uint8_t>* TvlPDFont::GetFontFileStream() {
  // FFontFileLoaded is set before the fetch, so a missing program is not looked up again. The
  // result is null when there is no reference or the object is not a stream.
  if (!FFontFileLoaded) {
    FFontFileLoaded = true;
    if (FFontFileObjNum >= 0) {
      if (TvlPDStream* s = AsStream(Fetch(FDict, FFontFileObjNum)))
        FFontFile = std::make_unique<std::vector<std::uint8_t>>(DecodedData(s));
    }
  }
  return FFontFile.get();
}
