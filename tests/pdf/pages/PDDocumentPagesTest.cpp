/*
 * Builds small PDFs in memory with PdfBuilder, loads them and plays pages on a RecordingDevice,
 * whose logged calls are compared as text. The page tests check the whole call sequence for a text
 * page and for an empty one. They also check that pages naming one font object share one font
 * model and decode its text identically. The remaining tests check which XObject kind the factory
 * makes from a dictionary, how image parameters are read, and that TvlPDRect writes its changes
 * back into the array it came from.
 */
#include <gtest/gtest.h>

#include "pdf/content/PDColorSpace.h"
#include "pdf/content/PDForm.h"
#include "pdf/content/PDImage.h"
#include "pdf/core/BaseStream.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/fonts/FontFixture.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDPage.h"
#include "pdf/pages/PDPageTree.h"
#include "pdf/pages/PDResource.h"
#include "support/PdfBuilder.h"
#include "support/RecordingDevice.h"

namespace {

// Wraps the PDF text in a memory stream and loads it; a load failure propagates as an exception.
std::unique_ptr<TvlPDDocument> Load(const std::string& Pdf) {
  auto doc = std::make_unique<TvlPDDocument>();
  doc->LoadFromStream(new TvlPlatformMemory(Pdf), true);
  return doc;
}

TEST(PDDocumentPages, LoadedFilePlaysWithFlateContentAndStamp) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 100] "
                 "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
      .FlateStream(4, "", "BT /F1 10 Tf 5 5 Td (ok) Tj ET")
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents [] >>")
      .Object(6, "<< /Producer <FEFF0041> /Title (t) >>")
      .Trailer("/Root 1 0 R /Info 6 0 R");
  auto doc = Load(b.Build());
  EXPECT_EQ(doc->GetPageCount(), 2);
  RecordingDevice dev;
  doc->PlayPage(&dev, 1, true, false, false, 0, 72, 72);
  // Page 1 inherits its MediaBox and the Courier font from the Pages node. Courier advances
  // 600/1000 of 10 points, so o at 5,5 moves 6 and k starts at 11,5.
  EXPECT_EQ(dev.Joined(), "AcceptPage 0 72; StartPage 1 200x100; SetPageTransform 1 0 0 1 0 0; "
                          "UpdateAllState; UpdateTextMatrix 1 0 0 1 0 0; UpdateTextPosition 0 0; "
                          "UpdateTextPosition 5 5; UpdateFont 10; BeginTextShow; BeginString ok; "
                          "DrawGlyph U+006F 5,5 +6 o; DrawGlyph U+006B 11,5 +6 k; EndString; "
                          "EndTextShow; EndTextObject; EndPage");
  // An empty contents array: the page starts and ends with no stream.
  dev.Log.clear();
  doc->PlayPage(&dev, 2, true, false, false, 0, 72, 72);
  EXPECT_EQ(dev.Joined(), "AcceptPage 0 72; StartPage 2 200x100; EndPage");
  // The loaded copy carries the producer in the form it had (hex: UTF-16BE).
  TvlPDBaseObject* producer = doc->GetInfo()->Get("Producer");
  ASSERT_NE(producer, nullptr);
  EXPECT_EQ(producer->TextValue().substr(0, 12), "FEFF00560065");
}

// Pages that name one font object, each under its own name, share one font
// model; a font written into a page's resources is that page's own. Text
// decodes the same on every page.
TEST(PDDocumentPages, PagesShareFontObjects) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /A 7 0 R "
                 "/D << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> >>")
      .Stream(5, "", "BT /F1 10 Tf (\\001i) Tj ET")
      .Stream(6, "", "BT /A 10 Tf (\\001i) Tj /D 10 Tf (i) Tj ET")
      .Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                 "/Encoding << /Differences [1 /Aacute] >> >>")
      .Trailer("/Root 1 0 R");
  auto doc = Load(b.Build());
  TvlPDResource* first = doc->GetPage(1)->GetResources();
  TvlPDResource* second = doc->GetPage(2)->GetResources();
  ASSERT_NE(first->FindFont("F1"), nullptr);
  // Both names resolve to the one model built for object 7.
  EXPECT_EQ(first->FindFont("F1"), second->FindFont("A"));
  EXPECT_EQ(first->FindFont("A"), nullptr);  // each page keeps its own names
  ASSERT_NE(second->FindFont("D"), nullptr);
  // The font written inline under /D gets a model of its own.
  EXPECT_NE(second->FindFont("D"), second->FindFont("A"));

  std::string text[2];
  for (int n = 1; n <= 2; ++n) {
    RecordingDevice dev;
    doc->PlayPage(&dev, n, true, false, false, 0, 72, 72);
    // Only DrawGlyph lines are kept, so the text of the two pages can be compared directly.
    for (const std::string& line : dev.Log)
      if (line.rfind("DrawGlyph", 0) == 0) text[n - 1] += line + "; ";
  }
  // Code 1 decodes through /Differences to Aacute. Helvetica widths 667 and 222 at 10 points give
  // advances of 6.67 and 2.22.
  EXPECT_EQ(text[0], "DrawGlyph U+00C1 0,0 +6.67 Aacute; DrawGlyph U+0069 6.67,0 +2.22 i; ");
  // Page 2 repeats page 1 through font A, then the Courier i starts at 6.67 + 2.22 = 8.89.
  EXPECT_EQ(text[1], text[0] + "DrawGlyph U+0069 8.89,0 +6 i; ");
}

TEST(PDXObject, FactoryKindsAndImageParameters) {
  vltest::FontFixture fx;
  struct Case {
    const char* Entries;
    bool Appearance;
    int Kind;  // -1: none
  };
  // The subtype match is case-sensitive: /Ps gives a PostScript XObject and /PS gives none.
  // Without a subtype, only the appearance flag yields a form.
  const Case cases[] = {
      {"/Subtype /Image", false, xkImage}, {"/Subtype /Form", false, xkForm},
      {"/Subtype /Ps", false, xkPostScript}, {"/Subtype /PS", false, -1},
      {"", false, -1},                     {"", true, xkForm},
  };
  int n = 1;
  for (const Case& c : cases) {
    // Each case gets its own object number from n.
    auto x = XObjectFromDictionary(nullptr, nullptr, "X", fx.Stream(n++, c.Entries, ""), c.Appearance);
    if (c.Kind < 0) {
      EXPECT_EQ(x, nullptr) << c.Entries;
    } else {
      ASSERT_NE(x, nullptr) << c.Entries;
      EXPECT_EQ(x->Kind, c.Kind) << c.Entries;
      EXPECT_EQ(x->Name, "X");
    }
  }
  // The abbreviated keys /W, /H, /BPC, /CS and /D are read as image parameters, and /RGB gives a
  // three-component colour space.
  TvlPDImage full(nullptr, fx.Stream(20, "/Subtype /Image /W 10 /H 4 /BPC 8 /CS /RGB /D [1 0]", ""), nullptr);
  EXPECT_EQ(full.GetWidth(), 10);
  EXPECT_EQ(full.GetHeight(), 4);
  EXPECT_EQ(full.GetBitsPerComponent(), 8);
  ASSERT_NE(full.GetColorSpace(), nullptr);
  EXPECT_EQ(full.GetColorSpace()->ComponentCount(), 3);
  EXPECT_NE(full.GetDecode(), nullptr);
  EXPECT_EQ(full.StreamKind(), skPlain);
  // Width 1.5 is not an integer and reads as 0, and the missing Height reads as -1. An image mask
  // has 1 bit per component and no colour space.
  TvlPDImage mask(nullptr, fx.Stream(21, "/Subtype /Image /Width 1.5 /ImageMask true", ""), nullptr);
  EXPECT_EQ(mask.GetWidth(), 0);
  EXPECT_EQ(mask.GetHeight(), -1);
  EXPECT_TRUE(mask.GetImageMask());
  EXPECT_EQ(mask.GetBitsPerComponent(), 1);
  EXPECT_EQ(mask.GetColorSpace(), nullptr);
}

TEST(PDRect, MirrorsItsArray) {
  vltest::FontFixture fx;
  TvlPDBaseObject* a = fx.Object(1, "[0 0.5 /x 10]");
  // The array reads as left, bottom, right, top; the name /x in the right position gives -1.
  TvlPDRect r = TvlPDRect::FromObject(a);
  EXPECT_EQ(r.Bottom, 0.5);
  EXPECT_EQ(r.Right, -1.0);  // not a number
  EXPECT_FALSE(r.Changed);
  // Element 0 was an integer, so 2.5 is stored as 2; element 1 was real and keeps 7.25.
  r.SetLeft(2.5);  // integer element: rounded half to even
  r.SetBottom(7.25);
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(a->AsArray()->Get(0)->IntegerValue(), 2);
  EXPECT_EQ(a->AsArray()->Get(1)->NumberValue(), 7.25);
}

}  // namespace
