// The formatter in front of the RTF writer: the RTF text of laid-out pages,
// and the same file read back by an office suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "formatter/FormatterTestSupport.h"
#include "rtf/vlRTFDoc.h"
#include "support/OfficeText.h"

using namespace fmtest;

namespace {

const TFont kBody = MakeFont("Times New Roman", 11);

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Page 1: a heading, two columns, then full-width text; page 2: a list and
// a line with a copyright sign and a superscript.
std::vector<GlyphScript> Pages() {
  std::vector<GlyphScript> pages(2);
  GlyphScript& a = pages[0];
  a.Words(72, 120, "Quarterly Harvest Review", MakeFont("Arial", 16, true));
  for (int i = 0; i < 4; ++i) {
    a.Words(72, 150 + 13 * i, "western field row " + std::to_string(i + 1), kBody);
    a.Words(322, 150 + 13 * i, "eastern field row " + std::to_string(i + 1), kBody);
  }
  a.Words(72, 230, "The quick brown fox jumps over the lazy dog while the farmer watches from the porch and",
          kBody, 540);
  a.Words(72, 243, "the sun sets slowly behind the hills.", kBody);
  GlyphScript& b = pages[1];
  const char* items[] = {"1. Plough the soil", "2. Sow the seeds", "3. Bring in the harvest"};
  for (int i = 0; i < 3; ++i) b.Words(72, 130 + 14 * i, items[i], kBody);
  double x = b.Show(72, 202, "\u00A9", MakeFont("Times New Roman", 16));
  b.Words(x + 2, 200, "2024 Velmora Farms", kBody);
  x = b.Words(72, 240, "Yield rose by 10", kBody);
  x = b.Show(x + 0.3, 236, "3", MakeFont("Times New Roman", 7));
  b.Words(x, 240, " tonnes.", kBody);
  return pages;
}

std::string ConvertToRTF(const std::string& Path, TvlFormattingMode Mode,
                        const std::vector<GlyphScript>& pages = Pages()) {
  TvlRTFDoc doc;
  doc.SetFileName(Path);
  TvlFormatter f(&doc);
  f.SetFormattingMode(Mode);
  for (size_t i = 0; i < pages.size(); ++i) pages[i].RunPage(f, i == 0);
  f.EndDoc();
  return ReadFile(Path);
}

// The RTF of Pages, written to a file of a temporary folder.
std::string RtfOf(const std::vector<GlyphScript>& Pages) {
  vltest::TempDir dir;
  return ConvertToRTF(dir.File("out.rtf"), fmFormatted, Pages);
}

// What the paragraph holding Word says of itself before Word: its
// properties and the text ahead of Word; empty when Word is absent.
std::string PropertiesBefore(const std::string& Rtf, const std::string& Word) {
  const size_t at = Rtf.find(Word);
  if (at == std::string::npos) return {};
  const size_t para = Rtf.rfind("\\pard", at);
  return para == std::string::npos ? std::string() : Rtf.substr(para, at - para);
}

}  // namespace

TEST(FormatterRTF, PagesBecomeSectionsColumnsParagraphsAndLists) {
  auto dir = std::filesystem::temp_directory_path() / ("vl_fmt_rtf_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string formatted = (dir / "formatted.rtf").string();
  std::string tabs = (dir / "tabs.rtf").string();
  std::string rtf = ConvertToRTF(formatted, fmFormatted);
  std::string rtfTabs = ConvertToRTF(tabs, fmFormattedWithTabs);

  struct Case {
    const std::string* Text;
    const char* Word;
    bool Present;
  } cases[] = {
      {&rtf, "\\cols2", true},     {&rtf, "\\column", true},   {&rtf, "\\qj", true},
      {&rtf, "\\ls", true},        {&rtf, "\\u169\\'3f", true},
      {&rtfTabs, "\\cols2", false}, {&rtfTabs, "\\tab", true},   {&rtfTabs, "\\tx", true},
  };
  for (auto& c : cases) EXPECT_EQ(c.Text->find(c.Word) != std::string::npos, c.Present) << c.Word;
  // The superscript stays in its sentence (a run may be cut where its
  // letter spacing changes).
  const std::regex words(R"(\\[a-z]+-?[0-9]* ?|[{}])");
  EXPECT_NE(std::regex_replace(rtf, words, "").find("Yield rose by 103 tonnes."), std::string::npos);

  if (!vltest::HaveOffice()) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "LibreOffice is not installed; the read-back part was skipped";
  }
  auto texts = vltest::OfficeReadText({formatted, tabs}, (dir / "out").string());
  ASSERT_EQ(texts.size(), 2u);
  const char* expected[] = {"Quarterly Harvest Review", "western field row 1", "eastern field row 4",
                            "The quick brown fox", "Plough the soil",
                            // the list's markers survive in the reader
                            "3.", "Bring in the harvest",
                            "\u00A9", "2024 Velmora Farms", "Yield rose by 103 tonnes."};
  for (auto& t : texts) {
    ASSERT_TRUE(t.has_value());
    size_t at = 0;
    for (const char* e : expected) {
      size_t found = t->find(e, at);
      EXPECT_NE(found, std::string::npos) << e << "\n" << *t;
      if (found != std::string::npos) at = found;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(FormatterRTF, TextFlushWithTheRightEdgeStandsAtARightAlignedStop) {
  // A running line: a title, a date after a gap, a page number flush with
  // the text's right edge (the right margin). The number's stop aligns its right end, so a
  // reader's wider font cannot carry it past the edge onto a line of its
  // own; the date keeps a stop at its start.
  std::vector<GlyphScript> pages(1);
  GlyphScript& s = pages[0];
  s.Words(72, 120, "The quick brown fox jumps over the lazy dog while the farmer watches from the porch and",
          kBody, 576);
  s.Words(72, 133, "the sun sets slowly behind the hills.", kBody);
  s.Words(72, 160, "Harvest Review", kBody);
  s.Words(300, 160, "March 2024", kBody);
  s.Words(576 - GlyphScript::Width("Page 12", kBody), 160, "Page 12", kBody);
  const std::string rtf = RtfOf(pages);
  const std::string props = PropertiesBefore(rtf, "Harvest");
  ASSERT_FALSE(props.empty()) << rtf;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(props, m, std::regex("\\\\tx(\\d+)\\\\tqr\\\\tx(\\d+)"))) << props;
  EXPECT_NEAR(std::stoi(m[1]), (300 - 72) * 20, 60);
  EXPECT_NEAR(std::stoi(m[2]), (576 - 72) * 20, 60);
}

TEST(FormatterRTF, ContentsEntryLeadsToItsNumberWithDots) {
  std::vector<GlyphScript> pages(1);
  GlyphScript& s = pages[0];
  s.Words(72, 120, "Introduction to the system", kBody);
  s.Words(220, 120, "........................................................................", kBody);
  s.Words(576 - GlyphScript::Width("12", kBody), 120, "12", kBody);
  const std::string rtf = RtfOf(pages);
  const std::string props = PropertiesBefore(rtf, "Introduction");
  ASSERT_FALSE(props.empty()) << rtf;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(props, m, std::regex("\\\\tldot\\\\tqr\\\\tx(\\d+)"))) << props;
  EXPECT_NEAR(std::stoi(m[1]), (576 - 72) * 20, 60);
  EXPECT_EQ(rtf.find("....", rtf.find("Introduction")), std::string::npos);
}
