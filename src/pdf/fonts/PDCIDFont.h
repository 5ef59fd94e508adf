// Composite (Type0) fonts: a CMap turns the codes of a shown string into
// CIDs, the descendant font's W and DW entries give their widths.
#pragma once

#include <memory>
#include <vector>

#include "pdf/fonts/PDFont.h"

class TvlPDCMap;

// CIDs First..Last have advance Width (text space units).
struct TvlCIDWidth {
  std::uint16_t First;
  std::uint16_t Last;
  double Width;
};

class TvlPDCIDFont : public TvlPDFont {
public:
  // A font whose descendant, CIDSystemInfo or Encoding is not usable is
  // still built but has no CMap and decodes nothing. EConvertError from a
  // malformed embedded CMap propagates.
  TvlPDCIDFont(TvlPDDocument* Doc, std::string_view BaseFont, std::string_view ResourceName,
               TvlPDDictionary* FontDict, TvlPDResource* Resource);
  ~TvlPDCIDFont() override;

  bool IsCIDFont() const override { return true; }
  bool ReadsBytes() const override;
  // 1 for a vertical CMap (WMode 1, Identity-V): the pen moves down.
  int GetWritingMode() const override;
  // Unicode receives the ToUnicode value of the code; else, for a Unicode
  // CMap (UniGB-UCS2-H ...), the code; else the CID's character in its
  // collection (through the installed CID-to-Unicode tables); else, for a
  // font with a program of its own, the character the program's cmap gives
  // the CID's glyph, or 0xFFFF (no character) when it gives none; else
  // 0xFFFF for a font that has a ToUnicode map, the CID otherwise.
  // Width is the horizontal advance in either writing mode. In vertical
  // writing, Reserved1 receives the vertical advance W1y (negative: down)
  // and Reserved2, Reserved3 the position vector (Vx, Vy) from the pen to
  // the glyph's horizontal origin, all in text space units per unit size.
  bool DecodeChar(const WideString& Text, int Index, int& CodeLength, std::uint16_t& Unicode,
                  std::string_view& GlyphName, double& Width, double& Reserved1, double& Reserved2,
                  double& Reserved3) const override;
  double GetWidth(std::uint16_t Code) const override;
  // The text of Code (a code of the string, not its CID) when its ToUnicode
  // map gives several characters (a conjunct), else empty.
  std::u16string_view NameText(int Code) const override;

  const TvlPDCMap* CMap() const { return FCMap.get(); }
  double DW() const { return FDW; }
  const std::vector<TvlCIDWidth>& Widths() const { return FWidthRecords; }
  // The glyph of a CID through the CIDToGIDMap stream; the CID itself when
  // the map is Identity, absent or does not reach that far.
  std::uint16_t GlyphIndex(std::uint16_t CID) const {
    return CID < FCIDToGID.size() ? FCIDToGID[CID] : CID;
  }
  bool HasCIDToGIDMap() const { return !FCIDToGID.empty(); }

private:
  // Vertical metrics of CIDs First..Last (from W2); Vx < 0 means half the
  // horizontal width.
  struct TvlVerticalMetrics {
    std::uint16_t First, Last;
    double W1y, Vx, Vy;
  };
  void ReadWidths(TvlPDDictionary* Descendant);
  void ReadVerticalMetrics(TvlPDDictionary* Descendant);
  void VerticalMetrics(std::uint16_t CID, double Width, double& W1y, double& Vx, double& Vy) const;
  void BuildWidthIndex();
  void ReadCIDToGIDMap(TvlPDDictionary* Descendant);
  void ReadCharacterSources(const std::string& FontCollection);
  std::uint16_t CharacterOf(std::uint32_t Code, std::uint16_t CID) const;
  std::uint16_t ProgramCharacter(std::uint16_t CID) const;

  std::unique_ptr<TvlPDCMap> FCMap;
  double FDW = 1.0;
  std::vector<TvlCIDWidth> FWidthRecords;
  // DW2: the default position vector's y and vertical advance.
  double FDW2Vy = 0.88, FDW2W1y = -1.0;
  std::vector<TvlVerticalMetrics> FVerticalRecords;  // sorted by First
  // Record of each CID from 0 to the highest listed (the first record
  // holding it, as a W lookup would find); -1 means DW.
  std::vector<std::int32_t> FWidthIndex;
  std::vector<std::uint16_t> FCIDToGID;
  std::shared_ptr<const std::vector<std::uint16_t>> FCIDToUnicode;  // of the collection, or null
  bool FCodeIsUnicode = false;
  // The characters of the embedded program's glyphs by glyph index, read
  // from its cmap on the first glyph no map of the PDF names.
  mutable std::vector<std::uint16_t> FProgramChars;
  mutable bool FProgramCharsRead = false;
};
