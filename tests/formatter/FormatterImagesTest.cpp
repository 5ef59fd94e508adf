// Images through the formatter: collected with the page, marked where text
// runs into them, written ahead of the text relative to the text area, and
// offered to the host first.
#include <gtest/gtest.h>

#include "formatter/FormatterTestSupport.h"
#include "writer/WriterTestSupport.h"

using namespace fmtest;

namespace {

struct Placed {
  TvlDoubleRect Box;
  bool Behind;
  int Width;
};

class ImageRecorder : public RecordingWriter {
public:
  std::vector<Placed> Images;
  void DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) override {
    Calls.push_back("DrawImage");
    Images.push_back({Bounds, ImageSettings().BehindText, Graphic->Width()});
  }
};

// A page with a line of text at baseline 130 from x = 72 and the given
// images (page points, y down); what the writer saw.
std::unique_ptr<ImageRecorder> Page(const std::vector<TvlDoubleRect>& Boxes, TvlAction Action = acRetain) {
  auto rec = std::make_unique<ImageRecorder>();
  TvlFormatter f(rec.get());
  int offered = 0;
  f.SetOnElementDetected([&](TObject*, TvlFormatterElement* E, TvlAction& A) {
    if (E->Kind == ekImage) {
      ++offered;
      A = Action;
    }
  });
  GlyphScript s;
  s.Words(72, 130, "A line of text that runs across the page.", MakeFont("Arial", 12), 540);
  vltest::LetterPage(f);
  f.BeginDoc();
  s.Play(f);
  TBitmap b(7, 3, pf24bit);
  for (const TvlDoubleRect& r : Boxes) f.DrawImage(r, &b);
  f.EndPage();
  f.EndDoc();
  EXPECT_EQ(offered, static_cast<int>(Boxes.size()));
  return rec;
}

TEST(FormatterImages, WrittenAheadOfTheTextRelativeToTheTextArea) {
  auto rec = Page({{200, 100, 300, 140}, {100, 400, 200, 500}, {0, 0, 10, 10}});
  ASSERT_EQ(rec->Images.size(), 3u);
  // Before the first paragraph.
  const std::string calls = rec->Joined();
  EXPECT_LT(calls.rfind("DrawImage"), calls.find("BeginParagraph"));
  // The text area starts where the text does: its left edge at 72, its top
  // a little above the line.
  const double top = 400 - rec->Images[1].Box.Top;
  EXPECT_GT(top, 100);
  EXPECT_LT(top, 130);
  EXPECT_NEAR(rec->Images[1].Box.Left, 100 - 72, 1e-9);
  EXPECT_NEAR(rec->Images[1].Box.Bottom, 500 - top, 1e-9);
  EXPECT_NEAR(rec->Images[0].Box.Top, 100 - top, 1e-9);
  // One in the margin keeps its place: negative coordinates.
  EXPECT_LT(rec->Images[2].Box.Left, 0);
  // The line runs into the first image only: that one goes behind the text.
  EXPECT_TRUE(rec->Images[0].Behind);
  EXPECT_FALSE(rec->Images[1].Behind);
  EXPECT_EQ(rec->Images[0].Width, 7);
}

TEST(FormatterImages, LineAcrossTheWholeImageOverlapsIt) {
  auto rec = Page({{150, 110, 250, 150}});
  ASSERT_EQ(rec->Images.size(), 1u);
  EXPECT_TRUE(rec->Images[0].Behind);
}

TEST(FormatterImages, HostCanDropImages) {
  EXPECT_TRUE(Page({{200, 100, 300, 140}, {100, 400, 200, 500}}, acDelete)->Images.empty());
  EXPECT_TRUE(Page({{200, 100, 300, 140}}, acLeaveSpace)->Images.empty());
}

}  // namespace
