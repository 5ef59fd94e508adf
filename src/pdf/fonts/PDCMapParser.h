// Reader of character maps: embedded code-to-CID CMaps and ToUnicode maps.
// It keeps the cidrange/bfrange and cidchar/bfchar mappings and skips
// everything else (codespace ranges, notdef ranges, dictionary syntax).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vlBase.h"

// Splits CMap data into PostScript-like tokens.
class TvlPSTokenizer {
public:
  explicit TvlPSTokenizer(std::span<const std::uint8_t> Data) : FData(Data) {}
  // False at the end of the data. Tokens longer than 128 characters are cut.
  bool NextToken(std::string& Token);

private:
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

// Codes Low..High map to Destination + (code - Low).
struct TvlCIDRange {
  int High;
  int Low;
  int Destination;
};

struct TvlCIDCode {
  int Destination;
  int Source;
};

// Codes of Bytes bytes whose every byte lies between the same byte of Low
// and of High.
struct TvlCodespaceRange {
  int Bytes;
  std::uint8_t Low[4];
  std::uint8_t High[4];
};

class TvlPDCMapParser {
public:
  // Parses Data up to "endcmap" or its end. A number token that is not a
  // valid integer raises EConvertError.
  explicit TvlPDCMapParser(std::span<const std::uint8_t> Data);

  // Single mappings first (the last one given wins), then ranges; -1 when
  // the code is not mapped.
  int MapCode(int Code) const;
  // Ranges only (the last range containing the code wins); -1 when none.
  int MapRange(int Code) const;
  // The text of a code mapped to several UTF-16 units (a conjunct, a
  // character past the BMP), whose MapCode gives only the first; null for
  // any other code.
  const std::u16string* MapText(int Code) const;

  const std::string& Registry() const { return FRegistry; }
  const std::string& Ordering() const { return FOrdering; }
  const std::string& Supplement() const { return FSupplement; }
  std::uint8_t WMode() const { return FWMode; }
  const std::vector<TvlCIDRange>& Ranges() const { return FRanges; }
  const std::vector<TvlCIDCode>& Codes() const { return FCodes; }
  // The codespace ranges, in the order given (at most kMaxCodespaceRanges).
  const std::vector<TvlCodespaceRange>& Codespace() const { return FCodespace; }
  // The CMap this one builds on ("usecmap"), empty when none.
  const std::string& UseCMap() const { return FUseCMap; }
  static constexpr std::size_t kMaxCodespaceRanges = 64;

private:
  void ReadRanges(TvlPSTokenizer& Tok, const char* EndToken);
  void ReadCodes(TvlPSTokenizer& Tok, const char* EndToken);
  // Keeps the text of a destination of several units for Code (forgets
  // any earlier one otherwise).
  void KeepText(int Code, const std::string& Destination);
  static constexpr std::size_t kMaxTexts = 65536;
  void ReadCodespace(TvlPSTokenizer& Tok);
  void BuildIndex();

  std::string FOrdering;
  std::string FRegistry;
  std::string FSupplement;
  std::uint8_t FWMode = 0;
  std::vector<TvlCIDRange> FRanges;
  std::vector<TvlCIDCode> FCodes;
  std::vector<TvlCodespaceRange> FCodespace;
  std::string FUseCMap;

  // Lookup indexes so that mapping a code costs a hash probe rather than a
  // walk over every entry: single mappings (last wins), short ranges
  // expanded code by code into the position of the last range holding the
  // code, and the positions of the long ranges, searched from the last back.
  std::unordered_map<int, int> FCodeIndex;
  std::unordered_map<int, std::u16string> FTexts;  // codes of several units
  std::unordered_map<int, std::size_t> FRangeIndex;
  std::vector<std::size_t> FLongRanges;
};
