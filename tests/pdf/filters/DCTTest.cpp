// JPEG data from cjpeg, ImageMagick and libjpeg's encoder, decoded against
// libjpeg's own decoder (djpeg's library; plain upsampling, integer DCT).
#include "pdf/filters/DCT.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include "pdf/core/PDParser.h"
#include "pdf/filters/ImageFixtures.h"
#include "pdf/filters/MemoryStream.h"
#include "pdf/filters/PDFilterManager.h"
#include "support/OfficeText.h"

namespace {

struct Reference {
  int Width = 0, Height = 0, Components = 0;
  std::string Pixels;
};

// libjpeg decoding as stored: gray, RGB from YCbCr, CMYK as stored (YCCK
// converted to CMYK).
Reference LibjpegDecode(const std::string& Jpeg) {
  Reference r;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(Jpeg.data()), Jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.dct_method = JDCT_ISLOW;
  if (cinfo.num_components == 4) cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  r.Width = static_cast<int>(cinfo.output_width);
  r.Height = static_cast<int>(cinfo.output_height);
  r.Components = cinfo.output_components;
  size_t row = static_cast<size_t>(r.Width) * r.Components;
  r.Pixels.resize(row * r.Height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = reinterpret_cast<JSAMPROW>(&r.Pixels[row * cinfo.output_scanline]);
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return r;
}

// A CMYK picture encoded by libjpeg, as YCCK or as plain CMYK.
std::string LibjpegEncodeCmyk(int W, int H, bool Ycck, bool Progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(W);
  cinfo.image_height = static_cast<JDIMENSION>(H);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, Ycck ? JCS_YCCK : JCS_CMYK);
  jpeg_set_quality(&cinfo, 92, TRUE);
  if (Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(W) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < W; ++x) {
      row[x * 4 + 0] = static_cast<unsigned char>(x * 255 / W);
      row[x * 4 + 1] = static_cast<unsigned char>(y * 255 / H);
      row[x * 4 + 2] = static_cast<unsigned char>((x + y) & 0x80 ? 200 : 30);
      row[x * 4 + 3] = static_cast<unsigned char>((x * y) % 97);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string data(reinterpret_cast<char*>(out), size);
  free(out);
  return data;
}

struct JpegCase {
  const char* Name;
  std::vector<std::string> Cjpeg;  // cjpeg options; empty: ImageMagick CMYK
};

class DCTFixture : public ::testing::TestWithParam<JpegCase> {};

TEST_P(DCTFixture, MatchesLibjpeg) {
  if (!vltest::HaveTool("convert") || !vltest::HaveTool("cjpeg"))
    GTEST_SKIP() << "ImageMagick or cjpeg (libjpeg-turbo-progs) missing";
  const JpegCase& c = GetParam();
  vltest::TempDir dir;
  for (auto [w, h] : {std::pair{203, 77}, std::pair{640, 480}}) {
    ASSERT_TRUE(vltest::DrawPicture(dir.File("a.ppm"), w, h, false));
    if (c.Cjpeg.empty()) {
      // ImageMagick writes CMYK with an Adobe marker and inverted values.
      ASSERT_TRUE(vltest::Run({"convert", dir.File("a.ppm"), "-colorspace", "CMYK", "-quality", "92",
                               dir.File("a.jpg")}));
    } else {
      std::vector<std::string> argv = {"cjpeg"};
      argv.insert(argv.end(), c.Cjpeg.begin(), c.Cjpeg.end());
      argv.insert(argv.end(), {"-outfile", dir.File("a.jpg"), dir.File("a.ppm")});
      ASSERT_TRUE(vltest::Run(argv));
    }
    std::string jpeg = vltest::ReadWholeFile(dir.File("a.jpg"));
    Reference ref = LibjpegDecode(jpeg);
    std::string got = vltest::DecodeWith("<< /Filter /DCTDecode >>", jpeg);
    ASSERT_EQ(got.size(), ref.Pixels.size()) << c.Name;
    EXPECT_GE(vltest::Psnr(got, ref.Pixels), 40) << c.Name << " " << w;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, DCTFixture,
    ::testing::Values(JpegCase{"baseline420", {"-quality", "90", "-baseline"}},
                      JpegCase{"baseline444", {"-quality", "95", "-sample", "1x1"}},
                      JpegCase{"baseline422", {"-sample", "2x1"}},
                      JpegCase{"progressive", {"-quality", "85", "-progressive"}},
                      JpegCase{"restart", {"-restart", "1"}},
                      JpegCase{"restart_blocks", {"-restart", "7B", "-progressive"}},
                      JpegCase{"gray", {"-grayscale"}},
                      JpegCase{"gray_progressive", {"-grayscale", "-progressive"}},
                      JpegCase{"optimized", {"-optimize", "-sample", "1x2"}},
                      JpegCase{"cmyk_adobe", {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DCTTest, CmykAndYcckMatchLibjpeg) {
  for (bool ycck : {false, true})
    for (bool progressive : {false, true}) {
      std::string jpeg = LibjpegEncodeCmyk(150, 61, ycck, progressive);
      Reference ref = LibjpegDecode(jpeg);
      std::string got = vltest::DecodeWith("<< /Filter /DCTDecode >>", jpeg);
      ASSERT_EQ(got.size(), ref.Pixels.size());
      EXPECT_GE(vltest::Psnr(got, ref.Pixels), 40) << ycck << progressive;
    }
}

// Component identifiers R, G, B without JFIF mean RGB data; an Adobe
// transform of 0 overrides the filter's ColorTransform.
TEST(DCTTest, ColorTransformRules) {
  if (!vltest::HaveTool("convert") || !vltest::HaveTool("cjpeg"))
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  vltest::TempDir dir;
  ASSERT_TRUE(vltest::DrawPicture(dir.File("a.ppm"), 64, 48, false));
  ASSERT_TRUE(vltest::Run({"cjpeg", "-rgb", "-outfile", dir.File("rgb.jpg"), dir.File("a.ppm")}));
  std::string jpeg = vltest::ReadWholeFile(dir.File("rgb.jpg"));
  // Drop the APPn segments (JFIF, Adobe) so the identifiers decide.
  std::string bare = jpeg.substr(0, 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == '\xFF' && (static_cast<uint8_t>(jpeg[at + 1]) & 0xF0) == 0xE0)
    at += 2 + ((static_cast<uint8_t>(jpeg[at + 2]) << 8) | static_cast<uint8_t>(jpeg[at + 3]));
  bare += jpeg.substr(at);
  ASSERT_GT(at, 2u);
  Reference ref = LibjpegDecode(jpeg);
  EXPECT_GE(vltest::Psnr(vltest::DecodeWith("<< /Filter /DCTDecode >>", bare), ref.Pixels), 40);
  std::string converted = vltest::DecodeWith("<< /Filter /DCTDecode /DecodeParms << /ColorTransform 1 >> >>", bare);
  EXPECT_LT(vltest::Psnr(converted, ref.Pixels), 30);
  // An Adobe marker with transform 0 wins over ColorTransform 1.
  std::string adobe = std::string("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x00", 16);
  std::string marked = bare.substr(0, 2) + adobe + bare.substr(2);
  EXPECT_GE(vltest::Psnr(vltest::DecodeWith("<< /Filter /DCTDecode /DecodeParms << /ColorTransform 1 >> >>",
                                    marked),
                         ref.Pixels),
            40);
}

// Cut or damaged data gives the rows decoded so far, or nothing.
TEST(DCTTest, DamagedDataGivesPartialImage) {
  std::string jpeg = LibjpegEncodeCmyk(300, 200, true, false);
  std::string whole = vltest::DecodeWith("<< /Filter /DCTDecode >>", jpeg);
  for (size_t cut : {jpeg.size() / 2, jpeg.size() / 5, size_t{300}, size_t{20}}) {
    std::string got = vltest::DecodeWith("<< /Filter /DCTDecode >>", jpeg.substr(0, cut));
    EXPECT_LE(got.size(), whole.size());
    EXPECT_EQ(got.size() % (300 * 4), 0u);
    // Rows before the last, partly decoded band are exact.
    size_t rows = got.size() / (300 * 4), sure = rows > 16 ? rows - 16 : 0;
    EXPECT_EQ(got.substr(0, sure * 1200), whole.substr(0, sure * 1200)) << cut;
  }
  std::string progressive = LibjpegEncodeCmyk(300, 200, false, true);
  std::string p = vltest::DecodeWith("<< /Filter /DCTDecode >>", progressive.substr(0, progressive.size() / 3));
  EXPECT_EQ(p.size(), 300u * 200 * 4);  // early scans give the whole, blurred picture
  // Arithmetic coding (SOF9) is not decoded.
  std::string sof9 = jpeg;
  size_t sof = sof9.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  sof9[sof + 1] = '\xC9';
  EXPECT_EQ(vltest::DecodeWith("<< /Filter /DCTDecode >>", sof9), "");
  // A Huffman table claiming three codes of one bit (room for two) is
  // refused; filling it used to write past its lookup table.
  std::string oversubscribed = jpeg;
  size_t dht = oversubscribed.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  // Same total, so only the code lengths are wrong.
  char* counts = &oversubscribed[dht + 5];
  int moved = 3 - counts[0];
  for (int i = 15; i > 0 && moved > 0; --i)
    for (; counts[i] > 0 && moved > 0; --moved) --counts[i];
  counts[0] = 3;
  EXPECT_EQ(vltest::DecodeWith("<< /Filter /DCTDecode >>", oversubscribed), "");
}

// A frame claiming 65535 x 65535 pixels in progressive mode is bounded by
// the coefficient cap and ends with the data.
TEST(DCTTest, HugeClaimedFrameStaysBounded) {
  std::string jpeg = LibjpegEncodeCmyk(64, 64, false, true);
  size_t sof = jpeg.find("\xFF\xC2");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = jpeg[sof + 6] = jpeg[sof + 7] = jpeg[sof + 8] = '\xFF';
  TvlDCTStream dct(new TvlMemoryStream(jpeg), true);
  dct.Reset();
  EXPECT_EQ(dct.ImageWidth(), 65535);
  uint8_t buf[4096];
  size_t total = 0, n;
  while ((n = dct.ReadBuffer(buf, sizeof buf)) > 0 && total < (size_t{8} << 20)) total += n;
  EXPECT_GT(total, 0u);
}

// The head of a progressive JPEG a fuzzer made (900 x 560, 4:2:0, the first
// DC scan cut short). Claiming 65535 x 65535 pixels, it gave a quarter of a
// gigabyte of rows that no data reached; the output ends where the data does.
TEST(DCTTest, ClaimedRowsBeyondTheDataAreNotDelivered) {
  const std::string hex =
      "ffd8ffe000104a46494600010101004800470000ffdb0043000302020302020303030304030304050805050404050a07"
      "0706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f171816141812141514ffdb0043010304"
      "0405040509050509140d0b0d141414141414141414141414141414141414141414141414141414141414141414141414"
      "1414141414141414141414141414ffc20011080230038403012200021101031101ffc4001b0001010003010101000000"
      "0000000000000001020405030607ffc4001b01010002030101000000000000000000000001020304050607ffda000c03"
      "010002100310000001fa257bcf2b14451144511445114451144511445114451144511445114451144511445114451144"
      "51144511445114451144511445114451144511445114451144511445114451144511445155168a2288a2288a2288a228"
      "8a2288a2288a2288a2288a2288a2288a2288a2288a2288a2288a6506461ff959fbea53b43cb10b264534c9e5d48cf78e"
      "2b2d6bd461323b62b279bfa8c218a3cf5230670c56197f5216398c53a4ba9035cb9a070cff0023d4d51b96b8559a45ae"
      "a7a8dc46a9e236de7d2799721d5374fd2be1c541a0a6b796f3fc2b90eea25fd5b3ff00b4f3516c2df5beb7c7b502feaa"
      "8979d02352e8516c9b375a215ebc15eba5423d2316d48a915cc2df50681c78979d02bb7461dd3f49cddd2a11e8cbc5cb"
      "f1870d4abcddb836bf20fb0aeb587576501aa8c4e35d69cbf20fb09ec97f443c97055765ed3da2f389069fe50aecfd85"
      "069de7897b25c9db51f615d69fd0aede6b4578c34e060d90";
  std::string jpeg;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) jpeg += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  auto readAll = [](const std::string& Data, int& Width) {
    TvlDCTStream dct(new TvlMemoryStream(Data), true);
    dct.Reset();
    Width = dct.ImageWidth();
    uint8_t buf[65536];
    size_t total = 0, n;
    while ((n = dct.ReadBuffer(buf, sizeof buf)) > 0) total += n;
    return total;
  };
  int width = 0;
  // As made: the cut DC scan covers the top rows only.
  size_t total = readAll(jpeg, width);
  ASSERT_EQ(width, 900);
  EXPECT_GT(total, 0u);
  EXPECT_LT(total, 900u * 560 * 3);
  EXPECT_EQ(total % (900 * 3), 0u);
  size_t sof = jpeg.find("\xFF\xC2");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = jpeg[sof + 6] = jpeg[sof + 7] = jpeg[sof + 8] = '\xFF';
  total = readAll(jpeg, width);
  ASSERT_EQ(width, 65535);
  // The scan's few hundred bytes reach into the first row of MCUs (16 lines).
  EXPECT_GT(total, 0u);
  EXPECT_LE(total, size_t{16} * 65535 * 3);
}

}  // namespace
