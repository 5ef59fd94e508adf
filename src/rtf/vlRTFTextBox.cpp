/*
 * Renders a text box as one RTF shape group. The shape instance gets the box's corners in twips,
 * its flags and properties, and the paragraphs rewritten as shape text. A \shprslt result then
 * follows with an older drawing object that holds the same paragraphs again. The paragraphs are
 * rendered twice: once into a scratch string that AppendShapeText adapts, and once straight into
 * the output for the result. RenderTo dereferences Pen, so Pen must stay non-null for the life of
 * the box.
 */
#include "rtf/vlRTFTextBox.h"

#include <cmath>

#include "rtf/vlRTFShapes.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

TvlRTFTextbox::TvlRTFTextbox(double ATwipsPerPixel) : TwipsPerPixel(ATwipsPerPixel), Pen(std::make_unique<TPen>()) {
  Pen->Color = clNone;
}

void TvlRTFTextbox::RenderTo(AnsiString& Text) const {
  const double t = TwipsPerPixel;
  // Bounds are in pixels; each side is rounded half to even as twips, so a Left of 10.5 at 15
  // twips per pixel gives 157.5, written as 158.
  const TvlDoubleRect& b = Bounds;
  Text.append(CRLF);
  Text.append("{\\shp{\\*\\shpinst");
  AppendTwips(Text, "\\shpleft", b.Left, t);
  AppendTwips(Text, "\\shptop", b.Top, t);
  AppendTwips(Text, "\\shpright", b.Right, t);
  AppendTwips(Text, "\\shpbottom", b.Bottom, t);
  Text.append(InHeader ? "\\shpfhdr1" : "\\shpfhdr0");
  Text.append("{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}");
  Text.append("{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}");
  Text.append("\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbxpage\\shpbypage");
  Text.append("\\shpwr3\\shpwrk0\\shpfblwtxt0");
  AppendShapeProperty(Text, "shapeType", "202");
  if (!Absolute) {
    // Alignment 1 writes "3", 2 writes "2", and any other value, 0 included, writes "1"; an
    // Absolute box writes no posh and stands at Bounds.
    const char* posh = Alignment == 1 ? "3" : Alignment == 2 ? "2" : "1";
    AppendShapeProperty(Text, "posh", posh);
  }
  const char* anchor = VAlignment == vaCenter ? "1" : VAlignment == vaBottom ? "2" : "0";
  AppendShapeProperty(Text, "anchorText", anchor);
  if (Absolute) AppendShapeProperty(Text, "fFilled", "0");
  if (TextFlow == tfTopToBottom) AppendShapeProperty(Text, "txflTextFlow", "1");
  if (TextFlow == tfBottomToTop) AppendShapeProperty(Text, "txflTextFlow", "2");
  // fmod drops whole turns and keeps the sign before scaling by 65536: 450 degrees becomes 90,
  // written as 5898240, and -90 becomes -5898240.
  if (Rotation != 0 && std::isfinite(Rotation))
    AppendShapeProperty(Text, "rotation", RoundHalfEven(std::fmod(Rotation, 360.0) * 65536.0));
  AppendLineProperties(Text, *Pen);
  Text.append("{\\shptxt \\ltrpar \\pard\\plain");
  AnsiString paragraphs;
  Paragraphs.RenderTo(paragraphs);
  AppendShapeText(Text, paragraphs);
  Text.append("}}");
  // The result is not an ignorable group, so a reader that knows no drawing
  // objects still reads the box's paragraphs.
  Text.append("{\\shprslt{\\do\\dobxpage\\dobypage\\dptxbx");
  AppendTwips(Text, "\\dpx", b.Left, t);
  AppendTwips(Text, "\\dpy", b.Top, t);
  // Sizes are differences of sides: Left 10 and Right 110 at 15 twips per pixel give 1500.
  AppendTwips(Text, "\\dpxsize", b.Right - b.Left, t);
  AppendTwips(Text, "\\dpysize", b.Bottom - b.Top, t);
  Text.append("{\\dptxbxtext");
  Paragraphs.RenderTo(Text);
  // Closes \dptxbxtext, \do and \shprslt, then the \shp group opened at the start.
  Text.append("}}}}");
}
