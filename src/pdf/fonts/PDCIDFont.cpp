#include "pdf/fonts/PDCIDFont.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>

#include "pdf/core/PDBaseObject.h"
#include "pdf/fonts/PDCMap.h"
#include "pdf/fonts/PDCMapData.h"
#include "pdf/fonts/PDCMapParser.h"
#include "pdf/fonts/PDFontObjects.h"
#include "pdf/fonts/PDProgramCmap.h"

using namespace vl::fontobj;

namespace {

constexpr int kMaxCID = 0xFFFF;

// A string entry as text; a UTF-16 byte order mark makes it UTF-16BE.
std::optional<AnsiString> AsText(TvlPDBaseObject* Obj) {
  if (!Obj || !Obj->IsString()) return std::nullopt;
  AnsiString bytes = static_cast<TvlPDString*>(Obj)->Bytes();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    WideString w;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      w += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                 static_cast<unsigned char>(bytes[i + 1]));
    return vl::WideToUtf8(w);
  }
  return bytes;
}

}  // namespace

TvlPDCIDFont::TvlPDCIDFont(TvlPDDocument* Doc, std::string_view BaseFont,
                           std::string_view ResourceName, TvlPDDictionary* FontDict,
                           TvlPDResource* Resource)
    : TvlPDFont(Doc, Resource, FontDict, ResourceName, fkUnknown, BaseFont) {
  TvlPDArray* descendants = AsArray(Entry(FontDict, "DescendantFonts"));
  TvlPDDictionary* descendant = AsDictionary(Item(descendants, 0));
  std::optional<AnsiString> subtype = AsName(Entry(descendant, "Subtype"));
  if (subtype == "CIDFontType0") FFontKind = fkCIDFontType0;
  else if (subtype == "CIDFontType2") FFontKind = fkCIDFontType2;
  else return;

  ReadFontDescriptor(descendant);

  TvlPDDictionary* info = AsDictionary(Entry(descendant, "CIDSystemInfo"));
  std::optional<AnsiString> registry = AsText(Entry(info, "Registry"));
  std::optional<AnsiString> ordering = AsText(Entry(info, "Ordering"));
  if (!registry || !ordering || !AsInteger(Entry(info, "Supplement"))) return;

  TvlPDBaseObject* encoding = Entry(FontDict, "Encoding");
  if (TvlPDStream* s = AsStream(encoding)) {
    FCMap = TvlPDCMap::CreateEmbedded(DecodedData(s));
    FEncodingName = "Custom";
  } else if (auto name = AsName(encoding)) {
    FCMap = TvlPDCMap::CreatePredefined(*name);
    FEncodingName = *name;
  }
  if (!FCMap) return;
  ReadCharacterSources(*registry + "-" + *ordering);

  // A real DW is ignored, as an integer is what the entry holds.
  if (auto dw = AsInteger(Entry(descendant, "DW"))) FDW = *dw * 0.001;
  ReadWidths(descendant);
  if (FCMap->IsVertical()) ReadVerticalMetrics(descendant);
  if (FFontKind == fkCIDFontType2) ReadCIDToGIDMap(descendant);
  ReadToUnicode(FontDict);
}

TvlPDCIDFont::~TvlPDCIDFont() = default;

void TvlPDCIDFont::ReadCharacterSources(const std::string& FontCollection) {
  // The CIDs of a predefined CMap are those of its collection; an identity
  // map's are the font's own, which name a collection's characters only
  // when no program of the font's own draws them.
  const bool named = !FCMap->IsIdentity() && FCMap->Name() != "Custom";
  if (named || !HasFontFile()) {
    const std::string& collection = named && !FCMap->Collection().empty() ? FCMap->Collection() : FontCollection;
    if (collection != "Adobe-Identity") FCIDToUnicode = vl::cmapdata::LoadCIDToUnicode(collection);
  }
  // Adobe's Unicode CMaps take the character itself as the code.
  const std::string& name = FCMap->Name();
  FCodeIsUnicode = name.starts_with("Uni") && (name.find("-UCS2-") != std::string::npos ||
                                                name.find("-UTF16-") != std::string::npos);
}

void TvlPDCIDFont::ReadWidths(TvlPDDictionary* Descendant) {
  TvlPDArray* w = AsArray(Entry(Descendant, "W"));
  const std::size_t n = Count(w);
  std::size_t i = 0;
  while (i + 1 < n) {
    TvlPDBaseObject* a = Item(w, i);
    TvlPDBaseObject* b = Item(w, i + 1);
    auto first = AsInteger(a);
    if (first && AsInteger(b) && i + 2 < n) {
      // first last width. CIDs are 16 bits: ranges are clipped to them and
      // a range outside them is dropped.
      const int last = std::min(*AsInteger(b), kMaxCID);
      if (auto width = AsNumber(Item(w, i + 2)); width && *first >= 0 && *first <= last)
        FWidthRecords.push_back({static_cast<std::uint16_t>(*first), static_cast<std::uint16_t>(last),
                                 *width * 0.001});
      i += 3;
    } else if (first && b && b->IsArray()) {
      // first [w1 w2 ...]: consecutive CIDs from first.
      TvlPDArray* list = AsArray(b);
      const std::size_t m = Count(list);
      long long cid = *first;
      for (std::size_t k = 0; k < m && cid <= kMaxCID; ++k, ++cid) {
        auto width = AsNumber(Item(list, k));
        if (width && cid >= 0)
          FWidthRecords.push_back({static_cast<std::uint16_t>(cid), static_cast<std::uint16_t>(cid),
                                   *width * 0.001});
      }
      i += 2;
    } else {
      i += 1;
    }
  }
  BuildWidthIndex();
}

void TvlPDCIDFont::ReadVerticalMetrics(TvlPDDictionary* Descendant) {
  if (TvlPDArray* dw2 = AsArray(Entry(Descendant, "DW2")); Count(dw2) >= 2) {
    auto vy = AsNumber(Item(dw2, 0)), w1 = AsNumber(Item(dw2, 1));
    if (vy && w1 && std::isfinite(*vy) && std::isfinite(*w1)) {
      FDW2Vy = *vy * 0.001;
      FDW2W1y = *w1 * 0.001;
    }
  }
  TvlPDArray* w2 = AsArray(Entry(Descendant, "W2"));
  const std::size_t n = Count(w2);
  auto finite = [](std::optional<double> v) { return v && std::isfinite(*v); };
  for (std::size_t i = 0; i + 1 < n;) {
    auto first = AsInteger(Item(w2, i));
    TvlPDBaseObject* b = Item(w2, i + 1);
    if (first && AsInteger(b) && i + 4 < n) {
      // first last w1y vx vy
      const long long last = std::min<long long>(*AsInteger(b), kMaxCID);
      auto w1 = AsNumber(Item(w2, i + 2)), vx = AsNumber(Item(w2, i + 3)), vy = AsNumber(Item(w2, i + 4));
      if (finite(w1) && finite(vx) && finite(vy) && *first >= 0 && *first <= last)
        FVerticalRecords.push_back({static_cast<std::uint16_t>(*first), static_cast<std::uint16_t>(last),
                                    *w1 * 0.001, *vx * 0.001, *vy * 0.001});
      i += 5;
    } else if (first && b && b->IsArray()) {
      // first [w1y vx vy w1y vx vy ...]: consecutive CIDs from first.
      TvlPDArray* list = AsArray(b);
      const std::size_t m = Count(list);
      long long cid = *first;
      for (std::size_t k = 0; k + 2 < m && cid <= kMaxCID; k += 3, ++cid) {
        auto w1 = AsNumber(Item(list, k)), vx = AsNumber(Item(list, k + 1)), vy = AsNumber(Item(list, k + 2));
        if (finite(w1) && finite(vx) && finite(vy) && cid >= 0)
          FVerticalRecords.push_back({static_cast<std::uint16_t>(cid), static_cast<std::uint16_t>(cid),
                                      *w1 * 0.001, *vx * 0.001, *vy * 0.001});
      }
      i += 2;
    } else {
      i += 1;
    }
  }
  std::stable_sort(FVerticalRecords.begin(), FVerticalRecords.end(),
                   [](const TvlVerticalMetrics& A, const TvlVerticalMetrics& B) { return A.First < B.First; });
}

void TvlPDCIDFont::VerticalMetrics(std::uint16_t CID, double Width, double& W1y, double& Vx, double& Vy) const {
  W1y = FDW2W1y;
  Vx = Width / 2;
  Vy = FDW2Vy;
  // The last record starting at or before the CID; ranges rarely overlap.
  auto it = std::upper_bound(FVerticalRecords.begin(), FVerticalRecords.end(), CID,
                             [](std::uint16_t C, const TvlVerticalMetrics& R) { return C < R.First; });
  if (it == FVerticalRecords.begin()) return;
  const TvlVerticalMetrics& r = *std::prev(it);
  if (CID > r.Last) return;
  W1y = r.W1y;
  Vx = r.Vx;
  Vy = r.Vy;
}

std::u16string_view TvlPDCIDFont::NameText(int Code) const {
  const std::u16string* text = FToUnicode ? FToUnicode->MapText(Code) : nullptr;
  return text ? std::u16string_view(*text) : std::u16string_view();
}

int TvlPDCIDFont::GetWritingMode() const { return FCMap && FCMap->IsVertical() ? 1 : 0; }

// Fills the per-CID index so that a lookup is one array read. Each CID
// takes the first record holding it; CIDs already taken are skipped through
// a next-free chain, so overlapping or huge ranges cost at most one visit
// per CID.
void TvlPDCIDFont::BuildWidthIndex() {
  if (FWidthRecords.empty()) return;
  int top = 0;
  for (const auto& r : FWidthRecords) top = std::max<int>(top, r.Last);
  FWidthIndex.assign(static_cast<std::size_t>(top) + 1, -1);
  std::vector<int> next(static_cast<std::size_t>(top) + 2);
  std::iota(next.begin(), next.end(), 0);
  auto find = [&](int c) {
    int root = c;
    while (next[root] != root) root = next[root];
    while (next[c] != root) {
      int up = next[c];
      next[c] = root;
      c = up;
    }
    return root;
  };
  for (std::size_t k = 0; k < FWidthRecords.size(); ++k) {
    const auto& r = FWidthRecords[k];
    for (int c = find(r.First); c <= r.Last; c = find(c)) {
      FWidthIndex[c] = static_cast<std::int32_t>(k);
      next[c] = c + 1;
    }
  }
}

void TvlPDCIDFont::ReadCIDToGIDMap(TvlPDDictionary* Descendant) {
  TvlPDStream* s = AsStream(Entry(Descendant, "CIDToGIDMap"));
  if (!s) return;
  std::vector<std::uint8_t> data = DecodedData(s);
  const std::size_t pairs = std::min<std::size_t>(data.size() / 2, kMaxCID + 1);
  FCIDToGID.resize(pairs);
  for (std::size_t i = 0; i < pairs; ++i)
    FCIDToGID[i] = static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
}

double TvlPDCIDFont::GetWidth(std::uint16_t Code) const {
  if (!FCMap) return 0;
  if (Code < FWidthIndex.size()) {
    const std::int32_t k = FWidthIndex[Code];
    if (k >= 0) return FWidthRecords[static_cast<std::size_t>(k)].Width;
  }
  return FDW;
}

bool TvlPDCIDFont::ReadsBytes() const { return FCMap && FCMap->ReadsBytes(); }

bool TvlPDCIDFont::DecodeChar(const WideString& Text, int Index, int& CodeLength,
                              std::uint16_t& Unicode, std::string_view& GlyphName, double& Width,
                              double& Reserved1, double& Reserved2, double& Reserved3) const {
  GlyphName = {};
  Reserved1 = Reserved2 = Reserved3 = 0;
  if (!FCMap) {
    Unicode = 0;
    Width = 0;
    CodeLength = 1;
    return false;
  }
  std::uint32_t code = 0;
  const int mapped = FCMap->Decode(Text, Index, CodeLength, code);
  const std::uint16_t cid = static_cast<std::uint16_t>(mapped);  // -1 becomes 0xFFFF
  Width = GetWidth(cid);
  Unicode = CharacterOf(code, cid);
  if (FCMap->IsVertical()) VerticalMetrics(cid, Width, Reserved1, Reserved2, Reserved3);
  return true;
}

// The ToUnicode map is keyed by the code; past it, what the encoding or the
// collection says. The CIDToGIDMap does not change the character.
std::uint16_t TvlPDCIDFont::CharacterOf(std::uint32_t Code, std::uint16_t CID) const {
  if (FToUnicode) {
    const int u = FToUnicode->MapCode(static_cast<int>(Code));
    if (u > 0 && u < 0xFFFF) return static_cast<std::uint16_t>(u);
  }
  if (FCodeIsUnicode && Code > 0 && Code <= 0xFFFF && !(Code >= 0xD800 && Code <= 0xDFFF))
    return static_cast<std::uint16_t>(Code);
  if (FCIDToUnicode && CID < FCIDToUnicode->size() && (*FCIDToUnicode)[CID] != 0) return (*FCIDToUnicode)[CID];
  // A font with its own program numbers its glyphs its own way: the CID
  // read as a character is garbage, so past the program's cmap the glyph
  // has no character. One drawn with a system font has none either when
  // its ToUnicode map leaves the code out.
  if (HasFontFile()) return ProgramCharacter(CID);
  if (FToUnicode) return 0xFFFF;
  return CID;
}

std::uint16_t TvlPDCIDFont::ProgramCharacter(std::uint16_t CID) const {
  if (!FProgramCharsRead) {
    FProgramCharsRead = true;
    // Only TrueType outlines are indexed by the CIDToGIDMap; a CFF
    // program's glyphs follow its own charset.
    if (FFontKind == fkCIDFontType2 || FFontKind == fkCIDFontType2OT) {
      try {
        // Loading the program on first use is the one change a built font
        // allows.
        if (const auto* program = const_cast<TvlPDCIDFont*>(this)->GetFontFileStream())
          FProgramChars = vl::ProgramGlyphCharacters(*program);
      } catch (const std::exception&) {
        FProgramChars.clear();
      }
    }
  }
  const std::uint16_t glyph = GlyphIndex(CID);
  const std::uint16_t u = glyph < FProgramChars.size() ? FProgramChars[glyph] : 0;
  return u != 0 ? u : 0xFFFF;
}
