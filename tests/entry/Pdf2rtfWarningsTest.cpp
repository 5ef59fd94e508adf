// pdf2rtf tells what it repaired or skipped: a count per kind, each item
// with -v, nothing with -q.
#include <gtest/gtest.h>

#include <fstream>

#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

TEST(Pdf2rtfWarnings, RepairIsReportedAsTheOptionsSay) {
  vltest::TempDir tmp;
  const std::string sound = vltest::PdfBuilder::SimpleDocument(
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"},
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  std::ofstream(tmp.File("in.pdf"), std::ios::binary) << sound.substr(0, sound.rfind("xref"));
  struct Case {
    std::vector<std::string> Options;
    const char* Want;  // in stderr; "" for no warning at all
  } cases[] = {
      {{}, "in.pdf: warning: 1 damaged cross-reference rebuilt\n"},
      {{"-v"}, "in.pdf: damaged cross-reference rebuilt\n"},
      {{"-q"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VL_TOOL_PATH};
    argv.insert(argv.end(), c.Options.begin(), c.Options.end());
    argv.insert(argv.end(), {tmp.File("in.pdf"), tmp.File("out.rtf")});
    const vltest::ProgramResult r = vltest::RunProgram(argv, 60);
    EXPECT_EQ(r.Status, 0) << r.Err;
    if (*c.Want)
      EXPECT_NE(r.Err.find(c.Want), std::string::npos) << r.Err;
    else
      EXPECT_EQ(r.Err.find("damaged"), std::string::npos) << r.Err;
  }
}
