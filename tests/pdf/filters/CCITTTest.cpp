// Fax data from libtiff's encoder decoded against the picture it was made from.
#include "pdf/filters/CCITT.h"

#include <gtest/gtest.h>

#include "pdf/core/PDParser.h"
#include "pdf/filters/ImageFixtures.h"
#include "pdf/filters/MemoryStream.h"
#include "pdf/filters/PDFilterManager.h"
#include "support/OfficeText.h"

namespace {

bool HaveFaxTools() {
  for (const char* t : {"convert", "tiffcp", "tiff2pdf"})
    if (!vltest::HaveTool(t)) return false;
  return true;
}

struct FaxCase {
  const char* Name;
  const char* Compression;  // tiffcp -c
  const char* Parms;        // what the data needs besides Columns
};

class CCITTFixture : public ::testing::TestWithParam<FaxCase> {};

// Strips of a G3 TIFF are raw T.4 data with EOLs; libtiff's own decoder
// does not take part, only its encoder.
TEST_P(CCITTFixture, DecodesLibtiffData) {
  if (!HaveFaxTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
  const FaxCase& c = GetParam();
  vltest::TempDir dir;
  for (auto [w, h] : {std::pair{1728, 200}, std::pair{203, 61}}) {
    ASSERT_TRUE(vltest::DrawPicture(dir.File("a.pbm"), w, h, true));
    ASSERT_TRUE(vltest::Run({"convert", dir.File("a.pbm"), "-define", "quantum:polarity=min-is-white",
                             dir.File("a.tif")}));
    ASSERT_TRUE(vltest::Run({"tiffcp", "-c", c.Compression, "-r", "100000", dir.File("a.tif"),
                             dir.File("b.tif")}));
    auto pbm = vltest::ReadPnm(dir.File("a.pbm"));
    ASSERT_TRUE(pbm);
    std::string data = vltest::TiffStripData(dir.File("b.tif"));
    ASSERT_FALSE(data.empty());
    std::string dict = "<< /Filter /CCITTFaxDecode /DecodeParms << /Columns " + std::to_string(w) +
                       " /BlackIs1 true " + c.Parms + " >> >>";
    std::string got = vltest::DecodeWith(dict, data);
    EXPECT_EQ(got.size(), pbm->Data.size()) << c.Name << " " << w;
    EXPECT_TRUE(got == pbm->Data) << c.Name << " " << w;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fax, CCITTFixture,
    ::testing::Values(FaxCase{"g3", "g3", "/K 0"}, FaxCase{"g3_eol", "g3", "/K 0 /EndOfLine true"},
                      FaxCase{"g3_fill", "g3:fill", "/K 0 /EncodedByteAlign true"},
                      FaxCase{"g3_fill_unaligned", "g3:fill", "/K 0"},
                      FaxCase{"g3_2d", "g3:2d", "/K 4"},
                      FaxCase{"g3_2d_fill", "g3:2d:fill", "/K 4 /EncodedByteAlign true"},
                      FaxCase{"g4", "g4", "/K -1"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A whole PDF from tiff2pdf: the chain reads its DecodeParms.
TEST(CCITTTest, Tiff2pdfGroup4MatchesPicture) {
  if (!HaveFaxTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
  vltest::TempDir dir;
  ASSERT_TRUE(vltest::DrawPicture(dir.File("a.pbm"), 1728, 300, true));
  ASSERT_TRUE(vltest::Run({"convert", dir.File("a.pbm"), "-compress", "Group4", "-define",
                           "quantum:polarity=min-is-white", dir.File("a.tif")}));
  ASSERT_TRUE(vltest::Run({"tiff2pdf", "-o", dir.File("a.pdf"), dir.File("a.tif")}));
  auto images = vltest::PdfImages(dir.File("a.pdf"));
  ASSERT_EQ(images.size(), 1u);
  auto pbm = vltest::ReadPnm(dir.File("a.pbm"));
  ASSERT_TRUE(pbm);
  // The PDF's samples have 0 for black; the PBM's bits 1.
  std::string samples = pbm->Data;
  for (char& b : samples) b = static_cast<char>(~b);
  EXPECT_EQ(images[0].Decoded.size(), 216u * 300u);
  EXPECT_TRUE(images[0].Decoded == samples);
}

// Hand-packed codes: the effects of the parameters on a tiny line.
TEST(CCITTTest, ParametersShapeTheRows) {
  // One 1-D line of 16 columns: white 3 (1000), black 2 (11), white 11 (01000).
  std::string line("\x8D\x00", 2);  // 1000 11 01000 + padding
  EXPECT_EQ(vltest::DecodeWith("<< /Filter /CCF /DecodeParms << /Columns 16 /K 0 /Rows 1 /EndOfBlock false >> >>",
                       line),
            std::string("\xE7\xFF", 2));
  EXPECT_EQ(vltest::DecodeWith("<< /Filter /CCF /DecodeParms << /Columns 16 /K 0 /Rows 1 /EndOfBlock false "
                       "/BlackIs1 true >> >>",
                       line),
            std::string("\x18\x00", 2));
  // A run that overshoots Columns is cut back: white 11 of 8 columns.
  EXPECT_EQ(vltest::DecodeWith("<< /Filter /CCF /DecodeParms << /Columns 8 /K 0 /Rows 1 /EndOfBlock false >> >>",
                       std::string("\x40", 1) + std::string("\x00", 1)),
            std::string("\xFF", 1));
}

// Damaged input ends or repairs lines; it never runs away.
TEST(CCITTTest, DamagedDataStaysBounded) {
  std::string junk;
  for (int i = 0; i < 4000; ++i) junk += static_cast<char>((i * 7919) >> 3);
  for (const char* k : {"-1", "0", "3"}) {
    std::string got = vltest::DecodeWith(std::string("<< /Filter /CCITTFaxDecode /DecodeParms << /Columns 100 /K ") +
                                     k + " /EndOfLine true >> >>",
                                 junk);
    EXPECT_LE(got.size(), junk.size() * 8 * 13u) << k;
    EXPECT_EQ(got.size() % 13, 0u) << k;
  }
  EXPECT_EQ(vltest::DecodeWith("<< /Filter /CCITTFaxDecode /DecodeParms << /Columns 99999999 >> >>", junk), "");
}

// A mode code that is none (here the extension code, over and over) used
// to end the line without taking a bit, so every following line read the
// same bits again: rows without end from a few bytes.
TEST(CCITTTest, UndecodableModesEndTheData) {
  const std::string data(200, '\x02');
  TvlCCITTParams params;
  params.K = -1;
  params.Columns = 100;
  TvlCCITTStream ccitt(new TvlMemoryStream(data), true, params);
  ccitt.Reset();
  uint8_t buf[4096];
  size_t total = 0, n;
  while ((n = ccitt.ReadBuffer(buf, sizeof buf)) > 0 && total < (size_t{1} << 24)) total += n;
  EXPECT_LE(total, data.size() * 8 * 13u);
}

}  // namespace
