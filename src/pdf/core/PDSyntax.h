// The byte classes of PDF syntax, one table for every reader of PDF text:
// the object lexer, the content lexer, the CMap parser, the repair scan and
// the ASCIIHex filter.
#pragma once

#include <array>
#include <cstdint>

namespace vl {

// 0 regular, 1 white space (NUL, TAB, LF, FF, CR, space), 2 delimiter
// (% ( ) / < > [ ] { }).
enum : uint8_t { ccRegular = 0, ccWhite = 1, ccDelimiter = 2 };

inline constexpr std::array<uint8_t, 256> kPDCharClass = [] {
  std::array<uint8_t, 256> t{};
  for (uint8_t c : {0, 9, 10, 12, 13, 32}) t[c] = ccWhite;
  for (char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'})
    t[static_cast<uint8_t>(c)] = ccDelimiter;
  return t;
}();

// C is a byte value or -1 (end of input), which is of no class.
constexpr bool IsPDWhite(int C) { return C >= 0 && C < 256 && kPDCharClass[C] == ccWhite; }
constexpr bool IsPDDelimiter(int C) { return C >= 0 && C < 256 && kPDCharClass[C] == ccDelimiter; }
constexpr bool IsPDRegular(int C) { return C >= 0 && C < 256 && kPDCharClass[C] == ccRegular; }

// The value of a hexadecimal digit (either case), -1 for any other byte.
constexpr int HexDigitValue(int C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace vl
