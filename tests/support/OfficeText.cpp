/*
 * Runs external programs for the tests and reads what they produce. RunProgram forks a child with
 * its output and errors in pipes and a deadline. HaveOffice, OfficeConvert and OfficeReadText
 * drive a headless soffice through it, and ScoreWords and ScoreTables run the shared Python
 * scorers through RunScorer and parse one line of numbers per pair. FlatOdtTables reads table
 * cells out of flat ODT XML with Elements and XmlText, FindXmlText finds a phrase across tags, and
 * TempDir gives each caller a folder that is removed with it.
 */
#include "support/OfficeText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace vltest {

namespace {

// A read of 0 (end of file) or an error closes the descriptor and marks it -1, which takes it out
// of the poll loop.
void ReadSome(int& fd, std::string& into) {
  char buf[65536];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
  } else {
    close(fd);
    fd = -1;
  }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds) {
  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int out[2], err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  // In the child: no input, output and errors into the pipes' write ends; 127 is the exit status
  // when the program cannot be started.
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    setpgid(0, 0);  // own group, so a timeout also ends the program's helpers
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent closes its copies of the write ends; otherwise the reads would never see end of
  // file after the child exits.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Both pipes are read as data arrives, so a child that fills one pipe while the other is being
  // waited on cannot stall.
  int fds[2] = {out[0], err[0]};
  bool timedOut = false;
  while (fds[0] >= 0 || fds[1] >= 0) {
    // Milliseconds left before the deadline, recomputed on each pass so poll never waits past it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    if (poll(p, 2, static_cast<int>(left)) < 0) break;
    if (p[0].revents) ReadSome(fds[0], result.Out);
    if (p[1].revents) ReadSome(fds[1], result.Err);
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  // The negative pid signals the child's whole process group, set up by setpgid in the child.
  if (timedOut) kill(-pid, SIGKILL);
  int status = 0;
  // The child is reaped whether or not it timed out.
  waitpid(pid, &status, 0);
  result.Signalled = WIFSIGNALED(status);
  // Status is the exit code only for a normal exit within the time; it is -1 after a timeout or a
  // signal.
  result.Status = (!timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HaveOffice() {
  // Asked once per process; later calls reuse the answer.
  static const bool have = RunProgram({"soffice", "--version"}, 60).Status == 0;
  return have;
}

std::vector<std::optional<std::string>> OfficeConvert(const std::vector<std::string>& files,
                                                      const std::string& filter,
                                                      const std::string& outDir) {
  std::vector<std::optional<std::string>> result(files.size());
  if (files.empty()) return result;
  // A fresh user profile for each conversion, removed with profile when the function returns.
  TempDir profile;
  std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + profile.Path(),
                                   "--headless", "--convert-to", filter, "--outdir", outDir};
  argv.insert(argv.end(), files.begin(), files.end());
  // The exit status is not used: a file counts as converted when its output exists. The time limit
  // grows with the file count, e.g. 610 seconds for one file.
  RunProgram(argv, 600 + 10 * static_cast<int>(files.size()));
  // The extension is the filter's part before ':', e.g. txt for txt:Text.
  const std::string ext = filter.substr(0, filter.find(':'));
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string out = outDir + "/" + fs::path(files[i]).stem().string() + "." + ext;
    if (fs::exists(out)) result[i] = out;
  }
  return result;
}

std::vector<std::optional<std::string>> OfficeReadText(const std::vector<std::string>& rtfFiles,
                                                       const std::string& outDir) {
  std::vector<std::optional<std::string>> texts = OfficeConvert(rtfFiles, "txt:Text", outDir);
  for (std::optional<std::string>& t : texts) {
    if (!t) continue;
    std::string s = ReadWholeFile(*t);
    // A leading UTF-8 byte order mark is removed, so the text starts with the document's first
    // character.
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
    t = std::move(s);
  }
  return texts;
}

std::string SharedToolsDir() {
  const std::string dir = VL_SOURCE_DIR "/../shared/tools";
  // The folder counts only when it holds wordscore.py.
  return fs::exists(dir + "/wordscore.py") ? dir : std::string();
}

namespace {

// Runs a scorer Script of the shared tools over (expected, actual) pairs in
// one python run (its arguments: the tools folder, then the pairs); its
// output, nullopt when it cannot run.
std::optional<std::string> RunScorer(const char* Script,
                                     const std::vector<std::pair<std::string, std::string>>& Pairs) {
  const std::string tools = SharedToolsDir();
  if (tools.empty()) return std::nullopt;
  // python3 -c runs Script with the tools folder as its first argument and the pairs flattened
  // after it.
  std::vector<std::string> argv = {"python3", "-c", Script, tools};
  for (const auto& [e, a] : Pairs) {
    argv.push_back(e);
    argv.push_back(a);
  }
  const ProgramResult run = RunProgram(argv, 600);
  // A non-zero status, including -1 after a timeout, gives nullopt.
  if (run.Status != 0) return std::nullopt;
  return run.Out;
}

}  // namespace

std::optional<std::vector<WordScore>> ScoreWords(
    const std::vector<std::pair<std::string, std::string>>& expectedActual) {
  // One interpreter for all pairs: building the scorer's punctuation table
  // costs about as much as scoring a document.
  static const char* kScript =
      "import sys\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "from wordscore import score, read\n"
      "a = sys.argv[2:]\n"
      "for i in range(0, len(a), 2):\n"
      "    r, o, _, _ = score(read(a[i]), read(a[i + 1]))\n"
      "    print(r, o)\n";
  const std::optional<std::string> out = RunScorer(kScript, expectedActual);
  if (!out) return std::nullopt;
  std::istringstream in(*out);
  std::vector<WordScore> scores;
  WordScore s;
  while (in >> s.Recall >> s.Order) scores.push_back(s);
  // A line count that differs from the pair count gives nullopt, so scores are never matched with
  // the wrong pair.
  if (scores.size() != expectedActual.size()) return std::nullopt;
  return scores;
}

namespace {

// The text of an XML fragment: tags dropped, the five entities decoded.
std::string XmlText(std::string_view x) {
  std::string out;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == '<') {
      const size_t end = x.find('>', i);
      if (end == std::string_view::npos) break;
      // Spaces LibreOffice writes as elements: <text:s/>, <text:s text:c="3"/>, <text:tab/>.
      const std::string_view tag = x.substr(i, end + 1 - i);
      auto named = [&](std::string_view name) {
        // The character after the name must be '/' or ' ', so <text:span> is not taken for
        // <text:s>; tag always ends with '>', so the index stays inside it.
        return tag.substr(0, name.size()) == name && (tag[name.size()] == '/' || tag[name.size()] == ' ');
      };
      if (named("<text:s")) {
        const size_t c = tag.find("text:c=\"");
        // Without text:c one space; with it, its count clamped to 1..1000, e.g. text:c="3" gives
        // three spaces.
        const int n = c == std::string_view::npos ? 1 : std::atoi(std::string(tag.substr(c + 8)).c_str());
        out.append(static_cast<size_t>(std::clamp(n, 1, 1000)), ' ');
      } else if (named("<text:tab")) {
        out.push_back(' ');
      }
      // Any other tag is dropped; an unclosed '<' ends the text.
      i = end;
      continue;
    }
    if (x[i] == '&') {
      static const std::pair<const char*, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool done = false;
      for (const auto& [name, c] : kEntities)
        if (x.compare(i, std::strlen(name), name) == 0) {
          out.push_back(c);
          // Minus one because the loop's ++i steps past the entity's last character; an unknown
          // '&' is copied as it is.
          i += std::strlen(name) - 1;
          done = true;
          break;
        }
      if (done) continue;
    }
    out.push_back(x[i]);
  }
  return out;
}

// The spans of elements named Tag directly in Xml (start of the opening tag
// to the end of the closing one, or of a self-closing tag).
std::vector<std::string_view> Elements(std::string_view Xml, const std::string& Tag) {
  std::vector<std::string_view> out;
  const std::string open = "<" + Tag, close = "</" + Tag + ">";
  size_t at = 0;
  while ((at = Xml.find(open, at)) != std::string_view::npos) {
    // The character after the name must end it, so <table:table does not match <table:table-row;
    // at the end of the text '>' is assumed.
    const char next = at + open.size() < Xml.size() ? Xml[at + open.size()] : '>';
    if (next != ' ' && next != '>' && next != '/') {
      at += open.size();
      continue;
    }
    const size_t tagEnd = Xml.find('>', at);
    if (tagEnd == std::string_view::npos) break;
    if (Xml[tagEnd - 1] == '/') {
      out.push_back(Xml.substr(at, tagEnd + 1 - at));
      at = tagEnd + 1;
      continue;
    }
    // The span ends at the first closing tag after the opening one; a missing closing tag ends the
    // scan.
    const size_t end = Xml.find(close, tagEnd);
    if (end == std::string_view::npos) break;
    out.push_back(Xml.substr(at, end + close.size() - at));
    at = end + close.size();
  }
  return out;
}

}  // namespace

std::vector<OfficeTable> FlatOdtTables(const std::string& xml) {
  std::vector<OfficeTable> tables;
  for (std::string_view table : Elements(xml, "table:table")) {
    OfficeTable t;
    for (std::string_view row : Elements(table, "table:table-row")) {
      std::vector<std::string> cells;
      size_t at = 0;
      while (true) {
        // Plain and covered cells are taken in document order, whichever comes first; npos from
        // one search loses to the other in min.
        const size_t cell = row.find("<table:table-cell", at), covered = row.find("<table:covered-table-cell", at);
        const size_t next = std::min(cell, covered);
        if (next == std::string_view::npos) break;
        const bool isCovered = next == covered;
        const std::string tag = isCovered ? "table:covered-table-cell" : "table:table-cell";
        const std::vector<std::string_view> one = Elements(row.substr(next), tag);
        if (one.empty()) break;
        std::string text;
        for (std::string_view p : Elements(one[0], "text:p")) {
          if (!text.empty()) text.push_back(' ');
          text += XmlText(p);
        }
        // A covered cell counts as an empty cell, so the columns keep their positions; the
        // paragraphs of a cell are joined by one space.
        cells.push_back(isCovered ? std::string() : text);
        at = next + one[0].size();
      }
      t.push_back(std::move(cells));
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

std::optional<std::vector<TableScore>> ScoreTables(
    const std::vector<std::pair<std::string, std::string>>& expectedFodt) {
  static const char* kScript =
      "import sys\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "from structscore import tables, fodt_tables, score_tables\n"
      "a = sys.argv[2:]\n"
      "for i in range(0, len(a), 2):\n"
      "    k, n, ck, c = score_tables(tables(a[i]), fodt_tables(a[i + 1]))\n"
      "    print(k, n, ck, c)\n";
  const std::optional<std::string> out = RunScorer(kScript, expectedFodt);
  if (!out) return std::nullopt;
  std::istringstream in(*out);
  std::vector<TableScore> scores;
  TableScore s;
  while (in >> s.TablesKept >> s.Tables >> s.CellsKept >> s.Cells) scores.push_back(s);
  if (scores.size() != expectedFodt.size()) return std::nullopt;
  return scores;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives an empty string.
  s << f.rdbuf();
  return s.str();
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "vltest-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty and nothing is removed later.
  if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

size_t FindXmlText(const std::string& Xml, const std::string& Phrase) {
  // Moves i past any run of tags; an unclosed tag sends it to the end.
  auto skip = [&](size_t i) {
    while (i < Xml.size() && Xml[i] == '<') {
      const size_t end = Xml.find('>', i);
      if (end == std::string::npos) return Xml.size();
      i = end + 1;
    }
    return i;
  };
  for (size_t start = 0; start < Xml.size(); ++start) {
    size_t i = start, k = 0;
    while (k < Phrase.size() && i < Xml.size() && Xml[i] == Phrase[k]) {
      ++k;
      // Tags are skipped only between matched characters, so a phrase split by markup, as "ab" in
      // <p>a<span>b</span>, still matches and the offset of its first character is returned.
      if (k < Phrase.size()) i = skip(i + 1);
    }
    if (k == Phrase.size()) return start;
  }
  return std::string::npos;
}


}  // namespace vltest
