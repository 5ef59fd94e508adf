// Damaged copies of real files convert like the sound files, and a sound
// file never takes the repair path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/ConvertSupport.h"
#include "pdf/core/PDModelException.h"
#include "rtf/RTFTestSupport.h"
#include "support/CorpusSupport.h"
#include "support/Damage.h"
#include "support/OfficeText.h"

namespace {

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Nothing in the sound files is repaired or skipped.
TEST(DamagedCorpus, SoundFilesWarnOfNothing) {
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "no corpus beside the repository";
  vltest::TempDir tmp;
  for (const vltest::CorpusDoc& doc : docs) {
    std::vector<std::string> warnings;
    EXPECT_EQ(vltest::ConvertPdf(doc.Pdf, tmp.File("sound.rtf"), "", doc.Password, &warnings), "") << doc.Name;
    EXPECT_EQ(warnings, std::vector<std::string>{}) << doc.Name;
  }
}

TEST(DamagedCorpus, VariantsConvertLikeTheSoundFile) {
  if (vltest::CorpusDir().empty()) GTEST_SKIP() << "no corpus beside the repository";
  vltest::TempDir tmp;
  int variants = 0;
  // Classic tables, cross-reference and object streams, an incremental
  // update, a linearized file, RC4 and AES encryption.
  for (const char* name : {"lo-report-a4", "lo-report-a4-objstm", "rl-canvas-letter-incremental",
                           "rl-platypus-report-linearized", "groff-ms-handbook", "pdftex-twocolumn-letter",
                           "chromium-invoice-a4", "groff-ms-handbook-rc4-40", "chromium-invoice-a4-aes128",
                           "pdftex-twocolumn-letter-rc4-128"}) {
    const vltest::CorpusDoc doc = vltest::CorpusDocOf(vltest::CorpusDir() + "/" + name + ".pdf");
    SCOPED_TRACE(name);
    ASSERT_EQ(vltest::ConvertPdf(doc.Pdf, tmp.File("sound.rtf"), "", doc.Password), "");
    const std::string want = rtftest::MaskIds(ReadAll(tmp.File("sound.rtf")));
    for (const vltest::DamagedPdf& d : vltest::DamagedVariants(ReadAll(doc.Pdf))) {
      SCOPED_TRACE(d.Note);
      std::ofstream(tmp.File("damaged.pdf"), std::ios::binary) << d.Bytes;
      const std::string error = vltest::ConvertPdf(tmp.File("damaged.pdf"), tmp.File("damaged.rtf"), "", doc.Password);
      ++variants;
      // The file's key needs the /ID of the trailer: an encrypted file that lost
      // every trailer cannot be read, and says so instead of giving scrambled text.
      if (doc.Encrypted && (d.Note == "table and trailer cut out" || d.Note == "cross-reference stream blanked")) {
        EXPECT_EQ(error, ExPasswordRequired::kMessage);
        continue;
      }
      ASSERT_EQ(error, "");
      EXPECT_EQ(rtftest::MaskIds(ReadAll(tmp.File("damaged.rtf"))), want);
    }
  }
  EXPECT_GE(variants, 60);
}

}  // namespace
