// Text boxes: paragraphs in a box placed on the page outside the text flow,
// an RTF drawing object with a fallback result that shows the same
// paragraphs to readers without drawing objects.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vlGraphics.h"
#include "rtf/vlRTFElement.h"
#include "writer/vlConvUtils.h"
#include "writer/vlWriterClasses.h"

// Which way the text of a box runs (our extension): across, downward (the
// page turned a quarter clockwise) or upward (a quarter anticlockwise).
enum TvlTextFlow : uint8_t { tfHorizontal, tfTopToBottom, tfBottomToTop };

class TvlRTFTextbox : public TvlRTFElement {
public:
  explicit TvlRTFTextbox(double TwipsPerPixel);

  TvlDoubleRect Bounds;  // pixels, relative to the page
  uint8_t Alignment = 0;
  TvlVAlignment VAlignment = vaTop;
  TvlRTFElements Paragraphs;
  double TwipsPerPixel;
  bool InHeader = false;
  std::unique_ptr<TPen> Pen;

  // Extensions of ours for turned text, all off for a box made by
  // BeginTextBox: the box stands exactly at Bounds instead of being placed
  // by Alignment, has no background, and its text runs in TextFlow, turned
  // further by Rotation degrees (clockwise, as the drawing object counts).
  bool Absolute = false;
  TvlTextFlow TextFlow = tfHorizontal;
  double Rotation = 0;

  void RenderTo(AnsiString& Text) const override;
};
