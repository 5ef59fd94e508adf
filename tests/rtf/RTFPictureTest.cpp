// Pictures in the RTF writer: the drawing object's text, placement rules,
// the PNG, JPEG and metafile data.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <random>

#include "platform/vlJPEG.h"
#include "rtf/vlRTFDoc.h"
#include "rtf/vlRTFPicture.h"
#include "support/OfficeText.h"

namespace {

class PictureDoc : public ::testing::Test {
protected:
  void SetUp() override {
    Doc.SetFileName(Dir.File("p.rtf"));
    Doc.BeginDoc();
  }
  std::string Text() {
    AnsiString t;
    Doc.RenderDocument(t);
    return t;
  }
  static int Count(const std::string& S, const std::string& What) {
    int n = 0;
    for (size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + 1)) ++n;
    return n;
  }
  vltest::TempDir Dir;
  TvlRTFDoc Doc;
};

TBitmap Filled(int W, int H, TColor C, TPixelFormat F = pf24bit) {
  TBitmap b(W, H, F);
  b.Fill(C);
  return b;
}

TEST_F(PictureDoc, DrawingObjectText) {
  // 96 pixels per inch: 15 twips a pixel.
  ASSERT_EQ(ScreenPixelsPerInch, 96);
  TBitmap b = Filled(4, 2, clRed);
  Doc.DrawImage({10, 20, 110, 70}, &b);
  const std::string t = Text();
  EXPECT_NE(t.find("{\\shp{\\*\\shpinst\\shpleft150\\shptop300\\shpright1650\\shpbottom1050"
                   "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0"),
            std::string::npos);
  EXPECT_NE(t.find("{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}"
                   "{\\sp{\\sn pib}{\\sv{\\pict\\picw1500\\pich750\\picwgoal1500\\pichgoal750\\pngblip\\picbmp\\picbpp4 "
                   "89504E47"),
            std::string::npos);
  EXPECT_NE(t.find("030000000000}}}{\\sp{\\sn pibFlags}{\\sv 2}}{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}"
                   "{\\sp{\\sn fUseShapeAnchor}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fBehindDocument}{\\sv 0}}"
                   "{\\sp{\\sn fLayoutInCell}{\\sv 1}}}}"),
            std::string::npos);
  ASSERT_NE(Doc.CurrentPicture(), nullptr);
  EXPECT_EQ(Doc.CurrentPicture()->Width, 100);
  EXPECT_EQ(Doc.CurrentPicture()->Height, 50);
  // Behind the text.
  Doc.ImageSettings().BehindText = true;
  Doc.DrawImage({0, 0, 5, 5}, &b);
  const std::string behind = Text();
  EXPECT_NE(behind.find("\\shpfblwtxt1"), std::string::npos);
  EXPECT_NE(behind.find("{\\sp{\\sn fBehindDocument}{\\sv 1}}"), std::string::npos);
}

TEST_F(PictureDoc, PlacementRules) {
  TBitmap a = Filled(2, 2, clRed), b = Filled(3, 3, clBlue);
  // Bounds all zero first on a page: nothing.
  Doc.DrawImage({0, 0, 0, 0}, &a);
  EXPECT_EQ(Count(Text(), "\\shpinst"), 0);
  // The same bounds twice on a page: once, whatever the image.
  Doc.DrawImage({1, 2, 30, 40}, &a);
  Doc.DrawImage({1, 2, 30, 40}, &b);
  EXPECT_EQ(Count(Text(), "\\shpinst"), 1);
  Doc.BeginPage();
  Doc.DrawImage({1, 2, 30, 40}, &a);
  EXPECT_EQ(Count(Text(), "\\shpinst"), 2);
  // One image drawn again is stored and encoded once.
  EXPECT_EQ(Doc.ImageCount(), 1);
  EXPECT_EQ(Count(Text(), "\\pngblip"), 2);
  // Only the four kinds of graphics are stored.
  EXPECT_THROW(Doc.DrawImage({5, 5, 9, 9}, nullptr), EUnsupportedGraphics);
  TvlRTFDoc closed;
  EXPECT_EQ(closed.AddImage(&a), -1);
}

// An image whose page is written and whose data the caller no longer
// holds is let go; one the caller still holds is kept and placed again
// under its index.
TEST_F(PictureDoc, ImagesGoWithTheirWrittenPages) {
  TBitmap kept = Filled(3, 3, clBlue);
  {
    TBitmap once = Filled(4, 2, clRed);
    Doc.DrawImage({10, 20, 110, 70}, &once);
  }
  Doc.DrawImage({10, 100, 40, 130}, &kept);
  const int keptIndex = Doc.AddImage(&kept);
  EXPECT_EQ(Doc.HeldImageCount(), 2);
  Doc.BeginPage();
  EXPECT_EQ(Doc.HeldImageCount(), 1);
  EXPECT_EQ(Doc.AddImage(&kept), keptIndex);
  Doc.DrawImage({10, 100, 40, 130}, &kept);
  EXPECT_EQ(Count(Text(), "\\pngblip"), 3);
}

TEST_F(PictureDoc, JpegDataAsStored) {
  TJPEGImage j;
  j.Assign(Filled(8, 8, clGreen));
  Doc.DrawImage({0, 0, 10, 10}, &j);
  AnsiString hex;
  AppendHexText(hex, j.Data().data(), j.Data().size());
  EXPECT_NE(Text().find("\\jpegblip\\picbmp\\picbpp4 " + hex + "030000000000"), std::string::npos);
}

// Decodes the PNG chunks: (type, data).
std::vector<std::pair<std::string, std::string>> Chunks(const TMemoryStream& Png) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto& d = Png.Bytes();
  EXPECT_EQ(std::string(d.begin(), d.begin() + 8), std::string("\x89PNG\r\n\x1A\n", 8));
  size_t at = 8;
  while (at + 12 <= d.size()) {
    const uint32_t n = (uint32_t(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
    std::string type(d.begin() + at + 4, d.begin() + at + 8), data(d.begin() + at + 8, d.begin() + at + 8 + n);
    const uint32_t crc = (uint32_t(d[at + 8 + n]) << 24) | (d[at + 9 + n] << 16) | (d[at + 10 + n] << 8) | d[at + 11 + n];
    EXPECT_EQ(crc, crc32(0, d.data() + at + 4, 4 + n)) << type;
    out.emplace_back(type, data);
    at += 12 + n;
  }
  return out;
}

std::string Inflate(const std::string& Z) {
  std::string out(1 << 20, '\0');
  uLongf n = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(Z.data()), Z.size()),
            Z_OK);
  out.resize(n);
  return out;
}

// The rows of a PNG's data without their filters: Bpp bytes a pixel.
std::string Unfilter(const std::string& Data, size_t RowBytes, size_t Bpp) {
  std::string out;
  std::string prev(RowBytes - 1, '\0');
  for (size_t at = 0; at + RowBytes <= Data.size(); at += RowBytes) {
    std::string row = Data.substr(at + 1, RowBytes - 1);
    for (size_t i = 0; i < row.size(); ++i) {
      const int a = i >= Bpp ? static_cast<uint8_t>(row[i - Bpp]) : 0, b = static_cast<uint8_t>(prev[i]),
                c = i >= Bpp ? static_cast<uint8_t>(prev[i - Bpp]) : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predict[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      row[i] = static_cast<char>(static_cast<uint8_t>(row[i]) + predict[static_cast<uint8_t>(Data[at])]);
    }
    out += row;
    prev = row;
  }
  return out;
}

TEST(RTFPictureTest, PngChunksAndPixels) {
  // Two colours: a palette of them, a bit a pixel.
  TBitmap b(2, 1, pf24bit);
  b.SetPixel(0, 0, RGBToColor(10, 20, 30));
  b.SetPixel(1, 0, clWhite);
  auto png = BitmapToPNG(b, clNone);
  auto chunks = Chunks(*png);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].first, "IHDR");
  EXPECT_EQ(chunks[0].second, std::string("\0\0\0\2\0\0\0\1\x01\x03\0\0\0", 13));
  EXPECT_EQ(chunks[1].first, "PLTE");
  EXPECT_EQ(chunks[1].second, std::string("\x0A\x14\x1E\xFF\xFF\xFF", 6));
  // clNone makes no colour transparent: white stays white.
  EXPECT_EQ(chunks[2].first, "IDAT");
  EXPECT_EQ(Inflate(chunks[2].second), std::string("\0\x40", 2));
  EXPECT_EQ(chunks[3].first, "IEND");
  // A transparent colour: truecolour with a tRNS chunk of its red, green
  // and blue.
  chunks = Chunks(*BitmapToPNG(b, RGBToColor(1, 2, 3)));
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].second[9], '\x02');
  EXPECT_EQ(chunks[1].first, "tRNS");
  EXPECT_EQ(chunks[1].second, std::string("\0\1\0\2\0\3", 6));
  // Transparent pixels keep their alpha, in the palette's.
  TBitmap a(2, 1, pf32bit);
  a.ScanLine(0)[3] = 0;
  a.ScanLine(0)[7] = 255;
  chunks = Chunks(*BitmapToPNG(a, clNone));
  ASSERT_EQ(chunks.size(), 5u);
  EXPECT_EQ(chunks[0].second[9], '\x03');
  EXPECT_EQ(chunks[2].first, "tRNS");
  EXPECT_EQ(chunks[2].second, std::string("\0", 1));
  EXPECT_EQ(Inflate(chunks[3].second), std::string("\0\x40", 2));
  // Many colours: truecolour, each row filtered by what suits it, and the
  // pixels come back.
  TBitmap many(40, 30, pf24bit);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) many.SetPixel(x, y, RGBToColor(x * 6, y * 8, (x * y) % 256));
  chunks = Chunks(*BitmapToPNG(many, clNone));
  EXPECT_EQ(chunks[0].second[9], '\x02');
  const std::string data = Inflate(chunks[1].second);
  ASSERT_EQ(data.size(), 30u * (1 + 40 * 3));
  int filtered = 0;
  for (size_t at = 0; at < data.size(); at += 121) filtered += data[at] != 0;
  EXPECT_GT(filtered, 15);
  const std::string pixels = Unfilter(data, 121, 3);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const TColor c = many.GetPixel(x, y);
      const size_t at = static_cast<size_t>(y * 40 + x) * 3;
      ASSERT_EQ(static_cast<uint8_t>(pixels[at]), GetRValue(c)) << x << "," << y;
      ASSERT_EQ(static_cast<uint8_t>(pixels[at + 1]), GetGValue(c)) << x << "," << y;
      ASSERT_EQ(static_cast<uint8_t>(pixels[at + 2]), GetBValue(c)) << x << "," << y;
    }
}

TEST(RTFPictureTest, CompressedDataOfExactlyOneChunkGivesAnEmptySecond) {
  // Gray noise does not compress: find the width whose data is 10240 bytes.
  std::mt19937 rng(3);
  for (int w = 10200; w < 10260; ++w) {
    TBitmap b(w, 1, pf24bit);
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(0) + 3 * x;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(rng());
    }
    auto chunks = Chunks(*BitmapToPNG(b, clNone));
    std::vector<size_t> idat;
    for (auto& c : chunks)
      if (c.first == "IDAT") idat.push_back(c.second.size());
    if (idat[0] + (idat.size() > 1 ? idat[1] : 0) != 10240) continue;
    EXPECT_EQ(idat, (std::vector<size_t>{10240, 0}));
    return;
  }
  FAIL() << "no width gave 10240 bytes";
}

TEST(RTFPictureTest, JpegAndMetafileForms) {
  // One pixel high: encoded two high.
  auto jpeg = BitmapToJPEG(Filled(5, 1, clBlue), 90);
  TJPEGImage j;
  j.LoadFromStream(*jpeg);
  EXPECT_EQ(j.Height(), 2);
  // The metafile wrapper: its size field is the stretch-DIB record plus 36 words.
  TBitmap b = Filled(3, 2, clRed);
  TMemoryStream dib;
  AnsiString head;
  BitmapToWMF(dib, b, head);
  TMemoryStream bmp;
  b.SaveToStream(bmp);
  const auto& d = bmp.Bytes();
  const uint32_t size = d[2] | (d[3] << 8) | (d[4] << 16) | (uint32_t(d[5]) << 24);
  const uint32_t r = size / 2 + 7;
  char expect[32];
  std::snprintf(expect, sizeof expect, "%02X%02X%02X%02X", (r + 36) & 0xFF, ((r + 36) >> 8) & 0xFF,
                ((r + 36) >> 16) & 0xFF, (r + 36) >> 24);
  EXPECT_EQ(head.substr(0, 12), "010009000003");
  EXPECT_EQ(head.substr(12, 8), expect);
  EXPECT_EQ(head.substr(head.size() - 2), "\r\n");
  EXPECT_EQ(static_cast<size_t>(dib.Size()), d.size() - 14);
  // As a picture: "\wmetafile8", the head, the DIB, the end record.
  vltest::TempDir dir;
  TvlRTFDoc doc;
  doc.SetFileName(dir.File("w.rtf"));
  doc.BeginDoc();
  doc.ImageSettings().OutputImageFormat = ifBMP;
  doc.DrawImage({0, 0, 3, 2}, &b);
  AnsiString t;
  doc.RenderDocument(t);
  const size_t at = t.find("\\wmetafile8\\picbmp\\picbpp4 010009000003");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(t.find("030000000000}", at), std::string::npos);
  doc.ImageSettings().OutputImageFormat = ifMetafile;
  doc.DrawImage({0, 0, 30, 20}, &b);
  doc.RenderDocument(t);
  EXPECT_NE(t.find("\\emfblip\\picbmp\\picbpp4 01000000"), std::string::npos);
}

}  // namespace
