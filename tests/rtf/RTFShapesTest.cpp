// Text boxes and vector shapes of the RTF writer: the drawing objects they
// write, what a reader without drawing objects still sees, and how
// LibreOffice reads them back.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "RTFTestSupport.h"
#include "rtf/vlRTFDoc.h"
#include "writer/WriterTestSupport.h"
#include "support/OfficeText.h"

using vltest::TempDir;

namespace {

// The written RTF as one string, and the path of the file it came from, which the LibreOffice test
// hands to soffice.
struct Written {
  std::string text;
  std::string path;
};

// A one-page document (points, 612 x 792) with Body's calls, as written.
Written Write(const TempDir& dir, const std::string& name, const std::function<void(TvlRTFDoc&)>& Body) {
  // The page is set and the document begun before Body runs, then the font gets a fixed name, size
  // and colour so every case starts from the same settings; the file is read back only after
  // EndDoc.
  TvlRTFDoc doc;
  doc.SetFileName(dir.File(name + ".rtf"));
  vltest::LetterPage(doc);
  doc.BeginDoc();
  doc.GetFont().Name = "Liberation Sans";
  doc.GetFont().Size = 11;
  doc.GetFont().Color = clBlack;
  Body(doc);
  doc.EndDoc();
  return {vltest::ReadWholeFile(doc.FileName()), doc.FileName()};
}

// One paragraph with an empty style name holding the text.
void Para(TvlRTFDoc& doc, const std::u16string& text) {
  doc.BeginParagraph("");
  doc.WriteText(text, 0, 0);
  doc.EndParagraph();
}

// What a reader that knows no drawing objects shows: the text outside
// ignorable groups, control words and their parameters dropped.
std::string PlainReaderText(const std::string& rtf) {
  // One entry per open group, telling whether text in it is skipped. The bottom entry stands for
  // the text outside every group and is never popped, so a stray closing brace cannot empty the
  // stack.
  std::string out;
  std::vector<bool> skipping{false};
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      // Ignorable groups and the header's tables hold no document text.
      bool starred = rtf.compare(i + 1, 2, "\\*") == 0;
      for (const char* table : {"\\fonttbl", "\\colortbl", "\\stylesheet", "\\info"})
        starred = starred || rtf.compare(i + 1, std::strlen(table), table) == 0;
      // A group inside a skipped group is skipped too; a starred group or a header table starts
      // skipping.
      skipping.push_back(skipping.back() || starred);
    } else if (c == '}') {
      if (skipping.size() > 1) skipping.pop_back();
    } else if (c == '\\') {
      size_t j = i + 1;
      if (j < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[j]))) {
        if (!skipping.back() && rtf[j] != '*') out.push_back(rtf[j]);
        i = j;
        continue;
      }
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word = rtf.substr(i + 1, j - i - 1);
      while (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) ++j;
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      // Paragraph and cell ends become line breaks, which gives the expected text of the text-box
      // test its three lines.
      if (!skipping.back() && (word == "par" || word == "cell")) out.push_back('\n');
      // Back one, since the loop's ++i moves to the first character after the word.
      i = j - 1;
    } else if (c != '\r' && c != '\n' && !skipping.back()) {
      // Spaces that start a line are the writer's separators, not text.
      if (c != ' ' || (!out.empty() && out.back() != '\n')) out.push_back(c);
    }
  }
  return out;
}

}  // namespace

TEST(RTFShapes, EachOperationWritesItsDrawingObject) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(TvlRTFDoc&)> call;
    std::vector<std::string> pieces;  // in this order
  };
  // 96 pixels per inch: one point is 20 twips.
  const Case cases[] = {
      {"line", [](TvlRTFDoc& d) { d.Line(0, 5, 10, 20); },
       {"\\shpleft0\\shptop100\\shpright200\\shpbottom400", "{\\sv 20}", "geoRight}{\\sv 200}",
        "pVerticies}{\\sv 8;2;(0,0);(200,300);}", "}{\\shprslt{\\*\\do\\dobxpage\\dobypage\\dpline",
        "\\dpx0\\dpy100\\dpxsize200\\dpysize300"}},
      {"rectangle",
       [](TvlRTFDoc& d) {
         d.GetBrush().Color = clNavy;
         // Rectangle 10,10 to 110,60 in points gives 200,200 to 2200,1200 twips at 20 twips a
         // point.
         d.Rectangle(true, 10, 10, 110, 60);
       },
       {"{\\lang1024 {\\shp{\\*\\shpinst \\shpleft200\\shptop200\\shpright2200\\shpbottom1200", "{\\sv 1}",
        "fillColor}{\\sv 8388608}", "fillType}{\\sv 0}", "lineColor}{\\sv 0}", "\\dprect\\dpx200"}},
      {"rounded rectangle", [](TvlRTFDoc& d) { d.RoundRect(false, 200, 200, 300, 260, 12, 12); },
       {"\\shpleft4000\\shptop4000\\shpright6000\\shpbottom5200", "{\\sv 2}", "fFilled}{\\sv 0}",
        "\\dprect\\dproundr"}},
      {"ellipse", [](TvlRTFDoc& d) { d.Ellipse(false, 0, 0, 50, 30); }, {"{\\sv 3}", "\\dpellipse"}},
      {"polygon", [](TvlRTFDoc& d) { d.Polygon({{0, 0}, {10, 0}, {5, 8}}, true); },
       {"{\\sv 0}", "pVerticies}{\\sv 8;3;(0,0);(200,0);(100,160);}",
        "pSegmentInfo}{\\sv 2;4;16384;2;24577;32768}", "fillColor", "\\dppolygon\\dppolycount3"}},
      {"rising line", [](TvlRTFDoc& d) { d.Line(0, 20, 10, 5); }, {"fFlipV}{\\sv 1}", "\\dpysize-300"}},
      {"polyline", [](TvlRTFDoc& d) { d.PolyLine({{0, 0}, {10, 10}, {20, 0}}); },
       {"pVerticies}{\\sv 8;3;", "pSegmentInfo}{\\sv 2;3;16384;2;32768}", "fFilled}{\\sv 0}",
        "\\dppolyline\\dppolycount3\\dpptx0\\dppty0\\dpptx200"}},
      {"bezier", [](TvlRTFDoc& d) { d.PolyBezier({{0, 10}, {10, 0}, {30, 0}, {40, 10}}); },
       {"pVerticies}{\\sv 8;4;", "pSegmentInfo}{\\sv 2;3;16384;8193;32768}", "\\dppolyline\\dppolycount4"}},
      {"dashed wide pen",
       [](TvlRTFDoc& d) {
         d.GetPen().Style = psDash;
         d.GetPen().Width = 4;
         d.GetPen().Color = clRed;
         d.Line(0, 0, 100, 0);
       },
       {"lineDashing}{\\sv 1}", "lineColor}{\\sv 255}", "lineWidth}{\\sv 38100}"}},
      {"clear pen", [](TvlRTFDoc& d) {
         d.GetPen().Style = psClear;
         // With a clear pen the shape is written with its outline switched off (fLine 0).
         d.Rectangle(true, 0, 0, 10, 10);
       },
       {"fLine}{\\sv 0}"}},
  };
  for (const Case& c : cases) {
    // Every case writes the same file name, so each overwrites the one before.
    const Written w = Write(dir, "case", c.call);
    // Each piece is searched from the end of the one before, so the pieces must appear in the
    // listed order; a missing piece is reported, and the next one is searched from the same place.
    size_t at = 0;
    for (const std::string& piece : c.pieces) {
      const size_t found = w.text.find(piece, at);
      EXPECT_NE(found, std::string::npos) << c.name << ": " << piece << "\n" << w.text;
      if (found != std::string::npos) at = found + piece.size();
    }
    // Balance 0: every group the shape opens is closed again.
    EXPECT_EQ(rtftest::Balance(w.text), 0) << c.name;
  }
}

TEST(RTFShapes, CallsWithoutAShapeLeaveNoTrace) {
  TempDir dir;
  // The document with nothing drawn is the reference: the calls below must change no byte of it.
  const Written plain = Write(dir, "plain", [](TvlRTFDoc&) {});
  const Written calls = Write(dir, "calls", [](TvlRTFDoc& d) {
    // Pie and Chord produce no drawing object, a Bézier of two points is not a curve, and a
    // polygon with a NaN coordinate is dropped; none may leave even an empty group behind.
    d.Pie(true, 0, 0, 10, 10, 0, 0, 10, 10);
    d.Chord(true, 0, 0, 10, 10, 0, 0, 10, 10);
    d.PolyBezier({{0, 0}, {1, 1}});  // not a curve
    d.Polygon({{0, 0}, {std::nan(""), 1}}, true);
  });
  EXPECT_EQ(calls.text, plain.text);
}

TEST(RTFShapes, ShapesOutsideADocumentAreIgnored) {
  TvlRTFDoc doc;
  doc.Line(0, 0, 10, 10);
  // Without BeginDoc the line is not added, so the body stays empty.
  EXPECT_EQ(doc.Target()->Count(), 0);
}

TEST(RTFShapes, TextBoxKeepsItsParagraphsAndTheFlowGoesOn) {
  TempDir dir;
  const Written w = Write(dir, "box", [](TvlRTFDoc& d) {
    Para(d, u"Before the box");
    // Box 100,100 to 300,150 in points: the shape's corners are 2000,2000 and 6000,3000 twips, and
    // its size in the result is 4000 by 1000.
    d.BeginTextBox({100, 100, 300, 150}, 2, vaCenter);
    Para(d, u"Inside the box");
    d.EndTextBox();
    Para(d, u"After the box");
  });
  const std::string& t = w.text;
  EXPECT_EQ(rtftest::Balance(t), 0);
  const size_t shp = t.find("{\\shp{\\*\\shpinst\\shpleft2000\\shptop2000\\shpright6000\\shpbottom3000\\shpfhdr0");
  ASSERT_NE(shp, std::string::npos) << t;
  // The box's properties follow its position in this order; the second argument of BeginTextBox
  // appears as posh 2 and vaCenter as anchorText 1.
  EXPECT_NE(t.find("{\\sp{\\sn shapeType}{\\sv 202}}\r\n{\\sp{\\sn posh}{\\sv 2}}\r\n{\\sp{\\sn anchorText}{\\sv 1}}",
                   shp),
            std::string::npos);
  // The paragraphs are written twice, once in shptxt and once inside the result's text box, both
  // after the shape's start.
  const size_t txt = t.find("{\\shptxt \\ltrpar \\pard\\plain", shp);
  const size_t rslt = t.find("{\\shprslt{\\do\\dobxpage\\dobypage\\dptxbx\\dpx2000\\dpy2000\\dpxsize4000\\dpysize1000{\\dptxbxtext",
                             shp);
  ASSERT_NE(txt, std::string::npos);
  ASSERT_NE(rslt, std::string::npos);
  EXPECT_NE(t.find("Inside the box", txt), std::string::npos);
  EXPECT_NE(t.find("Inside the box", rslt), std::string::npos);
  EXPECT_GT(t.find("After the box"), rslt);  // in the flow, after the box
  // A reader without drawing objects reads the box's text from the result.
  EXPECT_EQ(PlainReaderText(t), "Before the box\nInside the box\nAfter the box\n");
}

TEST(RTFShapes, TurnedTextBoxRunsItsTextAlongTheAngle) {
  TempDir dir;
  struct Case {
    double angle;
    std::string flow;  // expected txflTextFlow property, empty for none
    std::string rotation;
  } cases[] = {{90, "2", ""}, {-90, "1", ""}, {270, "1", ""}, {0, "", ""}, {180, "", "11796480"}, {30, "", "-1966080"}};
  for (const Case& c : cases) {
    const Written w = Write(dir, "turned", [&](TvlRTFDoc& d) {
      d.BeginTurnedTextBox({20, 100, 40, 300}, c.angle);
      Para(d, u"Label");
      d.EndTextBox();
    });
    const std::string& t = w.text;
    // Turned boxes carry no horizontal position property, no fill and no outline.
    EXPECT_EQ(t.find("posh"), std::string::npos) << c.angle;
    EXPECT_NE(t.find("fFilled}{\\sv 0}"), std::string::npos);
    EXPECT_NE(t.find("fLine}{\\sv 0}"), std::string::npos);
    const size_t flow = t.find("txflTextFlow}{\\sv ");
    if (c.flow.empty())
      EXPECT_EQ(flow, std::string::npos) << c.angle;
    else
      EXPECT_EQ(t.substr(flow + 18, c.flow.size() + 1), c.flow + "}") << c.angle;
    const size_t rot = t.find("rotation}{\\sv ");
    if (c.rotation.empty())
      EXPECT_EQ(rot, std::string::npos) << c.angle;
    else
      EXPECT_EQ(t.substr(rot + 14, c.rotation.size() + 1), c.rotation + "}") << c.angle;
  }
}

TEST(RTFShapes, LibreOfficeReadsBoxesAndShapes) {
  // Skipped rather than failed where LibreOffice is missing.
  if (!vltest::HaveOffice()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  const Written w = Write(dir, "drawing", [](TvlRTFDoc& d) {
    Para(d, u"Body paragraph");
    d.GetBrush().Color = clNavy;
    d.GetPen().Style = psClear;
    d.Rectangle(true, 72, 200, 540, 240);
    d.GetPen().Style = psSolid;
    d.GetPen().Color = clRed;
    d.Line(72, 300, 540, 300);
    d.Ellipse(false, 100, 350, 200, 400);
    d.Polygon({{300, 350}, {400, 350}, {350, 420}}, true);
    d.PolyBezier({{72, 500}, {150, 450}, {250, 450}, {330, 500}});
    d.BeginTextBox({72, 600, 300, 630}, 0, vaTop);
    Para(d, u"Boxed words");
    d.EndTextBox();
    d.BeginTurnedTextBox({560, 300, 580, 500}, 90);
    Para(d, u"Sideways label");
    d.EndTextBox();
  });
  // Flat ODT keeps the whole document in one XML file to search.
  const auto flat = vltest::OfficeConvert({w.path}, "fodt", dir.Path());
  ASSERT_TRUE(flat[0].has_value());
  const std::string xml = vltest::ReadWholeFile(*flat[0]);
  EXPECT_NE(xml.find("Body paragraph"), std::string::npos);
  EXPECT_NE(xml.find("Boxed words"), std::string::npos);
  EXPECT_NE(xml.find("Sideways label"), std::string::npos);
  // The label turned by 90 degrees must read from bottom to top.
  EXPECT_NE(xml.find("writing-mode=\"bt-lr\""), std::string::npos) << "the label is not turned\n" << w.text;
  size_t shapes = 0;
  for (const char* tag : {"<draw:custom-shape", "<draw:line", "<draw:rect", "<draw:ellipse", "<draw:polygon",
                          "<draw:path", "<draw:polyline"})
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) ++shapes;
  // Each occurrence of each drawing tag counts once; five are expected, one per drawing call above
  // (rectangle, line, ellipse, polygon, Bézier).
  EXPECT_EQ(shapes, 5u);
  // Page rendering: the box and the label are where they were drawn.
  const auto pdf = vltest::OfficeConvert({w.path}, "pdf", dir.Path());
  ASSERT_TRUE(pdf[0].has_value());
  // pdftotext with -layout keeps the page's placement of the text, within a 60-second limit; both
  // boxed texts must appear on the rendered page.
  const auto text = vltest::RunProgram({"pdftotext", "-layout", *pdf[0], "-"}, 60);
  EXPECT_NE(text.Out.find("Boxed words"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Sideways label"), std::string::npos) << text.Out;
}
