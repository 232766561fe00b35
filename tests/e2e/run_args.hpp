#pragma once
// Runs the real program with arguments in a directory, with the stand-ins on
// PATH and standard input from /dev/null, under a time limit, and captures
// both outputs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "badinput/voxa_process.hpp"

namespace e2e {

inline Outcome run_with_args(const fs::path& dir, std::vector<std::string> args,
                             double limit_seconds = 60) {
  const fs::path out = dir.parent_path() / "args_stdout.txt", err = dir.parent_path() / "args_stderr.txt";
  const std::string path = std::string(VOXA_STANDINS ":") + std::getenv("PATH");
  args.insert(args.begin(), "voxa");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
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
    ::execv(VOXA_BIN, argv.data());
    ::_exit(127);
  }
  Outcome o;
  int status = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (o.seconds > limit_seconds) {
      o.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!o.timed_out && WIFEXITED(status)) o.exit_status = WEXITSTATUS(status);
  if (!o.timed_out && WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.out = slurp(out);
  o.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return o;
}

// Every file of a directory with its contents, to show that nothing changed.
inline std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    v.emplace_back(e.path().filename().string(), fs::is_regular_file(e) ? slurp(e.path()) : "<dir>");
  }
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace e2e
