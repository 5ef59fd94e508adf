// What a page shows beyond its content streams, end to end: form XObjects,
// annotation appearances, field values, optional content, links and the
// outline, read back the way LibreOffice sees the RTF.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "e2e/ConvertSupport.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

std::string Write(const vltest::TempDir& Dir, const std::string& Name, const std::string& Pdf) {
  const std::string path = Dir.File(Name);
  std::ofstream(path, std::ios::binary) << Pdf;
  return path;
}

// Two pages. Page 1: a heading, body text with a URI link and an internal
// link to page 2, a letterhead drawn by a form (which draws a nested form
// and tries to draw itself), a hidden layer, a stamp annotation with an
// appearance, a text field and a check box without appearances. Page 2: a
// heading the outline and the internal link point to.
std::string InteractiveDocument() {
  const std::string font = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  vltest::PdfBuilder b;
  b.Object(1,
           "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /AcroForm << /Fields [30 0 R 31 0 R] "
           "/DA (/Helv 10 Tf 0 g) >> /OCProperties << /OCGs [40 0 R 41 0 R] /D << /OFF [41 0 R] >> >> "
           "/Names << /Dests 50 0 R >> >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
      .Object(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
              "/Resources << /Font << " + font + " >> /XObject << /Head 10 0 R >> "
              "/Properties << /Shown 40 0 R /Hidden 41 0 R >> >> "
              "/Annots [32 0 R 33 0 R 30 0 R 31 0 R 34 0 R] >>")
      .Object(4,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
              "/Resources << /Font << " + font + " >> >> >>")
      .Stream(5, "",
              "/Head Do "
              "BT /F1 18 Tf 72 640 Td (Opening chapter heading) Tj ET "
              "BT /F1 12 Tf 72 600 Td (Read the guide at ) Tj (example pages) Tj ( today.) Tj ET "
              "BT /F1 12 Tf 72 570 Td (Jump to the closing notes below.) Tj ET "
              "/OC /Shown BDC BT /F1 12 Tf 72 540 Td (Visible layer sentence) Tj ET EMC "
              "/OC /Hidden BDC BT /F1 12 Tf 72 520 Td (Secret layer sentence) Tj ET EMC")
      .Stream(6, "", "BT /F1 18 Tf 72 700 Td (Closing notes heading) Tj ET "
                     "BT /F1 12 Tf 72 670 Td (Final words of the document.) Tj ET")
      // The letterhead: a form scaled by its matrix, clipped to its box,
      // drawing a nested form (with its own fonts) and itself.
      .Stream(10,
              "/Type /XObject /Subtype /Form /BBox [0 0 400 60] /Matrix [1 0 0 1 72 720] "
              "/Resources << /Font << " + font + " >> /XObject << /Inner 11 0 R /Head 10 0 R >> >>",
              "BT /F1 16 Tf 0 30 Td (Letterhead of the society) Tj ET /Inner Do /Head Do "
              "BT /F1 16 Tf 0 200 Td (Clipped outside the box) Tj ET")
      .Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 400 30]",
              "BT /F1 9 Tf 0 5 Td (Nested address line) Tj ET")
      .Object(20, "<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 2 >>")
      .Object(21, "<< /Title (Opening chapter) /Parent 20 0 R /Next 22 0 R /Dest [3 0 R /XYZ 0 662 0] >>")
      // The outline's last entry points back to the first: a cycle.
      .Object(22, "<< /Title <FEFF0043006C006F00730069006E00670020006E006F007400650073> /Parent 20 0 R "
                  "/Prev 21 0 R /Next 21 0 R /A << /S /GoTo /D (closing) >> >>")
      .Object(30,
              "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada Lovelace) /Rect [72 450 300 470] "
              "/F 4 >>")
      .Object(31,
              "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [72 420 90 438] "
              "/F 4 >>")
      .Object(32, "<< /Type /Annot /Subtype /Link /Rect [168 595 250 614] /A << /S /URI "
                  "/URI (https://example.org/guide?a=1&b=2) >> >>")
      .Object(33, "<< /Type /Annot /Subtype /Link /Rect [72 565 330 584] /Dest (closing) >>")
      .Object(34, "<< /Type /Annot /Subtype /Stamp /Rect [350 380 550 420] /F 4 /AP << /N 35 0 R >> >>")
      .Stream(35,
              "/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << " + font + " >> >>",
              "BT /F1 8 Tf 2 6 Td (Approved stamp) Tj ET")
      .Object(40, "<< /Type /OCG /Name (Shown) >>")
      .Object(41, "<< /Type /OCG /Name (Hidden) >>")
      .Object(50, "<< /Names [(closing) [4 0 R /XYZ 0 722 0]] >>")
      .Trailer("/Root 1 0 R");
  return b.Build();
}

}  // namespace

TEST(Interactive, FormsFieldsLayersLinksAndOutlineReachTheDocument) {
  vltest::TempDir dir;
  const std::string pdf = Write(dir, "in.pdf", InteractiveDocument());
  const std::string rtfPath = dir.File("out.rtf");
  ASSERT_EQ(vltest::ConvertPdf(pdf, rtfPath, "", ""), "");
  const std::string rtf = vltest::ReadWholeFile(rtfPath);
  for (const char* text : {"Letterhead of the society", "Nested address line", "Opening chapter heading",
                           "Visible layer sentence", "Approved stamp", "Ada Lovelace", "Final words"})
    EXPECT_NE(vltest::FindRtfText(rtf, text), std::string::npos) << text;
  EXPECT_EQ(vltest::FindRtfText(rtf, "Secret layer"), std::string::npos);
  EXPECT_EQ(vltest::FindRtfText(rtf, "Clipped outside"), std::string::npos);
  // The check box shows its state.
  EXPECT_NE(rtf.find("\\u9746\\'3f"), std::string::npos);
  EXPECT_NE(rtf.find("HYPERLINK \"https://example.org/guide?a=1&b=2\""), std::string::npos);

  if (!vltest::HaveOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  auto out = vltest::OfficeConvert({rtfPath}, "fodt", dir.File("office"));
  ASSERT_TRUE(out[0].has_value());
  const std::string fodt = vltest::ReadWholeFile(*out[0]);
  // The URI link covers the words its rectangle covers.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      fodt, m, std::regex("<text:a [^>]*xlink:href=\"https://example.org/guide\\?a=1&amp;b=2\"[^>]*>(.*?)</text:a>")))
      << fodt.substr(0, 2000);
  const std::string linked = std::regex_replace(m[1].str(), std::regex("<[^>]*>"), "");
  EXPECT_NE(linked.find("example pages"), std::string::npos) << linked;
  EXPECT_EQ(linked.find("today"), std::string::npos) << linked;
  // The internal link points at the bookmark on the heading of page 2.
  ASSERT_TRUE(std::regex_search(fodt, m, std::regex("<text:a [^>]*xlink:href=\"#([^\"]+)\"")));
  const std::string target = m[1];
  const size_t mark = fodt.find("<text:bookmark text:name=\"" + target + "\"");
  ASSERT_NE(mark, std::string::npos) << target;
  const size_t closing = vltest::FindXmlText(fodt, "Closing notes heading"), opening = vltest::FindXmlText(fodt, "Opening chapter heading");
  ASSERT_NE(closing, std::string::npos);
  ASSERT_NE(opening, std::string::npos);
  EXPECT_LT(mark, closing);
  EXPECT_GT(mark, opening);
  // Every outline entry is a bookmark, the cycle notwithstanding.
  EXPECT_NE(fodt.find("text:name=\"Opening_chapter\""), std::string::npos);
  EXPECT_NE(fodt.find("text:name=\"Closing_notes\""), std::string::npos);
}

TEST(Interactive, MalformedAnnotationsFormsAndOutlinesStillConvert) {
  const std::string font = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                 "/Resources << /Font << " + font + " >> /XObject << /Deep 100 0 R >> >> "
                 "/Annots [30 0 R 31 0 R 32 0 R 33 0 R 3 0 R] >>")
      // The content ends with a clip in force: annotations start afresh.
      .Stream(4, "", "BT /F1 12 Tf 72 700 Td (Page text survives) Tj ET /Deep Do q 0 0 1 1 re W n")
      // Outline items that are their own next and first child.
      .Object(20, "<< /Type /Outlines /First 21 0 R >>")
      .Object(21, "<< /Title (Loop) /Next 21 0 R /First 21 0 R /Dest [3 0 R /Fit] >>")
      .Object(30, "<< /Type /Annot /Subtype /Link /A << /S /URI /URI (https://example.org/) >> >>")
      .Object(31, "<< /Type /Annot /Subtype /Link /Rect [1 (x) 3] /Dest (nowhere) >>")
      // A stamp whose appearance draws itself.
      .Object(32, "<< /Type /Annot /Subtype /Stamp /Rect [300 300 400 340] /AP << /N 34 0 R >> >>")
      .Object(33, "<< /Type /Annot /Subtype /Widget /FT /Tx /V (Field text) >>")
      .Stream(34, "/Subtype /Form /BBox [0 0 100 20] /Resources << /XObject << /Me 34 0 R >> /Font << " + font +
                      " >> >>",
              "/Me Do BT /F1 5 Tf 1 2 Td (Stamp text) Tj ET");
  // A thousand forms, each drawing the next.
  for (int i = 0; i < 1000; ++i)
    b.Stream(100 + i,
             "/Subtype /Form /BBox [0 0 600 800] /Resources << /XObject << /N " + std::to_string(101 + i) + " 0 R >> >>",
             "/N Do");
  b.Trailer("/Root 1 0 R");
  vltest::TempDir dir;
  const std::string pdf = Write(dir, "bad.pdf", b.Build());
  ASSERT_EQ(vltest::ConvertPdf(pdf, dir.File("bad.rtf"), "", ""), "");
  const std::string rtf = vltest::ReadWholeFile(dir.File("bad.rtf"));
  EXPECT_NE(vltest::FindRtfText(rtf, "Page text survives"), std::string::npos);
  EXPECT_NE(vltest::FindRtfText(rtf, "Stamp text"), std::string::npos);
  EXPECT_EQ(rtf.find("HYPERLINK"), std::string::npos);
}

TEST(Interactive, AnnotationsAViewerDoesNotShowStayOut) {
  // Three stamps with appearances: one shown, one hidden, one for printing
  // only (not shown on screen). The page as a viewer shows it has the first.
  const std::string font = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << " + font + " >> >>";
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                 "/Annots [5 0 R 6 0 R 7 0 R] >>")
      .Stream(4, "", "")
      .Object(5, "<< /Type /Annot /Subtype /Stamp /Rect [72 700 272 740] /F 4 /AP << /N 8 0 R >> >>")
      .Object(6, "<< /Type /Annot /Subtype /Stamp /Rect [72 600 272 640] /F 6 /AP << /N 9 0 R >> >>")
      .Object(7, "<< /Type /Annot /Subtype /Stamp /Rect [72 500 272 540] /F 36 /AP << /N 10 0 R >> >>")
      .Stream(8, form, "BT /F1 8 Tf 2 6 Td (Shown stamp) Tj ET")
      .Stream(9, form, "BT /F1 8 Tf 2 6 Td (Hidden stamp) Tj ET")
      .Stream(10, form, "BT /F1 8 Tf 2 6 Td (Printed stamp) Tj ET")
      .Trailer("/Root 1 0 R");
  const std::string rtf = vltest::ConvertBytes(b.Build());
  EXPECT_NE(vltest::FindRtfText(rtf, "Shown stamp"), std::string::npos) << rtf;
  EXPECT_EQ(vltest::FindRtfText(rtf, "Hidden stamp"), std::string::npos) << rtf;
  EXPECT_EQ(vltest::FindRtfText(rtf, "Printed stamp"), std::string::npos) << rtf;
}
