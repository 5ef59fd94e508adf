// Every JPEG and fax image of the corpus, decoded by our filters, against
// poppler's pdfimages: exact for fax, within 40 dB for JPEG.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "support/CorpusSupport.h"
#include "pdf/filters/ImageFixtures.h"
#include "support/OfficeText.h"

namespace {

TEST(CorpusImagesTest, JpegAndFaxMatchPdfimages) {
  if (vltest::CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  if (!vltest::HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages (poppler-utils) missing";
  vltest::TempDir dir;
  int compared = 0;
  for (const auto& doc : vltest::CorpusDocs()) {
    if (!doc.Password.empty()) continue;  // the same images are in the unencrypted twins
    auto listed = vltest::ListPdfImages(doc.Pdf, doc.Password);
    bool any = false;
    for (const vltest::ListedImage& l : listed) any |= l.Enc == "jpeg" || l.Enc == "ccitt";
    if (!any) continue;
    ASSERT_TRUE(vltest::Run({"pdfimages", doc.Pdf, dir.File("i")}));
    std::map<int, std::string> ours;
    for (auto& img : vltest::PdfImages(doc.Pdf)) ours[img.Object] = img.Decoded;
    for (const vltest::ListedImage& l : listed) {
      if (l.Type != "image" || (l.Enc != "jpeg" && l.Enc != "ccitt")) continue;
      char name[32];
      std::snprintf(name, sizeof name, "i-%03d.%s", l.Num, l.Enc == "ccitt" ? "pbm" : "ppm");
      auto ref = vltest::ReadPnm(dir.File(name));
      ASSERT_TRUE(ref) << doc.Name << " " << name;
      const std::string& got = ours[l.Object];
      if (l.Enc == "ccitt") {
        // pdfimages writes 1 for black; the samples have 0 for black.
        // The bits that pad each row to a byte do not count.
        std::string samples = ref->Data;
        for (char& c : samples) c = static_cast<char>(~c);
        size_t stride = (ref->Width + 7) / 8;
        uint8_t pad = static_cast<uint8_t>(0xFF >> (ref->Width % 8 ? ref->Width % 8 : 8));
        std::string mine = got;
        for (size_t r = 0; r + 1 <= mine.size() / stride && r < samples.size() / stride; ++r) {
          mine[r * stride + stride - 1] = static_cast<char>(mine[r * stride + stride - 1] | pad);
          samples[r * stride + stride - 1] = static_cast<char>(samples[r * stride + stride - 1] | pad);
        }
        size_t diff = 0;
        while (diff < mine.size() && diff < samples.size() && mine[diff] == samples[diff]) ++diff;
        EXPECT_TRUE(mine == samples) << doc.Name << " object " << l.Object << ": " << got.size()
                                    << " bytes against " << samples.size() << ", first difference at "
                                    << diff;
      } else {
        // pdfimages writes RGB; a gray image's samples are its first channel.
        std::string want = ref->Data;
        if (l.Comps == 1) {
          want.clear();
          for (size_t i = 0; i < ref->Data.size(); i += 3) want += ref->Data[i];
        }
        ASSERT_EQ(got.size(), want.size()) << doc.Name << " object " << l.Object;
        EXPECT_GE(vltest::Psnr(got, want), 40) << doc.Name << " object " << l.Object;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
