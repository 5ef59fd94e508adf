// Conversions on several threads at once: every call succeeds and writes
// what the same call writes alone.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "entry/vlExport.h"
#include "support/CorpusSupport.h"
#include "support/OfficeText.h"

namespace {

// Only the c_str pointers of in and out reach VelmoraPDFtoRTF, so both strings must outlive the
// call; the return value is its status code.
int32_t Convert(const std::string& in, const std::string& out) {
  const char* i = in.c_str();
  const char* o = out.c_str();
  const char* r = "";
  return VelmoraPDFtoRTF(&i, &o, &r);
}

// List and shape identifiers are drawn at random for every document.
std::string WithoutRandomIds(const std::string& Rtf) {
  // Keeps the control word and drops its number and any minus sign, so "\listid-1234" becomes
  // "\listid" and runs with different random IDs compare equal.
  static const std::regex ids(R"((\\(?:listtemplateid|leveltemplateid|listid|shplid))-?[0-9]+)");
  return std::regex_replace(Rtf, ids, "$1");
}

}  // namespace

TEST(Threads, ConversionsSideBySideWriteWhatTheyWriteAlone) {
  std::vector<vltest::CorpusDoc> docs;
  for (const vltest::CorpusDoc& d : vltest::CorpusDocs())
    if (d.Password.empty()) docs.push_back(d);
  if (docs.empty()) GTEST_SKIP() << "no corpus at ../shared/corpus";
  vltest::TempDir dir;
  std::vector<std::string> serial;
  for (const vltest::CorpusDoc& d : docs) {
    const std::string out = dir.File(d.Name + ".rtf");
    ASSERT_EQ(Convert(d.Pdf, out), VL_CONVERT_OK) << d.Name;
    // serial[i] is the single-threaded reference output for docs[i].
    serial.push_back(WithoutRandomIds(vltest::ReadWholeFile(out)));
  }
  for (size_t threads : {2u, 8u}) {
    // Every file twice, taken in turn by whichever thread is free.
    const size_t jobs = 2 * docs.size();
    // Each next++ hands one index to exactly one thread, so no results slot or output file is
    // written by two threads.
    std::atomic<size_t> next{0};
    // A slot that is never written keeps VL_CONVERT_FAILED and fails the check below.
    std::vector<int32_t> results(jobs, VL_CONVERT_FAILED);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        // With 3 docs there are 6 jobs, so job 4 converts docs[1] into "4.rtf".
        for (size_t j; (j = next++) < jobs;)
          results[j] = Convert(docs[j % docs.size()].Pdf, dir.File(std::to_string(j) + ".rtf"));
      });
    // All threads must be joined before results and the output files are read.
    for (std::thread& t : pool) t.join();
    for (size_t j = 0; j < jobs; ++j) {
      const std::string& name = docs[j % docs.size()].Name;
      EXPECT_EQ(results[j], VL_CONVERT_OK) << threads << " threads, " << name;
      EXPECT_TRUE(WithoutRandomIds(vltest::ReadWholeFile(dir.File(std::to_string(j) + ".rtf"))) ==
                  serial[j % docs.size()])
          << threads << " threads, " << name << " differs from its conversion alone";
    }
  }
}
