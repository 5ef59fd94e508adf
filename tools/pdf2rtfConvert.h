// One conversion of the pdf2rtf program: options, where a file's RTF goes,
// and what came of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pdf2rtf {

struct Options {
  std::string PageText;  // -p as typed, for messages
  std::string Pages;     // the same pages in the converter's syntax
  std::string Password;
  bool HavePassword = false;
  bool Tabs = false;
  std::string OutDir;
  std::string DumpDir;  // --dump-layout: one JSON file per page laid out
  bool Quiet = false;
  bool Verbose = false;
  int Workers = 0;  // -j; 0: one per core
  std::vector<std::string> Positional;
};

// One input ("-": standard input) and its output ("-": standard output).
struct Job {
  std::string Input;
  std::string Output;
  std::string Remark;  // added to the note line, e.g. why the name changed
};

struct Outcome {
  bool Ok = false;
  std::string Reason;  // why nothing was written
  int Pages = 0;
  std::string Written;  // where the RTF went
};

// One line on stderr, redrawn in place: a bar for Done of Total, then Caption.
class ProgressLine {
public:
  explicit ProgressLine(bool Enabled) : FEnabled(Enabled) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  void Show(long Done, long Total, const std::string& Caption);
  void Clear();

private:
  bool FEnabled;
  bool FShown = false;
};

// How a path is named in messages ("-" is standard input or output).
std::string ShownName(const std::string& Path, bool Output = false);

bool EndsWithIgnoreCase(const std::string& S, const char* Suffix);
std::string BaseName(const std::string& Path);

// Converts one file. Warnings go to stderr as they come (a count per kind
// after the file, each item with -v); the note or error line is the
// caller's. Interactive: the password may be asked on the terminal and a
// progress bar shown. TempCreated hears the name of every temporary file
// before it is made, so whoever runs this in a child process can remove what
// a crash leaves behind.
Outcome Convert(const Options& O, const Job& J, bool Interactive,
                const std::function<void(const std::string&)>& TempCreated = {});

// "IN -> OUT (N pages; remark)" for a finished conversion.
std::string NoteLine(const Job& J, const Outcome& R);

}  // namespace pdf2rtf
