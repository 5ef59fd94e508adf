// pdf2rtf tells what it repaired or skipped: a count per kind, each item
// with -v, nothing with -q.
#include <gtest/gtest.h>

#include <fstream>

#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

const char* kFont = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

}  // namespace

TEST(Pdf2rtfWarnings, RepairsAndSkipsAreReportedAsTheOptionsSay) {
  vltest::TempDir tmp;
  const std::string sound = vltest::PdfBuilder::SimpleDocument({"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"}, kFont);
  std::ofstream(tmp.File("in.pdf"), std::ios::binary) << sound.substr(0, sound.rfind("xref"));
  // Two pages whose content is in a filter nobody knows (read as stored).
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, std::string("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] /Resources ") +
                     kFont + " >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
      .Stream(4, "/Filter /Bogus", "BT /F1 12 Tf 72 700 Td (One) Tj ET")
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>")
      .Stream(6, "/Filter /Bogus", "BT /F1 12 Tf 72 700 Td (Two) Tj ET")
      .Trailer("/Root 1 0 R");
  std::ofstream(tmp.File("bogus.pdf"), std::ios::binary) << b.Build();
  struct Case {
    const char* File;
    std::vector<std::string> Options;
    std::vector<std::string> Want;  // lines of stderr that mention the file, in order
  } cases[] = {
      {"in.pdf", {}, {"in.pdf: warning: 1 damaged cross-reference rebuilt"}},
      {"in.pdf", {"-v"}, {"in.pdf: damaged cross-reference rebuilt"}},
      {"in.pdf", {"-q"}, {}},
      {"bogus.pdf", {}, {"bogus.pdf: warning: 2 streams in an unknown filter kept as stored"}},
      {"bogus.pdf",
       {"-v"},
       {"bogus.pdf: page 1: streams in an unknown filter kept as stored: Bogus",
        "bogus.pdf: page 2: streams in an unknown filter kept as stored: Bogus"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VL_TOOL_PATH};
    argv.insert(argv.end(), c.Options.begin(), c.Options.end());
    argv.insert(argv.end(), {tmp.File(c.File), tmp.File("out.rtf")});
    const vltest::ProgramResult r = vltest::RunProgram(argv, 60);
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> got;
    for (size_t at = 0, end; (end = r.Err.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = r.Err.substr(at, end - at);
      const size_t name = line.find(c.File);
      // The note naming the output is not a warning.
      if (name != std::string::npos && line.find(" -> ") == std::string::npos) got.push_back(line.substr(name));
    }
    EXPECT_EQ(got, c.Want) << c.File << (c.Options.empty() ? "" : " " + c.Options[0]);
  }
}
