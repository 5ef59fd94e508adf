// Simple (single-byte) fonts: Type1, MMType1, Type1C, Type3, TrueType.
// Everything a code needs (glyph name, character, width) is resolved into
// 256-entry tables when the font is built, so decoding is a table lookup.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/fonts/PDFont.h"

class TvlBuiltInFont;

class TvlPD8bitFont : public TvlPDFont {
public:
  TvlPD8bitFont(TvlPDDocument* Doc, TvlFontKind Kind, std::string_view BaseFont,
                std::string_view ResourceName, TvlPDDictionary* FontDict, TvlPDResource* Resource);
  ~TvlPD8bitFont() override;

  bool DecodeChar(const WideString& Text, int Index, int& CodeLength, std::uint16_t& Unicode,
                  std::string_view& GlyphName, double& Width, double& Reserved1, double& Reserved2,
                  double& Reserved3) const override;
  double GetWidth(std::uint16_t Code) const override;
  bool CodeCharacter(int Code, std::uint16_t& Unicode, std::u16string_view& Letters) const override;

  // Glyph name of a code after the base encoding and Differences; empty
  // when the code has none (or is outside 0..255).
  void GetGlyphName(int Code, std::string& Name) const;
  std::string_view GlyphName(int Code) const;

  int FirstChar() const { return FFirstChar; }
  // The characters a glyph name outside the glyph list carries for code
  // Code (uni0041, f_f_i, a.sc, a65 for code 65); empty when none.
  static std::u16string NameCharacters(std::string_view Name, int Code, bool Type3);
  std::u16string_view NameText(int Code) const override;
  // Type 3: the box the glyph procedure declares with d1, through the font
  // matrix, in text space units (Left, Bottom, Right, Top); false when the
  // procedure declares none (d0, or no procedure). Read on first use.
  bool Type3GlyphBox(int Code, double Box[4]) const;
  int LastChar() const { return FLastChar; }

private:
  void ReadEncoding(const TvlBuiltInFont* BuiltIn);
  // The embedded Type 1 program's own encoding: Table becomes
  // StandardEncoding when the program names it, else null with the names
  // in FProgramNames. False when the program gives none.
  bool ReadProgramEncoding(const char* const*& Table);
  void ReadWidths(const TvlBuiltInFont* BuiltIn);
  void BuildDecodeTable();

  std::array<std::string, 256> FGlyphNames;
  std::array<std::string, 256> FProgramNames;
  std::array<double, 256> FWidths{};
  // What DecodeChar answers per code.
  std::array<std::uint16_t, 256> FUnicode{};
  std::array<bool, 256> FReportsGlyphName{};
  std::unordered_map<int, std::u16string> FNameTexts;  // codes of several characters
  int FFirstChar = 0;
  int FLastChar = 0;
  // CodeCharacter per code: 0 not worked out yet, 1 a character, 2 one with
  // letters (NameText).
  mutable std::array<std::uint8_t, 256> FTextState{};
  mutable std::array<std::uint16_t, 256> FText{};
  // Type 3 glyph boxes: 0 not read, 1 read, 2 none.
  mutable std::array<std::uint8_t, 256> FBoxState{};
  mutable std::array<std::array<double, 4>, 256> FBoxes{};
};
