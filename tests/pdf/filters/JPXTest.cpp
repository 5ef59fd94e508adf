// JPEG 2000 from opj_compress (lossless), in PDFs from img2pdf or written
// here, decoded to the RGB rows the image code reads.
#include "pdf/filters/JPX.h"

#include <gtest/gtest.h>

#include "pdf/filters/ImageFixtures.h"
#include "pdf/filters/MemoryStream.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

// The JPX tests skip unless all three programs are found on PATH.
bool HaveJpxTools() {
  for (const char* t : {"convert", "opj_compress", "img2pdf"})
    if (!vltest::HaveTool(t)) return false;
  return true;
}

// Each gray byte is repeated three times, because grayscale JPX is decoded to RGB rows.
std::string Gray3(const std::string& Gray) {
  std::string rgb;
  for (char g : Gray) rgb.append(3, g);
  return rgb;
}

std::string DecodeJpx(const std::string& Data, TvlJPXStream** Keep = nullptr) {
  TvlJPXStream s(new TvlMemoryStream(Data), true);
  (void)Keep;
  // Going through ReadEveryWay means that any disagreement between read patterns returns a marker
  // string instead of bytes.
  return vltest::ReadEveryWay(s);
}

TEST(JPXTest, GrayAndRgbThroughImg2pdf) {
  if (!HaveJpxTools()) GTEST_SKIP() << "ImageMagick, opj_compress or img2pdf missing";
  vltest::TempDir dir;
  ASSERT_TRUE(vltest::DrawPicture(dir.File("a.ppm"), 97, 61, false));
  // The gray file is made from the same drawing, so both passes check one picture.
  ASSERT_TRUE(vltest::Run({"convert", dir.File("a.ppm"), "-colorspace", "Gray", dir.File("a.pgm")}));
  for (const char* name : {"a.ppm", "a.pgm"}) {
    ASSERT_TRUE(vltest::Run({"opj_compress", "-i", dir.File(name), "-o", dir.File("a.jp2")}));
    ASSERT_TRUE(vltest::Run({"img2pdf", "-o", dir.File("a.pdf"), dir.File("a.jp2")}));
    auto images = vltest::PdfImages(dir.File("a.pdf"));
    ASSERT_EQ(images.size(), 1u);
    auto pnm = vltest::ReadPnm(dir.File(name));
    ASSERT_TRUE(pnm);
    std::string want = pnm->Channels == 1 ? Gray3(pnm->Data) : pnm->Data;
    ASSERT_EQ(images[0].Decoded.size(), want.size()) << name;
    // The compression is lossless. Unequal strings of this length stay far below 99 (about 91 dB
    // for a single off-by-one byte), so only an exact match passes.
    EXPECT_GE(vltest::Psnr(images[0].Decoded, want), 99) << name;
  }
}

// Four components: CMYK turned into RGB; an alpha channel kept aside.
TEST(JPXTest, CmykAndAlpha) {
  if (!HaveJpxTools()) GTEST_SKIP() << "ImageMagick or opj_compress missing";
  vltest::TempDir dir;
  const int w = 50, h = 30;
  ASSERT_TRUE(vltest::DrawPicture(dir.File("a.ppm"), w, h, false));
  // OpenJPEG's raw input is planar.
  ASSERT_TRUE(vltest::Run({"convert", dir.File("a.ppm"), "-colorspace", "CMYK", "-depth", "8",
                           "-interlace", "plane", "cmyk:" + dir.File("c.raw")}));
  // The raw geometry is 50×30 with 4 unsigned 8-bit components. -mct 0 turns off the component
  // transform so the four planes are coded as they are.
  ASSERT_TRUE(vltest::Run({"opj_compress", "-i", dir.File("c.raw"), "-o", dir.File("c.j2k"), "-F",
                           "50,30,4,8,u", "-mct", "0", "-n", "3"}));
  std::string cmyk = vltest::ReadWholeFile(dir.File("c.raw"));
  std::string want;
  ASSERT_EQ(cmyk.size(), static_cast<size_t>(w * h * 4));
  const size_t plane = static_cast<size_t>(w * h);
  // The planes are C, M, Y, K in turn, each w·h bytes long. Each RGB value is (255 − C)(255 −
  // K)/255 in integer arithmetic: C = 55 with K = 0 gives 200, and any K of 255 gives 0.
  for (size_t i = 0; i < plane; ++i) {
    int k = static_cast<uint8_t>(cmyk[i + 3 * plane]);
    for (size_t c = 0; c < 3; ++c)
      want += static_cast<char>((255 - static_cast<uint8_t>(cmyk[i + c * plane])) * (255 - k) / 255);
  }
  std::string got = DecodeJpx(vltest::ReadWholeFile(dir.File("c.j2k")));
  ASSERT_EQ(got.size(), want.size());
  EXPECT_GE(vltest::Psnr(got, want), 99);

  // Alpha rises as i/w along each row: 0 in the first column and 49/50 of full (about 250) in the
  // last.
  ASSERT_TRUE(vltest::Run({"convert", dir.File("a.ppm"), "-alpha", "set", "-channel", "A", "-fx",
                           "i/w", "png32:" + dir.File("a.png")}));
  ASSERT_TRUE(vltest::Run({"opj_compress", "-i", dir.File("a.png"), "-o", dir.File("a.jp2"), "-n", "3"}));
  TvlJPXStream s(new TvlMemoryStream(vltest::ReadWholeFile(dir.File("a.jp2"))), true);
  s.Reset();
  // The alpha channel is not counted among the image components.
  EXPECT_EQ(s.ImageComponents(), 3);
  ASSERT_EQ(s.Alpha().size(), static_cast<size_t>(w * h));
  EXPECT_EQ(s.Alpha()[0], 0);
  EXPECT_GT(s.Alpha()[w - 1], 240);
}

// A codestream cut in half gives what was decoded or nothing; a header
// claiming 100,000 x 100,000 pixels stays within the sample cap.
TEST(JPXTest, DamagedAndHuge) {
  if (!HaveJpxTools()) GTEST_SKIP() << "ImageMagick or opj_compress missing";
  vltest::TempDir dir;
  ASSERT_TRUE(vltest::DrawPicture(dir.File("a.ppm"), 300, 200, false));
  ASSERT_TRUE(vltest::Run({"opj_compress", "-i", dir.File("a.ppm"), "-o", dir.File("a.j2k")}));
  std::string j2k = vltest::ReadWholeFile(dir.File("a.j2k"));
  std::string half = DecodeJpx(j2k.substr(0, j2k.size() / 2));
  // A partial decode must give nothing or the full 300·200·3 bytes, never a part-size result.
  EXPECT_TRUE(half.empty() || half.size() == 300u * 200 * 3);
  EXPECT_EQ(DecodeJpx(j2k.substr(0, 30)), "");
  // SIZ: Xsiz and Ysiz follow the marker, its length and Rsiz.
  size_t siz = j2k.find("\xFF\x51");
  ASSERT_NE(siz, std::string::npos);
  std::string huge = j2k;
  // Xsiz sits 6 bytes after the SIZ marker, past the marker, Lsiz and Rsiz, and Ysiz sits 4 bytes
  // after Xsiz.
  for (size_t at : {siz + 6, siz + 10}) {
    huge[at] = 0;
    huge[at + 1] = '\x01';
    huge[at + 2] = '\x86';
    huge[at + 3] = '\xA0';  // 100000
  }
  std::string out = DecodeJpx(huge);
  EXPECT_LE(out.size(), TvlJPXStream::kMaxSamples);
}

}  // namespace
