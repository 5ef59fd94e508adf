#include "pdf2rtfBatch.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <string>

#include "platform/vlFontService.h"

namespace pdf2rtf {

namespace {

// A conversion in progress in a child process. Log takes the child's
// standard error; Report gets one line per temporary file it makes
// ("temp PATH") and its outcome ("ok PAGES OUTPUT" or "failed REASON").
struct Running {
  size_t Index;
  FILE* Log;
  FILE* Report;
};

[[noreturn]] void RunChild(const Options& O, const Job& J, FILE* Log, FILE* Report) {
  int devNull = open("/dev/null", O_RDONLY);
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  dup2(fileno(Log), STDERR_FILENO);
  Outcome r = Convert(O, J, false, [Report](const std::string& temp) {
    std::fprintf(Report, "temp %s\n", temp.c_str());
    std::fflush(Report);
  });
  std::string reason = r.Reason;
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  if (r.Ok)
    std::fprintf(Report, "ok %d %s\n", r.Pages, r.Written.c_str());
  else
    std::fprintf(Report, "failed %s\n", reason.c_str());
  std::fflush(Report);
  std::fflush(stderr);
  // Not exit(): the parent's buffers and atexit handlers are the parent's.
  _exit(r.Ok ? 0 : 1);
}

std::string ReadAll(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// The outcome a child reported, or why it reported none.
Outcome Collect(const Running& Child, int Status) {
  Outcome r;
  std::vector<std::string> temps;
  bool reported = false;
  const std::string report = ReadAll(Child.Report);
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) break;  // cut short: the child died writing it
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    if (line.rfind("temp ", 0) == 0) {
      temps.push_back(line.substr(5));
    } else if (line.rfind("ok ", 0) == 0) {
      size_t space = line.find(' ', 3);
      r.Ok = true;
      r.Pages = std::atoi(line.c_str() + 3);
      r.Written = space == std::string::npos ? "" : line.substr(space + 1);
      reported = true;
    } else if (line.rfind("failed ", 0) == 0) {
      r.Reason = line.substr(7);
      reported = true;
    }
  }
  if (WIFSIGNALED(Status)) {
    r = Outcome();
    r.Reason = std::string("the conversion crashed (") + strsignal(WTERMSIG(Status)) + ")";
  } else if (!reported) {
    r.Reason = "the conversion stopped without a result (exit status " +
               std::to_string(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1) + ")";
  }
  // A process that died mid-way leaves its temporary files behind.
  if (!r.Ok)
    for (const std::string& t : temps) unlink(t.c_str());
  return r;
}

class BatchProgress {
public:
  BatchProgress(bool Enabled, size_t Total) : FLine(Enabled), FTotal(Total) {}
  void Show(size_t Done, size_t Failed) {
    FLine.Show(static_cast<long>(Done), static_cast<long>(FTotal),
               std::to_string(Done) + "/" + std::to_string(FTotal) + " files" +
                   (Failed ? ", " + std::to_string(Failed) + " failed" : ""));
  }
  void Clear() { FLine.Clear(); }

private:
  ProgressLine FLine;
  size_t FTotal;
};

off_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

}  // namespace

int DefaultWorkers() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool RunBatch(const Options& O, const std::vector<Job>& Jobs, int Workers) {
  const size_t total = Jobs.size();
  // Largest files first: a big file started last would keep one worker busy
  // while the others sit idle.
  std::vector<size_t> order(total);
  std::iota(order.begin(), order.end(), 0);
  std::vector<off_t> sizes(total);
  for (size_t i = 0; i < total; ++i) sizes[i] = FileSize(Jobs[i].Input);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });

  // Font discovery is the same for every file: done once here, every child
  // starts with it in its copy of this process.
  vl::TvlFontService::Instance().FamilyNames();

  std::vector<Outcome> outcomes(total);
  std::map<pid_t, Running> running;
  BatchProgress progress(!O.Quiet && isatty(STDERR_FILENO), total);
  size_t next = 0, done = 0, failed = 0;
  auto finish = [&](size_t index, Outcome r) {
    outcomes[index] = std::move(r);
    ++done;
    if (!outcomes[index].Ok) ++failed;
  };
  // Two inputs of one name in different folders would race for one output:
  // the first one listed gets it.
  std::map<std::string, size_t> firstWith;
  std::vector<bool> clash(total);
  for (size_t index = 0; index < total; ++index) {
    auto [it, fresh] = firstWith.emplace(Jobs[index].Output, index);
    if (fresh) continue;
    clash[index] = true;
    Outcome r;
    r.Reason = "not converted: its output " + Jobs[index].Output + " is that of " + Jobs[it->second].Input;
    finish(index, r);
  }
  std::vector<size_t> runnable;
  for (size_t index : order)
    if (!clash[index]) runnable.push_back(index);
  order = runnable;
  progress.Show(done, failed);
  while (next < order.size() || !running.empty()) {
    while (next < order.size() && running.size() < static_cast<size_t>(Workers)) {
      const size_t index = order[next];
      FILE* log = std::tmpfile();
      FILE* report = log ? std::tmpfile() : nullptr;
      if (!report) {
        Outcome r;
        r.Reason = std::string("cannot make a temporary file: ") + std::strerror(errno);
        if (log) std::fclose(log);
        finish(index, r);
        ++next;
        continue;
      }
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      if (pid == 0) RunChild(O, Jobs[index], log, report);
      if (pid < 0) {
        const int err = errno;
        std::fclose(log);
        std::fclose(report);
        // Out of processes: wait for a running one, or give up on this file.
        if (!running.empty()) break;
        Outcome r;
        r.Reason = std::string("cannot start a worker: ") + std::strerror(err);
        finish(index, r);
        ++next;
        continue;
      }
      running[pid] = Running{index, log, report};
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    const Running child = it->second;
    running.erase(it);
    finish(child.Index, Collect(child, status));
    const std::string log = ReadAll(child.Log);
    std::fclose(child.Log);
    std::fclose(child.Report);
    if (!log.empty()) {
      progress.Clear();
      std::fputs(log.c_str(), stderr);
    }
    progress.Show(done, failed);
  }
  progress.Clear();

  int pages = 0;
  for (const Outcome& r : outcomes) pages += r.Ok ? r.Pages : 0;
  if (!O.Quiet || failed) {
    std::fprintf(stderr, "pdf2rtf: %zu of %zu files converted (%d page%s)%s\n", done - failed, total, pages,
                 pages == 1 ? "" : "s", failed ? (", " + std::to_string(failed) + " failed:").c_str() : "");
    for (size_t i = 0; i < total; ++i)
      if (!outcomes[i].Ok)
        std::fprintf(stderr, "  %s: %s\n", ShownName(Jobs[i].Input).c_str(), outcomes[i].Reason.c_str());
  }
  return failed == 0;
}

}  // namespace pdf2rtf
