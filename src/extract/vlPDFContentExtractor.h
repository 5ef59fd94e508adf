// The export device every page of a conversion is played on: each visible
// glyph becomes one TextOut and each image one DrawImage on the document
// writer. Vector paths clip, and each painted path is handed to the writer
// as one DrawPath (an extension of ours). Form XObjects, the appearances of
// printing annotations and Type 3 text are played like page content (our
// extension too).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "extract/vlClipRegion.h"
#include "extract/vlExtractorFonts.h"
#include "extract/vlExtractorImages.h"
#include "extract/vlTextDirection.h"
#include "pdf/content/PDExportDevice.h"
#include "platform/vlBitmap.h"
#include "platform/vlGraphics.h"
#include "writer/vlConvUtils.h"

class TvlDocumentWriter;
struct TvlDrawnPath;
class TvlPDFont;

class TvlPDFContentExtractor : public TvlPDExportDevice {
public:
  explicit TvlPDFContentExtractor(TvlDocumentWriter* Writer);
  ~TvlPDFContentExtractor() override;

  // Bit 0 enables glyph output.
  void SetExtractionOptions(uint8_t Options) { ExtractionOptions = Options; }
  // Called with the page number as each page starts and ends (the parser
  // driving the conversion relays them to its events); either may be empty.
  using TvlPageNotify = std::function<void(int PageNumber)>;
  void SetPageNotify(TvlPageNotify OnStart, TvlPageNotify OnEnd) {
    OnPageStart = std::move(OnStart);
    OnPageEnd = std::move(OnEnd);
  }
  // Family names output fonts are chosen from.
  void SetInstalledFonts(const std::vector<AnsiString>& Names);
  // With held page ends, the end of a played page leaves the writer's page
  // open until FinishPage, so that the page may be played again (Replay
  // first: the writer's page is started over by the caller, and the page is
  // not announced twice).
  void HoldPageEnds(bool On) { FHoldPageEnds = On; }
  void Replay() {
    FPageEndHeld = false;
    FReplaying = true;
  }
  void FinishPage();
  // The directions of the visible glyphs of the page played last.
  const TvlTextDirections& Directions() const { return FDirections; }

  bool AcceptPage(TvlPDPage* Page, int Rotate, double HDPI, double VDPI, bool UseMediaBox, bool Crop,
                  double SliceX, double SliceY, double SliceW, double SliceH) override;
  void StartPage(int PageNumber, const TvlPDState& State) override;
  void EndPage() override;
  void SaveState(const TvlPDState& State) override;
  void RestoreState(const TvlPDState& State) override;
  void UpdateTransform(const TvlPDState& State, const TvlPDMatrix& Matrix) override;
  void UpdateFillAlpha(const TvlPDState& State) override;
  void UpdateFont(const TvlPDState& State) override;
  void StrokePath(const TvlPDState& State) override;
  void FillPath(const TvlPDState& State) override;
  void PaintShading(const TvlPDState& State, const int32_t* RGB) override;
  void FillPathEvenOdd(const TvlPDState& State) override;
  void ClipPath(const TvlPDState& State) override;
  void ClipPathEvenOdd(const TvlPDState& State) override;
  void ClipPathAlternate(const TvlPDState& State) override;
  void BeginTextShow(const TvlPDState& State) override;
  void EndTextShow(const TvlPDState& State) override;
  void BeginString(const TvlPDState& State, std::string_view Text) override;
  void EndString(const TvlPDState& State) override;
  void DrawGlyph(const TvlPDState& State, uint16_t Unicode, double X, double Y, double DX, double DY,
                 std::string_view GlyphName) override;
  void DrawImage(const TvlPDState& State, TvlPDImage& Image) override;
  // An annotation starts from the whole page, whatever clip the page's
  // content left in force.
  void BeginAnnotation(const TvlPDState& State) override;

  // Where an image drawn now lands: its unit square in page points, y down,
  // and the box that holds it.
  vlextract::TvlImagePlacement ImagePlacement(const TvlPDState& State) const;
  TvlDoubleRect ImageBounds(const TvlPDState& State) const;
  // Pictures made so far (each image once per document).
  const vlextract::TvlPictureCache& PictureCache() const { return Pictures; }

  // The output font for a PDF font: family chosen by name, bold and italic
  // from the name and the font's flags. Colour and size are set per glyph.
  TFont BuildOutputFont(const TvlPDFont& Font);

private:
  // Outline bounds of a character at an em size of 1000, y down, with the
  // top of the line cell at 0.
  struct GlyphBounds {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty = true;
  };
  struct MeasureKey {
    std::string Family;
    uint8_t Style;
    bool operator==(const MeasureKey&) const = default;
  };
  struct MeasureKeyHash {
    size_t operator()(const MeasureKey& K) const {
      return std::hash<std::string>()(K.Family) * 31 + K.Style;
    }
  };
  struct MeasureFace {
    bool Available = false;
    double AscentPerEm = 0;  // cell ascent / em height
    std::unordered_map<uint16_t, GlyphBounds> Glyphs;
  };

  void ClipWithPath(const TvlPDState& State, bool EvenOdd);
  // Painted paths. A fill is held back until the next device call, so that
  // the stroke of the same path (B, b) joins it as one drawn path.
  void PaintPath(const TvlPDState& State, bool Fill, bool EvenOdd);
  // The path of State in page points, y down, with its paint; false when it
  // draws nothing that can be kept (degenerate transform, NaN, empty, all
  // outside the clip, over the page's caps).
  bool BuildDrawnPath(const TvlPDState& State, TvlDrawnPath& Out);
  void FlushPath();
  void ResetClip();
  // The steps of DrawGlyph: the glyph's box in device pixels (y down), the
  // font it is written in, the word space a positioned gap stands for, and
  // the glyph itself (a ligature as its letters).
  TvlDoubleRect GlyphBoxPx(const TvlPDState& State, double fx, double fy, uint16_t ch);
  TFont GlyphFont(const TvlPDState& State) const;
  void PutWordSpace(const TvlPDState& State, const TFont& glyphFont, const TvlDoubleRect& glyphRect, uint16_t ch,
                    double px, double py);
  void PutGlyph(const TvlPDState& State, const TFont& glyphFont, const TvlDoubleRect& glyphRect, uint16_t ch,
                std::u16string_view nameLetters, double px, double py, double advance);
  uint16_t FinalUnicode(const TvlPDState& State, uint16_t Unicode, std::string_view GlyphName,
                        std::u16string_view& Letters) const;
  const GlyphBounds& CharBounds(MeasureFace& Face, uint16_t Ch);
  MeasureFace* FaceFor(const AnsiString& Family, TFontStyles Style);

  TvlDocumentWriter* Writer;
  TvlPageNotify OnPageStart, OnPageEnd;
  TvlTextDirections FDirections;
  bool FHoldPageEnds = false, FPageEndHeld = false, FReplaying = false;
  uint8_t ExtractionOptions = 0;
  int PageNumber = 0;
  double PageWidth = 0, PageHeight = 0;  // device pixels
  TvlClipRegion ClipRegion;
  std::vector<TvlClipRegion> SavedClips;  // one per SaveState not yet restored

  std::unique_ptr<vlextract::TvlInstalledFonts> InstalledFonts;
  struct OutputFontSlot {
    bool Built = false;
    uint8_t Flags = 0;
    AnsiString Source;
    TFont Font;
    bool Matched = false;  // an installed family has the font's name
    char Design = 0;       // what the name says (vlextract::DesignFromName)
  };
  std::unordered_map<const TvlPDFont*, OutputFontSlot> OutputFonts;
  TFont OutputFont;
  bool OutputFontMatched = false;
  char OutputFontDesign = 0;
  AnsiString MeasureFamily;
  TFontStyles MeasureStyle;
  MeasureFace* Measure = nullptr;
  std::unordered_map<MeasureKey, MeasureFace, MeasureKeyHash> Faces;

  bool ContinuesShow = false;
  bool ContinuesString = false;
  // The bytes of the string being shown and the next code's position, so a
  // simple font's glyph can be looked up by its character code.
  std::string StringBytes;
  size_t StringPos = 0;
  // The fill waiting for its stroke, and what this page has handed over.
  std::unique_ptr<TvlDrawnPath> PendingFill;
  size_t PagePaths = 0, PagePathPoints = 0;
  // The page's content is done and its annotations are being played.
  bool InAnnotations = false;
  // Pictures of the document being played.
  vlextract::TvlPictureCache Pictures;
  const void* PictureDoc = nullptr;
  // The glyph emitted last on this page: where it ended, its baseline.
  bool HasLast = false;
  double LastEnd = 0, LastY = 0, LastSize = 0;
  WideChar LastCh = 0;
};
