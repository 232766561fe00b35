// The pool of concurrent model runs: work directories, the result cache,
// starting, reaping and ending the model programs, and handing a result to
// the fit directory as the run in place would have left it.
#include "model/model_pool.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/stop.hpp"

extern char** environ;

namespace voxa {

namespace {

// The command of the run in place, run in the work directory.
constexpr const char* kModelCommand = "kelvor  > log_kelvor";
// How long a model program may take to end after its signal before its
// process group gets SIGKILL.
constexpr double kGraceSeconds = 0.5;

double now_seconds() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void pause_briefly() {
  const struct timespec ts { 0, 2'000'000 };
  ::nanosleep(&ts, nullptr);  // a signal ends the pause early
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// What the model program leaves that the run in place would have left in
// the fit directory.
bool is_result(std::string_view name) { return name == "log_kelvor" || starts_with(name, "spect"); }

[[noreturn]] void fail(const std::string& where) { runtime_error(where, std::strerror(errno)); }

void write_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      fail(path);
    }
    done += std::size_t(n);
  }
  if (::close(fd) != 0) fail(path);
}

// The whole file as it is, byte for byte; false when it cannot be read.
bool read_file(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, std::size_t(n));
  }
  ::close(fd);
  return true;
}

// Names in a directory, "." and ".." left out.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) fail(dir);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  return names;
}

std::unique_ptr<ModelPool> g_pool;

}  // namespace

ModelPool::ModelPool(int jobs, double timeout_seconds) : jobs_(jobs), timeout_(timeout_seconds) {
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
  if (::mkdir(kRunFolder, 0777) != 0) fail(kRunFolder);
}

ModelPool::~ModelPool() { shut_down(0); }

std::string ModelPool::dir_of(const Run& run) const {
  return std::string(kRunFolder) + "/" + std::to_string(run.number);
}

std::size_t ModelPool::find_or_add(const std::string& input) {
  const auto [it, added] = by_input_.try_emplace(input, runs_.size());
  if (added) {
    runs_.push_back(Run{});
    runs_.back().input = &it->first;  // map keys stay where they are
  }
  return it->second;
}

void ModelPool::hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) {
  if (shut_) return;
  std::vector<std::size_t> named;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& input : groups[g]) {
      const std::size_t r = find_or_add(input);
      Run& run = runs_[r];
      // A run named twice keeps its most urgent place.
      if (!run.wanted || g < run.rank) run.rank = g;
      run.wanted = true;
      named.push_back(r);
    }
  }
  for (const std::size_t r : named) runs_[r].needed = runs_[r].rank < certain;
  // Runs of earlier hints that nobody wants any more give their places up.
  for (std::size_t k = running_.size(); k-- > 0;) {
    const std::size_t r = running_[k];
    if (!runs_[r].wanted) end_run(r);
  }
  std::deque<Waiting> queue;
  for (const Waiting& w : queue_) {
    if (w.need == Need::now) {
      queue.push_back(w);
    } else if (runs_[w.run].state == State::queued) {
      runs_[w.run].state = State::idle;
    }
  }
  std::size_t k = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Need need = g < certain ? Need::certain : Need::alternative;
    for (std::size_t i = 0; i < groups[g].size(); ++i, ++k) {
      const std::size_t r = named[k];
      if (runs_[r].state != State::idle) continue;  // waiting already, running or done
      runs_[r].state = State::queued;
      queue.push_back(Waiting{r, need, g});
    }
  }
  for (const std::size_t r : named) runs_[r].wanted = false;
  queue_.swap(queue);
  reap();
  fill_slots();
}

void ModelPool::hint_first(const std::vector<std::string>& inputs) {
  if (shut_) return;
  std::deque<Waiting> first;
  for (const std::string& input : inputs) {
    const std::size_t r = find_or_add(input);
    Run& run = runs_[r];
    run.needed = true;
    if (run.state == State::idle || (run.state == State::queued && !run.wanted)) {
      run.state = State::queued;
      run.wanted = true;
      first.push_back(Waiting{r, Need::now, 0});
    }
  }
  for (const Waiting& w : queue_) {
    if (!runs_[w.run].wanted) first.push_back(w);
  }
  for (const Waiting& w : first) runs_[w.run].wanted = false;
  queue_.swap(first);
  reap();
  fill_slots();
}

bool ModelPool::make_room() {
  // The run ahead of need that is least likely to be needed goes.
  std::size_t victim = running_.size();
  for (std::size_t k = 0; k < running_.size(); ++k) {
    const Run& run = runs_[running_[k]];
    if (run.needed) continue;
    if (victim == running_.size() || run.rank >= runs_[running_[victim]].rank) victim = k;
  }
  if (victim == running_.size()) return false;
  end_run(running_[victim]);
  return true;
}

void ModelPool::fill_slots() {
  if (shut_) return;
  // Runs that are needed take a place before every run ahead of need, if
  // need be the place of one that runs already; runs ahead of need take
  // the places that would otherwise be idle, a group of alternatives only
  // whole, since a part of one saves no waiting.
  while (!queue_.empty()) {
    const Waiting w = queue_.front();
    if (runs_[w.run].state != State::queued) {
      queue_.pop_front();
      continue;
    }
    const std::size_t free =
        running_.size() < std::size_t(jobs_) ? std::size_t(jobs_) - running_.size() : 0;
    if (w.need != Need::alternative) {
      if (free == 0 && !make_room()) break;
      queue_.pop_front();
      start(w.run);
      continue;
    }
    std::size_t whole = 0;
    while (whole < queue_.size() && queue_[whole].group == w.group &&
           queue_[whole].need == Need::alternative) {
      ++whole;
    }
    if (whole > free) break;
    for (std::size_t i = 0; i < whole; ++i) {
      const std::size_t r = queue_.front().run;
      queue_.pop_front();
      if (runs_[r].state == State::queued) start(r);
    }
  }
}

void ModelPool::end_run(std::size_t r) {
  Run& run = runs_[r];
  ::kill(-run.pid, SIGKILL);
  int status = 0;
  while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  running_.erase(std::find(running_.begin(), running_.end(), r));
  std::error_code ec;
  std::filesystem::remove_all(dir_of(run), ec);
  std::filesystem::remove(dir_of(run) + ".err", ec);
  run.state = State::idle;
  run.pid = 0;
  run.timed_out = false;
  run.needed = false;
}

void ModelPool::start(std::size_t r) {
  Run& run = runs_[r];
  run.number = ++next_number_;
  const std::string dir = dir_of(run);
  if (::mkdir(dir.c_str(), 0777) != 0) fail(dir);
  write_file(dir + "/INPUT", *run.input);
  // Every other file of the fit directory is visible to the model program,
  // which may read further files of its own; its input, its log and its
  // results are its own.
  for (const std::string& name : names_in(".")) {
    if (name == kRunFolder || name == "INPUT" || is_result(name)) continue;
    const std::string link = dir + "/" + name;
    if (::symlink(("../../" + name).c_str(), link.c_str()) != 0) fail(link);
  }

  // No terminal input, standard error kept for the moment the fit takes
  // the result, a process group of its own so that an end reaches every
  // program it started. Signals that voxa handles or ignores itself get
  // their default action; signals ignored when voxa started stay ignored.
  // A plain fork: the fit goes on at once instead of waiting until the
  // shell has been loaded, which on a busy machine takes a while, and a
  // run ahead of need must cost the fit as little as possible.
  const std::string err = dir + ".err";
  const sigset_t defaults = command_default_signals();
  char sh[] = "sh";
  char dash_c[] = "-c";
  std::string command = kModelCommand;
  char* argv[] = {sh, dash_c, command.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    for (int signo = 1; signo < NSIG; ++signo) {
      if (::sigismember(&defaults, signo) == 1) ::sigaction(signo, &dfl, nullptr);
    }
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 2) < 0 || ::chdir(dir.c_str()) != 0) {
      ::_exit(127);
    }
    if (in != 0) ::close(in);
    if (out != 2) ::close(out);
    ::execve("/bin/sh", argv, environ);
    ::_exit(127);
  }
  const int rc = pid < 0 ? errno : 0;
  // Set on both sides, so that the group exists before either goes on: an
  // end right after the start must reach it.
  if (pid > 0) ::setpgid(pid, pid);
  ++counts_.started;
  run.started_at = now_seconds();
  if (rc != 0) {
    // Like a command that could not run: its outcome is not examined.
    run.state = State::done;
    run.status = 127 << 8;
    return;
  }
  run.pid = pid;
  run.state = State::running;
  running_.push_back(r);
}

bool ModelPool::reap() {
  bool ended = false;
  for (std::size_t k = 0; k < running_.size();) {
    const std::size_t r = running_[k];
    int status = 0;
    const pid_t got = ::waitpid(runs_[r].pid, &status, WNOHANG);
    if (got == runs_[r].pid || (got < 0 && errno == ECHILD)) {
      running_.erase(running_.begin() + std::ptrdiff_t(k));
      finish(r, status);
      ended = true;
    } else {
      ++k;
    }
  }
  return ended;
}

void ModelPool::finish(std::size_t r, int status) {
  Run& run = runs_[r];
  run.state = State::done;
  run.status = status;
  run.pid = 0;
  // Only what is handed back is kept: links and scratch files go.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_of(run), ec)) {
    if (is_result(entry.path().filename().string())) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void ModelPool::check_timeouts() {
  if (timeout_ <= 0) return;
  const double t = now_seconds();
  for (const std::size_t r : running_) {
    Run& run = runs_[r];
    if (!run.timed_out && t - run.started_at > timeout_) {
      run.timed_out = true;
      ::kill(-run.pid, SIGTERM);
    } else if (run.timed_out && t - run.started_at > timeout_ + kGraceSeconds) {
      ::kill(-run.pid, SIGKILL);
    }
  }
}

ModelPool::Run& ModelPool::take(std::size_t r, const std::string& input) {
  if (runs_[r].state == State::idle || runs_[r].state == State::queued) hint_first({input});
  while (runs_[r].state != State::done) {
    check_interrupt();
    const bool ended = reap();
    check_timeouts();
    fill_slots();
    if (!ended && runs_[r].state != State::done) pause_briefly();
  }
  check_interrupt();
  Run& run = runs_[r];
  if (run.taken++ == 0) {
    ++counts_.used;
  } else {
    ++counts_.reused;
  }
  return run;
}

bool ModelPool::fetch(const std::string& input) {
  const std::size_t r = find_or_add(input);
  runs_[r].needed = true;
  Run& run = take(r, input);
  // The moment the run in place would have started.
  rec::flush_all();
  deliver(run);
  // As in place: a model program that Ctrl-C or a quit ended ends the fit.
  if (WIFSIGNALED(run.status) &&
      (WTERMSIG(run.status) == SIGINT || WTERMSIG(run.status) == SIGQUIT)) {
    interrupted();
  }
  check_interrupt();
  return !run.timed_out;
}

ModelPool::Result ModelPool::await(const std::string& input) {
  const Run& run = take(find_or_add(input), input);
  Result result;
  result.dir = dir_of(run);
  read_file(result.dir + ".err", result.err);
  result.status = run.status;
  result.timed_out = run.timed_out;
  return result;
}

bool ModelPool::started(const std::string& input) const {
  const auto it = by_input_.find(input);
  return it != by_input_.end() &&
         (runs_[it->second].state == State::running || runs_[it->second].state == State::done);
}

bool ModelPool::fetch_current() {
  std::string input;
  if (!read_file("INPUT", input)) fail("INPUT");
  return fetch(input);
}

void ModelPool::deliver(const Run& run) {
  const std::string dir = dir_of(run);
  std::string bytes;
  for (const std::string& name : names_in(dir)) {
    if (!is_result(name)) continue;
    const std::string from = dir + "/" + name;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!read_file(from, bytes)) fail(from);
    write_file(name, bytes);
  }
  if (read_file(dir + ".err", bytes) && !bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
}

void ModelPool::shut_down(int signo) {
  if (shut_) return;
  shut_ = true;
  queue_.clear();
  const int sig = signo != 0 ? signo : SIGTERM;
  for (const std::size_t r : running_) ::kill(-runs_[r].pid, sig);
  const double deadline = now_seconds() + kGraceSeconds;
  std::vector<pid_t> groups;
  for (const std::size_t r : running_) groups.push_back(runs_[r].pid);
  for (;;) {
    reap();
    bool alive = !running_.empty();
    for (const pid_t g : groups) alive = alive || ::kill(-g, 0) == 0;
    if (!alive || now_seconds() > deadline) break;
    pause_briefly();
  }
  for (const pid_t g : groups) ::kill(-g, SIGKILL);
  for (const std::size_t r : running_) {
    int status = 0;
    while (::waitpid(runs_[r].pid, &status, 0) < 0 && errno == EINTR) {
    }
    runs_[r].state = State::done;
  }
  running_.clear();
  // The programs they started die of the same SIGKILL a moment later (a
  // zombie that nobody reaps would count as left, hence the bound).
  const double killed = now_seconds();
  for (bool left = true; left && now_seconds() < killed + 0.2;) {
    left = false;
    for (const pid_t g : groups) left = left || ::kill(-g, 0) == 0;
    if (left) pause_briefly();
  }
  counts_.wasted = counts_.started - counts_.used;

  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);

  // The counts, for benchmarks: never on the fit's own output.
  if (const char* report = std::getenv("VOXA_JOBS_REPORT"); report && *report) {
    if (std::FILE* f = std::fopen(report, "a")) {
      std::fprintf(f, "jobs %d started %lld used %lld reused %lld wasted %lld\n", jobs_,
                   static_cast<long long>(counts_.started), static_cast<long long>(counts_.used),
                   static_cast<long long>(counts_.reused), static_cast<long long>(counts_.wasted));
      std::fclose(f);
    }
  }
}

ModelPool* model_pool() { return g_pool.get(); }

void start_model_pool(int jobs, double timeout_seconds) {
  if (jobs <= 1) {
    std::error_code ec;
    std::filesystem::remove_all(kRunFolder, ec);
    return;
  }
  g_pool = std::make_unique<ModelPool>(jobs, timeout_seconds);
}

ModelPool& model_pool_for_later(double timeout_seconds) {
  if (!g_pool) g_pool = std::make_unique<ModelPool>(1, timeout_seconds);
  return *g_pool;
}

void end_model_pool(int signo) {
  if (g_pool) g_pool->shut_down(signo);
}

}  // namespace voxa
