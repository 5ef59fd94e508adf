// Images of small generated documents played through the extractor: the
// picture each becomes (colours through every kind of colour space, Decode
// arrays, masks, sample depths), its box on the page, and its decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "extract/vlPDFContentExtractor.h"
#include "pdf/content/PDImage.h"
#include "pdf/core/BaseStream.h"
#include "pdf/pages/PDDocument.h"
#include "platform/vlBitmap.h"
#include "platform/vlJPEG.h"
#include "support/PdfBuilder.h"
#include "writer/vlDocumentWriter.h"

namespace {

struct Drawn {
  TvlDoubleRect Box;
  std::unique_ptr<TGraphic> Graphic;
  const TBitmap& Bitmap() const { return static_cast<const TBitmap&>(*Graphic); }
};

class PictureWriter : public TvlDocumentWriter {
public:
  std::vector<Drawn> Images;
  void DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) override {
    Images.push_back({Bounds, Graphic->Clone()});
  }
};

// A document of Pages pages of 200 x 200 points, each drawing Content with
// image XObject /Im1 (object 100) = Image (stream dictionary entries, data)
// and, when given, more objects from 101 on.
struct Doc {
  std::string Content = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  std::string ImageDict;
  std::string ImageData;
  std::vector<std::pair<std::string, std::string>> More;  // dictionary entries, data
  int Pages = 1;

  std::string Build() const {
    vltest::PdfBuilder b;
    std::string kids;
    for (int p = 0; p < Pages; ++p) kids += std::to_string(3 + 2 * p) + " 0 R ";
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Pages) + " >>");
    for (int p = 0; p < Pages; ++p) {
      b.Object(3 + 2 * p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                              std::to_string(4 + 2 * p) + " 0 R /Resources << /XObject << /Im1 100 0 R >> >> >>");
      b.Stream(4 + 2 * p, "", Content);
    }
    b.Stream(100, "/Type /XObject /Subtype /Image " + ImageDict, ImageData);
    for (size_t i = 0; i < More.size(); ++i) b.Stream(101 + static_cast<int>(i), More[i].first, More[i].second);
    b.Trailer("/Root 1 0 R");
    return b.Build();
  }
};

struct Played {
  std::vector<Drawn> Images;
  size_t Decodes = 0;
};

Played Play(const Doc& D) {
  TvlPDDocument doc;
  doc.LoadFromStream(new TvlPlatformMemory(D.Build()), true);
  PictureWriter w;
  TvlPDFContentExtractor x(&w);
  x.SetExtractionOptions(1);
  for (int n = 1; n <= doc.GetPageCount(); ++n)
    doc.PlayPage(&x, n, true, false, false, 0, ScreenPixelsPerInch, ScreenPixelsPerInch);
  return {std::move(w.Images), x.PictureCache().Decodes()};
}

std::string Bytes(std::initializer_list<int> B) {
  std::string s;
  for (int b : B) s += static_cast<char>(b);
  return s;
}

struct RGBA {
  int R, G, B, A;
  bool operator==(const RGBA&) const = default;
};
std::ostream& operator<<(std::ostream& O, const RGBA& C) {
  return O << "(" << C.R << "," << C.G << "," << C.B << "," << C.A << ")";
}

RGBA Pixel(const TBitmap& B, int X, int Y) {
  TColor c = B.GetPixel(X, Y);
  return {GetRValue(c), GetGValue(c), GetBValue(c), B.GetAlpha(X, Y)};
}

// One image, its pixels as expected (row by row), through each colour path.
struct ColourCase {
  const char* Name;
  std::string Dict;
  std::string Data;
  std::vector<std::pair<std::string, std::string>> More;
  std::vector<RGBA> Expected;  // the first row, left to right
};

class ImageColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ImageColours, PixelsFollowTheColourSpace) {
  const ColourCase& c = GetParam();
  Doc d;
  d.ImageDict = c.Dict;
  d.ImageData = c.Data;
  d.More = c.More;
  Played p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u) << c.Name;
  ASSERT_EQ(p.Images[0].Graphic->Kind(), TvlGraphicKind::gkBitmap) << c.Name;
  const TBitmap& bmp = p.Images[0].Bitmap();
  ASSERT_EQ(bmp.Width(), static_cast<int>(c.Expected.size())) << c.Name;
  for (size_t x = 0; x < c.Expected.size(); ++x) {
    RGBA got = Pixel(bmp, static_cast<int>(x), 0), want = c.Expected[x];
    EXPECT_NEAR(got.R, want.R, 2) << c.Name << " pixel " << x << " " << got;
    EXPECT_NEAR(got.G, want.G, 2) << c.Name << " pixel " << x << " " << got;
    EXPECT_NEAR(got.B, want.B, 2) << c.Name << " pixel " << x << " " << got;
    EXPECT_EQ(got.A, want.A) << c.Name << " pixel " << x;
  }
}

const RGBA kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kClear{255, 255, 255, 0};

INSTANTIATE_TEST_SUITE_P(
    Images, ImageColours,
    ::testing::Values(
        // Ten 1-bit samples take two bytes per row.
        ColourCase{"gray1", "/Width 10 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1", Bytes({0xA5, 0x40}),
                   {}, {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}},
        ColourCase{"gray1_inverted", "/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
                   Bytes({0xA0}), {}, {kBlack, kWhite, kBlack}},
        ColourCase{"gray2", "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2", Bytes({0x1B}), {},
                   {kBlack, {85, 85, 85, 255}, {170, 170, 170, 255}, kWhite}},
        ColourCase{"gray4_decode", "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4 /Decode [0.5 1]",
                   Bytes({0x0F}), {}, {{128, 128, 128, 255}, kWhite}},
        ColourCase{"rgb16_high_byte", "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 16",
                   Bytes({0xFF, 0x12, 0x00, 0x99, 0x80, 0x00, 0x00, 0, 0x10, 0, 0x20, 0}), {},
                   {{255, 0, 128, 255}, {0, 16, 32, 255}}},
        ColourCase{"cmyk", "/Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8",
                   Bytes({0, 0, 0, 0, 0, 0, 0, 255}), {}, {kWhite, {35, 31, 32, 255}}},
        // A sample above hival takes the last palette entry.
        ColourCase{"indexed", "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>]",
                   Bytes({0, 1, 7}), {}, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}},
        ColourCase{"icc_by_n", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/ICCBased 101 0 R]",
                   Bytes({10, 20, 30}), {{"/N 3", "not a real profile"}}, {{10, 20, 30, 255}}},
        ColourCase{"separation", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Separation /Spot "
                   "/DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>]",
                   Bytes({0, 255}), {}, {kWhite, {0, 0, 255, 255}}},
        ColourCase{"devicen", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B] /DeviceGray "
                   "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]",
                   Bytes({255, 0, 0, 255}), {}, {kWhite, kBlack}},
        ColourCase{"lab_white", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] "
                   "/Range [-100 100 -100 100] >>]",
                   Bytes({255, 128, 128}), {}, {{255, 255, 255, 255}}},
        // Colour key: samples 0..0 are not painted.
        ColourCase{"colour_key", "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask [0 0]",
                   Bytes({0, 128, 255}), {}, {{0, 0, 0, 0}, {128, 128, 128, 255}, kWhite}},
        // Soft mask of another size: sampled to the image's.
        ColourCase{"soft_mask", "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 101 0 R",
                   Bytes({0, 0, 0, 0}),
                   {{"/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                     Bytes({255, 0})}},
                   {kBlack, kBlack, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        // A stencil mask: painted where its sample is 0.
        ColourCase{"stencil_mask", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 101 0 R",
                   Bytes({0, 0}),
                   {{"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true", Bytes({0x40})}},
                   {kBlack, {0, 0, 0, 0}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ExtractorImagesTest, ImageMaskPaintsWithTheFillColour) {
  Doc d;
  d.Content = "1 0 0 rg q 100 0 0 100 50 50 cm /Im1 Do Q";
  d.ImageDict = "/Width 3 /Height 1 /ImageMask true";
  d.ImageData = Bytes({0x40});
  Played p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  const TBitmap& b = p.Images[0].Bitmap();
  EXPECT_EQ(Pixel(b, 0, 0), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(b, 1, 0), kClear);
  EXPECT_EQ(Pixel(b, 2, 0), (RGBA{255, 0, 0, 255}));
}

// The picture's box and pixels follow the matrix: quarter turns and flips
// move pixels, the box is where the page shows the image.
TEST(ExtractorImagesTest, BoxAndPixelsFollowTheMatrix) {
  // A 2 x 1 image: black, then white.
  struct Case {
    const char* Cm;
    TvlDoubleRect Box;
    int W, H;
    RGBA TopLeft;
  };
  for (const Case& c : {
           Case{"100 0 0 50 20 30", {20, 120, 120, 170}, 2, 1, kBlack},
           Case{"-100 0 0 50 120 30", {20, 120, 120, 170}, 2, 1, kWhite},    // flipped across
           Case{"100 0 0 -50 20 80", {20, 120, 120, 170}, 2, 1, kBlack},     // flipped down
           Case{"0 100 -50 0 70 20", {20, 80, 70, 180}, 1, 2, kWhite},       // a quarter turn left
           Case{"0 -100 50 0 20 120", {20, 80, 70, 180}, 1, 2, kBlack},      // a quarter turn right
       }) {
    Doc d;
    d.Content = std::string("q ") + c.Cm + " cm /Im1 Do Q";
    d.ImageDict = "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
    d.ImageData = Bytes({0, 255});
    Played p = Play(d);
    ASSERT_EQ(p.Images.size(), 1u) << c.Cm;
    const Drawn& img = p.Images[0];
    EXPECT_NEAR(img.Box.Left, c.Box.Left, 1e-6) << c.Cm;
    EXPECT_NEAR(img.Box.Top, c.Box.Top, 1e-6) << c.Cm;
    EXPECT_NEAR(img.Box.Right, c.Box.Right, 1e-6) << c.Cm;
    EXPECT_NEAR(img.Box.Bottom, c.Box.Bottom, 1e-6) << c.Cm;
    EXPECT_EQ(img.Bitmap().Width(), c.W) << c.Cm;
    EXPECT_EQ(img.Bitmap().Height(), c.H) << c.Cm;
    EXPECT_EQ(Pixel(img.Bitmap(), 0, 0), c.TopLeft) << c.Cm;
  }
  // Turned by 45 degrees: the box holds the turned square, its corners clear.
  Doc d;
  d.Content = "q 70.7107 70.7107 -70.7107 70.7107 100 20 cm /Im1 Do Q";
  d.ImageDict = "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8";
  d.ImageData = Bytes({0, 0, 0, 0});
  Played p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  EXPECT_NEAR(p.Images[0].Box.Right - p.Images[0].Box.Left, 141.42, 0.01);
  const TBitmap& b = p.Images[0].Bitmap();
  EXPECT_EQ(Pixel(b, 0, 0).A, 0);
  EXPECT_EQ(Pixel(b, b.Width() / 2, b.Height() / 2), kBlack);
}

// A clip shows part of the image: the picture is that part, in its box.
TEST(ExtractorImagesTest, ClippedImageShowsItsVisiblePart) {
  Doc d;
  d.Content = "q 50 50 50 100 re W n 100 0 0 100 50 50 cm /Im1 Do Q";
  d.ImageDict = "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
  d.ImageData = Bytes({0, 85, 170, 255});
  Played p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  EXPECT_NEAR(p.Images[0].Box.Left, 50, 1e-6);
  EXPECT_NEAR(p.Images[0].Box.Right, 100, 1e-6);
  ASSERT_EQ(p.Images[0].Bitmap().Width(), 2);
  EXPECT_EQ(Pixel(p.Images[0].Bitmap(), 1, 0), (RGBA{85, 85, 85, 255}));
  // A round clip leaves the corners clear.
  d.Content = "q 100 50 m 150 50 150 150 100 150 c 50 150 50 50 100 50 c W n 100 0 0 100 50 50 cm /Im1 Do Q";
  d.ImageDict = "/Width 20 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8";
  d.ImageData = std::string(400, '\0');
  p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  EXPECT_EQ(Pixel(p.Images[0].Bitmap(), 0, 0).A, 0);
  EXPECT_EQ(Pixel(p.Images[0].Bitmap(), 10, 10).A, 255);
  // Wholly outside the clip: no picture.
  d.Content = "q 0 0 10 10 re W n 100 0 0 100 50 50 cm /Im1 Do Q";
  EXPECT_TRUE(Play(d).Images.empty());
}

// RGB JPEG data is delivered as stored; turned or inline, it becomes a
// bitmap.
TEST(ExtractorImagesTest, JpegDataStaysAsStored) {
  TBitmap src(16, 8, pf24bit);
  src.Fill(RGBToColor(200, 30, 30));
  TJPEGImage jpeg;
  jpeg.Assign(src);
  const std::string data(jpeg.Data().begin(), jpeg.Data().end());
  Doc d;
  d.ImageDict = "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
  d.ImageData = data;
  Played p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  ASSERT_EQ(p.Images[0].Graphic->Kind(), TvlGraphicKind::gkJPEG);
  EXPECT_EQ(static_cast<const TJPEGImage&>(*p.Images[0].Graphic).Data(), jpeg.Data());
  // Turned, it needs its pixels.
  d.Content = "q 0 100 -100 0 150 50 cm /Im1 Do Q";
  p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  ASSERT_EQ(p.Images[0].Graphic->Kind(), TvlGraphicKind::gkBitmap);
  EXPECT_EQ(p.Images[0].Bitmap().Width(), 8);
  RGBA c = Pixel(p.Images[0].Bitmap(), 3, 3);
  EXPECT_NEAR(c.R, 200, 4);
  EXPECT_NEAR(c.G, 30, 4);
  // Inline: a bitmap.
  d.Content = "q 100 0 0 100 50 50 cm BI /W 16 /H 8 /CS /RGB /BPC 8 /F /DCT ID " + data + "\nEI Q";
  p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  EXPECT_EQ(p.Images[0].Graphic->Kind(), TvlGraphicKind::gkBitmap);
}

// A picture whose pixels came out smaller than its data (a large image
// averaged down) is still turned and cut in its own measure.
TEST(ExtractorImagesTest, ReducedPixelsAreTurnedToo) {
  TBitmap src(16, 8, pf24bit);
  TJPEGImage jpeg;
  jpeg.Assign(src);
  auto half = std::make_shared<TBitmap>(8, 4, pf24bit);
  half->Fill(clRed);
  vlextract::TvlImagePlacement turned{{20, 180}, {0, -100}, {50, 0}};
  auto placed = vlextract::PlacePicture(jpeg, [&] { return std::shared_ptr<const TBitmap>(half); }, turned,
                                        {0, 0, 200, 200}, nullptr);
  ASSERT_TRUE(placed.Graphic);
  EXPECT_EQ(placed.Graphic->Width(), 4);
  EXPECT_EQ(placed.Graphic->Height(), 8);
  EXPECT_NEAR(placed.Box.Bottom - placed.Box.Top, 100, 1e-9);
  // Cut in half by the visible box.
  placed = vlextract::PlacePicture(jpeg, [&] { return std::shared_ptr<const TBitmap>(half); }, turned,
                                   {0, 130, 200, 200}, nullptr);
  ASSERT_TRUE(placed.Graphic);
  EXPECT_EQ(placed.Graphic->Height(), 4);
}

// An image drawn on every page is decoded once.
TEST(ExtractorImagesTest, RepeatedImageIsDecodedOnce) {
  Doc d;
  d.Pages = 5;
  d.Content = "q 10 0 0 10 0 0 cm /Im1 Do Q q 20 0 0 20 50 50 cm /Im1 Do Q";
  d.ImageDict = "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
  d.ImageData = Bytes({0, 255});
  Played p = Play(d);
  EXPECT_EQ(p.Images.size(), 10u);
  EXPECT_EQ(p.Decodes, 1u);
  // Image masks in two colours are two pictures.
  d.Content = "1 0 0 rg q 10 0 0 10 0 0 cm /Im1 Do Q 0 0 1 rg q 20 0 0 20 50 50 cm /Im1 Do Q";
  d.ImageDict = "/Width 2 /Height 1 /ImageMask true";
  d.ImageData = Bytes({0x40});
  p = Play(d);
  EXPECT_EQ(p.Images.size(), 10u);
  EXPECT_EQ(p.Decodes, 2u);
}

// Images that claim more than their data holds: a partial picture, bounded
// in size, and nothing for data that gives no row.
TEST(ExtractorImagesTest, ClaimsBeyondTheDataStayBounded) {
  Doc d;
  d.ImageDict = "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8";
  d.ImageData = std::string(6, '\0');  // a row and a half
  Played p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  EXPECT_EQ(Pixel(p.Images[0].Bitmap(), 0, 0), kBlack);
  EXPECT_EQ(Pixel(p.Images[0].Bitmap(), 0, 3).A, 0);
  // 100,000 x 100,000 pixels claimed: a picture averaged down within the cap.
  d.ImageDict = "/Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  d.ImageData = std::string(300000 * 3, '\x7F');
  p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  const TBitmap& b = p.Images[0].Bitmap();
  EXPECT_LE(int64_t{b.Width()} * b.Height(), TvlPDImage::kMaxPicturePixels);
  EXPECT_GT(b.Width(), 1000);
  EXPECT_EQ(Pixel(b, 0, 0).R, 127);
  EXPECT_EQ(Pixel(b, 0, b.Height() - 1).A, 0);
  // An image mask two billion rows high with four rows of data.
  d.ImageDict = "/Width 8 /Height 2000000000 /ImageMask true";
  d.ImageData = Bytes({0, 0, 0, 0});
  p = Play(d);
  ASSERT_EQ(p.Images.size(), 1u);
  EXPECT_LE(int64_t{p.Images[0].Graphic->Width()} * p.Images[0].Graphic->Height(), TvlPDImage::kMaxPicturePixels);
  // No data, or no size: no picture, and the page goes on.
  d.Content = "q 100 0 0 100 50 50 cm /Im1 Do Q q 10 0 0 10 0 0 cm /Im1 Do Q";
  d.ImageDict = "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode";
  d.ImageData = "not a jpeg";
  EXPECT_TRUE(Play(d).Images.empty());
  d.ImageDict = "/Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8";
  EXPECT_TRUE(Play(d).Images.empty());
}

}  // namespace
