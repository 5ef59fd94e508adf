// What a page draws besides upright text, end to end: shapes behind the
// text, and turned labels where they stood.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "e2e/ConvertSupport.h"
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
  EXPECT_NE(format.find("\\sl-20\\slmult0"), std::string::npos) << format;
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

TEST(Drawing, AThousandsOfPathsPageBecomesAFewShapes) {
  vltest::TempDir dir;
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    const int x = 20 + (i % 60) * 9, y = 100 + (i / 60) * 9;
    content += (i % 3 == 0 ? "1 0 0 rg " : i % 3 == 1 ? "0 0 1 rg " : "0 0 0 RG ");
    content += std::to_string(x) + " " + std::to_string(y) + (i % 3 == 2 ? " 6 6 re S " : " 6 6 re f ");
  }
  const std::string rtf = Convert(dir, content);
  const size_t shapes = Count(rtf, "{\\shp{");
  EXPECT_GE(shapes, 3u);
  EXPECT_LE(shapes, 10u);
  // Every figure is still drawn: 3000 squares of four corners.
  EXPECT_GE(Count(rtf, ")"), 12000u);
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
