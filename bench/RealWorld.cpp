// Converts real-world PDFs (the folder laid out by the shared realworld
// fetch.sh) with pdf2rtf, one process per file, and times `pdftotext
// -layout` and `mutool draw -F txt` on the same files in the same run, so
// the speeds compare on this machine. Per file: wall seconds and peak
// memory of each program; then the totals. A peer that is not installed is
// left out of the table.
//
//   bench_RealWorld [DIR] [--tool PATH_OF_pdf2rtf] [--repeat N]
//
// DIR defaults to ../rw beside the repository; without PDFs there the
// benchmark says so and is skipped.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
  double Seconds = 0;
  long PeakKiB = 0;
  bool Ok = false;
};

// fork/exec argv with its output discarded: wall time, peak memory, success.
Run Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);  // the child must not write out our buffered output again
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  Run r;
  r.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.PeakKiB = ru.ru_maxrss;
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The best of Repeat runs (the least disturbed by other work on the machine).
Run Best(const std::vector<std::string>& argv, int Repeat) {
  Run best;
  for (int i = 0; i < Repeat; ++i) {
    const Run r = Spawn(argv);
    if (i == 0 || r.Seconds < best.Seconds) best = r;
  }
  return best;
}

bool Installed(const char* Program) {
  return Spawn({"sh", "-c", std::string("command -v ") + Program}).Ok;
}

struct Peer {
  std::string Name;
  bool Present;
  double Total = 0;
  int Failed = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dir = std::string(VL_SOURCE_DIR) + "/../rw";
  std::string tool = VL_TOOL_PATH;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tool" && i + 1 < argc)
      tool = argv[++i];
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else
      dir = a;
  }
  std::vector<fs::path> pdfs;
  std::error_code ec;
  if (fs::is_directory(dir, ec))
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
  if (pdfs.empty()) {
    std::printf("bench_RealWorld: no PDFs in %s (lay them out with realworld/fetch.sh DIR); skipped\n",
                dir.c_str());
    return 0;
  }
  if (access(tool.c_str(), X_OK) != 0) {
    std::printf("bench_RealWorld: no pdf2rtf at %s (give --tool); skipped\n", tool.c_str());
    return 0;
  }
  // Largest first: the long documents are what the comparison is about.
  std::sort(pdfs.begin(), pdfs.end(),
            [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });

  const fs::path out = fs::temp_directory_path() / ("bench-realworld-" + std::to_string(getpid()));
  fs::create_directories(out);
  std::vector<Peer> peers = {{"pdf2rtf", true}, {"pdftotext", Installed("pdftotext")}, {"mutool", Installed("mutool")}};
  for (const Peer& p : peers)
    if (!p.Present) std::printf("(%s is not installed: left out)\n", p.Name.c_str());

  std::printf("%-34s %9s %9s", "file", "KiB", "pdf2rtf s");
  if (peers[1].Present) std::printf(" %11s", "pdftotext s");
  if (peers[2].Present) std::printf(" %8s", "mutool s");
  std::printf(" %12s", "pdf2rtf MiB");
  if (peers[1].Present) std::printf(" %14s", "pdftotext MiB");
  if (peers[2].Present) std::printf(" %11s", "mutool MiB");
  std::printf("\n");
  for (const fs::path& pdf : pdfs) {
    const std::string stem = pdf.stem().string();
    const std::vector<std::vector<std::string>> commands = {
        {tool, "-q", "-j", "1", pdf.string(), (out / (stem + ".rtf")).string()},
        {"pdftotext", "-layout", "-enc", "UTF-8", pdf.string(), (out / (stem + ".txt")).string()},
        {"mutool", "draw", "-q", "-F", "txt", "-o", (out / (stem + ".mu.txt")).string(), pdf.string()},
    };
    Run runs[3];
    for (size_t k = 0; k < peers.size(); ++k) {
      if (!peers[k].Present) continue;
      runs[k] = Best(commands[k], repeat);
      peers[k].Total += runs[k].Seconds;
      if (!runs[k].Ok) ++peers[k].Failed;
    }
    std::printf("%-34.34s %9ju %9.3f", stem.c_str(), static_cast<uintmax_t>(fs::file_size(pdf) / 1024),
                runs[0].Seconds);
    if (peers[1].Present) std::printf(" %11.3f", runs[1].Seconds);
    if (peers[2].Present) std::printf(" %8.3f", runs[2].Seconds);
    std::printf(" %12.1f", runs[0].PeakKiB / 1024.0);
    if (peers[1].Present) std::printf(" %14.1f", runs[1].PeakKiB / 1024.0);
    if (peers[2].Present) std::printf(" %11.1f", runs[2].PeakKiB / 1024.0);
    std::printf("%s\n", runs[0].Ok ? "" : "  (pdf2rtf failed)");
  }
  std::printf("\n%zu files, best of %d run(s) each\n", pdfs.size(), repeat);
  for (const Peer& p : peers)
    if (p.Present)
      std::printf("%-10s total %8.3f s  (%.2fx pdf2rtf)%s\n", p.Name.c_str(), p.Total,
                  peers[0].Total > 0 ? p.Total / peers[0].Total : 0.0,
                  p.Failed ? ("  " + std::to_string(p.Failed) + " failed").c_str() : "");
  fs::remove_all(out);
  return 0;
}
