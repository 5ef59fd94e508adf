// Vector shapes placed on the page outside the text flow: lines,
// rectangles, rounded rectangles, ellipses, polygons, polylines and Bezier
// paths, each an RTF drawing object with a fallback result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vlGraphics.h"
#include "rtf/vlRTFElement.h"
#include "writer/vlConvUtils.h"
#include "writer/vlDocumentWriter.h"
#include "writer/vlWriterClasses.h"

enum : int {
  vlskLine = 0,
  vlskRectangle = 1,
  vlskRoundRect = 2,
  vlskEllipse = 3,
  vlskPolygon = 4,
  vlskPolyLine = 5,
  vlskArc = 6,
  vlskPie = 8,
  vlskBezier = 9
};

class TvlRTFShapes : public TvlRTFElement {
public:
  TvlRTFShapes(int Kind, double TwipsPerPixel);

  int ShapeKind;
  double TwipsPerPixel;
  std::unique_ptr<TBrush> Brush;  // only when Filled
  std::unique_ptr<TPen> Pen;
  std::vector<TvlDoublePoint> Points;  // pixels
  std::unique_ptr<TvlImageSettings> ImageSettings;
  bool InHeader = false;
  bool Filled = false;
  mutable TvlDoubleRect BoundingBox;
  int ShapeId = 0;

  // Extensions of ours, all off for a shape made by the plain operations.
  // A path shape (kind vlskBezier): one verb per figure step, the points
  // taken in order (one per move and line, three per curve, none per
  // close). Empty for PolyBezier's plain curve list.
  std::vector<TvlPathVerb> Verbs;
  // Filled with the even-odd rule instead of nonzero winding.
  bool EvenOdd = false;
  // Line width in pixels (0: the pen's width).
  double LineWidth = 0;
  // Stacking order among the page's shapes: readers do not keep the order
  // of shapes of equal depth, so later ones get higher values.
  int ZOrder = 0;

  void RenderTo(AnsiString& Text) const override;
  // The smallest box holding the points (rectangles and ellipses: their two
  // corners only).
  TvlDoubleRect ComputeBounds() const;

private:
  void RenderPathShape(AnsiString& Text) const;
};

namespace vl::rtf {

// "{\sp{\sn Name}{\sv Value}}" and CRLF.
void AppendShapeProperty(AnsiString& Text, std::string_view Name, std::string_view Value);
void AppendShapeProperty(AnsiString& Text, std::string_view Name, int64_t Value);
// The four line properties of a pen: type, style, dashing, colour; a clear
// pen (or one of colour clNone) also says the shape has no line, and a
// width other than one pixel is given as the line width (LineWidth pixels
// when positive).
AnsiString LineProperties(const TPen& Pen, double LineWidth = 0);
void AppendLineProperties(AnsiString& Text, const TPen& Pen, double LineWidth = 0);

}  // namespace vl::rtf
