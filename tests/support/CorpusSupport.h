// The shared corpus of real PDFs beside the repository: where it is, which
// documents it holds and what each document's description (NAME.json) says.
// The tests, benchmarks and fuzz seeds all find it here.
#pragma once

#include <string>
#include <vector>

namespace vltest {

struct CorpusDoc {
  std::string Name;      // base name, e.g. lo-report-a4
  std::string Pdf;       // path of NAME.pdf
  std::string Expected;  // path of NAME.expected.txt
  std::string Password;  // user password from NAME.json, empty for none
  bool Encrypted = false;  // NAME.json names an encryption
  int Pages = 0;         // page count from NAME.json
};

// Corpus folder beside the repository, empty when it is absent.
std::string CorpusDir();

// Every PDF of the corpus (or of another folder laid out like it) that has
// an expected text, sorted by name.
std::vector<CorpusDoc> CorpusDocs(const std::string& Dir = CorpusDir());

// The description of one PDF of the corpus (path of NAME.pdf).
CorpusDoc CorpusDocOf(const std::string& Pdf);

}  // namespace vltest
