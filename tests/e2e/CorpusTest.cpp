// Converts every document of the shared corpus with the real converter, has
// LibreOffice read each RTF back, and checks that the words come back in
// reading order, and its tables as tables (LibreOffice's flat ODT against
// the tables of the expected text); pandoc and AbiWord read the same words. The floors are what the output reaches
// today, so a regression fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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
// is Type3 text, which the extractor never gets. LibreOffice's text export
// leaves page headers and footers out, so the running heads and feet, which
// go there, are missing from the text read here (they are in AbiWord's text
// and on the laid-out pages).
const std::map<std::string, Floor>& Floors() {
  static const std::map<std::string, Floor> floors = {
      {"cairo-svg-poster", {0.97, 0.94, 2, 20}},
      {"chromium-article-letter", {0.98, 0.98}},
      {"chromium-article-letter-qdf", {0.98, 0.98}},
      {"chromium-invoice-a4", {0.94, 0.92, 3, 42}},
      {"chromium-invoice-a4-aes128", {0.94, 0.92, 3, 42}},
      {"groff-ms-handbook", {0.97, 0.97}},
      {"groff-ms-handbook-rc4-40", {0.97, 0.97}},
      {"groff-tbl-ps2pdf", {0.98, 0.97, 3, 48}},
      {"gs-redistilled-letter", {0.94, 0.94, 1, 12}},
      {"lo-columns-letter", {0.97, 0.70}},
      {"lo-columns-letter-rc4-128-secret", {0.97, 0.70}},
      {"lo-images-pagesizes", {0.96, 0.96, 1, 30}},
      {"lo-long-200pages", {0.96, 0.96}},
      {"lo-report-a4", {0.97, 0.97}},
      {"lo-report-a4-objstm", {0.97, 0.97}},
      {"lo-tables-multilingual", {0.98, 0.97, 2, 39}},
      {"lualatex-multilingual-a4", {0.99, 0.99, 1, 24}},
      {"pdftex-twocolumn-letter", {0.98, 0.94, 2, 32}},
      {"pdftex-twocolumn-letter-rc4-128", {0.98, 0.94, 2, 32}},
      {"pdftex-type3-bitmap-a5", {0.00, 0.00}},
      {"rl-canvas-letter", {0.88, 0.84, 1, 15}},
      {"rl-canvas-letter-incremental", {0.89, 0.84, 1, 15}},
      {"rl-dense-page", {0.99, 0.99}},
      {"rl-platypus-report", {0.95, 0.95, 2, 84}},
      {"rl-platypus-report-linearized", {0.95, 0.95, 2, 84}},
      {"rl-scan-rotate-sizes", {0.99, 0.99, 1, 25}},
  };
  return floors;
}
constexpr Floor kMeanFloor = {0.93, 0.89};
// Of the corpus's 27 tables and 544 cells.
constexpr int kTablesFloor = 27, kCellsFloor = 544;

// LibreOffice's text of a list item starts with its label ("    1. Item",
// "    \u2022  Item"); AbiWord's text export leaves list labels out, so they
// are taken off before the two are compared.
std::string WithoutListLabels(const std::string& Text) {
  std::string out;
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(at, end - at);
    const size_t label = line.find_first_not_of(' ');
    if (label != std::string::npos && label > 0) {
      const size_t after = line.find(' ', label);
      if (after != std::string::npos && after - label <= 4) line.erase(label, after - label);
    }
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

// What a reader needs of the file to read it at all, checked byte by byte:
// balanced groups, 7-bit text (CR and LF aside) and column sections whose
// columns are each a few words wide, with gaps not negative, adding up to
// the text width of their page. Returns the first fault, empty when none.
std::string RtfFault(const std::string& Rtf) {
  long depth = 0;
  for (size_t i = 0; i < Rtf.size(); ++i) {
    const auto c = static_cast<unsigned char>(Rtf[i]);
    if (!((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n'))
      return "byte " + std::to_string(c) + " at " + std::to_string(i);
    if (c == '\\') {
      ++i;  // an escaped brace or backslash, or the first letter of a word
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return "a group closed twice at " + std::to_string(i);
  }
  if (depth != 0) return std::to_string(depth) + " groups left open";
  // \paperwW ... \sectd\sbknone{\colsN (\colnoI\colsrS\colwW\marglsxnL\margrsxnR)...
  const std::regex section(R"(\\paperw(\d+)\\paperh\d+\\sectd\\sbknone\{\\cols(\d+)((?:\\colno\d+\\colsr-?\d+\\colw-?\d+\\marglsxn\d+\\margrsxn\d+)*))");
  const std::regex column(R"(\\colno\d+\\colsr(-?\d+)\\colw(-?\d+)\\marglsxn(\d+)\\margrsxn(\d+))");
  for (auto it = std::sregex_iterator(Rtf.begin(), Rtf.end(), section); it != std::sregex_iterator(); ++it) {
    const long width = std::stol((*it)[1]);
    const long count = std::stol((*it)[2]);
    const std::string columns = (*it)[3];
    long sum = 0, seen = 0, margins = 0;
    for (auto c = std::sregex_iterator(columns.begin(), columns.end(), column); c != std::sregex_iterator(); ++c) {
      const long spacing = std::stol((*c)[1]), w = std::stol((*c)[2]);
      if (w < 54 * 20 || spacing < 0) return "column " + (*c).str() + " in " + (*it).str();
      sum += w + spacing;
      margins = std::stol((*c)[3]) + std::stol((*c)[4]);
      ++seen;
    }
    if (count > 1 && seen != count) return "columns missing in " + (*it).str();
    // Each length is rounded to a twip on its own.
    if (count > 1 && std::labs(sum - (width - margins)) > 2 * count + 2) return "widths off in " + (*it).str();
  }
  return "";
}

}  // namespace

TEST(EndToEnd, CorpusRTFIsSevenBitBalancedWithSaneColumns) {
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "no corpus at ../shared/corpus";
  vltest::TempDir tmp;
  for (const vltest::CorpusDoc& d : docs) {
    const std::string rtf = tmp.File(d.Name + ".rtf");
    ASSERT_EQ(vltest::ConvertPdf(d.Pdf, rtf, "", d.Password), "") << d.Name;
    EXPECT_EQ(RtfFault(vltest::ReadWholeFile(rtf)), "") << d.Name;
  }
}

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

  // pandoc, a reader of its own, keeps LibreOffice's words (its plain text
  // leaves page headers and footers out as well).
  if (vltest::RunProgram({"pandoc", "--version"}, 60).Status != 0) {
    std::printf("pandoc is not installed; its reading was skipped\n");
  } else {
    std::vector<std::pair<std::string, std::string>> pandocPairs;
    std::vector<std::string> pandocNames;
    for (size_t i = 0; i < converted.size(); ++i) {
      if (!texts[i]) continue;
      const std::string& name = converted[i]->Name;
      const std::string txt = tmp.File(name + ".pandoc");
      const vltest::ProgramResult r =
          vltest::RunProgram({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", "-o", txt, rtfs[i]}, 300);
      EXPECT_EQ(r.Status, 0) << name << ": " << r.Err;
      if (!std::filesystem::exists(txt)) std::ofstream(txt, std::ios::binary).flush();
      pandocPairs.emplace_back(tmp.File(name + ".txt"), txt);
      pandocNames.push_back(name);
    }
    const auto pandocScores = vltest::ScoreWords(pandocPairs);
    ASSERT_TRUE(pandocScores.has_value());
    for (size_t i = 0; i < pandocNames.size(); ++i) {
      std::printf("%-40s pandoc recall %.4f\n", pandocNames[i].c_str(), (*pandocScores)[i].Recall);
      EXPECT_GE((*pandocScores)[i].Recall, 0.99) << pandocNames[i];
    }
  }

  // A second reader gets the same words: AbiWord's text against
  // LibreOffice's (list labels aside, which AbiWord's text export leaves
  // out; AbiWord also gives the page headers and footers, which LibreOffice's
  // does not, and extra words do not count).
  if (vltest::RunProgram({"abiword", "--version"}, 60).Status != 0) {
    std::printf("abiword is not installed; the second reader was skipped\n");
    return;
  }
  const std::string abiDir = tmp.File("abiword");
  std::filesystem::create_directories(abiDir);
  std::vector<std::string> argv = {"abiword", "--to=txt"};
  std::vector<std::pair<std::string, std::string>> abiPairs;
  std::vector<std::string> names;
  for (size_t i = 0; i < converted.size(); ++i) {
    if (!texts[i]) continue;
    const std::string& name = converted[i]->Name;
    const std::string copy = abiDir + "/" + name + ".rtf";
    std::filesystem::copy_file(rtfs[i], copy);
    argv.push_back(copy);
    const std::string office = abiDir + "/" + name + ".office";
    std::ofstream(office, std::ios::binary) << WithoutListLabels(*texts[i]);
    abiPairs.emplace_back(office, abiDir + "/" + name + ".txt");
    names.push_back(name);
  }
  const vltest::ProgramResult abi = vltest::RunProgram(argv, 600);
  EXPECT_EQ(abi.Status, 0) << abi.Err;
  for (const auto& [office, txt] : abiPairs)
    if (!std::filesystem::exists(txt)) std::ofstream(txt, std::ios::binary).flush();
  const auto abiScores = vltest::ScoreWords(abiPairs);
  ASSERT_TRUE(abiScores.has_value());
  for (size_t i = 0; i < names.size(); ++i) {
    std::printf("%-40s abiword recall %.4f\n", names[i].c_str(), (*abiScores)[i].Recall);
    EXPECT_GE((*abiScores)[i].Recall, 0.99) << names[i];
  }
}
