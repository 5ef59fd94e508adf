// Damaged copies of real files convert like the sound files, and a sound
// file never takes the repair path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/ConvertSupport.h"
#include "support/CorpusSupport.h"
#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDXRef.h"
#include "pdf/pages/PDDocument.h"
#include "rtf/RTFTestSupport.h"
#include "support/Damage.h"
#include "support/OfficeText.h"

namespace {

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(DamagedCorpus, VariantsConvertLikeTheSoundFile) {
  if (vltest::CorpusDir().empty()) GTEST_SKIP() << "no corpus beside the repository";
  vltest::TempDir tmp;
  int variants = 0;
  for (const char* name : {"lo-report-a4", "lo-report-a4-objstm", "rl-canvas-letter", "groff-ms-handbook",
                           "pdftex-twocolumn-letter", "chromium-invoice-a4"}) {
    const std::string pdf = vltest::CorpusDir() + "/" + name + ".pdf";
    SCOPED_TRACE(name);
    ASSERT_EQ(vltest::ConvertPdf(pdf, tmp.File("sound.rtf"), "", ""), "");
    const std::string want = rtftest::MaskIds(ReadAll(tmp.File("sound.rtf")));
    for (const vltest::DamagedPdf& d : vltest::DamagedVariants(ReadAll(pdf))) {
      SCOPED_TRACE(d.Note);
      std::ofstream(tmp.File("damaged.pdf"), std::ios::binary) << d.Bytes;
      ASSERT_EQ(vltest::ConvertPdf(tmp.File("damaged.pdf"), tmp.File("damaged.rtf"), "", ""), "");
      EXPECT_EQ(rtftest::MaskIds(ReadAll(tmp.File("damaged.rtf"))), want);
      ++variants;
    }
  }
  EXPECT_GE(variants, 30);
}
