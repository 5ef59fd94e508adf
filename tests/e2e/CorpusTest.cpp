// Converts every document of the shared corpus with the real converter, has
// LibreOffice read each RTF back, and checks that the words come back in
// reading order, and its tables as tables (LibreOffice's flat ODT against
// the tables of the expected text). The floors are what the output reaches
// today, so a regression fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/CorpusSupport.h"
#include "e2e/ConvertSupport.h"
#include "support/OfficeText.h"

namespace {

struct Floor {
  double Recall, Order;
  // Tables and cells of the expected text that come back as tables.
  int Tables = 0, Cells = 0;
};

// Per-document floors, a little below what the output measures. The zero
// is Type3 text, which the extractor never gets.
const std::map<std::string, Floor>& Floors() {
  static const std::map<std::string, Floor> floors = {
      {"cairo-svg-poster", {0.95, 0.95, 2, 20}},
      {"chromium-article-letter", {0.98, 0.98}},
      {"chromium-article-letter-qdf", {0.98, 0.98}},
      {"chromium-invoice-a4", {0.98, 0.98, 3, 42}},
      {"chromium-invoice-a4-aes128", {0.98, 0.98, 3, 42}},
      {"groff-ms-handbook", {0.98, 0.98}},
      {"groff-ms-handbook-rc4-40", {0.98, 0.98}},
      {"groff-tbl-ps2pdf", {0.98, 0.98, 3, 48}},
      {"gs-redistilled-letter", {0.96, 0.96, 1, 12}},
      {"lo-columns-letter", {0.99, 0.71}},
      {"lo-columns-letter-rc4-128-secret", {0.99, 0.71}},
      {"lo-images-pagesizes", {0.99, 0.98, 1, 30}},
      {"lo-long-200pages", {0.99, 0.98}},
      {"lo-report-a4", {0.99, 0.98}},
      {"lo-report-a4-objstm", {0.99, 0.98}},
      {"lo-tables-multilingual", {0.99, 0.99, 2, 39}},
      {"lualatex-multilingual-a4", {0.99, 0.99, 1, 24}},
      {"pdftex-twocolumn-letter", {0.98, 0.93, 2, 32}},
      {"pdftex-twocolumn-letter-rc4-128", {0.98, 0.93, 2, 32}},
      {"pdftex-type3-bitmap-a5", {0.00, 0.00}},
      {"rl-canvas-letter", {0.89, 0.89, 1, 15}},
      {"rl-canvas-letter-incremental", {0.90, 0.90, 1, 15}},
      {"rl-dense-page", {0.99, 0.99}},
      {"rl-platypus-report", {0.98, 0.98, 2, 84}},
      {"rl-platypus-report-linearized", {0.98, 0.98, 2, 84}},
      {"rl-scan-rotate-sizes", {0.99, 0.99, 1, 25}},
  };
  return floors;
}
constexpr Floor kMeanFloor = {0.94, 0.91};
// Of the corpus's 27 tables and 544 cells.
constexpr int kTablesFloor = 27, kCellsFloor = 544;

}  // namespace

TEST(EndToEnd, CorpusWordsComeBackInReadingOrder) {
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "no corpus at ../shared/corpus";
  if (!vltest::HaveOffice()) GTEST_SKIP() << "soffice is not installed";
  if (vltest::SharedToolsDir().empty()) GTEST_SKIP() << "no word scorer at ../shared/tools";

  vltest::TempDir tmp;
  std::vector<std::string> rtfs;
  std::vector<const vltest::CorpusDoc*> converted;
  for (const vltest::CorpusDoc& d : docs) {
    const std::string rtf = tmp.File(d.Name + ".rtf");
    const std::string error = vltest::ConvertPdf(d.Pdf, rtf, "", d.Password);
    EXPECT_EQ(error, "") << d.Name;
    if (!error.empty()) continue;
    rtfs.push_back(rtf);
    converted.push_back(&d);
  }
  const auto texts = vltest::OfficeReadText(rtfs, tmp.Path());
  const auto flat = vltest::OfficeConvert(rtfs, "fodt", tmp.Path());
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i < texts.size(); ++i) {
    // A run that selected no page writes no file; its text is empty.
    const std::string txt = tmp.File(converted[i]->Name + ".txt");
    if (!texts[i]) std::ofstream(txt, std::ios::binary).flush();
    pairs.emplace_back(converted[i]->Expected, txt);
  }
  const auto scores = vltest::ScoreWords(pairs);
  ASSERT_TRUE(scores.has_value()) << "the word scorer did not run";
  std::vector<std::pair<std::string, std::string>> tablePairs;
  for (size_t i = 0; i < flat.size(); ++i) {
    const std::string fodt = tmp.File(converted[i]->Name + ".fodt");
    if (!flat[i]) std::ofstream(fodt, std::ios::binary).flush();
    tablePairs.emplace_back(converted[i]->Expected, fodt);
  }
  const auto tables = vltest::ScoreTables(tablePairs);
  ASSERT_TRUE(tables.has_value()) << "the structure scorer did not run";
  int tablesKept = 0, cellsKept = 0;

  double recall = 0, order = 0;
  for (size_t i = 0; i < converted.size(); ++i) {
    const std::string& name = converted[i]->Name;
    const auto it = Floors().find(name);
    ASSERT_NE(it, Floors().end()) << name << " has no floor";
    const Floor floor = it->second;
    const vltest::WordScore& s = (*scores)[i];
    const vltest::TableScore& t = (*tables)[i];
    std::printf("%-40s recall %.4f order %.4f tables %d/%d cells %d/%d\n", name.c_str(), s.Recall, s.Order,
                t.TablesKept, t.Tables, t.CellsKept, t.Cells);
    EXPECT_GE(s.Recall, floor.Recall) << name;
    EXPECT_GE(s.Order, floor.Order) << name;
    EXPECT_GE(t.TablesKept, floor.Tables) << name;
    EXPECT_GE(t.CellsKept, floor.Cells) << name;
    tablesKept += t.TablesKept;
    cellsKept += t.CellsKept;
    recall += s.Recall;
    order += s.Order;
  }
  // Every document counts in the mean; one that failed counts as zero.
  recall /= static_cast<double>(docs.size());
  order /= static_cast<double>(docs.size());
  std::printf("mean of %zu: recall %.4f order %.4f\n", docs.size(), recall, order);
  EXPECT_GE(recall, kMeanFloor.Recall);
  EXPECT_GE(order, kMeanFloor.Order);
  std::printf("tables %d cells %d\n", tablesKept, cellsKept);
  EXPECT_GE(tablesKept, kTablesFloor);
  EXPECT_GE(cellsKept, kCellsFloor);
}
