// Damaged image data inside a page: a cut JPEG, fax data with the wrong
// Columns, JBIG2 data whose globals are missing, a JPEG 2000 codestream cut
// in half, a picture claiming 100,000 x 100,000 pixels. Each gives a partial
// picture or none, and the text around it is converted.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/ConvertSupport.h"
#include "pdf/filters/ImageFixtures.h"
#include "platform/vlJPEG.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

// A page information segment, then the header of a text region segment
// that refers to an earlier segment for its symbols, which no globals give.
constexpr char kJbig2PageReferringToGlobals[] =
    "\0\0\0\0\x30\0\1\0\0\0\x13\0\0\0\x40\0\0\0\x40\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\0\0\0\1\x06\x20\0\1\0\0\0\0\0\0\0\0\0\0\0\0";

// A page with "Before", the image, "After".
std::string PageWithImage(const std::string& Dict, const std::string& Data) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 "
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /Im1 5 0 R >> >> >>")
      .Stream(4, "",
              "BT /F1 12 Tf 72 700 Td (Before) Tj ET q 300 0 0 300 100 300 cm /Im1 Do Q "
              "BT /F1 12 Tf 72 200 Td (After) Tj ET")
      .Stream(5, "/Type /XObject /Subtype /Image " + Dict, Data)
      .Trailer("/Root 1 0 R");
  return b.Build();
}

TEST(BadImagesTest, PageAroundADamagedImageIsConverted) {
  vltest::TempDir dir;
  TBitmap src(64, 64, pf24bit);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src.SetPixel(x, y, RGBToColor(x * 4, y * 4, 128));
  TJPEGImage jpeg;
  jpeg.Assign(src);
  const std::string jpg(jpeg.Data().begin(), jpeg.Data().end());
  std::string jpx;
  if (vltest::HaveTool("opj_compress") && vltest::HaveTool("convert") &&
      vltest::DrawPicture(dir.File("a.ppm"), 64, 64, false) &&
      vltest::Run({"opj_compress", "-i", dir.File("a.ppm"), "-o", dir.File("a.j2k")}))
    jpx = vltest::ReadWholeFile(dir.File("a.j2k"));
  struct Case {
    const char* Name;
    std::string Dict, Data;
  };
  const std::vector<Case> cases = {
      {"cut_jpeg", "/Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
       jpg.substr(0, jpg.size() / 2)},
      {"fax_wrong_columns",
       "/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 40000 /Rows 64 >>",
       std::string(500, '\x55')},
      {"jbig2_without_globals",
       "/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
       std::string(kJbig2PageReferringToGlobals, sizeof kJbig2PageReferringToGlobals - 1)},
      {"jpx_cut", "/Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode",
       jpx.empty() ? std::string("\xFF\x4F\xFF\x51\0\0", 6) : jpx.substr(0, jpx.size() / 2)},
      {"huge_claim", "/Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
       vltest::PdfBuilder::Deflate(std::string(3 << 20, '\x40'))},
  };
  for (const Case& c : cases) {
    const std::string pdf = dir.File(std::string(c.Name) + ".pdf"), rtf = dir.File(std::string(c.Name) + ".rtf");
    std::ofstream(pdf, std::ios::binary) << PageWithImage(c.Dict, c.Data);
    ASSERT_EQ(vltest::ConvertPdf(pdf, rtf, "", ""), "") << c.Name;
    const std::string text = vltest::ReadWholeFile(rtf);
    EXPECT_NE(text.find("Before"), std::string::npos) << c.Name;
    EXPECT_NE(text.find("After"), std::string::npos) << c.Name;
    // A picture of bounded size, or none.
    EXPECT_LT(text.size(), size_t{64} << 20) << c.Name;
  }
}

}  // namespace
