#include "pdf2rtfConvert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entry/vlOutputTarget.h"
#include "entry/vlPDFConverter.h"
#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterDump.h"
#include "pdf/core/PDModelException.h"

namespace pdf2rtf {

namespace {

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// Temporary files to remove when an interrupt or termination signal ends the
// program, so that Ctrl-C leaves no half-written file either. Fixed slots:
// the handler may only touch what was ready before it ran.
constexpr int kTempSlots = 2;
char gTempPaths[kTempSlots][4096];
volatile sig_atomic_t gTempUsed[kTempSlots];

extern "C" void RemoveTempsAndDie(int sig) {
  for (int i = 0; i < kTempSlots; ++i)
    if (gTempUsed[i]) unlink(gTempPaths[i]);
  signal(sig, SIG_DFL);
  raise(sig);
}

int HoldOnSignal(const std::string& path) {
  static const bool installed = [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      if (signal(sig, RemoveTempsAndDie) == SIG_IGN) signal(sig, SIG_IGN);  // keep nohup's choice
    return true;
  }();
  (void)installed;
  for (int i = 0; i < kTempSlots; ++i) {
    if (gTempUsed[i] || path.size() >= sizeof gTempPaths[i]) continue;
    std::memcpy(gTempPaths[i], path.c_str(), path.size() + 1);
    gTempUsed[i] = 1;
    return i;
  }
  return -1;
}

// A file removed when this goes out of scope, unless kept.
class TempFile {
public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!FPath.empty()) unlink(FPath.c_str());
    Keep();
  }
  void Set(std::string path) {
    FPath = std::move(path);
    if (!FPath.empty()) FSlot = HoldOnSignal(FPath);
  }
  const std::string& Path() const { return FPath; }
  void Keep() {
    FPath.clear();
    if (FSlot >= 0) gTempUsed[FSlot] = 0;
    FSlot = -1;
  }

private:
  std::string FPath;
  int FSlot = -1;
};

// A fresh name from a mkstemp template; the file is left open in Fd when
// asked for, otherwise removed again so the writer can create it itself.
std::string UniqueName(const std::string& tmpl, int* Fd = nullptr) {
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return {};
  if (Fd) {
    *Fd = fd;
  } else {
    close(fd);
    unlink(buf.data());
  }
  return std::string(buf.data());
}

// A name next to the target, so a failed run leaves the target as it was
// and the finished file is renamed into place in one step.
std::string TempNameFor(const std::string& target) {
  return UniqueName(DirName(target) + "/." + BaseName(target) + ".XXXXXX");
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies everything readable from one descriptor to another; an error text
// naming the side that failed, empty on success.
std::string CopyAll(int from, int to, const std::string& fromName, const std::string& toName) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno("cannot read " + fromName);
    if (n == 0) return {};
    if (!WriteAll(to, buf, static_cast<size_t>(n))) return Errno("cannot write " + toName);
  }
}

// Standard input, a pipe or a device is read whole into a temporary file:
// the reader needs to seek, and a pipe cannot.
std::string Spool(int From, const std::string& FromName, TempFile& Spool,
                  const std::function<void(const std::string&)>& TempCreated) {
  int fd = -1;
  Spool.Set(UniqueName(TempDirectory() + "/pdf2rtf-input.XXXXXX", &fd));
  if (Spool.Path().empty()) return Errno("cannot make a temporary file in " + TempDirectory());
  if (TempCreated) TempCreated(Spool.Path());
  std::string error = CopyAll(From, fd, FromName, Spool.Path());
  if (close(fd) != 0 && error.empty()) error = Errno("cannot write " + Spool.Path());
  return error;
}

// Reads a password from the terminal without echo; false when there is none.
bool PromptPassword(const std::string& input, AnsiString& password) {
  if (!isatty(STDIN_FILENO)) return false;
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  std::string prompt = "Password for " + input + ": ";
  (void)!write(fd, prompt.data(), prompt.size());
  termios old{};
  bool restore = tcgetattr(fd, &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n' && c != '\r') line.push_back(c);
  if (restore) tcsetattr(fd, TCSAFLUSH, &old);
  (void)!write(fd, "\n", 1);
  close(fd);
  password = line;
  return true;
}

// A document's pages, two steps each: read, then laid out.
class PageProgress {
public:
  explicit PageProgress(bool Enabled) : FLine(Enabled) {}
  void Update(const TvlProgressEventArgs& a) {
    // Short documents finish before a bar would be worth seeing.
    if (a.SelectedPageCount <= 3) return;
    FLine.Show(2L * (a.PageIndex - 1) + (a.Formatted ? 2 : 1), 2L * a.SelectedPageCount,
               "page " + std::to_string(a.PageIndex) + "/" + std::to_string(a.SelectedPageCount));
  }
  void Clear() { FLine.Clear(); }

private:
  ProgressLine FLine;
};

// What one conversion repaired or skipped: a count per kind, printed after
// the conversion; with -v each item as it comes.
struct WarningTally {
  int Counts[kWarningKindCount] = {};
  void Add(const Options& o, const std::string& input, const TvlWarningEventArgs& w) {
    ++Counts[w.Kind];
    if (!o.Verbose || o.Quiet) return;
    std::string where = w.PageNumber > 0 ? "page " + std::to_string(w.PageNumber) + ": " : "";
    std::fprintf(stderr, "pdf2rtf: %s: %s%s%s%s\n", input.c_str(), where.c_str(),
                 TvlWarningEventArgs::KindText(w.Kind), w.Detail.empty() ? "" : ": ", w.Detail.c_str());
  }
  void Print(const Options& o, const std::string& input) const {
    if (o.Quiet || o.Verbose) return;
    for (int k = 0; k < kWarningKindCount; ++k)
      if (Counts[k])
        std::fprintf(stderr, "pdf2rtf: %s: warning: %d %s\n", input.c_str(), Counts[k],
                     TvlWarningEventArgs::KindText(static_cast<TvlWarningKind>(k)));
  }
};

std::string Pages(int n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

// Why a run that raised nothing still wrote no file.
std::string NothingWritten(const Options& o, const TvlEndJobEventArgs& job) {
  if (job.PageCount <= 0) return "the document has no pages, nothing written";
  if (job.SelectedPageCount == 0)
    return "no page in range '" + o.PageText + "' (the document has " + Pages(job.PageCount) +
           "), nothing written";
  return "no page could be read, nothing written";
}

// Hands every formatter it makes a trace, and writes each page's layout as
// DIR/NAME-pN.json before the page is rendered.
class DumpingFactory : public TvlConverterFactory {
public:
  DumpingFactory(std::string Dir, std::string Name) : FDir(std::move(Dir)), FName(std::move(Name)) {}
  std::unique_ptr<TvlDocumentWriter> CreateFormatter(TvlDocumentWriter* Writer) override {
    std::unique_ptr<TvlDocumentWriter> f = TvlConverterFactory::CreateFormatter(Writer);
    if (auto* formatter = dynamic_cast<TvlFormatter*>(f.get())) {
      formatter->SetLayoutTrace(&FTrace);
      formatter->SetOnPageLaidOut([this](const TvlFormatterPage& Page) { Write(Page); });
    }
    return f;
  }
  const std::string& Error() const { return FError; }

private:
  std::string FDir, FName, FError;
  vlfmt::TvlLayoutTrace FTrace;

  void Write(const TvlFormatterPage& Page) {
    const std::string json = vlfmt::LayoutJson(Page, FTrace.Reasons);
    FTrace.Reasons.clear();
    const std::string path = FDir + "/" + FName + "-p" + std::to_string(Page.Number) + ".json";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(json.data(), 1, json.size(), f) != json.size()) FError = Errno("cannot write " + path);
    if (f) std::fclose(f);
  }
};

}  // namespace

void ProgressLine::Show(long Done, long Total, const std::string& Caption) {
  if (!FEnabled) return;
  const long width = 30;
  const long filled = Total > 0 ? std::min(width, width * Done / Total) : width;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  std::fprintf(stderr, "\r\033[K[%s] %s", bar.c_str(), Caption.c_str());
  std::fflush(stderr);
  FShown = true;
}

void ProgressLine::Clear() {
  if (FShown) std::fputs("\r\033[K", stderr);
  FShown = false;
}

std::string ShownName(const std::string& Path, bool Output) {
  if (Path != "-") return Path;
  return Output ? "standard output" : "standard input";
}

bool EndsWithIgnoreCase(const std::string& S, const char* Suffix) {
  size_t n = std::strlen(Suffix);
  return S.size() >= n && strcasecmp(S.c_str() + S.size() - n, Suffix) == 0;
}

std::string BaseName(const std::string& Path) {
  size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string NoteLine(const Job& J, const Outcome& R) {
  return ShownName(J.Input) + " -> " + ShownName(R.Written, true) + " (" + Pages(R.Pages) +
         (J.Remark.empty() ? "" : "; " + J.Remark) + ")";
}

Outcome Convert(const Options& O, const Job& J, bool Interactive,
                const std::function<void(const std::string&)>& TempCreated) {
  Outcome result;
  auto failed = [&result](std::string why) {
    result.Reason = std::move(why);
    return result;
  };
  const std::string shown = ShownName(J.Input);

  std::string input = J.Input;
  TempFile spool;
  struct stat st;
  if (J.Input == "-") {
    std::string error = Spool(STDIN_FILENO, shown, spool, TempCreated);
    if (!error.empty()) return failed(error);
    input = spool.Path();
  } else if (::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // The reader would only say it cannot open the file.
    return failed("is a directory");
  } else if (::stat(input.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A named pipe, or <(command) of the shell.
    int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(Errno("cannot open"));
    std::string error = Spool(fd, shown, spool, TempCreated);
    close(fd);
    if (!error.empty()) return failed(error);
    input = spool.Path();
  }

  const bool toStdout = J.Output == "-";
  std::string output;
  if (!toStdout) {
    // Standard input has no name to write under in a folder.
    if (J.Input == "-" && NamesFolder(J.Output))
      return failed(J.Output + " is a directory");
    output = ResolveOutputFileName(J.Input, J.Output);
    if (SameFile(input, output)) return failed("the output would overwrite the input");
  }
  TempFile rtf;
  rtf.Set(toStdout ? UniqueName(TempDirectory() + "/pdf2rtf-stdout.XXXXXX") : TempNameFor(output));
  if (rtf.Path().empty())
    return failed(Errno("cannot write into " + (toStdout ? TempDirectory() : DirName(output))));
  if (TempCreated) TempCreated(rtf.Path());

  PageProgress progress(Interactive && !O.Quiet && isatty(STDERR_FILENO));
  std::string error;
  TvlEndJobEventArgs job;
  bool jobEnded = false;
  WarningTally warnings;
  AnsiString given;  // the password handed to the reader, if it asked
  try {
    TvlPDFConverter converter(nullptr);
    DumpingFactory* dumping = nullptr;
    if (!O.DumpDir.empty()) {
      ::mkdir(O.DumpDir.c_str(), 0777);
      auto factory = std::make_unique<DumpingFactory>(O.DumpDir, J.Input == "-" ? std::string("stdin") : BaseName(RTFNameFor(J.Input)).substr(0, BaseName(RTFNameFor(J.Input)).size() - 4));
      dumping = factory.get();
      converter.SetFactory(std::move(factory));
    }
    converter.SetInputFileName(input);
    converter.SetOutputFileName(rtf.Path());
    converter.OutputSettings().PageRange = O.Pages;
    converter.OutputSettings().Preferences().FormattingMode = O.Tabs ? fmFormattedWithTabs : fmFormatted;
    if (O.HavePassword) {
      converter.SetOnNeedPassword([&O, &given](TObject*, AnsiString& password) { given = password = O.Password; });
    } else if (Interactive && J.Input != "-" && isatty(STDIN_FILENO)) {
      converter.SetOnNeedPassword([&](TObject*, AnsiString& password) {
        progress.Clear();
        PromptPassword(shown, password);
        given = password;
      });
    }
    converter.SetOnProgress([&progress](TObject*, TvlProgressEventArgs& a) { progress.Update(a); });
    converter.SetOnWarning([&](TObject*, TvlWarningEventArgs& w) {
      progress.Clear();
      warnings.Add(O, shown, w);
    });
    converter.SetOnEndJob([&](TObject*, TvlEndJobEventArgs& a) {
      job.PageCount = a.PageCount;
      job.SelectedPageCount = a.SelectedPageCount;
      job.ProcessedPageCount = a.ProcessedPageCount;
      jobEnded = true;
    });
    converter.Convert();
    if (dumping && !dumping->Error().empty()) error = dumping->Error();
  } catch (const ExPasswordRequired& e) {
    // The reader says the same whether a password was missing or wrong.
    error = given.empty() ? e.Message() + " (give it with --password)" : "wrong password";
  } catch (const ExFileOpenError& e) {
    error = e.Message();
    int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      error += std::string(" (") + std::strerror(errno) + ")";
    else
      close(fd);
  } catch (const Exception& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  progress.Clear();
  warnings.Print(O, shown);
  if (!error.empty()) return failed(error);
  if (::stat(rtf.Path().c_str(), &st) != 0) return failed(jobEnded ? NothingWritten(O, job) : "nothing written");

  if (toStdout) {
    int fd = open(rtf.Path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(Errno("cannot read " + rtf.Path()));
    // Gone from the folder before the copy: a reader that stops early ends
    // this process (SIGPIPE), as it would any filter, and leaves nothing.
    const std::string held = rtf.Path();
    unlink(held.c_str());
    rtf.Keep();
    error = CopyAll(fd, STDOUT_FILENO, held, "standard output");
    close(fd);
    if (!error.empty()) return failed(error);
  } else {
    if (std::rename(rtf.Path().c_str(), output.c_str()) != 0)
      return failed(Errno("cannot rename the finished file to " + output));
    rtf.Keep();
  }
  result.Ok = true;
  result.Pages = job.ProcessedPageCount;
  result.Written = toStdout ? "-" : output;
  return result;
}

}  // namespace pdf2rtf
