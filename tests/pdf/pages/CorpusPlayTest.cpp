// Plays every page of every corpus PDF on the recording device and compares
// the glyph count with what pdftotext extracts from the same page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "pdf/core/PDBaseObject.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDPage.h"
#include "pdf/pages/PDResource.h"
#include "support/CorpusSupport.h"
#include "support/RecordingDevice.h"

namespace {

// Non-blank characters per page as pdftotext -raw sees them (pages end with
// a form feed); empty when the tool is missing.
std::vector<long> PdftotextCounts(const std::string& Pdf, const std::string& Password) {
  std::string cmd = "pdftotext -q -raw ";
  if (!Password.empty()) cmd += "-upw '" + Password + "' ";
  cmd += "'" + Pdf + "' - 2>/dev/null";
  std::vector<long> pages;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return pages;
  long count = 0;
  bool any = false;
  int c;
  while ((c = fgetc(p)) != EOF) {
    any = true;
    if (c == '\f') {
      pages.push_back(count);
      count = 0;
    } else if (c > 32 && (c & 0xC0) != 0x80) {
      // A code point: an ASCII character or a UTF-8 lead byte. NBSP
      // (C2 A0) is blank and counted out below.
      if (c == 0xC2) {
        const int n = fgetc(p);
        if (n != 0xA0) ++count;
        if (n == EOF) break;
        continue;
      }
      ++count;
    }
  }
  pclose(p);
  if (!any) pages.clear();
  return pages;
}

bool AllFontsBuilt(TvlPDPage* Page) {
  TvlPDResource* res = Page->GetResources();
  TvlPDDictionary* fonts = res && res->Dictionary() ? res->Dictionary()->GetDictionary("Font") : nullptr;
  return !fonts || res->FontCount() == fonts->Count();
}

TEST(CorpusPlay, EveryPageGlyphCounts) {
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "no corpus beside the repository";
  std::ofstream report(VL_BINARY_DIR "/corpus-glyphs.txt");
  report << "file pages compared glyphs pdftotext ratio\n";
  for (const vltest::CorpusDoc& d : docs) {
    SCOPED_TRACE(d.Name);
    TvlPDDocument doc;
    doc.SetPassword(nullptr, d.Password);
    try {
      doc.LoadFromFile(d.Pdf);
    } catch (const std::exception& e) {
      report << d.Name << " not loaded: " << e.what() << "\n";
      continue;
    }
    const std::vector<long> expected = PdftotextCounts(d.Pdf, d.Password);
    RecordingDevice dev;
    dev.Quiet = true;
    int pages = 0, compared = 0;
    long ours = 0, theirs = 0;
    const int count = doc.GetPageCount();
    for (int n = 1; n <= count; ++n) {
      const long inkBefore = dev.InkGlyphs, formsBefore = dev.Forms, t3Before = dev.Type3Glyphs;
      EXPECT_NO_THROW(doc.PlayPage(&dev, n, true, false, false, 0, 96, 96)) << "page " << n;
      ++pages;
      // Forms draw nothing and Type3 glyphs are pictures: such pages are not comparable.
      if (dev.Forms != formsBefore || dev.Type3Glyphs != t3Before) continue;
      // A font that cannot be built shows nothing: such pages are not comparable.
      if (!AllFontsBuilt(doc.GetPage(n))) continue;
      if (static_cast<size_t>(n) > expected.size()) continue;
      ++compared;
      ours += dev.InkGlyphs - inkBefore;
      theirs += expected[n - 1];
    }
    const double ratio = theirs ? double(ours) / double(theirs) : (ours ? 99.0 : 1.0);
    char line[256];
    std::snprintf(line, sizeof line, "%s %d %d %ld %ld %.4f\n", d.Name.c_str(), pages, compared,
                  ours, theirs, ratio);
    report << line;
    if (compared) {
      EXPECT_NEAR(ratio, 1.0, 0.05) << line;
    }
  }
}

}  // namespace
