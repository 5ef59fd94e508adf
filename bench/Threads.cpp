// Converts corpus files from K threads of one process through the exported
// call VelmoraPDFtoRTF, and the same files from K processes (one pdf2rtf run
// per file), for K = 1, 2 and 4; prints the wall time of each and their
// ratio. Worker i converts the FILES files that start at index i * FILES of
// the corpus (sorted by name), so each K converts K * FILES files and a
// perfect scaling keeps the wall time flat up to the number of cores.
// Threads share the process's font service, warmed by one untimed
// conversion as a server's would be; each process starts cold, as every
// pdf2rtf run does.
//
//   bench_Threads [CORPUS_DIR] [--files N] [--tool PATH_OF_pdf2rtf]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "entry/vlExport.h"
#include "support/CorpusSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool Convert(const std::string& pdf, const std::string& rtf) {
  const char* in = pdf.c_str();
  const char* out = rtf.c_str();
  const char* range = "";
  return VelmoraPDFtoRTF(&in, &out, &range) == VL_CONVERT_OK;
}

pid_t Spawn(const std::string& tool, const std::string& pdf, const std::string& rtf) {
  std::fflush(nullptr);  // the child must not write out our buffered output again
  const pid_t pid = fork();
  if (pid == 0) {
    execl(tool.c_str(), tool.c_str(), "-q", "-j", "1", pdf.c_str(), rtf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using Batches = std::vector<std::vector<std::string>>;  // the PDFs of each worker

std::string Output(const fs::path& dir, size_t worker, const std::string& pdf) {
  return (dir / (std::to_string(worker) + "-" + fs::path(pdf).stem().string() + ".rtf")).string();
}

// Returns the wall time; counts the files that did not convert.
double RunThreads(const Batches& batches, const fs::path& dir, int& failed) {
  std::atomic<int> failures{0};
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (size_t w = 0; w < batches.size(); ++w)
    threads.emplace_back([&, w] {
      for (const std::string& pdf : batches[w])
        if (!Convert(pdf, Output(dir, w, pdf))) ++failures;
    });
  for (std::thread& t : threads) t.join();
  failed += failures;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each worker is a process of ours that runs pdf2rtf for its files one
// after the other, as a batch of single-file runs would.
double RunProcesses(const Batches& batches, const std::string& tool, const fs::path& dir, int& failed) {
  const Clock::time_point start = Clock::now();
  std::vector<pid_t> workers;
  for (size_t w = 0; w < batches.size(); ++w) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      int failures = 0;
      for (const std::string& pdf : batches[w])
        if (!Succeeded(Spawn(tool, pdf, Output(dir, w, pdf)))) ++failures;
      _exit(std::min(failures, 100));
    }
    workers.push_back(pid);
  }
  for (pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    failed += WIFEXITED(status) ? WEXITSTATUS(status) : static_cast<int>(batches[0].size());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = vltest::CorpusDir();
  std::string tool = VL_TOOL_PATH;
  size_t files = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc)
      files = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    else if (a == "--tool" && i + 1 < argc)
      tool = argv[++i];
    else
      dir = a;
  }
  if (dir.empty() || !fs::is_directory(dir)) {
    std::printf("bench_Threads: no corpus at %s; skipped\n", dir.empty() ? "../shared/corpus" : dir.c_str());
    return 0;
  }
  if (access(tool.c_str(), X_OK) != 0) {
    std::printf("bench_Threads: no pdf2rtf at %s (give --tool); skipped\n", tool.c_str());
    return 0;
  }
  std::vector<std::string> pdfs;
  for (const vltest::CorpusDoc& c : vltest::CorpusDocs(dir))
    if (!c.Encrypted) pdfs.push_back(c.Pdf);  // the export takes no password
  const std::vector<size_t> ks = {1, 2, 4};
  if (pdfs.size() < ks.back() * files + 1) {
    std::printf("bench_Threads: %zu usable corpus files, %zu needed; skipped\n", pdfs.size(), ks.back() * files + 1);
    return 0;
  }

  const fs::path out = fs::temp_directory_path() / ("bench-threads-" + std::to_string(getpid()));
  fs::create_directories(out);
  Convert(pdfs.back(), (out / "warm.rtf").string());  // a file no worker converts

  std::printf("%zu file(s) per worker, %u cores; pdf2rtf: %s\n", files, std::thread::hardware_concurrency(),
              tool.c_str());
  std::printf("%3s %6s %12s %14s %18s %7s\n", "K", "files", "threads (s)", "processes (s)",
              "processes/threads", "failed");
  for (size_t k : ks) {
    Batches batches(k);
    for (size_t w = 0; w < k; ++w)
      batches[w].assign(pdfs.begin() + static_cast<long>(w * files), pdfs.begin() + static_cast<long>((w + 1) * files));
    int failed = 0;
    const double threads = RunThreads(batches, out, failed);
    const double processes = RunProcesses(batches, tool, out, failed);
    std::printf("%3zu %6zu %12.3f %14.3f %18.2f %7d\n", k, k * files, threads, processes, processes / threads,
                failed);
  }
  fs::remove_all(out);
  return 0;
}
