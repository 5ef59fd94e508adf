/*
 * Maps the bytes of a shown string to CIDs through a chain of parsed CMaps: an embedded map first,
 * then any predefined base it names. Creation sets the name and writing mode, and
 * TakeChainProperties, run once the chain is filled, takes the codespace and collection from the
 * first chain member that has them. Decode picks a code length from the codespace ranges. MapCode
 * then asks each member in order.
 */
#include "pdf/fonts/PDCMap.h"

#include <algorithm>

#include "pdf/fonts/PDCMapData.h"
#include "pdf/fonts/PDCMapParser.h"

namespace {

bool IsIdentityName(std::string_view Name) {
  return Name == "Identity-H" || Name == "Identity-V" || Name == "Identity";
}

}  // namespace

TvlPDCMap::~TvlPDCMap() = default;

std::unique_ptr<TvlPDCMap> TvlPDCMap::CreateEmbedded(std::span<const std::uint8_t> Data) {
  std::unique_ptr<TvlPDCMap> map(new TvlPDCMap());
  // Every embedded map is named "Custom"; the composite font checks this name to tell embedded
  // maps from predefined ones.
  map->FName = "Custom";
  auto parser = std::make_shared<const TvlPDCMapParser>(Data);
  // Only the embedded parser's WMode counts, not the base's.
  map->FVertical = parser->WMode() == 1;
  const std::string base = parser->UseCMap();
  // The own parser goes first so that its mappings win over the base's in MapCode.
  map->FChain.push_back(std::move(parser));
  // An embedded map may add to a predefined one.
  if (!base.empty())
    for (auto& p : vl::cmapdata::LoadCMap(base)) map->FChain.push_back(std::move(p));
  map->TakeChainProperties();
  return map;
}

void TvlPDCMap::TakeChainProperties() {
  for (const auto& p : FChain)
    if (!p->Codespace().empty()) {
      FCodespace = p.get();
      break;
    }
  for (const auto& p : FChain)
    if (!p->Registry().empty()) {
      FCollection = p->Registry() + "-" + p->Ordering();
      break;
    }
}

std::unique_ptr<TvlPDCMap> TvlPDCMap::CreatePredefined(std::string_view Name) {
  std::unique_ptr<TvlPDCMap> map(new TvlPDCMap());
  map->FName = Name;
  // Identity maps need no data: the chain stays empty and Decode reads two bytes as the CID.
  if (IsIdentityName(Name)) {
    map->FVertical = Name == "Identity-V";
    return map;
  }
  map->FChain = vl::cmapdata::LoadCMap(Name);
  // An unknown name gives null, which the font treats as having no CMap.
  if (map->FChain.empty()) return nullptr;
  const TvlPDCMapParser& own = *map->FChain.front();
  map->FVertical = own.WMode() == 1;
  map->TakeChainProperties();
  return map;
}

int TvlPDCMap::MapCode(int Code) const {
  for (const auto& p : FChain)
    if (const int cid = p->MapCode(Code); cid >= 0) return cid;
  return -1;
}

int TvlPDCMap::Decode(const WideString& Text, int Index, int& CodeLength, std::uint32_t& Code) const {
  // Index is 1-based. Out of range, the result is -1 with length 1.
  const std::size_t i = static_cast<std::size_t>(Index - 1);
  CodeLength = 1;
  Code = 0;
  if (Index < 1 || i >= Text.size()) return -1;
  const std::size_t left = Text.size() - i;
  if (FCodespace) {
    // The shortest code that lies in a codespace range. A code in none
    // takes the length of the ranges its first byte could start (else of
    // the shortest range) and has no CID.
    const auto& ranges = FCodespace->Codespace();
    int fallback = 0, shortest = 4;
    // Lengths 1 to 4 are tried shortest first, limited by the bytes left.
    for (int n = 1; n <= 4 && static_cast<std::size_t>(n) <= left; ++n) {
      for (const TvlCodespaceRange& r : ranges) {
        if (r.Bytes != n) continue;
        shortest = std::min(shortest, n);
        bool inside = true;
        for (int b = 0; b < n && inside; ++b) {
          const unsigned byte = Text[i + b] & 0xFF;
          inside = r.Low[b] <= byte && byte <= r.High[b];
          if (b == 0 && inside && !fallback) fallback = n;
        }
        if (!inside) continue;
        std::uint32_t code = 0;
        for (int b = 0; b < n; ++b) code = code << 8 | (Text[i + b] & 0xFF);
        CodeLength = n;
        Code = code;
        return MapCode(static_cast<int>(code));
      }
    }
    for (const TvlCodespaceRange& r : ranges) shortest = std::min(shortest, r.Bytes);
    // With ranges <00>-<80> and <8140>-<9FFC>, the bytes 81 20 fail the one-byte range. They match
    // the two-byte range on their first byte, so fallback is 2. The code 0x8120 is two bytes long
    // and gets CID -1.
    CodeLength = static_cast<int>(std::min<std::size_t>(fallback ? fallback : shortest, left));
    for (int b = 0; b < CodeLength; ++b) Code = Code << 8 | (Text[i + b] & 0xFF);
    return -1;
  }
  if (!FChain.empty()) {
    // With no codespace, the whole string unit is the code, one unit long.
    Code = Text[i];
    return MapCode(static_cast<int>(Code));
  }
  CodeLength = 2;
  // The two bytes 01 2C give code and CID 300. A lone last byte is used as it stands, but the
  // length is still 2.
  if (i + 1 < Text.size())
    Code = ((Text[i] & 0xFF) << 8) | (Text[i + 1] & 0xFF);
  else
    Code = Text[i];
  return static_cast<int>(Code);
}
