// Every image of the corpus made into a picture, against poppler's
// pdfimages -png: the same colours exactly for lossless data, within 40 dB
// for JPEG data; soft masks against the picture's alpha.
#include <gtest/gtest.h>

#include <map>

#include "pdf/content/PDImage.h"
#include "pdf/filters/ImageFixtures.h"
#include "pdf/pages/PDDocument.h"
#include "platform/vlBitmap.h"
#include "support/CorpusSupport.h"
#include "support/OfficeText.h"

namespace {

TEST(CorpusPicturesTest, PicturesMatchPdfimages) {
  if (vltest::CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  if (!vltest::HaveTool("pdfimages") || !vltest::HaveTool("convert"))
    GTEST_SKIP() << "pdfimages (poppler-utils) or ImageMagick missing";
  vltest::TempDir dir;
  int compared = 0;
  for (const auto& doc : vltest::CorpusDocs()) {
    if (doc.Encrypted) continue;  // the same images are in the unencrypted twins
    auto listed = vltest::ListPdfImages(doc.Pdf);
    if (listed.empty()) continue;
    const std::string prefix = dir.File(doc.Name);
    // pdfimages writes each image as the prefix followed by "-NNN.png", which the loop below reads
    // back.
    ASSERT_TRUE(vltest::Run({"pdfimages", "-png", doc.Pdf, prefix}));
    TvlPDDocument pdf;
    pdf.LoadFromFile(doc.Pdf);
    std::map<int, std::unique_ptr<TBitmap>> pictures;
    for (const vltest::ListedImage& l : listed) {
      char name[64];
      // The image number is padded to three digits, so image 7 becomes "-007", the same suffix
      // pdfimages gives that image's file.
      std::snprintf(name, sizeof name, "-%03d", l.Num);
      // One-component images are converted to PGM and all others to PPM, so the reference has one
      // gray channel or three colour channels.
      const std::string png = prefix + name + ".png", pnm = prefix + name + (l.Comps == 1 ? ".pgm" : ".ppm");
      ASSERT_TRUE(vltest::Run({"convert", png, pnm})) << png;
      auto ref = vltest::ReadPnm(pnm);
      ASSERT_TRUE(ref) << pnm;
      // Pictures are kept by object number, so an object listed more than once is decoded only
      // once; operator[] makes an empty slot that the first use fills.
      auto& bmp = pictures[l.Object];
      if (!bmp) {
        TvlPDImage image(&pdf, pdf.FetchObject(l.Object), nullptr);
        bmp = image.MakeBitmap();
      }
      ASSERT_TRUE(bmp) << doc.Name << " object " << l.Object;
      ASSERT_EQ(bmp->Width(), ref->Width) << doc.Name << " " << l.Object;
      ASSERT_EQ(bmp->Height(), ref->Height) << doc.Name << " " << l.Object;
      // Ours as the reference stores it: gray, RGB, or the alpha of a mask.
      const int bpp = bmp->PixelFormat() == pf32bit ? 4 : 3;
      std::string mine;
      for (int y = 0; y < bmp->Height(); ++y) {
        // Scan-line bytes are taken as blue, green, red and, in 32-bit bitmaps, alpha; they are
        // written out as red, green, blue to match the PNM order.
        const uint8_t* p = bmp->ScanLine(y);
        for (int x = 0; x < bmp->Width(); ++x, p += bpp) {
          if (l.Type == "smask") {
            // A soft mask is compared with the alpha byte; a 24-bit bitmap has no alpha, so it
            // counts as 255 throughout.
            mine += static_cast<char>(bpp == 4 ? p[3] : 255);
          } else if (ref->Channels == 1) {
            // A gray reference is compared with the red byte alone.
            mine += static_cast<char>(p[2]);
          } else {
            mine += static_cast<char>(p[2]), mine += static_cast<char>(p[1]), mine += static_cast<char>(p[0]);
          }
        }
      }
      ASSERT_EQ(mine.size(), ref->Data.size()) << doc.Name << " " << l.Object << " " << l.Type;
      // JPEG data may decode with small rounding differences, so a 40 dB PSNR floor is used;
      // lossless data must match byte for byte, and a failure reports its PSNR to show how far
      // apart the two are.
      if (l.Enc == "jpeg")
        EXPECT_GE(vltest::Psnr(mine, ref->Data), 40) << doc.Name << " object " << l.Object;
      else
        EXPECT_TRUE(mine == ref->Data) << doc.Name << " object " << l.Object << " " << l.Type << " "
                                       << vltest::Psnr(mine, ref->Data) << " dB";
      ++compared;
    }
  }
  // This keeps the test from passing when no image in the corpus was compared at all.
  EXPECT_GT(compared, 0);
}

}  // namespace
