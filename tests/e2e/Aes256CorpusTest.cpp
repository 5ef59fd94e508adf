// AES-256 variants of corpus documents (revision 6 and, forced, revision 5)
// convert to the same document as the file they were made from, with the
// user password and with the owner password; a wrong password fails.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "e2e/ConvertSupport.h"
#include "support/CorpusSupport.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

// The RTF without the identifiers drawn at random for each run.
std::string Normalised(const std::string& Rtf) {
  static const std::regex ids("(templateid|listid|shplid|\\\\id)-?[0-9]+");
  return std::regex_replace(Rtf, ids, "$1");
}

}  // namespace

TEST(Aes256Corpus, VariantsConvertLikeTheirSource) {
  const std::string dir = vltest::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "the shared corpus is not beside the repository";
  if (!vltest::QpdfAvailable()) GTEST_SKIP() << "qpdf not installed";
  vltest::TempDir tmp;
  for (const char* name : {"lo-report-a4", "pdftex-twocolumn-letter", "rl-canvas-letter"}) {
    SCOPED_TRACE(name);
    const std::string source = dir + "/" + name + ".pdf";
    const std::string plainRtf = tmp.File(std::string(name) + ".rtf");
    ASSERT_EQ(vltest::ConvertPdf(source, plainRtf, "", ""), "");
    const std::string plain = Normalised(vltest::ReadWholeFile(plainRtf));
    const std::string pdf = vltest::ReadWholeFile(source);
    for (const bool r5 : {false, true}) {
      for (const char* user : {"", "user"}) {
        std::vector<std::string> args = {"--encrypt", user, "owner", "256"};
        if (r5) args.push_back("--force-R5");
        args.push_back("--");
        std::optional<std::string> enc = vltest::QpdfTransform(pdf, args);
        ASSERT_TRUE(enc);
        const std::string encPath = tmp.File("enc.pdf");
        std::ofstream(encPath, std::ios::binary) << *enc;
        for (const char* password : {user, "owner"}) {
          SCOPED_TRACE(std::string(r5 ? "R5 " : "R6 ") + "user '" + user + "' with '" + password + "'");
          const std::string rtf = tmp.File("enc.rtf");
          ASSERT_EQ(vltest::ConvertPdf(encPath, rtf, "", password), "");
          EXPECT_EQ(Normalised(vltest::ReadWholeFile(rtf)), plain);
        }
        if (*user) {
          EXPECT_EQ(vltest::ConvertPdf(encPath, tmp.File("bad.rtf"), "", "wrong"),
                    "Encrypted PDF: Password required for loading");
        }
      }
    }
  }
}
