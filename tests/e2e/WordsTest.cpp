// Words of documents written by others, end to end: glyph names outside
// the glyph list, and glyphs at the edge of a clip.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/ConvertSupport.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

// The RTF of a one-page document, and of qpdf's rewrite of it with object
// streams when qpdf is installed.
// Object 5 is a Type 3 glyph procedure drawing a box.
std::vector<std::string> Convert(const std::string& Content, const std::string& Resources) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + Resources +
                     " /Contents 4 0 R >>")
      .Stream(4, "", Content)
      .Stream(5, "", "500 0 0 0 450 700 d1 0 0 450 700 re f")
      .Trailer("/Root 1 0 R");
  const std::string pdf = b.Build();
  std::vector<std::string> variants = {pdf};
  if (auto packed = vltest::QpdfTransform(pdf, {"--object-streams=generate"})) variants.push_back(*packed);
  std::vector<std::string> rtfs;
  vltest::TempDir dir;
  for (const std::string& v : variants) {
    const std::string in = dir.File("in.pdf"), out = dir.File("out.rtf");
    std::ofstream(in, std::ios::binary) << v;
    EXPECT_EQ(vltest::ConvertPdf(in, out, "", ""), "");
    rtfs.push_back(vltest::ReadWholeFile(out));
  }
  return rtfs;
}

}  // namespace

TEST(Words, GlyphNamesOutsideTheGlyphListGiveTheirLetters) {
  // A Type 3 font whose glyphs are named for ligatures, with suffixes and by
  // uniXXXX sequences, and a Type 1 font with such names in Differences.
  const std::string resources =
      "<< /Font << /T3 << /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
      " /CharProcs << /box 5 0 R >> /FirstChar 1 /LastChar 9 /Widths [500 1500 500 500 1000 500 1000 500 500]"
      " /Encoding << /Differences [1 /o /f_f_i /c /e /T_h /e.sc /uni00660069 /n /d] >> >>"
      " /F1 << /Type /Font /Subtype /Type1 /BaseFont /GaramondPro /FirstChar 1 /LastChar 6"
      " /Widths [600 500 700 500 400 400]"
      " /Encoding << /Differences [1 /f_l /o /w /e.alt /r /uni0073] >> >> >> >>";
  const std::string content =
      "BT /T3 12 Tf 72 700 Td (\\001\\002\\003\\004) Tj 60 0 Td (\\005\\006) Tj 40 0 Td (\\007\\004\\010\\011) Tj ET "
      "BT /F1 12 Tf 72 650 Td (\\001\\002\\003\\004\\005\\006) Tj ET";
  for (const std::string& rtf : Convert(content, resources)) {
    for (const char* word : {"office", "The", "fiend", "flowers"})
      EXPECT_NE(vltest::FindRtfText(rtf, word), std::string::npos) << word;
    EXPECT_EQ(rtf.find("\\u-3"), std::string::npos) << "no U+FFFD";
  }
}

TEST(Words, GlyphsMostlyInsideAClipShow) {
  const std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // Table cells clipped right at the origin of their text, or a hair after
  // it; a glyph mostly outside its clip, and a word wholly outside, stay
  // hidden.
  const std::string content =
      "q 100.3 690 60 24 re W n BT /F1 12 Tf 100.3 700 Td (102.6) Tj ET Q "
      "q 200.45 690 80 24 re W n BT /F1 12 Tf 200.4 700 Td (May-2015) Tj ET Q "
      "q 72 590 30 24 re W n BT /F1 12 Tf 72 600 Td (Cutoff) Tj ET Q "
      "q 400 690 40 24 re W n BT /F1 12 Tf 72 500 Td (Hidden) Tj ET Q";
  for (const std::string& rtf : Convert(content, resources)) {
    EXPECT_NE(vltest::FindRtfText(rtf, "102.6"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "May-2015"), std::string::npos);
    EXPECT_NE(vltest::FindRtfText(rtf, "Cutof"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "Cutoff"), std::string::npos);
    EXPECT_EQ(vltest::FindRtfText(rtf, "Hidden"), std::string::npos);
  }
}
