// The pictures of the corpus where LibreOffice shows them: each image of a
// source page (its box from pdftohtml -xml) has a picture on the same page
// of LibreOffice's rendering of our RTF, within 5 % of the page's size.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "e2e/ConvertSupport.h"
#include "pdf/filters/ImageFixtures.h"
#include "support/CorpusSupport.h"
#include "support/OfficeText.h"

namespace {

// One image's box as pdftohtml's XML gives it, paired with the width and height of the page it was
// found on, so that tolerances can be taken from that page.
struct Box {
  int Page;
  double PageW, PageH, Top, Left, Width, Height;
};

// The images pdftohtml finds, with their pages' sizes.
std::vector<Box> ImageBoxes(const std::string& Pdf, const std::string& Prefix) {
  // pdftohtml prints its XML to stdout; Prefix only names where its image files go.
  auto run = vltest::RunProgram({"pdftohtml", "-xml", "-q", "-stdout", Pdf, Prefix}, 120);
  std::vector<Box> out;
  // Height is captured before width, as the attributes stand in the tag, so m[2] is height and
  // m[3] is width.
  static const std::regex page(R"re(<page number="(\d+)"[^>]*height="(\d+)" width="(\d+)")re");
  static const std::regex image(R"re(<image top="(-?\d+)" left="(-?\d+)" width="(\d+)" height="(\d+)")re");
  // These hold the last page line's values: each image takes the page read before it, and an image
  // before any page gets page 0 and size 0.
  int number = 0;
  double w = 0, h = 0;
  std::smatch m;
  std::istringstream in(run.Out);
  std::string line;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, page)) {
      number = std::stoi(m[1]);
      h = std::stod(m[2]);
      w = std::stod(m[3]);
    } else if (std::regex_search(line, m, image)) {
      out.push_back({number, w, h, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
  }
  return out;
}

TEST(PicturesTest, PicturesStandWhereTheSourceShowsThem) {
  if (vltest::CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  if (!vltest::HaveOffice() || !vltest::HaveTool("pdftohtml")) GTEST_SKIP() << "LibreOffice or pdftohtml missing";
  vltest::TempDir dir;
  std::vector<vltest::CorpusDoc> docs;
  std::vector<std::string> rtfs;
  for (const auto& doc : vltest::CorpusDocs()) {
    // The first run, with the probe prefix, only keeps out documents in which pdftohtml finds no
    // image.
    if (doc.Encrypted || ImageBoxes(doc.Pdf, dir.File("probe")).empty()) continue;
    const std::string rtf = dir.File(doc.Name + ".rtf");
    ASSERT_EQ(vltest::ConvertPdf(doc.Pdf, rtf, "", ""), "") << doc.Name;
    docs.push_back(doc);
    rtfs.push_back(rtf);
  }
  ASSERT_FALSE(docs.empty());
  // One call renders every RTF; rendered[i] belongs to docs[i].
  auto rendered = vltest::OfficeConvert(rtfs, "pdf", dir.Path());
  int checked = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    ASSERT_TRUE(rendered[i]) << docs[i].Name;
    const auto source = ImageBoxes(docs[i].Pdf, dir.File("s"));
    const auto ours = ImageBoxes(*rendered[i], dir.File("r"));
    for (const Box& s : source) {
      // Images under 8 on a side are not checked and not counted.
      if (s.Width < 8 || s.Height < 8) continue;
      bool found = false;
      for (const Box& r : ours) {
        // Every edge must lie within 5 % of the source page's size: on a page 900 wide and 1200
        // high, within 45 across and 60 down.
        const double tw = 0.05 * s.PageW, th = 0.05 * s.PageH;
        found = found || (r.Page == s.Page && std::fabs(r.Left - s.Left) <= tw && std::fabs(r.Top - s.Top) <= th &&
                          std::fabs(r.Left + r.Width - s.Left - s.Width) <= tw &&
                          std::fabs(r.Top + r.Height - s.Top - s.Height) <= th);
      }
      EXPECT_TRUE(found) << docs[i].Name << " page " << s.Page << " image at " << s.Left << "," << s.Top << " "
                         << s.Width << "x" << s.Height;
      ++checked;
    }
  }
  // Fails if every image was too small to check.
  EXPECT_GT(checked, 0);
}

}  // namespace
