// Form XObjects played on devices that ask for it, and optional content that
// the document turns off.
#include <gtest/gtest.h>

#include <string>

#include "pdf/content/PDContentStream.h"
#include "pdf/content/PDOptionalContent.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/fonts/FontFixture.h"
#include "pdf/pages/PDResource.h"
#include "support/RecordingDevice.h"

namespace {

// The page supplies only the optional-content configuration and draws no widgets.
class OCPage : public TvlPDContentPage {
public:
  explicit OCPage(const TvlPDOptionalContent* OC) : FOC(OC) {}
  void DrawWidgets(TvlPDExportDevice&) override {}
  const TvlPDOptionalContent* OptionalContent() override { return FOC; }

private:
  const TvlPDOptionalContent* FOC;
};

// One play's result: the device's operator log, its call count, the deepest SaveState nesting it
// reached and the number of glyphs drawn.
struct Played {
  std::string Log;
  long Calls = 0;
  int MaxSaveDepth = 0;
  long Glyphs = 0;
};

// Resources are parsed from the fixture's dictionary text, and Content runs on a 612 by 792 box.
// PlaysForms asks the stream to run form content itself instead of handing the device one DrawForm
// call. With a null Page, no optional content applies.
Played Play(vltest::FontFixture& fx, const char* Resources, std::string_view Content,
            TvlPDContentPage* Page = nullptr) {
  TvlPDResource res(nullptr, fx.Dict(Resources));
  RecordingDevice dev;
  dev.PlaysForms = true;
  TvlPDContentStream cs(nullptr, Page, &res, nullptr);
  const TvlPDRect box(0, 0, 612, 792);
  cs.DisplayData(dev, Content, 1, &box, 0, 72, 72);
  return {dev.Operators(), dev.Calls, dev.MaxSaveDepth, dev.Glyphs};
}

// Helvetica is given as a Type1 font entry under /F1, which the tests splice into resource
// dictionaries.
const char* kFont = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

}  // namespace

TEST(PDFormPlay, FormContentRunsInItsMatrixAndBoxOnItsOwnResources) {
  vltest::FontFixture fx;
  fx.Stream(10, std::string("/Subtype /Form /BBox [0 0 50 20] /Matrix [2 0 0 2 100 200] /Resources << /Font << ") +
                    kFont + " >> >>",
            "0 0 10 10 re f BT /F1 5 Tf (A) Tj ET");
  // "1 w" follows the form, so its UpdateLineWidth must come after the form's RestoreState.
  const Played p = Play(fx, "<< /XObject << /Fm 10 0 R >> >>", "/Fm Do 1 w");
  // Saved, placed by the matrix, clipped to the box, drawn, restored; the
  // page's own state goes on after it.
  EXPECT_EQ(p.Log.find("DrawForm"), std::string::npos) << p.Log;
  const size_t save = p.Log.find("SaveState"), ctm = p.Log.find("UpdateTransform 2 0 0 2 100 200");
  const size_t clip = p.Log.find("ClipPath"), fill = p.Log.find("FillPath"), glyph = p.Log.find("DrawGlyph U+0041");
  const size_t restore = p.Log.find("RestoreState"), width = p.Log.find("UpdateLineWidth 1");
  ASSERT_NE(save, std::string::npos) << p.Log;
  ASSERT_NE(ctm, std::string::npos) << p.Log;
  ASSERT_NE(glyph, std::string::npos) << p.Log << "\n";
  EXPECT_LT(save, ctm);
  EXPECT_LT(ctm, clip);
  EXPECT_LT(clip, fill);
  EXPECT_LT(glyph, restore);
  EXPECT_LT(restore, width);
}

TEST(PDFormPlay, FormsWithoutResourcesUseTheirParentsAndNestedFormsPlay) {
  vltest::FontFixture fx;
  // Form 11 has no resources, and form 10's resources hold no font, so /F1 in both forms must come
  // from the page's resources.
  fx.Stream(11, "/Subtype /Form /BBox [0 0 50 20]", "BT /F1 5 Tf (I) Tj ET");
  fx.Stream(10, "/Subtype /Form /BBox [0 0 50 20] /Resources << /XObject << /In 11 0 R >> >>",
            "BT /F1 5 Tf (O) Tj ET /In Do");
  const Played p = Play(fx, (std::string("<< /Font << ") + kFont + " >> /XObject << /Fm 10 0 R >> >>").c_str(),
                        "/Fm Do");
  EXPECT_NE(p.Log.find("DrawGlyph U+004F"), std::string::npos) << p.Log;
  EXPECT_NE(p.Log.find("DrawGlyph U+0049"), std::string::npos) << p.Log;
}

TEST(PDFormPlay, SelfDrawingDeepAndExplodingFormsEnd) {
  vltest::FontFixture fx;
  // A form that draws itself.
  fx.Stream(10, "/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /Me 10 0 R >> >>", "q /Me Do Q 0 0 1 1 re f");
  // Only the form's own save and its "q" nest, so the inner /Me Do is not played again.
  Played p = Play(fx, "<< /XObject << /Me 10 0 R >> >>", "/Me Do");
  EXPECT_EQ(p.MaxSaveDepth, 2) << p.Log;

  // A thousand forms, each drawing the next.
  for (int i = 0; i < 1000; ++i)
    fx.Stream(100 + i,
              "/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /N " + std::to_string(101 + i) + " 0 R >> >>",
              "0 0 1 1 re f /N Do");
  p = Play(fx, "<< /XObject << /N 100 0 R >> >>", "/N Do");
  // The chain of a thousand forms stops at the depth limit, yet at least 20 levels play.
  EXPECT_LE(p.MaxSaveDepth, TvlPDContentStream::kMaxFormDepth + 1);
  EXPECT_GE(p.MaxSaveDepth, 20);

  // Each of 30 levels draws the next ten times: the plays stop at the budget.
  for (int i = 0; i < 30; ++i)
    fx.Stream(2000 + i,
              "/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /N " + std::to_string(2001 + i) + " 0 R >> >>",
              "/N Do /N Do /N Do /N Do /N Do /N Do /N Do /N Do /N Do /N Do 0 0 1 1 re f");
  // Ten calls at each of 30 levels would be 10 to the 30th plays; the play budget keeps the
  // device's call count below 20 per allowed play.
  p = Play(fx, "<< /XObject << /N 2000 0 R >> >>", "/N Do");
  EXPECT_LT(p.Calls, 20 * TvlPDContentStream::kMaxFormPlays);
}

TEST(PDFormPlay, ContentOfGroupsTheDocumentTurnsOffIsNotDrawn) {
  vltest::FontFixture fx;
  fx.Object(40, "<< /Type /OCG /Name (On) >>");
  fx.Object(41, "<< /Type /OCG /Name (Off) >>");
  fx.Object(42, "<< /Type /OCMD /OCGs [40 0 R 41 0 R] /P /AllOn >>");
  fx.Object(43, "<< /Type /OCMD /OCGs [40 0 R 41 0 R] /P /AnyOn >>");
  fx.Object(44, "<< /Type /OCMD /VE [/Not 41 0 R] >>");
  fx.Stream(10, "/Subtype /Form /BBox [0 0 9 9] /OC 41 0 R", "0 0 1 1 re f");
  // The default configuration turns group 41 ("Off") off and leaves 40 on.
  TvlPDOptionalContent oc(fx.Dict("<< /OCGs [40 0 R 41 0 R] /D << /OFF [41 0 R] >> >>"));
  OCPage page(&oc);
  const std::string res = std::string("<< /Font << ") + kFont +
                          " >> /XObject << /Fm 10 0 R >> /Properties << /On 40 0 R /Off 41 0 R /All 42 0 R "
                          "/Any 43 0 R /NotOff 44 0 R >> >>";
  // The first case shows a and c. In the second, a nested span inside the hidden group stays
  // hidden until the outer EMC. In the third, AllOn of 40 and 41 is false, while AnyOn and "Not
  // 41" are true. In the fourth, stray EMCs are ignored, and a hidden group crossing ET ends at
  // its EMC.
  struct Case {
    const char* Content;
    long Glyphs;
  } cases[] = {
      {"BT /F1 5 Tf /OC /On BDC (a) Tj EMC /OC /Off BDC (b) Tj EMC (c) Tj ET", 2},
      {"BT /F1 5 Tf /OC /Off BDC /Span << >> BDC (b) Tj EMC (b) Tj EMC (c) Tj ET", 1},
      {"BT /F1 5 Tf /OC /All BDC (b) Tj EMC /OC /Any BDC (a) Tj EMC /OC /NotOff BDC (a) Tj EMC ET", 2},
      {"BT /F1 5 Tf EMC EMC /OC /Off BDC ET EMC BT /F1 5 Tf (c) Tj ET", 1},  // stray EMCs
  };
  for (const Case& c : cases) EXPECT_EQ(Play(fx, res.c_str(), c.Content, &page).Glyphs, c.Glyphs) << c.Content;
  // A form in a group that is off is not played; paths inside hidden
  // content are not painted but still end.
  const Played p = Play(fx, res.c_str(), "/Fm Do /OC /Off BDC 0 0 5 5 re f EMC 0 0 1 1 re S", &page);
  EXPECT_EQ(p.Log.find("FillPath"), std::string::npos) << p.Log;
  EXPECT_NE(p.Log.find("StrokePath"), std::string::npos) << p.Log;
  // Without an off group everything shows.
  TvlPDOptionalContent allOn(fx.Dict("<< /OCGs [40 0 R 41 0 R] /D << >> >>"));
  OCPage onPage(&allOn);
  // With no OFF list, all three glyphs show.
  EXPECT_EQ(Play(fx, res.c_str(), cases[0].Content, &onPage).Glyphs, 3);
  // BaseState OFF with an ON list.
  TvlPDOptionalContent base(fx.Dict("<< /OCGs [40 0 R 41 0 R] /D << /BaseState /OFF /ON [41 0 R] >> >>"));
  OCPage basePage(&base);
  // BaseState OFF turns 40 off, and the ON list turns 41 back on, so b and c show while a is
  // hidden.
  EXPECT_EQ(Play(fx, res.c_str(), cases[0].Content, &basePage).Glyphs, 2);
}
