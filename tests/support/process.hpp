#pragma once
// Runs the real program in a working directory of its own, with the
// stand-in programs (and, first, any fake programs of the test) on PATH,
// under a time limit, and reports how it ended.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"

namespace voxa_test {

struct Outcome {
  bool timed_out = false;
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
  std::string out, err;
  double seconds = 0;
};

// Starts the real program in a process group of its own and returns its
// process id at once; the arguments as for run_program.
inline pid_t start_program(const fs::path& dir, const std::string& path_prefix, const fs::path& out,
                           const fs::path& err, const std::vector<std::string>& args,
                           const std::function<void()>& child = nullptr) {
  const std::string path = path_prefix + VOXA_STANDINS ":" + std::getenv("PATH");
  std::vector<char*> argv{const_cast<char*>("voxa")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fi = ::open("/dev/null", O_RDONLY);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    ::setenv("PATH", path.c_str(), 1);
    if (child) child();
    ::execv(VOXA_BIN, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Runs the real program with the arguments `args` in `dir`, standard input
// from /dev/null, standard output and error into the files `out` and `err`,
// and `path_prefix` then the stand-ins in front of PATH, killing its process
// group after `limit_seconds`. `tick` is called about every 10 ms with its
// process id while it runs; `child` runs in the new process just before the
// program starts (to change its signal dispositions, limits or standard
// streams).
inline Outcome run_program(const fs::path& dir, const std::string& path_prefix, const fs::path& out,
                           const fs::path& err, const std::vector<std::string>& args,
                           double limit_seconds, const std::function<void(pid_t)>& tick = nullptr,
                           const std::function<void()>& child = nullptr) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = start_program(dir, path_prefix, out, err, args, child);
  Outcome o;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (o.seconds > limit_seconds) {
      o.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    if (tick) tick(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!o.timed_out) {
    if (WIFEXITED(status)) o.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  }
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

// Runs the real program with the arguments `args` in `dir`, with the
// stand-ins on PATH; the captured output lies beside `dir` while it runs.
inline Outcome run_with_args(const fs::path& dir, const std::vector<std::string>& args,
                             double limit_seconds = 60) {
  const fs::path out = dir.parent_path() / "args_stdout.txt",
                 err = dir.parent_path() / "args_stderr.txt";
  const Outcome o = run_program(dir, "", out, err, args, limit_seconds);
  fs::remove(out);
  fs::remove(err);
  return o;
}

// The lines that the program itself wrote to standard error (the shell's
// utilities may add their own complaints).
inline std::vector<std::string> own_error_lines(const std::string& err) {
  std::vector<std::string> v;
  for (const std::string& l : lines_of(err)) {
    if (l.rfind("STOP ", 0) == 0 || l.rfind("voxa:", 0) == 0) v.push_back(l);
  }
  return v;
}

// Whether a process is still alive (a zombie counts as gone).
inline bool process_alive(pid_t pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(st, s);
  const std::size_t close = s.rfind(')');
  return close == std::string::npos || close + 2 >= s.size() || s[close + 2] != 'Z';
}

}  // namespace voxa_test
