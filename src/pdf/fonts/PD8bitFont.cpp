#include "pdf/fonts/PD8bitFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "pdf/fonts/PDAdobeGlyphList.h"
#include "pdf/fonts/PDBuiltInFontMap.h"
#include "pdf/fonts/PDCMapParser.h"
#include "pdf/fonts/PDEncoding.h"
#include "pdf/fonts/PDFontObjects.h"
#include "pdf/fonts/PDStdFontMap.h"
#include "pdf/fonts/PDType1Encoding.h"

using namespace vl::fontobj;

namespace {

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string_view Trim(std::string_view s) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

void EraseFirst(std::string& s, std::string_view part) {
  if (auto p = s.find(part); p != std::string::npos) s.erase(p, part.size());
}

// The standard font whose widths stand in for a font without Widths and
// without built-in metrics.
const char* SubstituteFont(bool fixedPitch, bool serif, bool bold, bool italic) {
  static const char* const kFamilies[3][4] = {
      {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
      {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
      {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
  };
  int family = fixedPitch ? 0 : serif ? 1 : 2;
  return kFamilies[family][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

// TeX's text layout (OT1) where it differs from ASCII: the Greek
// capitals, ligatures, dotless letters, accents and special letters at
// 0 to 31, and the quotes, inverted marks and dashes above.
char16_t TeXTextCharacter(int Code) {
  static const char16_t kLow[32] = {0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A5,
                                    0x03A6, 0x03A8, 0x03A9, 0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04,
                                    0x0131, 0x0237, 0x0060, 0x00B4, 0x02C7, 0x02D8, 0x00AF, 0x02DA,
                                    0x00B8, 0x00DF, 0x00E6, 0x0153, 0x00F8, 0x00C6, 0x0152, 0x00D8};
  if (Code >= 0 && Code < 32) return kLow[Code];
  switch (Code) {
    case 34: return 0x201D;
    case 39: return 0x2019;
    case 60: return 0x00A1;
    case 62: return 0x00BF;
    case 92: return 0x201C;
    case 96: return 0x2018;
    case 123: return 0x2013;
    case 124: return 0x2014;
    case 125: return 0x02DD;
    case 126: return 0x02DC;
    case 127: return 0x00A8;
    default: return static_cast<char16_t>(Code);
  }
}

bool AllHex(std::string_view S) {
  if (S.empty()) return false;
  for (char c : S)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool AllDigits(std::string_view S) {
  if (S.empty() || S.size() > 5) return false;
  for (char c : S)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// The characters of a glyph name that is not in the glyph list: the glyph
// list's naming conventions (uni0041, u1F600, f_f_i, a.sc), else a letter,
// cid or glyph followed by a number (a65, g3, cid65, glyph65, or two hex
// digits as in G41) carries the code, which is taken as ASCII text only
// when it is the glyph's own code: an index into the font says nothing.
// pdfTeX's bitmap fonts (Type 3) name each glyph a<code> and lay their
// characters out as TeX's text fonts do, so there the codes below 32 and
// TeX's quotes and dashes follow that layout. Empty when nothing
// identifies the glyph.
std::u16string TvlPD8bitFont::NameCharacters(std::string_view Name, int Code, bool Type3) {
  std::u16string text = vl::GlyphNameCharacters(Name, false);
  if (!text.empty()) return text;
  std::size_t prefix = 0;
  if (Name.substr(0, 5) == "glyph") prefix = 5;
  else if (Name.substr(0, 3) == "cid") prefix = 3;
  else if (!Name.empty() && std::isalpha(static_cast<unsigned char>(Name[0]))) prefix = 1;
  if (prefix == 0) return {};
  const std::string_view number = Name.substr(prefix);
  int carried = -1;
  if (AllDigits(number)) carried = std::stoi(std::string(number));
  if (carried == Code && Type3 && Name[0] == 'a' && Code < 128) return std::u16string(1, TeXTextCharacter(Code));
  // Two hex digits after the letter, as some producers write (c41, gAB).
  if (carried != Code && prefix == 1 && number.size() == 2 && AllHex(number))
    carried = std::stoi(std::string(number), nullptr, 16);
  if (carried == Code && Code >= 32 && Code < 127) return std::u16string(1, static_cast<char16_t>(Code));
  return {};
}

TvlPD8bitFont::TvlPD8bitFont(TvlPDDocument* Doc, TvlFontKind Kind, std::string_view BaseFont,
                             std::string_view ResourceName, TvlPDDictionary* FontDict,
                             TvlPDResource* Resource)
    : TvlPDFont(Doc, Resource, FontDict, ResourceName, Kind, BaseFont) {
  // Windows-style names (Arial,Bold) and standard names resolve through one
  // table: the standard name picks the metrics, the alias becomes BaseFont.
  std::string_view trimmed = Trim(BaseFont);
  std::string_view standard = trimmed;
  if (const vl::TvlFontAlias* row = vl::FindFontAlias(trimmed)) {
    standard = row->StandardName;
    FBaseFont = row->Alias;
  }
  std::unique_ptr<TvlBuiltInFont> builtIn = TvlBuiltInFont::CreateStandard(standard);
  auto setBuiltInMetrics = [&] {
    FAscent = builtIn->Ascender() * 0.001;
    FDescent = builtIn->Descender() * 0.001;
    auto box = builtIn->FontBBox();
    FFontBBox = TvlPDRect(box[0] * 0.001, box[1] * 0.001, box[2] * 0.001, box[3] * 0.001);
  };
  if (builtIn) setBuiltInMetrics();

  ReadFontDescriptor(FontDict);

  if (!FFontName.empty() && !HasFontFile()) {
    std::string name;
    for (char c : FFontName)
      if (c != ',' && c != '+' && c != '-') name += c;
    EraseFirst(name, "PS");
    EraseFirst(name, "MT");
    FBoldByName = Contains(name, "Bold");
    FItalicByName = Contains(name, "Italic");
    std::string_view family = vl::WindowsFamilyName(name);
    if (!family.empty()) FFontName = family;
  }
  if (builtIn && HasFontFile()) setBuiltInMetrics();

  if (!builtIn || FFontKind == fkType3) {
    FFontMatrix = TvlPDMatrix();
    TvlPDArray* m = AsArray(Entry(FontDict, "FontMatrix"));
    double v[6];
    bool ok = m && Count(m) >= 6;
    for (std::size_t i = 0; ok && i < 6; ++i) {
      auto n = AsNumber(Item(m, i));
      ok = n.has_value();
      if (ok) v[i] = *n;
    }
    if (ok) FFontMatrix->Set(v[0], v[1], v[2], v[3], v[4], v[5]);
  }

  ReadEncoding(builtIn.get());
  ReadWidths(builtIn.get());
  ReadToUnicode(FontDict);
  BuildDecodeTable();
}

TvlPD8bitFont::~TvlPD8bitFont() = default;

void TvlPD8bitFont::ReadEncoding(const TvlBuiltInFont* BuiltIn) {
  FHasEncoding = false;
  FHasDifferences = false;
  vl::TvlEncodingTable table = nullptr;
  TvlPDBaseObject* encoding = Entry(FDict, "Encoding");
  TvlPDDictionary* encodingDict = AsDictionary(encoding);
  if (Contains(FBaseFont, "ZapfDingbats")) {
    table = vl::ZapfDingbatsEncoding();
    FEncodingName = "WinAnsiEncoding";
    FHasEncoding = true;
  } else {
    std::optional<AnsiString> name =
        encodingDict ? AsName(Entry(encodingDict, "BaseEncoding")) : AsName(encoding);
    if (name) {
      if (vl::TvlEncodingTable base = vl::FindBaseEncoding(*name)) {
        table = base;
        FEncodingName = *name;
        FHasEncoding = true;
      }
    }
  }
  bool fromProgram = false;
  if (!table) {
    if (BuiltIn && !HasFontFile()) {
      table = BuiltIn->Encoding();
      FEncodingName = BuiltIn->EncodingName();
      FHasEncoding = true;
    } else if (FFontKind == fkType1 && HasFontFile() && ReadProgramEncoding(table)) {
      // Our extension: an embedded Type 1 program's own encoding is the
      // base (TeX's fonts lay out ligatures, dashes and quotes there).
      fromProgram = !table;
    } else if (FFontKind == fkTrueType) {
      table = vl::WinAnsiEncoding();
      // An embedded program without an Encoding entry maps codes through its
      // own cmap (subsets from LibreOffice and Ghostscript number glyphs from
      // 1); naming no encoding lets the ToUnicode map decide their text.
      if (!HasFontFile()) FEncodingName = "WinAnsiEncoding";
    } else if (!IsSymbolic()) {
      table = vl::StandardEncoding();
      FEncodingName = "StandardEncoding";
    }
  }
  if (table)
    for (int c = 0; c < 256; ++c) FGlyphNames[c] = table[c];
  else if (fromProgram)
    for (int c = 0; c < 256; ++c) FGlyphNames[c] = FProgramNames[c];

  TvlPDArray* differences = encodingDict ? AsArray(Entry(encodingDict, "Differences")) : nullptr;
  if (differences) {
    FHasEncoding = true;
    FHasDifferences = true;
    FEncodingName = "CustomEncoding";
    long long code = 0;
    const std::size_t n = Count(differences);
    for (std::size_t i = 0; i < n; ++i) {
      TvlPDBaseObject* item = Item(differences, i);
      if (auto v = AsInteger(item)) {
        code = *v;
      } else if (auto glyph = AsName(item)) {
        if (code >= 0 && code <= 255) FGlyphNames[code] = *glyph;
        ++code;
      }
    }
  }
}

bool TvlPD8bitFont::ReadProgramEncoding(vl::TvlEncodingTable& Table) {
  const std::vector<std::uint8_t>* program = nullptr;
  try {
    program = GetFontFileStream();
  } catch (const std::exception&) {
    return false;
  }
  if (!program) return false;
  bool standard = false;
  if (!ReadType1BuiltInEncoding(*program, standard, FProgramNames)) return false;
  if (standard) {
    Table = vl::StandardEncoding();
    FEncodingName = "StandardEncoding";
  } else {
    Table = nullptr;
  }
  return true;
}

void TvlPD8bitFont::ReadWidths(const TvlBuiltInFont* BuiltIn) {
  FWidths.fill(FMissingWidth * 0.001);
  auto first = AsInteger(Entry(FDict, "FirstChar"));
  auto last = AsInteger(Entry(FDict, "LastChar"));
  FFirstChar = (first && *first >= 0 && *first <= 255) ? *first : 0;
  FLastChar = !last ? 0 : (*last >= 0 && *last <= 255) ? *last : 255;
  const double scale = (FFontKind == fkType3 && FFontMatrix) ? FFontMatrix->a : 0.001;

  if (TvlPDArray* widths = AsArray(Entry(FDict, "Widths"))) {
    FFlags |= kFontFlagFixedPitch;
    const long long count = static_cast<long long>(Count(widths));
    if (FLastChar > FFirstChar + count - 1) FLastChar = static_cast<int>(FFirstChar + count - 1);
    for (int c = FFirstChar; c <= FLastChar; ++c) {
      if (auto w = AsNumber(Item(widths, static_cast<std::size_t>(c - FFirstChar)))) {
        FWidths[c] = *w * scale;
        if (FWidths[c] != FWidths[FFirstChar]) FFlags &= ~kFontFlagFixedPitch;
      }
    }
    return;
  }
  std::unique_ptr<TvlBuiltInFont> substitute;
  if (!BuiltIn) {
    substitute = TvlBuiltInFont::CreateStandard(
        SubstituteFont(IsFixedPitch(), IsSerif(), IsBold(), IsItalic()));
    BuiltIn = substitute.get();
  }
  for (int c = 0; c < 256; ++c) FWidths[c] = BuiltIn->GetGlyphWidth(FGlyphNames[c]) * 0.001;
}

void TvlPD8bitFont::BuildDecodeTable() {
  const bool zapf = Contains(FBaseFont, "ZapfDingbats");
  const bool symbolName = Contains(FBaseFont, "Symbol");
  const bool type1Family = FFontKind == fkType1 || FFontKind == fkType1C || FFontKind == fkType1COT;
  const bool type3 = FFontKind == fkType3;
  // A name outside the glyph list: the character it carries (its first,
  // or the ligature's presentation form, when it carries several), or 0.
  auto nameCharacter = [&](const std::string& name, int c) -> std::uint16_t {
    if (name.empty() || zapf) return 0;
    std::u16string text = NameCharacters(name, c, type3);
    if (text.empty()) return 0;
    if (text.size() == 1) return text[0];
    static const char16_t* const kLigatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl"};
    std::uint16_t u = text[0];
    for (int k = 0; k < 5; ++k)
      if (text == kLigatures[k]) u = static_cast<std::uint16_t>(0xFB00 + k);
    FNameTexts.emplace(c, std::move(text));
    return u;
  };
  for (int c = 0; c < 256; ++c) {
    const std::string& name = FGlyphNames[c];
    std::uint16_t u = 0;
    bool reportName = false;
    if (type1Family) {
      if (IsSymbolic() && name.empty()) {
        u = static_cast<std::uint16_t>(c);
      } else {
        reportName = true;
      }
      if (u == 0) {
        if (symbolName && !FHasDifferences) {
          u = static_cast<std::uint16_t>(c);
        } else {
          u = vl::GlyphNameToUnicode(name, zapf);
          if (symbolName && !HasFontFile()) u = vl::UnicodeToSymbolCode(u);
          else if (u == 0) u = nameCharacter(name, c);
        }
      }
    } else if (type3 && FHasEncoding) {
      // Our extension: Type 3 text by glyph name; codes nothing identifies
      // are unknown characters, not control codes.
      u = vl::GlyphNameToUnicode(name, zapf);
      if (u == 0) u = nameCharacter(name, c);
      if (u == 0) u = 0xFFFD;
    } else if (!FHasEncoding || IsSymbolic() || symbolName || FEmbedState != kNotEmbedded) {
      // A name the producer gave in Differences says more than the code.
      u = 0;
      if (FHasDifferences && !symbolName && vl::GlyphNameToUnicode(name, zapf) == 0) u = nameCharacter(name, c);
      if (u == 0) u = static_cast<std::uint16_t>(c);
    } else {
      u = vl::GlyphNameToUnicode(name, zapf);
      if (u == 0) u = nameCharacter(name, c);
    }
    FUnicode[c] = u;
    FReportsGlyphName[c] = reportName;
  }
}

bool TvlPD8bitFont::DecodeChar(const WideString& Text, int Index, int& CodeLength,
                               std::uint16_t& Unicode, std::string_view& GlyphName, double& Width,
                               double& Reserved1, double& Reserved2, double& Reserved3) const {
  CodeLength = 1;
  Reserved1 = Reserved2 = Reserved3 = 0;
  if (Index < 1 || static_cast<std::size_t>(Index) > Text.size()) {
    Unicode = 0;
    GlyphName = {};
    Width = 0;
    return false;
  }
  // Elements of a simple font's string are bytes.
  const unsigned c = static_cast<unsigned>(Text[Index - 1]) & 0xFF;
  Unicode = FUnicode[c];
  GlyphName = FReportsGlyphName[c] ? std::string_view(FGlyphNames[c]) : std::string_view();
  Width = FWidths[c];
  return true;
}

bool TvlPD8bitFont::CodeCharacter(int Code, std::uint16_t& Unicode, std::u16string_view& Letters) const {
  if (Code < 0 || Code > 255) return false;
  std::uint8_t& state = FTextState[Code];
  if (state == 0) {
    const std::string_view name = FReportsGlyphName[Code] ? std::string_view(FGlyphNames[Code]) : std::string_view();
    std::u16string_view letters;
    FText[Code] = TextCharacter(Code, FUnicode[Code], name, letters);
    state = letters.empty() ? 1 : 2;
  }
  Unicode = FText[Code];
  Letters = state == 2 ? NameText(Code) : std::u16string_view();
  return true;
}

double TvlPD8bitFont::GetWidth(std::uint16_t Code) const { return Code <= 255 ? FWidths[Code] : 0; }

std::string_view TvlPD8bitFont::GlyphName(int Code) const {
  return (Code >= 0 && Code <= 255) ? std::string_view(FGlyphNames[Code]) : std::string_view();
}

void TvlPD8bitFont::GetGlyphName(int Code, std::string& Name) const { Name = GlyphName(Code); }

std::u16string_view TvlPD8bitFont::NameText(int Code) const {
  auto it = FNameTexts.find(Code);
  return it == FNameTexts.end() ? std::u16string_view() : std::u16string_view(it->second);
}

bool TvlPD8bitFont::Type3GlyphBox(int Code, double Box[4]) const {
  if (FFontKind != fkType3 || Code < 0 || Code > 255) return false;
  if (FBoxState[Code] == 0) {
    FBoxState[Code] = 2;
    TvlPDDictionary* procs = AsDictionary(Entry(FDict, "CharProcs"));
    TvlPDStream* proc = procs && !FGlyphNames[Code].empty() ? AsStream(Entry(procs, FGlyphNames[Code])) : nullptr;
    AnsiString head;
    if (proc) {
      try {
        // d1 comes first in a glyph procedure; a short head holds it.
        head = proc->ReadAll(512);
      } catch (const std::exception&) {
      }
    }
    // The six numbers before the first d1.
    double v[6];
    int n = 0;
    size_t p = 0;
    while (p < head.size()) {
      while (p < head.size() && std::isspace(static_cast<unsigned char>(head[p]))) ++p;
      const size_t b = p;
      while (p < head.size() && !std::isspace(static_cast<unsigned char>(head[p]))) ++p;
      const std::string token = head.substr(b, p - b);
      if (token == "d1" && n >= 6) {
        const TvlPDMatrix m = FFontMatrix ? *FFontMatrix : TvlPDMatrix(0.001, 0, 0, 0.001, 0, 0);
        double xs[4], ys[4];
        m.Transform(v[2], v[3], xs[0], ys[0]);
        m.Transform(v[4], v[3], xs[1], ys[1]);
        m.Transform(v[4], v[5], xs[2], ys[2]);
        m.Transform(v[2], v[5], xs[3], ys[3]);
        auto& box = FBoxes[Code];
        box = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
               *std::max_element(ys, ys + 4)};
        if (box[2] > box[0] && box[3] > box[1]) FBoxState[Code] = 1;
        break;
      }
      char* end = nullptr;
      const double d = std::strtod(token.c_str(), &end);
      if (token.empty() || !end || *end || !std::isfinite(d)) break;
      if (n == 6) {
        std::copy(v + 1, v + 6, v);
        n = 5;
      }
      v[n++] = d;
    }
  }
  if (FBoxState[Code] != 1) return false;
  std::copy(FBoxes[Code].begin(), FBoxes[Code].end(), Box);
  return true;
}
