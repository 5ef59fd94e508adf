// Paragraphs and their text runs.
#pragma once

#include <cstdint>
#include <vector>

#include "rtf/vlRTFElement.h"

class TvlRTFHeader;

// One run of text in one font.
struct TvlTextItem {
  int FontIndex = 0;   // RTF font number
  int ColorIndex = 0;  // RTF colour number
  WideString Text;
  uint8_t Style = 0;   // bold 1, italic 2, underline 4, strike-out 8
  int Size = 12;       // points
  int Charset = 1;
  double CharSpacing = 0;  // pixels
  double TabPosition = 0;  // pixels; > 0 puts a tab stop there and a tab before the run
  bool RightTab = false;   // the stop aligns the run's right end
  bool DotLeader = false;  // dots lead from the text before up to the stop
  int Scale = 100;         // character width, percent of the font's
  bool IsBookmark = false;
  WideString BookmarkName;
  // Our extension: the run is (part of) the text of a link to Link, a URI
  // or, when LinkInternal, a bookmark name. Neighbouring runs with the same
  // link share one HYPERLINK field.
  WideString Link;
  bool LinkInternal = false;
  // Our extension: the run's characters turned a quarter turn to read
  // upward.
  bool Upward = false;
  // Our extension: the run reads right to left (\rtlch); its text is in
  // logical order.
  bool RightToLeft = false;
};

// Paragraph formatting as the paragraph was begun, lengths in pixels.
struct TvlRTFParaFormat {
  double SpaceBefore = 0;
  double LeftIndent = 0;
  double RightIndent = 0;
  double FirstLineIndent = 0;
  double LineSpacing = 0.1;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre, 3 justify
  bool UseLineSpacing = true;
  bool LineSpacingAtLeast = false;
  bool BorderLeft = false, BorderRight = false, BorderTop = false, BorderBottom = false;
  double BorderSpacing = 0;
  // Our extension: the paragraph runs right to left (\rtlpar). LeftIndent
  // and RightIndent are the page's sides; FirstLineIndent is at the right.
  bool RightToLeft = false;
};

struct TvlParagraphItem {
  TvlRTFParaFormat TextFormatting;
  std::vector<TvlTextItem> Runs;
};

enum : uint8_t { vlpfInTable = 2, vlpfListItem = 4 };

class TvlRTFParagraph : public TvlRTFElement {
public:
  TvlRTFParagraph(const TvlRTFHeader* Header, double TwipsPerPixel)
      : TwipsPerPixel(TwipsPerPixel), Header(Header) {}

  TvlParagraphItem Item;
  double TwipsPerPixel;
  uint8_t Flags = 0;
  const TvlRTFHeader* Header;
  int StyleIndex = -1;
  int ListIndex = -1;
  // Drawing objects anchored at the paragraph's start (pictures placed just
  // before it), written after its properties: a reader that meets one
  // between paragraphs makes a paragraph of its own to hold it.
  std::vector<std::unique_ptr<TvlRTFElement>> Anchored;

  void RenderTo(AnsiString& Text) const override;
  // Hands the anchored pictures' data to Out; what is written stays written
  // should the rest of the paragraph fail.
  void WriteTo(AnsiString& Text, TvlRTFSink& Out) const override;

private:
  void RenderWith(AnsiString& Text, TvlRTFSink* Out) const;
  void RenderParagraph(AnsiString& Text, TvlRTFSink* Out) const;
};
