// What a page draws besides upright text, end to end: shapes behind the
// text, and turned labels where they stood.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "e2e/ConvertSupport.h"
#include "pdf/filters/ImageFixtures.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

const char* kHelvetica = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

std::string Convert(const vltest::TempDir& dir, const std::string& content) {
  const std::string pdf = dir.File("in.pdf"), rtf = dir.File("out.rtf");
  {
    std::ofstream out(pdf, std::ios::binary);
    out << vltest::PdfBuilder::SimpleDocument({content}, kHelvetica);
  }
  EXPECT_EQ(vltest::ConvertPdf(pdf, rtf, "", ""), "");
  return vltest::ReadWholeFile(rtf);
}

// A one-page document with Helvetica as /F1 beside Resources (entries of
// the page's resource dictionary), objects 1 to 4; a test adds its own.
vltest::PdfBuilder OnePage(const std::string& Resources, const std::string& Content) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 "
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> " + Resources + " >> >>")
      .Stream(4, "", Content)
      .Trailer("/Root 1 0 R");
  return b;
}

// Whether Pos lies inside the text of a text box of Rtf.
bool InTextBox(const std::string& Rtf, size_t Pos) { return vltest::InGroup(Rtf, Pos, "{\\shptxt"); }

}  // namespace

TEST(Drawing, UpwardLabelsJoinTheFlowOtherTurnsBecomeTextBoxes) {
  vltest::TempDir dir;
  const std::string rtf = Convert(
      dir,
      "BT /F1 12 Tf 72 700 Td (Body text at the top) Tj ET "
      "BT /F1 12 Tf 72 200 Td (Body text at the foot) Tj ET "
      // Upward, through the text matrix, its middle near y = 400; downward,
      // through the CTM.
      "BT /F1 10 Tf 0 1 -1 0 40 350 Tm (Upward margin label) Tj ET "
      "q 0 -1 1 0 560 500 cm BT /F1 10 Tf 0 0 Td (Downward label) Tj ET Q");
  const size_t top = rtf.find("Body text at the top"), foot = rtf.find("Body text at the foot");
  const size_t up = rtf.find("Upward margin label"), down = rtf.find("Downward label");
  ASSERT_NE(top, std::string::npos);
  ASSERT_NE(foot, std::string::npos);
  ASSERT_NE(up, std::string::npos) << rtf;
  ASSERT_NE(down, std::string::npos) << rtf;
  // The upward label is a paragraph of the body, between the text above
  // and below its middle, its characters turned and taking no height.
  EXPECT_LT(top, up);
  EXPECT_LT(up, foot);
  EXPECT_EQ(rtf.substr(up - 12, 12), "{\\horzvert0 ");
  const size_t para = rtf.rfind("{\\pard", up);
  ASSERT_NE(para, std::string::npos);
  const std::string format = rtf.substr(para, up - para);
  EXPECT_NE(format.find("\\sl-20\\"), std::string::npos) << format;  // exactly a point
  EXPECT_EQ(rtf.rfind("{\\shp{", up), rtf.rfind("{\\shp{", top)) << "no box around the upward label";
  // It stands an ascent left of x = 40 points: left of the body's margin.
  int indent = 0;
  ASSERT_EQ(std::sscanf(format.c_str() + format.find("\\li"), "\\li%d", &indent), 1) << format;
  EXPECT_NEAR(indent, (40 - 9.5 - 72) * 20, 40);
  // The downward label: a box whose text runs top to bottom.
  const size_t downBox = rtf.rfind("{\\shp{", down);
  ASSERT_NE(downBox, std::string::npos);
  EXPECT_NE(rtf.substr(downBox, down - downBox).find("txflTextFlow}{\\sv 1}"), std::string::npos);
}

TEST(Drawing, StackedBracketPiecesAreDrawnNotWritten) {
  // A bracket three rows tall, set from Symbol's top, extension and bottom
  // pieces beside each row: drawn as strokes, the rows keep their own
  // paragraphs with nothing between them.
  vltest::TempDir dir;
  const std::string pdf = dir.File("in.pdf"), rtf = dir.File("out.rtf");
  {
    std::ofstream out(pdf, std::ios::binary);
    out << vltest::PdfBuilder::SimpleDocument(
        {"BT /F1 12 Tf 72 700 Td (Above the matrix) Tj ET "
         "BT /F1 12 Tf 120 660 Td (first row) Tj 0 -14 Td (second row) Tj 0 -14 Td (third row) Tj ET "
         "BT /F2 12 Tf 104 668 Td <E9> Tj 0 -8 Td <EA> Tj 0 -8 Td <EA> Tj 0 -8 Td <EA> Tj 0 -8 Td <EB> Tj ET "
         "BT /F2 12 Tf 190 668 Td <F9> Tj 0 -8 Td <FA> Tj 0 -8 Td <FA> Tj 0 -8 Td <FA> Tj 0 -8 Td <FB> Tj ET "
         "BT /F1 12 Tf 72 580 Td (Below the matrix) Tj ET"},
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Symbol >> >> >>");
  }
  ASSERT_EQ(vltest::ConvertPdf(pdf, rtf, "", ""), "");
  const std::string text = vltest::ReadWholeFile(rtf);
  const size_t above = text.find("Above the"), below = text.find("Below the");
  ASSERT_NE(above, std::string::npos);
  ASSERT_NE(below, std::string::npos);
  const std::string between = text.substr(above, below - above);
  for (const char* row : {"first ", "second ", "third "}) EXPECT_NE(between.find(row), std::string::npos);
  size_t pars = 0;
  for (size_t at = between.find("\\par"); at != std::string::npos; at = between.find("\\par", at + 1))
    pars += between.compare(at, 5, "\\pard") != 0;
  EXPECT_EQ(pars, 4u) << between;
  // No piece is written as a character (Symbol's pieces read as private-use
  // code points, U+F8EE and on).
  EXPECT_EQ(between.find("\\u-18"), std::string::npos) << between;
}

TEST(Drawing, LabelsOfAFigureStayOnItInBoxes) {
  // A small graph: curved edges, an arrow aslant, nodes drawn as boxes, one
  // of them a record of two cells. Its labels, an upward one too, stand in
  // boxes where they stood, the record node is no table, and the text
  // around the figure flows as before.
  vltest::TempDir dir;
  const std::string rtf = Convert(
      dir,
      "BT /F1 12 Tf 72 700 Td (Text above the figure) Tj ET "
      "100 500 m 150 650 250 650 300 500 c S 110 480 m 200 440 300 440 390 480 c S "
      "180 610 m 250 540 l S 120 600 60 20 re S 250 520 80 24 re S 290 520 m 290 544 l S "
      "340 460 60 20 re S 330 530 m 340 480 l S "
      "BT /F1 9 Tf 125 606 Td (clk) Tj ET BT /F1 9 Tf 255 528 Td (NAND) Tj ET "
      "BT /F1 9 Tf 300 528 Td (Y) Tj ET BT /F1 9 Tf 345 466 Td (Qout) Tj ET "
      "BT /F1 9 Tf 0 1 -1 0 112 520 Tm (Yaxis) Tj ET "
      "BT /F1 12 Tf 72 400 Td (Text below the figure) Tj ET");
  const size_t above = rtf.find("Text above"), below = rtf.find("Text below");
  ASSERT_NE(above, std::string::npos);
  ASSERT_NE(below, std::string::npos);
  EXPECT_LT(above, below);
  EXPECT_EQ(rtf.find("\\trowd"), std::string::npos) << "the record node is no table";
  for (const char* label : {"clk", "NAND", "Qout", "Yaxis"}) {
    const size_t at = rtf.find(label);
    ASSERT_NE(at, std::string::npos) << label;
    const size_t box = rtf.rfind("{\\shptxt", at);
    ASSERT_NE(box, std::string::npos) << label;
    EXPECT_TRUE(InTextBox(rtf, at)) << label << " is not in a box";
  }
}

TEST(Drawing, TextBesideAChartOffItStaysInTheFlow) {
  // A ruled table with a caption under it, and a chart beside it one of
  // whose lines reaches into the table's box: the chart's labels stand in
  // boxes, the table stays a table and the caption a paragraph.
  vltest::TempDir dir;
  std::string grid;
  for (int y : {580, 600, 620, 640, 660}) grid += "72 " + std::to_string(y) + " m 300 " + std::to_string(y) + " l S ";
  for (int x : {72, 186, 300}) grid += std::to_string(x) + " 580 m " + std::to_string(x) + " 660 l S ";
  const std::string rtf = Convert(
      dir, grid +
               "BT /F1 10 Tf 80 646 Td (Iowa) Tj 114 0 Td (1.27) Tj -114 -20 Td (Ohio) Tj 114 0 Td (1.14) Tj "
               "-114 -20 Td (Kansas) Tj 114 0 Td (1.42) Tj -114 -20 Td (Texas) Tj 114 0 Td (1.36) Tj ET "
               "BT /F1 9 Tf 72 565 Td (Prices per gallon) Tj ET "
               "312 555 198 145 re S 296 600 m 330 610 l S 310 610 m 350 690 400 620 490 680 c S 310 650 m 360 600 420 690 490 620 c S "
               "310 630 m 350 570 400 660 490 600 c S 310 590 m 360 640 420 580 490 660 c S "
               "320 640 m 340 620 l S 330 640 m 350 660 l S 340 640 m 360 620 l S "
               "BT /F1 7 Tf 312 560 Td (Jan) Tj 40 0 Td (Apr) Tj 40 0 Td (Jul) Tj ET");
  for (const char* cell : {"Iowa", "Kansas", "1.42"}) {
    const size_t at = rtf.find(cell);
    ASSERT_NE(at, std::string::npos) << cell;
    EXPECT_NE(rtf.rfind("\\trowd", at), std::string::npos) << cell << " is not in the table";
  }
  // In a box: the box's text group closes after the word.
  const size_t caption = rtf.find("Prices"), jan = rtf.find("Jan");
  ASSERT_NE(caption, std::string::npos);
  ASSERT_NE(jan, std::string::npos);
  EXPECT_FALSE(InTextBox(rtf, caption)) << "the caption is in a box";
  EXPECT_TRUE(InTextBox(rtf, jan)) << "the chart's labels stand in boxes";
}

TEST(Drawing, ALineOfTextUnderAFigureStaysInTheFlowWithItsPieces) {
  // A graph whose drawing reaches down under a line of text (a slide's
  // running foot) and its page number: the graph's labels stand in boxes,
  // the line and its number flow as before; the bar under the foot,
  // across the page, is no part of the figure.
  vltest::TempDir dir;
  const std::string rtf = Convert(
      dir,
      "BT /F1 12 Tf 72 700 Td (Text above the figure) Tj ET "
      "0.8 g 0 60 612 20 re f 0 g "
      "100 90 m 150 250 250 250 300 90 c S 110 100 m 200 60 300 60 390 100 c S "
      "180 210 m 250 140 l S 120 200 60 20 re S 330 130 m 340 80 l S 250 120 80 24 re S "
      "BT /F1 9 Tf 125 206 Td (clk) Tj ET BT /F1 9 Tf 255 128 Td (NAND) Tj ET "
      "BT /F1 8 Tf 90 66 Td (Claire Xenia Wolf and the Open Synthesis Suite) Tj ET "
      "BT /F1 8 Tf 360 66 Td (48/150) Tj ET");
  for (const char* label : {"clk", "NAND"}) {
    const size_t at = rtf.find(label);
    ASSERT_NE(at, std::string::npos) << label;
    EXPECT_TRUE(InTextBox(rtf, at)) << label;
  }
  for (const char* text : {"Claire", "48/150"}) {
    const size_t at = vltest::FindRtfText(rtf, text);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_FALSE(InTextBox(rtf, at)) << text;
  }
}

TEST(Drawing, AFillUnderASoftMaskIsNotPaintedSolid) {
  // A shadow: black filled through a luminosity mask that lets a little of
  // it show. Painted plainly it would be a black bar; a mask of /None
  // paints as usual.
  struct Case {
    const char* Mask;
    bool Drawn;
  } cases[] = {{"<< /Type /Mask /S /Luminosity /G 6 0 R >>", false}, {"/None", true}};
  for (const Case& c : cases) {
    vltest::PdfBuilder b = OnePage("/ExtGState << /GS1 5 0 R >>",
                                   "BT /F1 12 Tf 72 700 Td (Block title) Tj ET q /GS1 gs 0 g 72 600 300 20 re f Q");
    b.Object(5, std::string("<< /Type /ExtGState /SMask ") + c.Mask + " >>")
        .Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >>",
                "0.2 g 0 0 612 792 re f");
    const std::string text = vltest::ConvertBytes(b.Build());
    ASSERT_NE(text.find("Block"), std::string::npos);
    EXPECT_EQ(text.find("{\\shp") != std::string::npos, c.Drawn) << c.Mask;
  }
}

TEST(Drawing, ShadingsPaintTheirAverageColour) {
  // A gradient from red to blue painted by sh inside a clip shows as a box
  // in the gradient's middle colour (purple); a shading over the whole
  // unclipped page is left out.
  const std::string shading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  struct Case {
    const char* Paint;
    bool Drawn;
  } cases[] = {{"q 72 600 100 50 re W n /Sh1 sh Q", true}, {"/Sh1 sh", false}};
  for (const Case& c : cases) {
    const std::string text = vltest::ConvertBytes(
        OnePage("/Shading << /Sh1 " + shading + " >>", std::string("BT /F1 12 Tf 72 700 Td (Gradient) Tj ET ") + c.Paint)
            .Build());
    ASSERT_NE(text.find("Gradient"), std::string::npos);
    // RTF colours are red + 256 green + 65536 blue: 128, 0, 128 here.
    const bool purple = text.find("{\\sn fillColor}{\\sv 8388736}") != std::string::npos ||
                        text.find("{\\sn fillColor}{\\sv 8323199}") != std::string::npos;
    EXPECT_EQ(purple, c.Drawn) << c.Paint;
    if (!c.Drawn) {
      EXPECT_EQ(text.find("{\\shp"), std::string::npos) << c.Paint;
    }
  }
}

TEST(Drawing, LibreOfficeReadsTheTurnedWordsAndClearsTheDrawingOnTheNextPage) {
  if (!vltest::HaveOffice()) GTEST_SKIP() << "soffice not installed";
  vltest::TempDir dir;
  const std::string pdf = dir.File("in.pdf"), rtf = dir.File("out.rtf");
  {
    std::ofstream out(pdf, std::ios::binary);
    out << vltest::PdfBuilder::SimpleDocument(
        {"0 0.4 0.2 rg 0 0 30 792 re f "
         "BT /F1 12 Tf 72 700 Td (Body text of the first page) Tj ET "
         "BT 1 1 1 rg /F1 10 Tf 0 1 -1 0 22 300 Tm (Sideways founding year label) Tj ET",
         "BT /F1 12 Tf 72 700 Td (Second page without drawing) Tj ET"},
        kHelvetica);
  }
  ASSERT_EQ(vltest::ConvertPdf(pdf, rtf, "", ""), "");
  const auto text = vltest::OfficeReadText({rtf}, dir.File("txt"));
  ASSERT_TRUE(text[0]);
  EXPECT_NE(text[0]->find("Sideways founding year label"), std::string::npos) << *text[0];
  EXPECT_LT(text[0]->find("first page"), text[0]->find("Sideways"));
  // The second page writes a header of its own, or a reader repeats the
  // first page's drawing on it.
  const std::string doc = vltest::ReadWholeFile(rtf);
  const size_t second = vltest::FindRtfText(doc, "Second page without drawing");
  ASSERT_NE(second, std::string::npos);
  const size_t header = doc.rfind("{\\header", second);
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(doc.find("{\\shp", header), doc.npos);
}

// Upward labels stand a point each in the flow; the spaces before the body's
// paragraphs give way for them, so a full page stays one page.
TEST(Drawing, UpwardLabelsKeepAFullPageOnOnePage) {
  if (!vltest::HaveOffice() || !vltest::HaveTool("pdfinfo")) GTEST_SKIP() << "LibreOffice or pdfinfo missing";
  vltest::TempDir dir;
  // Two dozen labels between the first two paragraphs, the body reaching
  // down to the page's foot.
  std::string content;
  for (int i = 0; i < 24; ++i)
    content += "BT /F1 8 Tf 0 1 -1 0 " + std::to_string(12 + 4 * i) + " " + std::to_string(480 + 10 * i) +
               " Tm (Tick " + std::to_string(i) + ") Tj ET ";
  for (int y : {760, 400, 36, 22}) content += "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (Body line) Tj ET ";
  const std::string rtf = dir.File("out.rtf");
  {
    std::ofstream f(rtf, std::ios::binary);
    f << Convert(dir, content);
  }
  const auto pdf = vltest::OfficeConvert({rtf}, "pdf", dir.Path());
  ASSERT_TRUE(pdf[0].has_value());
  const auto info = vltest::RunProgram({"pdfinfo", *pdf[0]}, 60);
  EXPECT_NE(info.Out.find("Pages:           1\n"), std::string::npos) << info.Out;
}

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(Drawing, PaintedPathsBecomeShapesBehindTheText) {
  vltest::TempDir dir;
  const std::string rtf = Convert(
      dir,
      // A dark banner with white text on it, a rule, a dashed rule, a circle
      // and a triangle.
      "0.1 0.2 0.5 rg 50 680 500 60 re f "
      "BT 1 1 1 rg /F1 20 Tf 72 700 Td (White on the banner) Tj ET "
      "0 0 0 RG 2 w 72 650 m 540 650 l S "
      "[6 3] 0 d 72 640 m 540 640 l S [] 0 d "
      "1 0 0 rg 300 500 m 300 555 345 600 400 600 c 455 600 500 555 500 500 c "
      "500 445 455 400 400 400 c 345 400 300 445 300 500 c f "
      "0 1 0 rg 100 400 m 200 400 l 150 480 l h f "
      "BT 0 0 0 rg /F1 12 Tf 72 300 Td (Body text) Tj ET");
  // The drawing stands in the page's header, the layer behind the body.
  const size_t header = rtf.find("{\\header");
  const size_t text = vltest::FindRtfText(rtf, "White on the banner");
  ASSERT_NE(header, std::string::npos) << rtf;
  ASSERT_NE(text, std::string::npos);
  EXPECT_EQ(Count(rtf, "{\\shp{"), 5u);
  EXPECT_EQ(Count(rtf, "\\shpfhdr1"), 5u);
  // The banner: a rectangle in its colour (0x00BBGGRR), at its place: x 50
  // to 550, y 52 to 112 points from the top.
  const size_t banner = rtf.find("\\shpleft1000\\shptop1040\\shpright11000\\shpbottom2240");
  ASSERT_NE(banner, std::string::npos) << rtf.substr(header, 2000);
  EXPECT_NE(rtf.find("shapeType}{\\sv 1}", banner), std::string::npos);
  EXPECT_NE(rtf.find("fillColor}{\\sv " + std::to_string(0x80331A) + "}", banner), std::string::npos);
  EXPECT_LT(banner, text);
  // The text on it keeps its colour.
  EXPECT_NE(rtf.find("\\red255\\green255\\blue255"), std::string::npos);
  EXPECT_NE(rtf.find("lineWidth}{\\sv 28575}"), std::string::npos);  // 2 points, in whole pixels
  EXPECT_NE(rtf.find("lineDashing}{\\sv 1}"), std::string::npos);
  EXPECT_NE(rtf.find("shapeType}{\\sv 3}"), std::string::npos);  // the circle
  EXPECT_NE(rtf.find("\\dppolygon\\dppolycount3"), std::string::npos);
}

TEST(Drawing, ShapesFilledWithATilingPatternShowInItsColour) {
  // A coloured pattern whose cell paints red, an uncoloured one given blue
  // through its underlying space, and a shading pattern painting green.
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources"
                 " << /Pattern << /P1 5 0 R /P2 6 0 R /P3 7 0 R >> /ColorSpace << /CsU [/Pattern /DeviceRGB] >> >> >>")
      .Stream(4, "",
              "/Pattern cs /P1 scn 72 600 200 100 re f "
              "/CsU cs 0 0 1 /P2 scn 340 600 200 100 re f "
              "/Pattern cs /P3 scn 72 300 200 100 re f")
      .Stream(5, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
                 " /Resources << >>",
              "1 0 0 rg 0 0 8 8 re f")
      .Stream(6, "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
                 " /Resources << >>",
              "0 0 4 4 re f")
      .Object(7, "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB"
                 " /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 1 0] /N 1 >> >> >>")
      .Trailer("/Root 1 0 R");
  const std::string rtf = vltest::ConvertBytes(b.Build());
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(Count(rtf, "{\\shp{"), 3u) << rtf;
  // Colours as 0x00BBGGRR.
  EXPECT_NE(rtf.find("fillColor}{\\sv " + std::to_string(0x0000FF) + "}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("fillColor}{\\sv " + std::to_string(0xFF0000) + "}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("fillColor}{\\sv " + std::to_string(0x00FF00) + "}"), std::string::npos) << rtf;
}

TEST(Drawing, RulesPaintedOneAfterAnotherShareAShape) {
  vltest::TempDir dir;
  std::string content = "0.13 0.13 0.13 rg ";
  // A grid of thin filled rules, apart from each other, then two fills of
  // another look that overlap, then a rule again.
  for (int i = 0; i < 12; ++i) content += "72 " + std::to_string(400 + i * 20) + " 400 0.75 re f ";
  for (int i = 0; i < 6; ++i) content += std::to_string(80 + i * 60) + " 395 0.75 230 re f ";
  content += "1 0 0 rg 100 100 200 100 re f 150 150 200 100 re f ";
  content += "0.13 0.13 0.13 rg 72 80 400 0.75 re f ";
  const std::string rtf = Convert(dir, content);
  // The horizontal rules are one shape; the vertical ones cross them and
  // are one more; the overlapping fills stay apart, so neither cuts the
  // other; the last rule comes after them, in its own shape.
  EXPECT_EQ(Count(rtf, "{\\shp{"), 5u) << rtf;
  EXPECT_EQ(Count(rtf, "shapeType}{\\sv 1}"), 3u);
}

// A page of thousands of paths, and the pages of a document past its shape
// budget, get one vector picture of their drawing in the page header.
TEST(Drawing, ManyPathsBecomeOnePicturePerPage) {
  vltest::TempDir dir;
  std::string dense;
  for (int i = 0; i < 3000; ++i) {
    const int x = 20 + (i % 60) * 9, y = 100 + (i / 60) * 9;
    dense += (i % 3 == 0 ? "1 0 0 rg " : i % 3 == 1 ? "0 0 1 rg " : "0 0 0 RG ");
    dense += std::to_string(x) + " " + std::to_string(y) + (i % 3 == 2 ? " 6 6 re S " : " 6 6 re f ");
  }
  const std::string rtf = Convert(dir, dense);
  EXPECT_EQ(Count(rtf, "{\\shp{"), 1u);
  const size_t pict = rtf.find("\\emfblip ");
  ASSERT_NE(pict, std::string::npos);
  EXPECT_LT(rtf.rfind("{\\header", pict), pict);
  EXPECT_NE(rtf.rfind("\\shpfhdr1\\shpbxpage", pict), std::string::npos);
  // Every square is in it: 3000 figures begun, 2000 fills and 1000 strokes.
  EXPECT_GT(rtf.size(), 3000u * 2 * 40);

  // Forty pages of twenty boxes in twenty colours: the first pages keep their
  // shapes, the rest get a picture each, and every page keeps its drawing.
  std::vector<std::string> pages;
  for (int page = 0; page < 40; ++page) {
    std::string c;
    for (int i = 0; i < 20; ++i)
      c += std::to_string(i / 20.0) + " 0 1 rg " + std::to_string(40 + 25 * i) + " 500 20 20 re f ";
    pages.push_back(c + "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(page + 1) + ") Tj ET");
  }
  const std::string pdf = dir.File("many.pdf"), out = dir.File("many.rtf");
  {
    std::ofstream f(pdf, std::ios::binary);
    f << vltest::PdfBuilder::SimpleDocument(pages, kHelvetica);
  }
  ASSERT_EQ(vltest::ConvertPdf(pdf, out, "", ""), "");
  const std::string doc = vltest::ReadWholeFile(out);
  const size_t pictures = Count(doc, "\\emfblip ");
  const size_t shapes = Count(doc, "{\\shp{") - pictures;
  EXPECT_EQ(shapes % 20, 0u);
  EXPECT_GE(shapes, 20u * 5);
  EXPECT_LE(shapes, 20u * 10);
  EXPECT_EQ(shapes / 20 + pictures, 40u);
}

// LibreOffice shows a page's drawing picture where the paths were, behind
// the text: a block of 400 dark squares on the left half of the page.
TEST(Drawing, LibreOfficeShowsTheDrawingPictureInPlace) {
  if (!vltest::HaveOffice() || !vltest::HaveTool("pdftoppm")) GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  vltest::TempDir dir;
  std::string content = "0 0 0.3 rg ";
  for (int i = 0; i < 400; ++i)
    content += std::to_string(100 + (i % 20) * 10) + " " + std::to_string(300 + (i / 20) * 10) + " 9 9 re f ";
  const std::string rtf = dir.File("out.rtf");
  {
    std::ofstream f(rtf, std::ios::binary);
    f << Convert(dir, content + "BT 0 g /F1 12 Tf 72 720 Td (Text above the drawing) Tj ET");
  }
  const auto pdf = vltest::OfficeConvert({rtf}, "pdf", dir.Path());
  ASSERT_TRUE(pdf[0].has_value());
  // One pixel a point: the page as gray levels.
  const auto ppm = vltest::RunProgram({"pdftoppm", "-gray", "-r", "72", "-f", "1", "-l", "1", *pdf[0],
                                       dir.File("page")}, 60);
  ASSERT_EQ(ppm.Status, 0) << ppm.Err;
  const std::string pgm = vltest::ReadWholeFile(dir.File("page-1.pgm"));
  int w = 0, h = 0, max = 0, used = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used), 3);
  const size_t pixels = static_cast<size_t>(used) + 1;
  ASSERT_EQ(pgm.size(), pixels + static_cast<size_t>(w) * h);
  auto mean = [&](int x0, int y0, int x1, int y1) {  // PDF points, y up
    double sum = 0;
    for (int y = h - y1; y < h - y0; ++y)
      for (int x = x0; x < x1; ++x) sum += static_cast<unsigned char>(pgm[pixels + static_cast<size_t>(y) * w + x]);
    return sum / ((x1 - x0) * (y1 - y0));
  };
  EXPECT_LT(mean(105, 305, 295, 495), 120);  // the squares, 90% covered
  EXPECT_GT(mean(350, 305, 540, 495), 250);  // blank beside them
  const auto text = vltest::RunProgram({"pdftotext", *pdf[0], "-"}, 60);
  EXPECT_NE(text.Out.find("Text above the drawing"), std::string::npos);
}

TEST(Drawing, BadPathsStillConvert) {
  vltest::TempDir dir;
  std::string huge = "0 0 0 RG 10 10 m ";
  huge.reserve(16 * 1000000);
  for (int i = 0; i < 1000000; ++i) huge += (i % 2 ? "20 20 l " : "30 10 l ");
  huge += "S ";
  const std::string cases[] = {
      huge,
      "q 0 0 0 0 0 0 cm 0 0 m 100 100 l S Q BT /F1 12 Tf 72 700 Td (After) Tj ET",
      "1 0 0 rg 0 0 m 1e400 10 l 10 10 l h f BT /F1 12 Tf 72 700 Td (After) Tj ET",
      "q 1e300 0 0 1e300 0 0 cm 0 0 10 10 re f Q BT /F1 12 Tf 72 700 Td (After) Tj ET",
  };
  for (const std::string& c : cases) {
    const std::string rtf = Convert(dir, c);
    EXPECT_NE(rtf.find("\\rtf1"), std::string::npos);
    EXPECT_LT(rtf.size(), 4u << 20);
    if (c != huge) {
      EXPECT_NE(rtf.find("After"), std::string::npos);
    }
  }
}

// A diagram drawn with glyphs (strokes of a drawing font set piece by piece
// a few points apart, a label where they cross) keeps its pieces in boxes
// where they stood; flowed, they stack down the page a line each.
TEST(Drawing, ADiagramDrawnWithGlyphsStaysInPlace) {
  vltest::TempDir dir;
  std::string content = "BT /F1 11 Tf 72 720 Td (Body text above the diagram) Tj ET ";
  for (int k = 0; k < 24; ++k) {
    const std::string down = std::to_string(680 - 3 * k);
    content += "BT /F1 10 Tf " + std::to_string(200 + 3 * k) + " " + down + " Td (x) Tj ET ";
    content += "BT /F1 10 Tf " + std::to_string(272 - 3 * k) + " " + down + " Td (x) Tj ET ";
  }
  content += "BT /F1 10 Tf 228 640 Td (Node A) Tj ET ";
  content += "BT /F1 11 Tf 72 560 Td (Body text below the diagram) Tj ET";
  const std::string rtf = Convert(dir, content);
  const size_t above = vltest::FindRtfText(rtf, "Body text above"), below = vltest::FindRtfText(rtf, "Body text below");
  const size_t label = vltest::FindRtfText(rtf, "Node A");
  ASSERT_NE(above, std::string::npos) << rtf;
  ASSERT_NE(below, std::string::npos) << rtf;
  ASSERT_NE(label, std::string::npos) << rtf;
  EXPECT_TRUE(InTextBox(rtf, label));
  EXPECT_FALSE(InTextBox(rtf, above));
  EXPECT_FALSE(InTextBox(rtf, below));
  // No piece of a stroke flows in the body.
  for (size_t at = rtf.find(" x\\par}"); at != std::string::npos; at = rtf.find(" x\\par}", at + 1))
    EXPECT_TRUE(InTextBox(rtf, at)) << rtf.substr(at > 200 ? at - 200 : 0, 220);
}
