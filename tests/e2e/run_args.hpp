#pragma once
// Runs the real program with arguments in a directory, with the stand-ins on
// PATH and standard input from /dev/null, under a time limit, and captures
// both outputs.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "badinput/voxa_process.hpp"

namespace e2e {

inline Outcome run_with_args(const fs::path& dir, const std::vector<std::string>& args,
                             double limit_seconds = 60) {
  const fs::path out = dir.parent_path() / "args_stdout.txt", err = dir.parent_path() / "args_stderr.txt";
  const Outcome o = run_program(dir, "", out, err, args, limit_seconds);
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
