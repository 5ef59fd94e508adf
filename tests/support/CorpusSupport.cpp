/*
 * Finds the corpus folder beside the sources and describes its PDFs. CorpusDocs walks a folder,
 * builds a CorpusDoc for each .pdf through CorpusDocOf and keeps only those with an expected text,
 * sorted by name. CorpusDocOf derives the sibling file paths from the PDF's stem and pulls the
 * password, the encryption flag and the page count out of NAME.json with regular expressions.
 */
#include "support/CorpusSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace vltest {

std::string CorpusDir() {
  const std::string dir = VL_SOURCE_DIR "/../shared/corpus";
  return fs::is_directory(dir) ? dir : std::string();
}

CorpusDoc CorpusDocOf(const std::string& Pdf) {
  CorpusDoc d;
  const fs::path path(Pdf);
  d.Name = path.stem().string();
  d.Pdf = Pdf;
  d.Expected = (path.parent_path() / (d.Name + ".expected.txt")).string();
  // The descriptions are small flat JSON objects; three fields are needed.
  std::ifstream in(path.parent_path() / (d.Name + ".json"), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string json = ss.str();
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"password\"\\s*:\\s*\"([^\"]*)\"")))
    d.Password = m[1];
  // Only an encryption key whose value is a string counts.
  d.Encrypted = std::regex_search(json, std::regex("\"encryption\"\\s*:\\s*\""));
  if (std::regex_search(json, m, std::regex("\"pages\"\\s*:\\s*([0-9]+)")))
    d.Pages = std::stoi(m[1]);
  return d;
}

std::vector<CorpusDoc> CorpusDocs(const std::string& Dir) {
  std::vector<CorpusDoc> docs;
  if (Dir.empty() || !fs::is_directory(Dir)) return docs;
  for (const fs::directory_entry& e : fs::directory_iterator(Dir)) {
    if (e.path().extension() != ".pdf") continue;
    CorpusDoc d = CorpusDocOf(e.path().string());
    if (fs::exists(d.Expected)) docs.push_back(std::move(d));
  }
  // Directory order is unspecified; sorting by name makes runs repeatable.
  std::sort(docs.begin(), docs.end(),
            [](const CorpusDoc& a, const CorpusDoc& b) { return a.Name < b.Name; });
  return docs;
}

}  // namespace vltest
