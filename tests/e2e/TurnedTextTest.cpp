// Text drawn turned, end to end: a page whose content is turned a quarter or
// a half is read in its own orientation (its lines, paragraphs and table come
// back as such), a label left turned on it stays text, and lines set upside
// down or mirrored among upright text read in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/ConvertSupport.h"
#include "support/PdfBuilder.h"

namespace {

const char* kHelvetica = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

std::string OnePage(const std::string& PageEntries, const std::string& Content) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R " + PageEntries + " /Resources " + kHelvetica +
                     " /Contents 4 0 R >>")
      .Stream(4, "", Content)
      .Trailer("/Root 1 0 R");
  return b.Build();
}

std::string Text(int X, int Y, const std::string& S) {
  return "BT /F1 10 Tf " + std::to_string(X) + " " + std::to_string(Y) + " Td (" + S + ") Tj ET ";
}

// A landscape page's content in its own space (792 wide, 612 high): a
// heading, a paragraph of two lines and a ruled table of three rows.
std::string LandscapeContent() {
  std::string s = Text(72, 540, "Quarterly shipments by region") +
                  Text(72, 510, "Boxes and crates sent from the two depots in the") +
                  Text(72, 497, "third quarter, counted at the loading bay.");
  const int xs[] = {72, 272, 372, 472}, ys[] = {440, 420, 400, 380};
  s += "0 0 0 RG 0.5 w ";
  for (int y : ys) s += "72 " + std::to_string(y) + " m 472 " + std::to_string(y) + " l S ";
  for (int x : xs) s += std::to_string(x) + " 440 m " + std::to_string(x) + " 380 l S ";
  const char* cells[3][3] = {{"Region", "Boxes", "Crates"}, {"North", "120", "45"}, {"South", "98", "61"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s += Text(xs[c] + 4, ys[r] - 14, cells[r][c]);
  return s;
}

int SectionTwips(const std::string& Rtf, const char* Word) {
  const size_t at = Rtf.find(Word);
  int v = 0;
  if (at == std::string::npos || std::sscanf(Rtf.c_str() + at + std::string(Word).size(), "%d", &v) != 1) return -1;
  return v;
}

}  // namespace

TEST(TurnedText, ATurnedPageIsReadInItsOwnOrientation) {
  struct Case {
    const char* Name;
    std::string PageEntries, Content;
  };
  // The page number is set upright on the sheet: on the page read turned it
  // is a turned label.
  const std::string pageNumber = Text(300, 30, "Page 7");
  const Case cases[] = {
      {"turned by its content", "/MediaBox [0 0 612 792]",
       "q 0 1 -1 0 612 0 cm " + LandscapeContent() + "Q " + pageNumber},
      {"turned by /Rotate 90", "/MediaBox [0 0 792 612] /Rotate 90", LandscapeContent()},
      {"upside down by /Rotate 180", "/MediaBox [0 0 792 612] /Rotate 180", LandscapeContent()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = vltest::ConvertBytes(OnePage(c.PageEntries, c.Content));
    // Lines and paragraphs as text, the page as wide as the content.
    EXPECT_NE(vltest::FindRtfText(rtf, "Quarterly shipments by region"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "Boxes and crates sent from the two depots in the"), std::string::npos);
    EXPECT_GT(SectionTwips(rtf, "\\pgwsxn"), SectionTwips(rtf, "\\pghsxn"));
    // The table as a table, its cells in rows.
    const size_t table = rtf.find("\\trowd");
    ASSERT_NE(table, std::string::npos);
    const size_t north = vltest::FindRtfText(rtf, "North", table);
    EXPECT_NE(north, std::string::npos);
    EXPECT_LT(vltest::FindRtfText(rtf, "Region", table), north);
    EXPECT_LT(north, vltest::FindRtfText(rtf, "South", table));
    if (c.Content.find("Page 7") != std::string::npos) {
      EXPECT_NE(vltest::FindRtfText(rtf, "Page 7"), std::string::npos);
    }
  }
}

TEST(TurnedText, AFigureWhoseOnlyTextIsASidewaysTitleKeepsItsShape) {
  const std::string rtf = vltest::ConvertBytes(
      OnePage("/MediaBox [0 0 612 792]", "0 0 1 rg 100 300 50 200 re f 200 300 50 350 re f 300 300 50 100 re f "
                                         "BT /F1 10 Tf 0 1 -1 0 80 400 Tm (Boxes sent per week) Tj ET"));
  EXPECT_NE(vltest::FindRtfText(rtf, "Boxes sent per week"), std::string::npos);
  EXPECT_LT(SectionTwips(rtf, "\\pgwsxn"), SectionTwips(rtf, "\\pghsxn"));
}

TEST(TurnedText, LinesUpsideDownOrMirroredReadInOrder) {
  // Words placed apart by TJ, among more upright text than turned.
  const std::string above = "An upright line above the others, with more words than the turned lines have.";
  const std::string below = "An upright line below the others, with more words than the turned lines have.";
  const std::string rtf = vltest::ConvertBytes(OnePage(
      "/MediaBox [0 0 612 792]",
      Text(72, 700, above) + Text(72, 686, above) +
          "BT /F1 12 Tf -1 0 0 -1 500 600 Tm [(First) -250 (upside) -250 (down) -250 (line)] TJ "
          "0 -14 TD [(Second) -250 (upside) -250 (down) -250 (line)] TJ ET "
          "BT /F1 12 Tf -1 0 0 1 500 500 Tm [(One) -250 (mirrored) -250 (line)] TJ "
          "0 -14 TD [(Two) -250 (mirrored) -250 (line)] TJ ET " +
          Text(72, 300, below) + Text(72, 286, below)));
  for (const char* line : {"First upside down line", "Second upside down line", "One mirrored line", "Two mirrored line"})
    EXPECT_NE(vltest::FindRtfText(rtf, line), std::string::npos) << line;
  // Lines follow one another as they are read: the upside-down ones up the
  // page, the mirrored ones down it.
  EXPECT_LT(vltest::FindRtfText(rtf, "First upside down line"), vltest::FindRtfText(rtf, "Second upside down line"));
  EXPECT_LT(vltest::FindRtfText(rtf, "One mirrored line"), vltest::FindRtfText(rtf, "Two mirrored line"));
  EXPECT_NE(vltest::FindRtfText(rtf, above), std::string::npos);
  EXPECT_NE(vltest::FindRtfText(rtf, below), std::string::npos);
}
