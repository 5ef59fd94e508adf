// pdf2rtf: converts PDF files to RTF from the command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "entry/vlOutputTarget.h"
#include "entry/vlPageRange.h"
#include "pdf2rtfBatch.h"
#include "pdf2rtfConvert.h"

using namespace pdf2rtf;

namespace {

// Kept word for word in the manual page (tools/pdf2rtf.1) and the README.
constexpr const char* kUsage =
    "Usage: pdf2rtf [options] INPUT.pdf [OUTPUT.rtf]\n"
    "       pdf2rtf [options] [-o DIR] INPUT.pdf INPUT.pdf...\n"
    "Converts PDF files to editable RTF documents.\n"
    "\n"
    "The output defaults to the input name with .rtf; with -o, every input is\n"
    "written into DIR under its own name. An input of - reads the PDF from\n"
    "standard input, an output of - writes the RTF to standard output (the\n"
    "default when the input is -). Several inputs are converted side by side,\n"
    "each in a process of its own, with one progress line and a summary.\n"
    "\n"
    "Options:\n"
    "  -p, --pages RANGE    pages to convert: page numbers and spans separated\n"
    "                       by commas, e.g. 1,3-5; 7- runs to the last page,\n"
    "                       -3 starts at the first (default: all)\n"
    "      --password PW    password of an encrypted PDF (asked for on a\n"
    "                       terminal when needed and not given)\n"
    "      --tabs           keep each page as one flow, side-by-side text\n"
    "                       separated by tabs\n"
    "  -o, --output-dir DIR write the outputs into DIR (made when missing)\n"
    "      --dump-layout DIR\n"
    "                       also write each page's layout (sections, tables,\n"
    "                       paragraphs, lines, runs and the reasons for them)\n"
    "                       as DIR/NAME-pN.json\n"
    "  -j, --jobs N         convert up to N files at a time (default: one per\n"
    "                       processor core)\n"
    "  -q, --quiet          no progress or notes, only errors\n"
    "  -v, --verbose        list every repaired or skipped item, not just counts\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Exit status:\n"
    "  0  every input was converted\n"
    "  1  an input was not converted: it could not be read, its range selects\n"
    "     none of its pages, or its output could not be written\n"
    "  2  usage error: an unknown option, a missing or bad value (such as a page\n"
    "     range that is not one), no input\n";

// Writes the message and the help hint to standard error, then exits with status 2, the
// usage-error status in kUsage. It never returns, so callers need no else branch.
[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "pdf2rtf: %s\nTry 'pdf2rtf --help' for more information.\n", message.c_str());
  std::exit(2);
}

// Takes the value of an option written as -x VALUE, -xVALUE, --name VALUE or
// --name=VALUE; false when argv[i] is not this option.
bool OptionValue(int argc, char** argv, int& i, const char* shortName, const char* longName, std::string& value) {
  // The checks run in order. An exact match takes the next argument and advances i so the loop
  // skips it. Next comes --name=VALUE, so "--pages=" gives an empty value. Last comes the glued
  // short form, so "-p3-5" gives "3-5".
  const std::string a = argv[i];
  const std::string longEq = std::string(longName) + "=";
  if (a == longName || (shortName && a == shortName)) {
    // A trailing option with no argument after it is a usage error, not an empty value.
    if (i + 1 >= argc) UsageError("option '" + a + "' needs a value");
    value = argv[++i];
    return true;
  }
  if (a.rfind(longEq, 0) == 0) {
    value = a.substr(longEq.size());
    return true;
  }
  // The size check leaves a bare "-p" to the first branch; the value starts after the
  // two-character short name.
  if (shortName && a.size() > 2 && a.rfind(shortName, 0) == 0) {
    value = a.substr(2);
    return true;
  }
  return false;
}

Options Parse(int argc, char** argv) {
  Options o;
  bool options = true;
  std::string value;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" (standard input) and every argument after "--" count as inputs, not options.
    if (!options || a.size() < 2 || a[0] != '-') {
      o.Positional.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--version") {
      std::printf("pdf2rtf (velmora) %s\n", VL_VERSION);
      std::exit(0);
    } else if (OptionValue(argc, argv, i, "-p", "--pages", value)) {
      o.PageText = value;
      // ReadPageRange returns an empty string on success, otherwise the problem text.
      std::string problem = ReadPageRange(value, o.Pages);
      if (!problem.empty()) UsageError("bad page range '" + value + "': " + problem);
    } else if (OptionValue(argc, argv, i, nullptr, "--password", value)) {
      o.Password = value;
      o.HavePassword = true;
    } else if (a == "--tabs") {
      o.Tabs = true;
    } else if (OptionValue(argc, argv, i, "-o", "--output-dir", value)) {
      // Catches "--output-dir=" with nothing after it.
      if (value.empty()) UsageError("option '-o' needs a directory");
      o.OutDir = value;
    } else if (OptionValue(argc, argv, i, nullptr, "--dump-layout", value)) {
      if (value.empty()) UsageError("option '--dump-layout' needs a directory");
      o.DumpDir = value;
    } else if (OptionValue(argc, argv, i, "-j", "--jobs", value)) {
      char* end = nullptr;
      // The end check rejects trailing text: "4x" leaves end on 'x'. Values outside 1 to 1024 are
      // refused as well.
      long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || n < 1 || n > 1024)
        UsageError("bad number of jobs '" + value + "': give a whole number from 1 to 1024");
      o.Workers = static_cast<int>(n);
    } else if (a == "-q" || a == "--quiet") {
      o.Quiet = true;
    } else if (a == "-v" || a == "--verbose") {
      o.Verbose = true;
    } else {
      UsageError("unknown option '" + a + "'");
    }
  }
  if (o.Positional.empty()) UsageError("no input file");
  return o;
}

// Which file goes where.
std::vector<Job> PlanJobs(const Options& o) {
  const std::vector<std::string>& in = o.Positional;
  size_t fromStdin = 0;
  // Counts the "-" entries; each branch below that cannot name an output from standard input
  // refuses it.
  for (const std::string& p : in) fromStdin += p == "-";
  std::vector<Job> jobs;
  if (!o.OutDir.empty()) {
    if (fromStdin) UsageError("standard input (-) has no name to use in the output directory; name the output instead");
    // Each output is DIR/ plus the base name of the input's RTF name.
    for (const std::string& p : in) jobs.push_back({p, o.OutDir + "/" + BaseName(RTFNameFor(p)), ""});
  } else if (in.size() == 2 && (in[1] == "-" || !EndsWithIgnoreCase(in[1], ".pdf"))) {
    jobs.push_back({in[0], in[1], ""});
  } else if (in.size() == 2 && in[0] != "-" && (in[0] == in[1] || SameFile(in[0], in[1]))) {
    // "a.pdf a.pdf": an RTF written over its own PDF would lose the input.
    jobs.push_back({in[0], RTFNameFor(in[0]), "not " + in[1] + ", which is the input"});
  } else if (in.size() == 1) {
    // A lone "-" input writes to standard output.
    jobs.push_back({in[0], in[0] == "-" ? "-" : RTFNameFor(in[0]), ""});
  } else {
    // Several inputs: a second .pdf is never taken as an output name.
    if (fromStdin) UsageError("standard input (-) must be the only input");
    // Each input is written next to itself under its RTF name.
    for (const std::string& p : in) jobs.push_back({p, RTFNameFor(p), ""});
  }
  return jobs;
}

}  // namespace

int main(int argc, char** argv) {
  // Parse and PlanJobs exit with status 2 on usage errors, before any directory is made.
  const Options o = Parse(argc, argv);
  const std::vector<Job> jobs = PlanJobs(o);
  std::error_code made;
  // The error_code overloads report failure in made instead of throwing. The directory is created
  // only when it is not already one.
  if (!o.OutDir.empty() && !std::filesystem::is_directory(o.OutDir, made) &&
      !std::filesystem::create_directories(o.OutDir, made)) {
    std::fprintf(stderr, "pdf2rtf: cannot create %s: %s\n", o.OutDir.c_str(), made.message().c_str());
    return 1;
  }
  if (jobs.size() > 1) {
    // A Workers value of 0 means -j was not given, so the count comes from DefaultWorkers.
    const int workers = o.Workers ? o.Workers : DefaultWorkers();
    return RunBatch(o, jobs, workers) ? 0 : 1;
  }
  const Job& job = jobs.front();
  // A single file converts in this process with Interactive set, which allows the page progress
  // line and the password prompt.
  const Outcome r = Convert(o, job, true);
  if (!r.Ok) {
    // ShownName turns "-" into a readable name for the message.
    std::fprintf(stderr, "pdf2rtf: %s: %s\n", ShownName(job.Input).c_str(), r.Reason.c_str());
    return 1;
  }
  // The success note is skipped with -q; errors above are printed either way.
  if (!o.Quiet) std::fprintf(stderr, "pdf2rtf: %s\n", NoteLine(job, r).c_str());
  return 0;
}
