// Font measuring on Windows through GDI: the Windows build's backend of
// vlFontService.h (vlFontService.cpp is the fontconfig/FreeType one).
//
// Each face is created once at its own em square (lfHeight = -units per em),
// so GDI's widths, metrics and outlines come out in design units, unhinted;
// a text extent is measured at the requested pixel size, as a screen
// measurement is.
#include "platform/vlFontService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/vlGeometry.h"
#include "platform/vlSystem.h"

// After our headers: windows.h defines macros (GetRValue, DEFAULT_CHARSET)
// under the names our graphics types also use.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vl {

namespace {

AnsiString Lower(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Standard names and the families whose glyph advances match them. A
// standard name is reported, and measured with that family, when GDI maps
// the name to one of these (Helvetica -> Arial on Windows, Arial -> a
// Liberation font where fonts come from elsewhere).
struct StandardName {
  const char* Name;
  const char* Compatible[8];
};

constexpr StandardName kStandardNames[] = {
    {"Arial", {"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L", "TeX Gyre Heros"}},
    {"Helvetica", {"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L", "TeX Gyre Heros"}},
    {"Arial Narrow", {"Arial Narrow", "Liberation Sans Narrow", "Nimbus Sans Narrow"}},
    {"Helvetica Narrow", {"Arial Narrow", "Liberation Sans Narrow", "Nimbus Sans Narrow"}},
    {"Times New Roman",
     {"Times New Roman", "Liberation Serif", "Tinos", "Nimbus Roman", "Nimbus Roman No9 L", "TeX Gyre Termes"}},
    {"Times", {"Times New Roman", "Liberation Serif", "Tinos", "Nimbus Roman", "Nimbus Roman No9 L", "TeX Gyre Termes"}},
    {"Courier New", {"Courier New", "Liberation Mono", "Cousine", "Nimbus Mono PS", "Nimbus Mono L", "TeX Gyre Cursor"}},
    {"Courier", {"Courier New", "Liberation Mono", "Cousine", "Nimbus Mono PS", "Nimbus Mono L", "TeX Gyre Cursor"}},
    {"Symbol", {"Symbol", "Standard Symbols PS", "Standard Symbols L"}},
    {"ZapfDingbats", {"Wingdings", "D050000L", "Dingbats"}},
    {"Zapf Dingbats", {"Wingdings", "D050000L", "Dingbats"}},
    {"Cambria", {"Cambria", "Caladea"}},
    {"Calibri", {"Calibri", "Carlito"}},
    {"Georgia", {"Georgia", "Gelasio"}},
    {"Bookman Old Style", {"Bookman Old Style", "URW Bookman", "URW Bookman L", "TeX Gyre Bonum"}},
    {"Century Gothic", {"Century Gothic", "URW Gothic", "URW Gothic L", "TeX Gyre Adventor"}},
    {"Palatino Linotype", {"Palatino Linotype", "P052", "URW Palladio L", "TeX Gyre Pagella"}},
    {"Book Antiqua", {"Book Antiqua", "Palatino Linotype", "P052", "URW Palladio L", "TeX Gyre Pagella"}},
    {"Century Schoolbook", {"Century Schoolbook", "C059", "Century Schoolbook L", "TeX Gyre Schola"}},
};

// Families tried, in order, for a character the requested face lacks.
constexpr const char* kFallbackFamilies[] = {"Segoe UI",        "Arial Unicode MS", "Segoe UI Symbol",
                                             "Microsoft YaHei", "SimSun",           "MS Gothic",
                                             "Malgun Gothic",   "DejaVu Sans",      "Noto Sans CJK SC"};

LOGFONTA MakeLogFont(const AnsiString& family, TFontStyles style, int height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style.Contains(fsItalic) ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  return lf;
}

double Fixed(FIXED f) { return f.value + f.fract / 65536.0; }

struct FaceEntry {
  HFONT Font = nullptr;  // at the em square: every measure is in design units
  AnsiString Family;     // the face GDI chose
  double UnitsPerEm = 2048;
  int Ascent = 0, Descent = 0, LineGap = 0;
  // Advance per UTF-16 unit as a fraction of the em; NaN when not measured yet.
  std::vector<float> Advance;
  // Outlines in font units, y down from the baseline, by character (from the
  // face that has it).
  std::unordered_map<char16_t, std::pair<TvlPath, FaceEntry*>> Outlines;
  ~FaceEntry() {
    if (Font) DeleteObject(Font);
  }
};

}  // namespace

struct TvlFontService::Impl {
  // One lock over the caches and the device context: conversions on several
  // threads share the service, and a DC is not to be used by two at once.
  std::mutex Lock;
  HDC DC = nullptr;
  HGDIOBJ Selected = nullptr;
  HGDIOBJ Original = nullptr;
  bool NamesBuilt = false;
  std::vector<AnsiString> Names;
  std::unordered_map<AnsiString, bool> NameSet;  // lower-case
  std::map<std::pair<AnsiString, int>, FaceEntry*> ByRequest;
  std::map<std::pair<AnsiString, int>, std::unique_ptr<FaceEntry>> ByFace;
  std::unordered_map<char16_t, FaceEntry*> FallbackFor;
  std::map<std::tuple<AnsiString, int, int>, HFONT> Sized;  // for TextExtent
  AnsiString LastName;
  int LastStyle = -1;
  FaceEntry* LastFace = nullptr;

  Impl() {
    // A memory DC like the screen's: measuring needs no window.
    HDC screen = GetDC(nullptr);
    DC = CreateCompatibleDC(screen);
    if (screen) ReleaseDC(nullptr, screen);
    if (DC) SetMapMode(DC, MM_TEXT);
  }
  ~Impl() {
    Clear();
    if (DC) DeleteDC(DC);
  }
  void Select(HGDIOBJ font) {
    if (!DC || Selected == font) return;
    HGDIOBJ old = SelectObject(DC, font);
    if (!Original) Original = old;
    Selected = font;
  }
  void Clear() {
    // Nothing of ours may stay selected while it is deleted.
    if (DC && Original) SelectObject(DC, Original);
    Selected = Original;
    for (auto& [k, f] : Sized) DeleteObject(f);
    Sized.clear();
    ByFace.clear();
    ByRequest.clear();
    FallbackFor.clear();
    LastName.clear();
    LastStyle = -1;
    LastFace = nullptr;
    NamesBuilt = false;
    Names.clear();
    NameSet.clear();
  }

  FaceEntry* Resolve(const AnsiString& family, TFontStyles styles) {
    const int style = styles.ToByte() & 3;
    auto key = std::make_pair(Lower(family), style);
    auto it = ByRequest.find(key);
    if (it != ByRequest.end()) return it->second;
    FaceEntry* face = DC ? Create(family, styles) : nullptr;
    ByRequest.emplace(key, face);
    return face;
  }

  FaceEntry* Create(const AnsiString& family, TFontStyles styles) {
    LOGFONTA lf = MakeLogFont(family, styles, -2048);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) return nullptr;
    Select(font);
    UINT em = 0;
    OUTLINETEXTMETRICA otm{};
    otm.otmSize = sizeof otm;
    if (GetOutlineTextMetricsA(DC, sizeof otm, &otm)) em = otm.otmEMSquare;
    if (em != 0 && em != 2048) {
      lf.lfHeight = -static_cast<LONG>(em);
      HFONT exact = CreateFontIndirectA(&lf);
      if (exact) {
        Select(exact);
        DeleteObject(font);
        font = exact;
      }
    }
    char name[LF_FACESIZE] = {};
    GetTextFaceA(DC, LF_FACESIZE, name);
    const auto faceKey = std::make_pair(Lower(name), static_cast<int>(styles.ToByte() & 3));
    if (auto it = ByFace.find(faceKey); it != ByFace.end()) {
      Select(it->second->Font);
      DeleteObject(font);
      return it->second.get();
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(DC, &tm);
    auto e = std::make_unique<FaceEntry>();
    e->Font = font;
    e->Family = name;
    e->UnitsPerEm = em ? em : 2048;
    e->Ascent = tm.tmAscent;
    e->Descent = tm.tmDescent;
    e->LineGap = std::max<int>(tm.tmExternalLeading, 0);
    e->Advance.assign(65536, NAN);
    FaceEntry* raw = e.get();
    ByFace.emplace(faceKey, std::move(e));
    return raw;
  }

  FaceEntry* ForName(const AnsiString& name, TFontStyles styles) {
    const int style = styles.ToByte() & 3;
    if (style == LastStyle && name == LastName) return LastFace;
    LastFace = Resolve(name, styles);
    LastName = name;
    LastStyle = style;
    return LastFace;
  }

  bool HasGlyph(FaceEntry* f, char16_t ch) {
    Select(f->Font);
    WORD index = 0xFFFF;
    WCHAR c = ch;
    return GetGlyphIndicesW(DC, &c, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF;
  }

  // Another installed font that has the character, for text the requested
  // face cannot show.
  FaceEntry* Fallback(char16_t ch) {
    auto it = FallbackFor.find(ch);
    if (it != FallbackFor.end()) return it->second;
    BuildNames();
    FaceEntry* face = nullptr;
    for (const char* name : kFallbackFamilies) {
      if (!NameSet.count(Lower(name))) continue;
      FaceEntry* f = Resolve(name, {});
      if (f && HasGlyph(f, ch)) {
        face = f;
        break;
      }
    }
    FallbackFor.emplace(ch, face);
    return face;
  }

  float RawAdvance(FaceEntry* f, char16_t ch) {
    Select(f->Font);
    ABC abc{};
    if (GetCharABCWidthsW(DC, ch, ch, &abc)) return static_cast<float>((abc.abcA + abc.abcB + abc.abcC) / f->UnitsPerEm);
    INT width = 0;
    if (GetCharWidth32W(DC, ch, ch, &width)) return static_cast<float>(width / f->UnitsPerEm);
    return 0;
  }

  float AdvanceEm(FaceEntry* f, char16_t ch) {
    float& slot = f->Advance[ch];
    if (!std::isnan(slot)) return slot;
    FaceEntry* src = f;
    // Readers set East Asian text a full em a character, in a font of its own.
    if (IsFullWidth(ch) && !HasGlyph(f, ch)) return slot = 1;
    if (ch >= 0x20 && !HasGlyph(f, ch))
      if (FaceEntry* fb = Fallback(ch); fb && fb != f) src = fb;
    slot = RawAdvance(src, ch);
    return slot;
  }

  HFONT SizedFont(const TFont& font, int ppem) {
    auto key = std::make_tuple(Lower(font.Name), static_cast<int>(font.Style.ToByte() & 3), ppem);
    auto it = Sized.find(key);
    if (it != Sized.end()) return it->second;
    if (Sized.size() >= 64) {  // GDI objects are a limited resource
      if (Original) SelectObject(DC, Original);
      Selected = Original;
      for (auto& [k, f] : Sized) DeleteObject(f);
      Sized.clear();
    }
    LOGFONTA lf = MakeLogFont(font.Name, font.Style, -ppem);
    HFONT h = CreateFontIndirectA(&lf);
    if (h) Sized.emplace(key, h);
    return h;
  }

  static int CALLBACK AddFamily(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXA*>(tm);
    const bool scalable =
        (type & TRUETYPE_FONTTYPE) || (ntm->ntmTm.ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE));
    // '@' names are the vertical forms of CJK fonts.
    if (scalable && lf->lfFaceName[0] != '@' && lf->lfFaceName[0] != 0)
      reinterpret_cast<std::vector<AnsiString>*>(data)->emplace_back(lf->lfFaceName);
    return 1;
  }

  void BuildNames() {
    if (NamesBuilt) return;
    NamesBuilt = true;
    std::vector<AnsiString> names;
    if (DC) {
      LOGFONTA lf{};
      lf.lfCharSet = DEFAULT_CHARSET;
      EnumFontFamiliesExA(DC, &lf, AddFamily, reinterpret_cast<LPARAM>(&names), 0);
    }
    for (const StandardName& s : kStandardNames) {
      FaceEntry* f = Resolve(s.Name, {});
      if (!f) continue;
      for (const char* c : s.Compatible)
        if (c && Lower(f->Family) == Lower(c)) {
          names.emplace_back(s.Name);
          break;
        }
    }
    std::sort(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) {
      AnsiString la = Lower(a), lb = Lower(b);
      return la != lb ? la < lb : a < b;
    });
    for (AnsiString& n : names) {
      AnsiString l = Lower(n);
      if (NameSet.emplace(l, true).second) Names.push_back(std::move(n));
    }
  }

  // The glyph outline of ch in f, in design units, y down from the baseline.
  TvlPath Outline(FaceEntry* f, char16_t ch) {
    TvlPath units(TvlFillMode::Winding);
    Select(f->Font);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const UINT format = GGO_BEZIER | GGO_UNHINTED;
    const DWORD size = GetGlyphOutlineW(DC, ch, format, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR || size == 0) return units;
    std::vector<BYTE> buffer(size);
    if (GetGlyphOutlineW(DC, ch, format, &gm, size, buffer.data(), &identity) == GDI_ERROR) return units;
    const BYTE* p = buffer.data();
    const BYTE* end = p + size;
    auto X = [](const POINTFX& pt) { return Fixed(pt.x); };
    auto Y = [](const POINTFX& pt) { return -Fixed(pt.y); };
    while (p + sizeof(TTPOLYGONHEADER) <= end) {
      TTPOLYGONHEADER header;
      std::memcpy(&header, p, sizeof header);
      if (header.cb < sizeof header || p + header.cb > end) break;
      units.CloseFigure();
      units.MoveTo(X(header.pfxStart), Y(header.pfxStart));
      const BYTE* c = p + sizeof header;
      const BYTE* contourEnd = p + header.cb;
      while (c + 2 * sizeof(WORD) <= contourEnd) {
        WORD type, count;
        std::memcpy(&type, c, sizeof type);
        std::memcpy(&count, c + sizeof(WORD), sizeof count);
        const BYTE* points = c + 2 * sizeof(WORD);
        if (points + count * sizeof(POINTFX) > contourEnd) break;
        std::vector<POINTFX> pt(count);
        std::memcpy(pt.data(), points, count * sizeof(POINTFX));
        if (type == TT_PRIM_CSPLINE) {
          for (WORD i = 0; i + 2 < count; i += 3)
            units.BezierTo(X(pt[i]), Y(pt[i]), X(pt[i + 1]), Y(pt[i + 1]), X(pt[i + 2]), Y(pt[i + 2]));
        } else {
          for (const POINTFX& q : pt) units.LineTo(X(q), Y(q));
        }
        c = points + count * sizeof(POINTFX);
      }
      units.CloseFigure();
      p += header.cb;
    }
    return units;
  }
};

TvlFontService::TvlFontService() : FImpl(std::make_unique<Impl>()) {}
TvlFontService::~TvlFontService() = default;

TvlFontService& TvlFontService::Instance() {
  static TvlFontService service;
  return service;
}

void TvlFontService::Reset() {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->Clear();
  FGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::vector<AnsiString> TvlFontService::FamilyNames() {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->BuildNames();
  return FImpl->Names;
}

bool TvlFontService::HasFamily(const AnsiString& Family) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FImpl->BuildNames();
  return FImpl->NameSet.count(Lower(Family)) != 0;
}

AnsiString TvlFontService::ResolvedFile(const AnsiString& Family, TFontStyles Style) {
  // GDI does not tell the file; the face it chose stands for it.
  return ResolvedFamily(Family, Style);
}

AnsiString TvlFontService::ResolvedFamily(const AnsiString& Family, TFontStyles Style) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FaceEntry* f = FImpl->Resolve(Family, Style);
  return f ? f->Family : AnsiString();
}

double TvlFontService::CharAdvance(const TFont& Font, char16_t Ch) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FaceEntry* f = FImpl->ForName(Font.Name, Font.Style);
  if (!f) return 0;
  double ppem = Font.Size * kScreenPixelsPerInch / 72.0;
  return FImpl->AdvanceEm(f, Ch) * ppem;
}

double TvlFontService::TextWidth(const WideString& Text, const TFont& Font) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FaceEntry* f = FImpl->ForName(Font.Name, Font.Style);
  if (!f) return 0;
  double em = 0;
  for (char16_t ch : Text) em += FImpl->AdvanceEm(f, ch);
  return em * Font.Size * kScreenPixelsPerInch / 72.0;
}

TSize TvlFontService::TextExtent(const WideString& Text, const TFont& Font) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  const int ppem = std::abs(Font.Height());
  if (!FImpl->DC || ppem == 0) return {};
  HFONT h = FImpl->SizedFont(Font, ppem);
  if (!h) return {};
  FImpl->Select(h);
  SIZE size{};
  if (!GetTextExtentPoint32W(FImpl->DC, reinterpret_cast<LPCWSTR>(Text.c_str()), static_cast<int>(Text.size()),
                             &size))
    return {};
  return {static_cast<int>(size.cx), static_cast<int>(size.cy)};
}

bool TvlFontService::FamilyMetrics(const AnsiString& Family, TFontStyles Style, TvlFamilyMetrics& Metrics) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FaceEntry* f = FImpl->Resolve(Family, Style);
  if (!f) return false;
  Metrics.EmHeight = static_cast<int>(f->UnitsPerEm);
  Metrics.CellAscent = f->Ascent;
  Metrics.CellDescent = f->Descent;
  Metrics.LineSpacing = f->Ascent + f->Descent + f->LineGap;
  return true;
}

bool TvlFontService::AddCharOutline(TvlPath& Path, const AnsiString& Family, TFontStyles Style, double EmSize,
                                    char16_t Ch, double OriginX, double OriginY) {
  std::lock_guard<std::mutex> lock(FImpl->Lock);
  FaceEntry* f = FImpl->ForName(Family, Style);
  if (!f) return false;
  auto it = f->Outlines.find(Ch);
  if (it == f->Outlines.end()) {
    FaceEntry* src = f;
    if (!FImpl->HasGlyph(f, Ch))
      if (FaceEntry* fb = FImpl->Fallback(Ch)) src = fb;
    it = f->Outlines.emplace(Ch, std::make_pair(FImpl->Outline(src, Ch), src)).first;
  }
  // The baseline comes from the requested family even when another font
  // supplies the character.
  const FaceEntry* src = it->second.second;
  double scale = EmSize / src->UnitsPerEm;
  double baseline = OriginY + f->Ascent * EmSize / f->UnitsPerEm;
  Path.AddPath(it->second.first, {scale, 0, 0, scale, OriginX, baseline});
  return true;
}

std::vector<AnsiString> InstalledFontNames() { return TvlFontService::Instance().FamilyNames(); }

}  // namespace vl
