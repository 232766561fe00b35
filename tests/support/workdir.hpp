#pragma once
// A fresh folder for each test: the sandbox in which the real program runs
// with the test's own fake programs and then the stand-ins on PATH, and the
// fixture that moves an in-process test into one, with the console and the
// end of a run captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/stop.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace voxa_test {

// A fresh folder for one test: `work` is the program's working directory,
// `bin` holds the test's fake programs (first on PATH), the captured output
// lies beside them.
class Sandbox {
 public:
  explicit Sandbox(const std::string& name) {
    root_ = fs::temp_directory_path() / ("voxa_test_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "bin");
  }
  ~Sandbox() {
    std::error_code ec;
    // folders made unreadable by a test must become removable again
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }
  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path operator/(const std::string& name) const { return root_ / "work" / name; }

  // Runs the program with the arguments `args` in the work folder, with
  // this sandbox's own programs and then the stand-ins on PATH; `tick` and
  // `child` as for run_program.
  Outcome run(double limit_seconds = 120, const std::function<void(pid_t)>& tick = nullptr,
              const std::vector<std::string>& args = {},
              const std::function<void()>& child = nullptr) const {
    return run_program(work(), bin().string() + ":", root_ / "stdout.txt", root_ / "stderr.txt",
                       args, limit_seconds, tick, child);
  }

 private:
  fs::path root_;
};

// Captures what the code under test writes to standard output.
class Console {
 public:
  Console() { ::testing::internal::CaptureStdout(); }
  std::string text() {
    voxa::rec::depose();
    return ::testing::internal::GetCapturedStdout();
  }
};

// What an in-process call did: returned, or ended the run with a status.
struct CallOutcome {
  bool ended = false;
  int status = 0;
  std::string out, err;
};

// Runs each test in a sandbox of its own named after the test, with the
// work folder as the current directory, and restores the directory and PATH
// afterwards.
class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    box_.emplace(name);
    dir = box_->work();
    old_cwd_ = fs::current_path();
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    ::setenv("PATH", old_path_.c_str(), 1);
    box_.reset();
  }

  // The folder for the test's fake programs, beside the work folder.
  fs::path bin() const { return box_->bin(); }

  // Puts `folders`, in this order, in front of PATH for the rest of the test.
  void path_first(std::initializer_list<fs::path> folders) {
    std::string path;
    for (const fs::path& f : folders) path += f.string() + ":";
    ::setenv("PATH", (path + old_path_).c_str(), 1);
  }

  void write(const std::string& name, const std::string& text) { spit(dir / name, text); }
  std::string read(const std::string& name) { return slurp(dir / name); }

  // Runs the real program in the work folder with bin() and then the
  // stand-ins first on PATH.
  Outcome run(const std::vector<std::string>& args = {}, double limit_seconds = 120) {
    return box_->run(limit_seconds, nullptr, args);
  }

  // Calls `body` and returns what it wrote to standard output.
  std::string in_dir(const std::function<void()>& body) {
    Console con;
    body();
    return con.text();
  }

  // Calls `body`; a stop or a run-time error ends the call instead of the
  // process. Standard output and error are captured.
  CallOutcome call(const std::function<void()>& body) {
    CallOutcome o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
      body();
    } catch (const voxa::RunEnd& e) {
      o.ended = true;
      o.status = e.status;
    }
    voxa::rec::depose();
    o.err = ::testing::internal::GetCapturedStderr();
    o.out = ::testing::internal::GetCapturedStdout();
    return o;
  }

  fs::path dir;

 private:
  std::optional<Sandbox> box_;
  fs::path old_cwd_;
  std::string old_path_;
};

// The first lines of a model program that counts its runs (n, from 1, in
// .model_runs of the fit directory) and hands the first `good_runs` of them
// to the stand-in model program; what follows is what the later runs do.
inline std::string counted_model_start(int good_runs) {
  return "n=$(cat .model_runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n > .model_runs\n"
         "if [ $n -le " +
         std::to_string(good_runs) + " ]; then exec '" VOXA_STANDINS "/kelvor'; fi\n";
}

}  // namespace voxa_test
