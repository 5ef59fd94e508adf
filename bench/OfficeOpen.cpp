// How long an office suite takes to open what the converter writes: converts
// a long PDF full of lists and has LibreOffice lay the RTF out (as it does on
// opening it), reporting seconds per page with LibreOffice's own start-up
// taken off. Without arguments the PDF is made first: LibreOffice sets a
// generated text of some hundred headed sections, each with a numbered and
// a bulleted list, over about a hundred pages.
//
//   bench_OfficeOpen [--repeat N] [PDF...]
//
// Each LibreOffice run is timed N times (3 unless told) and the shortest
// counts, so a busy machine disturbs less.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "entry/vlExport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// fork/exec argv with its output sent to outFile (discarded when empty);
// returns the exit status, -1 when it did not end normally.
int Run(const std::vector<std::string>& argv, const std::string& outFile = "") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen(outFile.empty() ? "/dev/null" : outFile.c_str(), "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int PdfPages(const std::string& pdf, const std::string& tmp) {
  const std::string info = tmp + "/pdfinfo.txt";
  if (Run({"pdfinfo", pdf}, info) != 0) return 0;
  const std::string text = ReadFile(info);
  const size_t at = text.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 6);
}

// LibreOffice converting files into outDir with a profile of its own.
int Office(const std::vector<std::string>& files, const std::string& filter, const std::string& outDir,
           const std::string& profile) {
  std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                   "--convert-to", filter, "--outdir", outDir};
  argv.insert(argv.end(), files.begin(), files.end());
  return Run(argv);
}

// A long text with many short lists, as HTML for LibreOffice to set.
std::string ListDocument(int sections) {
  static const char* words[] = {"garden", "railway", "archive", "volunteer", "platform", "signal",
                                "timetable", "harvest", "orchard", "committee", "report", "budget",
                                "season", "station", "ledger", "parcel", "museum", "library",
                                "survey", "meadow", "river", "bridge", "lantern", "engine"};
  std::mt19937 random(7);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % (hi - lo + 1)); };
  auto sentence = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(i ? " " : "") + words[random() % std::size(words)];
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s + ".";
  };
  auto para = [&](int sentences) {
    std::string p = "<p>";
    for (int i = 0; i < sentences; ++i) p += sentence(pick(8, 16)) + " ";
    return p + "</p>\n";
  };
  std::string h = "<html><head><meta charset='utf-8'><style>body{font-family:'Liberation Serif';"
                  "font-size:11pt}</style></head><body>\n";
  for (int s = 1; s <= sections; ++s) {
    h += "<h2>" + std::to_string(s) + ". Section " + std::to_string(s) + "</h2>\n" + para(4) + "<ol>";
    for (int i = pick(2, 5); i > 0; --i) h += "<li>" + sentence(pick(5, 14)) + "</li>";
    h += "</ol>\n" + para(3) + "<ul>";
    for (int i = pick(2, 4); i > 0; --i) h += "<li>" + sentence(pick(5, 12)) + "</li>";
    h += "</ul>\n";
  }
  return h + "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (Run({"soffice", "--version"}) != 0 || Run({"pdfinfo", "-v"}) != 0) {
    std::printf("soffice or pdfinfo is not installed; nothing to measure\n");
    return 0;
  }
  const std::string tmp = (fs::temp_directory_path() / ("bench-office-" + std::to_string(getpid()))).string();
  fs::create_directories(tmp);
  const std::string profile = tmp + "/profile";

  int repeat = 3;
  std::vector<std::string> pdfs;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else
      pdfs.push_back(argv[i]);
  }
  auto timed = [&](const std::vector<std::string>& files, const std::string& outDir) {
    double best = 1e30;
    for (int r = 0; r < repeat; ++r) {
      const auto t0 = Clock::now();
      Office(files, "pdf", outDir, profile);
      best = std::min(best, Seconds(Clock::now() - t0));
    }
    return best;
  };
  if (pdfs.empty()) {
    const std::string html = tmp + "/lists.html";
    std::ofstream(html) << ListDocument(300);
    Office({html}, "pdf:writer_pdf_Export", tmp, profile);
    pdfs.push_back(tmp + "/lists.pdf");
  }

  // LibreOffice's start-up and shut-down, measured on a one-line document.
  const std::string tiny = tmp + "/tiny.rtf";
  std::ofstream(tiny) << "{\\rtf1\\ansi Tiny\\par}";
  Office({tiny}, "pdf", tmp, profile);  // the profile is made on the first run
  const double startup = timed({tiny}, tmp);
  std::printf("LibreOffice start-up and shut-down: %.2f s\n", startup);
  std::printf("%-28s %6s %6s %8s %9s %9s %8s\n", "file", "pages", "laid", "lists", "convert s", "office s",
              "s/page");

  for (size_t i = 0; i < pdfs.size(); ++i) {
    const std::string& pdf = pdfs[i];
    const std::string name = fs::path(pdf).stem().string();
    const std::string rtf = tmp + "/" + std::to_string(i) + "-" + name + ".rtf";
    const int pages = PdfPages(pdf, tmp);
    auto t0 = Clock::now();
    const char* in = pdf.c_str();
    const char* out = rtf.c_str();
    const char* range = "";
    const bool ok = VelmoraPDFtoRTF(&in, &out, &range) == -1;
    const double convert = Seconds(Clock::now() - t0);
    if (!ok) {
      std::printf("%-28s conversion failed\n", name.c_str());
      continue;
    }
    const std::string text = ReadFile(rtf);
    size_t lists = 0;
    for (size_t at = 0; (at = text.find("{\\list\\listtemplateid", at)) != std::string::npos; ++at) ++lists;
    const std::string outDir = tmp + "/laid" + std::to_string(i);
    fs::create_directories(outDir);
    const double office = timed({rtf}, outDir);
    const int laid = PdfPages(outDir + "/" + fs::path(rtf).stem().string() + ".pdf", tmp);
    const double perPage = pages > 0 ? std::max(0.0, office - startup) / pages : 0;
    std::printf("%-28s %6d %6d %8zu %9.2f %9.2f %8.3f\n", name.substr(0, 28).c_str(), pages, laid, lists,
                convert, office, perPage);
  }
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
