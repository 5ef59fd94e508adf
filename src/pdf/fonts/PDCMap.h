// Character map of a composite font: turns the codes of a shown string into
// CIDs. Identity maps take two bytes per code. A parsed map (embedded, or a
// predefined one from the installed CMap files) reads each code by its
// codespace ranges, byte by byte; one without codespace ranges maps each
// element of the string as a whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vlBase.h"

class TvlPDCMapParser;

class TvlPDCMap {
public:
  // A CMap embedded as a stream (Data is its decoded content), named
  // "Custom"; a predefined map it builds on (usecmap) is read too.
  // EConvertError from a malformed number propagates.
  static std::unique_ptr<TvlPDCMap> CreateEmbedded(std::span<const std::uint8_t> Data);
  // A predefined CMap: Identity-H, Identity-V and Identity need no file,
  // the others are read from the installed CMap files. Null when the map is
  // not available.
  static std::unique_ptr<TvlPDCMap> CreatePredefined(std::string_view Name);
  ~TvlPDCMap();

  // Reads the code at Index (1-based) of Text: CodeLength receives the
  // number of elements used, Code the code's value; the result is its CID,
  // -1 when the map has none for it.
  int Decode(const WideString& Text, int Index, int& CodeLength, std::uint32_t& Code) const;

  const std::string& Name() const { return FName; }
  bool IsVertical() const { return FVertical; }
  bool IsIdentity() const { return FChain.empty(); }
  // True when codes are read by codespace ranges: the string's elements
  // are then bytes, also for hexadecimal strings.
  bool ReadsBytes() const { return FCodespace != nullptr; }
  // The collection its CIDs belong to ("Adobe-Japan1"), from the map
  // itself; empty when it names none.
  const std::string& Collection() const { return FCollection; }
  const TvlPDCMapParser* CodeToCID() const { return FChain.empty() ? nullptr : FChain.front().get(); }

private:
  TvlPDCMap() = default;
  int MapCode(int Code) const;
  // Codespace and collection from the first map of the chain that has them.
  void TakeChainProperties();

  std::string FName;
  std::string FCollection;
  bool FVertical = false;
  // The map and the maps it builds on, nearest first; empty for identity.
  std::vector<std::shared_ptr<const TvlPDCMapParser>> FChain;
  const TvlPDCMapParser* FCodespace = nullptr;  // the first of the chain with codespace ranges
};
