// Our extension: the built-in encoding of an embedded Type 1 font program,
// read from its clear-text part ("/Encoding StandardEncoding def" or the
// "dup code /name put" entries of its own encoding array). Fonts such as
// TeX's Computer Modern carry their whole layout there and nothing in the
// PDF names it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// False when the program has no readable encoding. Standard is set for
// "/Encoding StandardEncoding def" (Names is left alone then); otherwise
// Names holds each code's glyph name (empty where the array has none).
bool ReadType1BuiltInEncoding(std::span<const std::uint8_t> Program, bool& Standard,
                              std::array<std::string, 256>& Names);
