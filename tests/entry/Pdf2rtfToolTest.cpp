// The pdf2rtf program as users run it: exit status, the message, and which
// files are left in the folder afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace fs = std::filesystem;

namespace {

// Builds the three-page PDF, each page showing one line in Helvetica, that most cases convert;
// this is why the expected messages say 3 pages, or 2 or 1 under a page range.
std::string ThreePages() {
  return vltest::PdfBuilder::SimpleDocument(
      {"BT /F1 12 Tf 72 700 Td (First page) Tj ET", "BT /F1 12 Tf 72 700 Td (Second page) Tj ET",
       "BT /F1 12 Tf 72 700 Td (Third page) Tj ET"},
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before the next step reads or lists it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of inputs; after each run, what the run added to it.
class ToolFolder {
public:
  ToolFolder() {
    WriteFile(File("three.pdf"), ThreePages());
    WriteFile(File("bogus.pdf"), "this is not a PDF file\n");
    fs::create_directory(File("adir"));
    // The encrypted copy has user password "secret" and owner password "owner", with a 128-bit key
    // and AES turned off, which qpdf accepts only with --allow-weak-crypto. secret.pdf exists, and
    // HaveEncrypted is set, only when the transform returned bytes.
    if (auto enc = vltest::QpdfTransform(ThreePages(), {"--allow-weak-crypto", "--encrypt", "secret", "owner",
                                                        "128", "--use-aes=n", "--"})) {
      WriteFile(File("secret.pdf"), *enc);
      HaveEncrypted = true;
    }
    // The snapshot must come after every fixture is written: anything under the folder not in this
    // set is later counted as output of a run.
    for (const auto& e : fs::recursive_directory_iterator(Dir.Path())) Fixtures.insert(e.path().string());
  }
  std::string File(const std::string& name) const { return Dir.File(name); }
  const std::string& Path() const { return Dir.Path(); }
  // Registering the new file keeps TakeNewFiles from reporting or deleting it; the folder it goes
  // into must already exist, as adir does.
  void AddFixture(const std::string& name, const std::string& bytes) {
    WriteFile(File(name), bytes);
    Fixtures.insert(File(name));
  }
  // Files the last run added (relative names), then removes them.
  std::set<std::string> TakeNewFiles() {
    std::set<std::string> added;
    std::vector<fs::path> remove;
    // A directory is listed before its contents, so a run that creates out/three.rtf yields both
    // "out" and "out/three.rtf". Deletion waits until the walk ends so the iterator never sees
    // removed entries.
    for (const auto& e : fs::recursive_directory_iterator(Dir.Path())) {
      if (Fixtures.count(e.path().string())) continue;
      added.insert(fs::relative(e.path(), Dir.Path()).string());
      remove.push_back(e.path());
    }
    // Removing "out" first also removes its contents; remove_all on the now-missing
    // "out/three.rtf" removes nothing and reports no error.
    for (const fs::path& p : remove) fs::remove_all(p);
    return added;
  }
  bool HaveEncrypted = false;

private:
  vltest::TempDir Dir;
  // Holds full paths as the directory iterator spells them, so a path built by File must match
  // that spelling to count as a fixture.
  std::set<std::string> Fixtures;
};

// Says is a substring test, so an empty Says accepts any stderr. Leaves must equal the added paths
// exactly, relative to the folder.
struct Case {
  std::vector<std::string> Args;  // "@name" is a file of the folder
  int Status;
  std::string Says;                // in stderr ("@name" expanded too)
  std::set<std::string> Leaves;    // files the run adds to the folder
  bool NeedsEncrypted = false;
};

// Each "@" name ends at the first space, comma, ')' or quote, or at the end of the string, so '/'
// and ':' stay inside the name handed to File. For example, "not @three.pdf, which" passes
// "three.pdf" and keeps the comma.
std::string Expand(const ToolFolder& f, const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '@') {
      size_t end = s.find_first_of(" ,)'", i);
      if (end == std::string::npos) end = s.size();
      out += f.File(s.substr(i + 1, end - i - 1));
      i = end;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// The cases share one folder and run in order; each case's TakeNewFiles both checks and deletes
// its output, so every case starts from the fixtures alone. shown keeps the unexpanded arguments
// for failure messages.
void RunCases(ToolFolder& folder, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VL_TOOL_PATH};
    std::string shown;
    for (const std::string& a : c.Args) {
      argv.push_back(Expand(folder, a));
      shown += " " + a;
    }
    // The case is skipped before the tool runs, so it adds no files and makes no expectation fail.
    if (c.NeedsEncrypted && !folder.HaveEncrypted) {
      std::printf("skipped (qpdf is not available): pdf2rtf%s\n", shown.c_str());
      continue;
    }
    const vltest::ProgramResult r = vltest::RunProgram(argv, 60);
    EXPECT_EQ(r.Status, c.Status) << "pdf2rtf" << shown << "\n" << r.Err;
    EXPECT_NE(r.Err.find(Expand(folder, c.Says)), std::string::npos)
        << "pdf2rtf" << shown << "\nwant: " << Expand(folder, c.Says) << "\ngot: " << r.Err;
    EXPECT_EQ(folder.TakeNewFiles(), c.Leaves) << "pdf2rtf" << shown;
  }
}

}  // namespace

// Command-line mistakes exit with 2 and write nothing; --help and --version are checked only for
// status 0, since their Says is empty.
TEST(Pdf2rtfTool, UsageErrors) {
  ToolFolder folder;
  RunCases(folder, {
      {{"--help"}, 0, "", {}},
      {{"--version"}, 0, "", {}},
      {{}, 2, "no input file", {}},
      {{"--frobnicate", "@three.pdf"}, 2, "unknown option '--frobnicate'", {}},
      {{"-p"}, 2, "option '-p' needs a value", {}},
      {{"--password"}, 2, "option '--password' needs a value", {}},
      {{"-j", "0", "@three.pdf"}, 2, "bad number of jobs '0'", {}},
      {{"--jobs=many", "@three.pdf"}, 2, "bad number of jobs 'many'", {}},
      {{"-o", "@out", "-"}, 2, "standard input (-) has no name", {}},
      {{"-", "@three.pdf", "@bogus.pdf"}, 2, "standard input (-) must be the only input", {}},
  });
}

// A range that is not a range is a usage error naming the problem; one that
// selects none of the file's pages fails that file; nothing is written.
TEST(Pdf2rtfTool, PageRanges) {
  ToolFolder folder;
  // Malformed ranges are rejected with 2 before any page count is known. A range that is valid but
  // selects nothing fails that file with 1, after the page count is known: '9' on three pages.
  // Open ends count from either side, so '2-' gives pages 2 and 3 and '-2' gives 1 and 2. Commas
  // and spaces both separate ranges, and a blank range means every page.
  RunCases(folder, {
      {{"-p", "x", "@three.pdf", "@out.rtf"}, 2, "bad page range 'x': 'x' is not a page number", {}},
      {{"-p", "5-3", "@three.pdf", "@out.rtf"}, 2, "bad page range '5-3': '5-3' ends before it starts", {}},
      {{"-p", "0", "@three.pdf", "@out.rtf"}, 2, "bad page range '0': '0': pages are numbered from 1", {}},
      {{"-p", "1,0-2", "@three.pdf", "@out.rtf"}, 2, "'0-2': pages are numbered from 1", {}},
      {{"-p", "1-3x", "@three.pdf", "@out.rtf"}, 2, "'1-3x' is not a page range", {}},
      {{"-p", "1-2-3", "@three.pdf", "@out.rtf"}, 2, "'1-2-3' is not a page range", {}},
      {{"-p", "-", "@three.pdf", "@out.rtf"}, 2, "'-' is not a page range", {}},
      {{"-p", ",", "@three.pdf", "@out.rtf"}, 2, "bad page range ',': it names no page", {}},
      {{"-p", "99999999999", "@three.pdf", "@out.rtf"}, 2, "'99999999999' is too large a page number", {}},
      {{"-p", "9", "@three.pdf", "@out.rtf"}, 1,
       "@three.pdf: no page in range '9' (the document has 3 pages), nothing written", {}},
      {{"-p", "4-", "@three.pdf", "@out.rtf"}, 1, "no page in range '4-'", {}},
      {{"-p", "2-", "@three.pdf", "@out.rtf"}, 0, "@three.pdf -> @out.rtf (2 pages)", {"out.rtf"}},
      {{"-p", "-2", "@three.pdf", "@out.rtf"}, 0, "@three.pdf -> @out.rtf (2 pages)", {"out.rtf"}},
      {{"--pages=3,1 2", "@three.pdf", "@out.rtf"}, 0, "(3 pages)", {"out.rtf"}},
      {{"-p2-2", "@three.pdf", "@out.rtf"}, 0, "(1 page)", {"out.rtf"}},
      {{"-p", " ", "@three.pdf", "@out.rtf"}, 0, "(3 pages)", {"out.rtf"}},
  });
}

// What went wrong, in words: no failed run leaves a file behind.
TEST(Pdf2rtfTool, FailuresSayWhy) {
  ToolFolder folder;
  // "@bogus.pdf: " checks only the prefix, since the reason comes from the parser. An output equal
  // to the input is written beside it as three.rtf, a directory output receives three.rtf inside
  // it, and "out" gains the .rtf extension.
  RunCases(folder, {
      {{"@adir"}, 1, "@adir: is a directory", {}},
      {{"@missing.pdf", "@out.rtf"}, 1, "@missing.pdf: File Not Found", {}},
      {{"@bogus.pdf", "@out.rtf"}, 1, "@bogus.pdf: ", {}},
      {{"@three.pdf", "@three.pdf"}, 0, "@three.pdf -> @three.rtf (3 pages; not @three.pdf, which is the input)",
       {"three.rtf"}},
      {{"@bogus.pdf", "@bogus.pdf"}, 1, "@bogus.pdf: ", {}},
      {{"@three.pdf", "@adir"}, 0, "@three.pdf -> @adir/three.rtf (3 pages)", {"adir/three.rtf"}},
      {{"-q", "@three.pdf", "@out"}, 0, "", {"out.rtf"}},
      {{"--password", "wrong", "@secret.pdf", "@out.rtf"}, 1, "@secret.pdf: wrong password", {}, true},
      {{"@secret.pdf", "@out.rtf"}, 1,
       "@secret.pdf: Encrypted PDF: Password required for loading (give it with --password)", {}, true},
      {{"--password", "secret", "@secret.pdf", "@out.rtf"}, 0, "(3 pages)", {"out.rtf"}, true},
  });
}

// "-" reads the PDF from standard input and writes the RTF to standard output.
TEST(Pdf2rtfTool, StandardInputAndOutput) {
  ToolFolder folder;
  const std::string tool = VL_TOOL_PATH;
  // Each case runs through sh -c so that redirections, pipes and && work. Says is matched
  // unexpanded here, because "three.pdf -> ..." is a suffix of the full path's message.
  struct Pipe {
    std::string Shell;  // run by sh -c; $T is the tool, $D the folder
    int Status;
    std::string Says;
    bool RtfOnStdout;
  } cases[] = {
      {"$T - < $D/three.pdf", 0, "standard input -> standard output (3 pages)", true},
      {"$T -p 2 - - < $D/three.pdf", 0, "standard input -> standard output (1 page)", true},
      {"$T $D/three.pdf -", 0, "three.pdf -> standard output (3 pages)", true},
      {"$T - $D/piped.rtf < $D/three.pdf && test -s $D/piped.rtf && rm $D/piped.rtf", 0,
       "standard input -> " + folder.File("piped.rtf"), false},
      // A pipe named as a file (as <(command) gives) is read whole first.
      {"cat $D/three.pdf | $T /dev/stdin -", 0, "/dev/stdin -> standard output (3 pages)", true},
      {"$T - < $D/bogus.pdf", 1, "standard input: ", false},
      {"$T -p 9 $D/three.pdf -", 1, "no page in range '9'", false},
  };
  for (const Pipe& c : cases) {
    std::string shell = c.Shell;
    // Each loop replaces every occurrence of its token before the command runs.
    for (size_t at; (at = shell.find("$D")) != std::string::npos;) shell.replace(at, 2, folder.Path());
    for (size_t at; (at = shell.find("$T")) != std::string::npos;) shell.replace(at, 2, tool);
    const vltest::ProgramResult r = vltest::RunProgram({"sh", "-c", shell}, 60);
    EXPECT_EQ(r.Status, c.Status) << c.Shell << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Shell << "\n" << r.Err;
    // rfind with position 0 is a starts-with test: stdout must begin with the RTF header exactly
    // when RtfOnStdout is set.
    EXPECT_EQ(r.Out.rfind("{\\rtf1", 0) == 0, c.RtfOnStdout) << c.Shell;
    // No case may leave a file behind. The piped.rtf case checks that its file is non-empty and
    // then deletes it inside the shell, and && turns either failure into a nonzero status.
    EXPECT_EQ(folder.TakeNewFiles(), std::set<std::string>{}) << c.Shell;
  }
}

// Several inputs convert side by side; a failing file stops nothing and is
// named with its reason in the summary.
TEST(Pdf2rtfTool, BatchSummary) {
  ToolFolder folder;
  // The second input named three.pdf makes later cases map two inputs to one output name.
  folder.AddFixture("adir/three.pdf", ThreePages());
  // In the first case, with -j 2, the summary still lists failures in argument order, and -o
  // creates the out folder. In the second, both inputs map to out/three.rtf, so only the first is
  // written. Without -o each output goes beside its input: 2 + 2 pages, then 3 + 3.
  RunCases(folder, {
      {{"-j", "2", "-o", "@out", "@bogus.pdf", "@three.pdf", "@missing.pdf", "@adir"},
       1,
       "pdf2rtf: 1 of 4 files converted (3 pages), 3 failed:\n"
       "  @bogus.pdf: not a PDF file\n"
       "  @missing.pdf: File Not Found\n"
       "  @adir: is a directory\n",
       {"out", "out/three.rtf"}},
      {{"-q", "-o", "@out", "@three.pdf", "@adir/three.pdf"},
       1,
       "  @adir/three.pdf: not converted: its output @out/three.rtf is that of @three.pdf\n",
       {"out", "out/three.rtf"}},
      {{"-j1", "-p", "2-", "@three.pdf", "@adir/three.pdf"}, 0, "2 of 2 files converted (4 pages)\n",
       {"three.rtf", "adir/three.rtf"}},
      {{"--password", "secret", "@three.pdf", "@secret.pdf"}, 0, "2 of 2 files converted (6 pages)\n",
       {"three.rtf", "secret.rtf"}, true},
  });
}

// --help, the manual page and the README name the same options and the same
// exit statuses.
TEST(Pdf2rtfTool, HelpManualAndReadmeAgree) {
  const vltest::ProgramResult help = vltest::RunProgram({VL_TOOL_PATH, "--help"}, 60);
  ASSERT_EQ(help.Status, 0);
  // Text as a reader sees it: roff escapes and font changes gone, blanks folded.
  auto plain = [](std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // Skipping only the backslash keeps the '-' on the next pass.
      if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '-') continue;
      // Drops the backslash, the 'f' and one font letter; the loop's ++i skips the third
      // character.
      if (s[i] == '\\' && i + 2 < s.size() && s[i + 1] == 'f') {
        i += 2;
        continue;
      }
      if (s[i] == '`' || s[i] == '|') continue;  // README code and table marks
      if (std::isspace(static_cast<unsigned char>(s[i]))) {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += s[i];
      }
    }
    return out;
  };
  const std::string manual = plain(vltest::ReadWholeFile(VL_SOURCE_DIR "/tools/pdf2rtf.1"));
  const std::string readme = plain(vltest::ReadWholeFile(VL_SOURCE_DIR "/README.md"));
  // Without these checks an empty file would produce one failure per option and status instead of
  // one clear failure.
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());

  std::istringstream lines(help.Out);
  std::string line, section;
  int options = 0, statuses = 0;
  while (std::getline(lines, line)) {
    // The section is the latest unindented line ending in ':'.
    if (!line.empty() && line.back() == ':' && line[0] != ' ') section = line;
    // An empty line gives npos, which fails the '< 8' test before the line is indexed. Description
    // lines indented further are ignored.
    if (section == "Options:" && line.find_first_not_of(' ') < 8 && line[line.find_first_not_of(' ')] == '-') {
      // "  -p, --pages RANGE    pages to ...": every option name.
      std::istringstream words(line);
      std::string w;
      // Each name on the line counts on its own: "-p," gives "-p", then "--pages"; the word
      // "RANGE" ends the loop.
      while (words >> w && w[0] == '-') {
        if (w.back() == ',') w.pop_back();
        ++options;
        EXPECT_NE(manual.find(w), std::string::npos) << w << " is not in the manual page";
        EXPECT_NE(readme.find(w), std::string::npos) << w << " is not in the README";
        words >> std::ws;
      }
    } else if (section == "Exit status:" && line.size() > 5 && std::isdigit(static_cast<unsigned char>(line[2]))) {
      // "  1  an input was not converted: ..." and its continuation lines.
      std::string text = line.substr(5);
      std::streampos at = lines.tellg();
      while (std::getline(lines, line) && line.rfind("     ", 0) == 0) {
        text += " " + line.substr(5);
        at = lines.tellg();
      }
      // The read that ended the block consumed a line that is not a continuation. Clearing the
      // stream's flags and seeking back to the position after the last continuation lets the outer
      // loop read that line again.
      lines.clear();
      lines.seekg(at);
      ++statuses;
      EXPECT_NE(manual.find(plain(text)), std::string::npos) << "status " << text << ": not in the manual page";
      EXPECT_NE(readme.find(plain(text)), std::string::npos) << "status " << text << ": not in the README";
    }
  }
  // The fixed counts fail the test when the help text is missing or misparsed, since then no
  // expectation inside the loop would run.
  EXPECT_EQ(options, 16);
  EXPECT_EQ(statuses, 3);
}
