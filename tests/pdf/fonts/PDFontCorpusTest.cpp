// Every font dictionary of every corpus PDF builds a font object, and every
// composite font there has a CMap.
#include <gtest/gtest.h>

#include "pdf/fonts/PD8bitFont.h"
#include "pdf/fonts/PDCIDFont.h"
#include "pdf/pages/PDDocument.h"
#include "support/CorpusSupport.h"

namespace {

TEST(PDFontCorpus, EveryFontBuilds) {
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "no corpus beside the repository";
  int fonts = 0;
  for (const vltest::CorpusDoc& c : docs) {
    SCOPED_TRACE(c.Name);
    TvlPDDocument doc;
    doc.SetPassword(nullptr, c.Password);
    ASSERT_NO_THROW(doc.LoadFromFile(c.Pdf));
    for (int32_t num = 1; num < doc.GetObjectCount(); ++num) {
      TvlPDBaseObject* obj = doc.FetchObject(num);
      TvlPDDictionary* d = obj ? obj->AsDictionary() : nullptr;
      if (!d || d->GetName("Type") != "Font") continue;
      const AnsiString subtype = d->GetName("Subtype");
      if (subtype.rfind("CIDFontType", 0) == 0) continue;  // descendants of Type0 fonts
      std::unique_ptr<TvlPDFont> font;
      ASSERT_NO_THROW(font = TvlPDFont::CreateFont(&doc, nullptr, d, "F")) << "object " << num;
      ASSERT_TRUE(font) << "object " << num;
      if (subtype == "Type0") {
        EXPECT_TRUE(font->IsCIDFont());
        EXPECT_NE(dynamic_cast<TvlPDCIDFont&>(*font).CMap(), nullptr) << "object " << num;
      }
      ++fonts;
      // Subsets name their program; only encrypted files keep it unreadable.
      if (font->EmbedState() != kNotEmbedded && !doc.IsEncrypted() && font->HasFontFile()) {
        const std::vector<std::uint8_t>* program = font->GetFontFileStream();
        ASSERT_NE(program, nullptr) << "object " << num;
        EXPECT_FALSE(program->empty()) << "object " << num;
      }
    }
  }
  EXPECT_GT(fonts, 0);
}

}  // namespace
