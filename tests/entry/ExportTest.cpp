// The exported call: what it converts, what it refuses, where the file goes,
// and that the shared library exports it alone.
#include "entry/vlExport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace fs = std::filesystem;

namespace {

// Kept in a function-local static built on the first call, so every case writes and compares
// against the same bytes.
const std::string& ThreePages() {
  static const std::string pdf = vltest::PdfBuilder::SimpleDocument(
      {"BT /F1 12 Tf 72 700 Td (One) Tj ET", "BT /F1 12 Tf 72 700 Td (Two) Tj ET",
       "BT /F1 12 Tf 72 700 Td (Three) Tj ET"},
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  return pdf;
}

// A sorted set of every non-directory entry, relative to dir, so comparison ignores walk order;
// link.pdf counts because is_directory follows the link.
std::set<std::string> FilesUnder(const std::string& dir) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), dir).string());
  return files;
}

// A file that cannot be opened reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

TEST(Export, ResultsForRangesAndOutputs) {
  // "out" gains ".rtf", a folder output gets the input's stem plus ".rtf", and an output reaching
  // the input directly, via adir/.. or via the link is refused, as are malformed, reversed or
  // past-the-end ranges.
  struct Case {
    const char* output;   // relative to a folder holding in.pdf, adir/ and link.pdf -> in.pdf
    const char* range;
    int32_t result;
    const char* written;  // the new file, "" for none
  } cases[] = {
      {"out.rtf", "", VL_CONVERT_OK, "out.rtf"},
      {"out", "2", VL_CONVERT_OK, "out.rtf"},
      {"out.rtf", "1-", VL_CONVERT_OK, "out.rtf"},
      {"out.rtf", "-2", VL_CONVERT_OK, "out.rtf"},
      {"out.rtf", "3,1 2", VL_CONVERT_OK, "out.rtf"},
      {"out.rtf", "abc", VL_CONVERT_FAILED, ""},
      {"out.rtf", "0", VL_CONVERT_FAILED, ""},
      {"out.rtf", "5-3", VL_CONVERT_FAILED, ""},
      {"out.rtf", "3-1", VL_CONVERT_FAILED, ""},
      {"out.rtf", "1,,x", VL_CONVERT_FAILED, ""},
      {"out.rtf", "9", VL_CONVERT_FAILED, ""},
      {"out.rtf", "4-", VL_CONVERT_FAILED, ""},
      {"in.pdf", "", VL_CONVERT_FAILED, ""},
      {"./adir/../in.pdf", "", VL_CONVERT_FAILED, ""},
      {"link.pdf", "", VL_CONVERT_FAILED, ""},
      {"adir", "", VL_CONVERT_OK, "adir/in.rtf"},
      {"adir/", "1", VL_CONVERT_OK, "adir/in.rtf"},
      {"nodir/", "", VL_CONVERT_FAILED, ""},
  };
  for (const Case& c : cases) {
    // A fresh folder per case keeps one case's output out of another's snapshot.
    vltest::TempDir dir;
    const std::string input = dir.File("in.pdf");
    std::ofstream(input, std::ios::binary) << ThreePages();
    fs::create_directory(dir.File("adir"));
    fs::create_symlink("in.pdf", dir.File("link.pdf"));
    // Taken after setup, so want differs from it only by the file the call should create.
    const std::set<std::string> before = FilesUnder(dir.Path());
    const std::string outputName = dir.File(c.output);
    // The call takes each argument as a pointer to a C string pointer, hence the addresses of
    // these locals.
    const char* in = input.c_str();
    const char* out = outputName.c_str();
    const char* range = c.range;
    EXPECT_EQ(VelmoraPDFtoRTF(&in, &out, &range), c.result) << c.output << " '" << c.range << "'";
    std::set<std::string> want = before;
    if (*c.written) want.insert(c.written);
    EXPECT_EQ(FilesUnder(dir.Path()), want) << c.output << " '" << c.range << "'";
    // The input must stay byte-identical, even when the output was aimed at it.
    EXPECT_EQ(Read(input), ThreePages()) << c.output;
  }
}

// A missing input and all-null argument pointers both fail and leave no output file.
TEST(Export, MissingInputAndNullArguments) {
  const char* in = "/nonexistent/input.pdf";
  vltest::TempDir dir;
  const std::string outName = dir.File("never.rtf");
  const char* out = outName.c_str();
  const char* range = "";
  EXPECT_EQ(VelmoraPDFtoRTF(&in, &out, &range), VL_CONVERT_FAILED);
  EXPECT_EQ(VelmoraPDFtoRTF(nullptr, nullptr, nullptr), VL_CONVERT_FAILED);
  EXPECT_FALSE(fs::exists(outName));
}

TEST(Export, SharedLibraryExportsOneSymbol) {
  // nm -D --defined-only lists defined dynamic symbols; the last space-separated field of each
  // line is the name.
  FILE* p = popen("nm -D --defined-only " VL_SHARED_LIB_PATH, "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    std::string name = s.substr(s.find_last_of(' ') + 1);
    name.erase(name.find_last_not_of("\n") + 1);
    symbols.push_back(name);
  }
  pclose(p);
  // Exact equality, so any further exported symbol fails.
  EXPECT_EQ(symbols, std::vector<std::string>{"VelmoraPDFtoRTF"});
}
