#include <gtest/gtest.h>

#include "rtf/vlRTFColumnBreak.h"
#include "rtf/vlRTFDocArea.h"
#include "rtf/vlRTFParagraph.h"
#include "rtf/vlRTFPicture.h"

namespace {

// 96 pixels per inch: one point is 4/3 pixels, one pixel 15 twips.
constexpr double kTwipsPerPixel = 15.0;
double Pt(double points) { return points * 96.0 / 72.0; }

TvlRTFPageSetup Letter() {
  TvlRTFPageSetup p;
  p.Width = Pt(612);
  p.Height = Pt(792);
  p.LeftMargin = Pt(36);
  p.RightMargin = Pt(36.5);
  p.TopMargin = Pt(72);
  p.BottomMargin = Pt(18);
  p.HeaderHeight = Pt(10);
  p.FooterHeight = Pt(12);
  return p;
}

std::string Render(const TvlRTFElement& e) {
  AnsiString s;
  e.Render(s);
  return s;
}

}  // namespace

TEST(RTFSection, Kinds) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool landscape;
    int bin;
    std::vector<TvlRTFColumn> columns;
    std::string expected;
  } cases[] = {
      {"page", vlskPage, false, 0, {},
       "\r\n\\sectd{\\dntblnsbdb\\pgwsxn12240\\pghsxn15840\\marglsxn720\\margrsxn730"
       "\\margtsxn1440\\margbsxn360\\headery200\\footery240\\sectdefaultcl\r\n\\sect\r\n}"},
      {"landscape page with bin", vlskPage, true, 7, {},
       "\r\n\\sectd{\\lndscpsxn\\dntblnsbdb\\pgwsxn12240\\pghsxn15840\\marglsxn720\\margrsxn730"
       "\\margtsxn1440\\margbsxn360\\binfsxn7\\binsxn7\\headery200\\footery240\\sectdefaultcl\r\n"
       "\\sect\r\n}"},
      {"columns", vlskColumns, false, 0, {{Pt(20), Pt(200)}, {0, Pt(150.5)}},
       "\\sectd\\sbknone{\\cols2\\colno1\\colsr400\\colw4000\\marglsxn720\\margrsxn730"
       "\\colno2\\colsr0\\colw3010\\marglsxn720\\margrsxn730\\sect\r\n}"},
      {"continuous", vlskContinuous, false, 0, {}, "\\sectd\\sbknone\\cols1{\\sect\r\n}"},
  };
  for (const auto& c : cases) {
    TvlRTFSection s(c.kind, kTwipsPerPixel);
    s.PageSettings = Letter();
    s.PageSettings.Landscape = c.landscape;
    s.PageSettings.BinNumber = c.bin;
    s.Columns = c.columns;
    s.ColumnCount = c.columns.empty() ? 1 : static_cast<int>(c.columns.size());
    EXPECT_EQ(Render(s), c.expected) << c.name;
  }
}

TEST(RTFSection, HeaderBodyFooterOrder) {
  TvlRTFSection s(vlskContinuous, kTwipsPerPixel);
  s.Footer().Add(std::make_unique<TvlRTFColumnBreak>());
  EXPECT_FALSE(s.HasHeader());
  s.Header();  // created but empty: no header group
  s.Body.Add(std::make_unique<TvlRTFColumnBreak>());
  EXPECT_EQ(Render(s), "\\sectd\\sbknone\\cols1{\\column \r\n{\\footer\\column \r\n}\r\n\\sect\r\n}");
  s.Header().Add(std::make_unique<TvlRTFColumnBreak>());
  EXPECT_EQ(Render(s).find("{\\header\\column \r\n}\r\n\\column "), 21u);
}

TEST(RTFDocArea, PageSetupThenSections) {
  TvlRTFDocArea area(kTwipsPerPixel);
  area.PageSettings = Letter();
  TvlRTFSection* first = area.AddSection(vlskPage);
  first->PageSettings = Letter();
  TvlRTFSection* second = area.AddSection(vlskContinuous);
  second->PageSettings.Width = Pt(100);
  second->PageSettings.Height = Pt(50);
  const std::string text = Render(area);
  EXPECT_EQ(text.substr(0, text.find("\\sectd{")),
            "\r\n\\paperw12240\\paperh15840\\margl720\\margr730\\margt1440\\margb360\\headery200"
            "\\footery240\\nouicompat\\lnbrkrule\\paperw12240\\paperh15840\r\n");
  EXPECT_NE(text.find("\\sect\r\n}\\paperw2000\\paperh1000\\sectd\\sbknone\\cols1{"), std::string::npos);
}

// Sections rendered and let go as pages finish, then the rest: the same
// text as the whole area rendered at once, including the empty header that
// a page without one gets after a page with one.
TEST(RTFDocArea, FinishedSectionsRenderAsTheWholeArea) {
  auto build = [](TvlRTFDocArea& area, int From, int To) {
    for (int i = From; i < To; ++i) {
      TvlRTFSection* s = area.AddSection(i % 3 == 2 ? vlskContinuous : vlskPage);
      s->PageSettings = Letter();
      if (i == 1) s->Header().Add(std::make_unique<TvlRTFColumnBreak>());
      s->Body.Add(std::make_unique<TvlRTFColumnBreak>());
    }
  };
  TvlRTFDocArea whole(kTwipsPerPixel), pieces(kTwipsPerPixel);
  build(whole, 0, 7);
  AnsiString expected;
  whole.RenderTo(expected);

  AnsiString text;
  pieces.RenderPrelude(text);
  for (int i = 0; i < 7; ++i) {
    build(pieces, i, i + 1);
    pieces.RenderFinished(text);
    EXPECT_EQ(pieces.Sections.size(), 1u);
  }
  pieces.RenderSections(text, 0, nullptr);
  EXPECT_EQ(text, expected);
  EXPECT_NE(expected.find("{\\header\\pard\\plain"), std::string::npos);
}

namespace {
struct RecordingSink : TvlRTFSink {
  std::string Text;
  std::vector<std::string_view> Writes;
  void Write(std::string_view Data) override {
    Text.append(Data);
    Writes.push_back(Data);
  }
};
}  // namespace

// A finished page goes out element by element: its text is never held
// whole, a picture's large data is handed over as it is stored, not copied
// into the page's text, and a drawn picture's digits are made a piece at a
// time. The bytes are those of the page rendered at once.
TEST(RTFDocArea, FinishedPagesGoOutAsTheyRender) {
  auto build = [](TvlRTFDocArea& Area) {
    TvlRTFSection* page = Area.AddSection(vlskPage);
    page->PageSettings = Letter();
    auto pic = std::make_unique<TvlRTFPicture>(kTwipsPerPixel);
    pic->Data = std::make_shared<TvlRTFPictureData>();
    pic->Data->Fixed = pic->Data->Made = true;
    pic->Data->Text = "\\emfblip " + std::string(4 * TvlRTFSink::kChunk, 'A');
    // A drawn picture keeps its bytes, whose digits go out in pieces.
    auto drawn = std::make_unique<TvlRTFPicture>(kTwipsPerPixel);
    drawn->Data = std::make_shared<TvlRTFPictureData>();
    drawn->Data->Fixed = drawn->Data->Made = true;
    drawn->Data->Text = "\\emfblip ";
    drawn->Data->HexBytes.assign(3 * TvlRTFSink::kChunk, 0xA5);
    auto anchor = std::make_unique<TvlRTFParagraph>(nullptr, kTwipsPerPixel);
    anchor->Anchored.push_back(std::move(pic));
    anchor->Anchored.push_back(std::move(drawn));
    page->Body.Add(std::move(anchor));
    for (int i = 0; i < 1000; ++i) {
      auto p = std::make_unique<TvlRTFParagraph>(nullptr, kTwipsPerPixel);
      p->Item.Runs.push_back({});
      p->Item.Runs.back().Text = std::u16string(500, u'x');
      page->Body.Add(std::move(p));
    }
    Area.AddSection(vlskPage)->PageSettings = Letter();
  };
  TvlRTFDocArea whole(kTwipsPerPixel), written(kTwipsPerPixel);
  build(whole);
  build(written);
  const auto* anchor = static_cast<const TvlRTFParagraph*>(written.Sections[0]->Body[0]);
  // Held here: the written sections go, and their pictures with them.
  const std::shared_ptr<TvlRTFPictureData> stored =
      static_cast<const TvlRTFPicture*>(anchor->Anchored[0].get())->Data;
  const std::string& data = stored->Text;
  AnsiString expected;
  whole.RenderFinished(expected);
  ASSERT_GT(expected.size(), 8 * TvlRTFSink::kChunk);

  RecordingSink out;
  AnsiString text;
  written.WriteFinished(text, out);
  out.Put(text);
  EXPECT_EQ(out.Text, expected);
  EXPECT_EQ(written.Sections.size(), 1u);
  int asStored = 0;
  for (std::string_view w : out.Writes) {
    if (w.data() == data.data() && w.size() == data.size()) ++asStored;
    else EXPECT_LT(w.size(), 2 * TvlRTFSink::kChunk);
  }
  EXPECT_EQ(asStored, 1);
}
