#pragma once
// A scratch working directory for one test: files of the fit written into
// it, the program run in it end to end, or the reader called in-process
// with the directory as the current one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/format.hpp"
#include "base/stop.hpp"

namespace voxa_test {

namespace fs = std::filesystem;

struct Result {
  int status;  // exit status; -1 when the program did not exit normally
  std::string out, err;
};

// What an in-process call did: returned, or ended the run with a status.
struct Outcome {
  bool ended = false;
  int status = 0;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The text blank-padded (or cut) to n characters.
inline std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// The parts joined (in place of chains of + on literals).
template <class... T>
std::string cat(const T&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

inline const std::string kBanner =
    "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
    "utility to fit kelvor parameters to exp spectra\n\n";

class Workdir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("voxa_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) { return slurp(dir / name); }

  // A measured spectrum: energy e0 + k*de and the given intensities.
  void write_spectrum(const std::string& name, double e0, double de,
                      const std::vector<double>& intensities) {
    std::string text;
    char buf[64];
    for (std::size_t k = 0; k < intensities.size(); ++k) {
      std::snprintf(buf, sizeof buf, "%.4f %.6g\n", e0 + double(k) * de, intensities[k]);
      text += buf;
    }
    write(name, text);
  }

  // A model program that computes nothing: the first evaluation after the
  // reading then stops the run at once, which keeps end-to-end runs of the
  // reader short whatever the fit description asks for.
  void no_model_program() {
    fs::create_directories(dir / "bin");
    write("bin/kelvor", "#!/bin/sh\nexit 0\n");
    fs::permissions(dir / "bin/kelvor", fs::perms::owner_all);
  }

  // Runs the program in the directory with its bin folder, then the
  // stand-ins, first on PATH.
  Result run() {
    const std::string cmd = "cd '" + dir.string() + "' && PATH='" + (dir / "bin").string() +
                            "':'" VOXA_STANDINS "':\"$PATH\" '" VOXA_BIN "' >stdout.txt 2>stderr.txt";
    const int rc = std::system(cmd.c_str());
    Result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / "stdout.txt"),
             slurp(dir / "stderr.txt")};
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return r;
  }

  // Calls `body` with the directory as the current one and returns what it
  // wrote to standard output.
  std::string in_dir(const std::function<void()>& body) {
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    ::testing::internal::CaptureStdout();
    body();
    voxa::rec::depose();
    std::string out = ::testing::internal::GetCapturedStdout();
    fs::current_path(back);
    return out;
  }

  // Calls `body` in the directory; a stop or a run-time error ends the call
  // instead of the process. Standard output and error are captured.
  Outcome call(const std::function<void()>& body) {
    Outcome o;
    const fs::path back = fs::current_path();
    fs::current_path(dir);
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
    fs::current_path(back);
    return o;
  }

  fs::path dir;
};

// Console output of a run up to the end of the fit description reader: the
// run goes on after it, so only this beginning of standard output is fixed
// by the reader.
#define EXPECT_OUTPUT_BEGINS(result, expected)                                    \
  do {                                                                           \
    const std::string& out_ = (result).out;                                      \
    const std::string& exp_ = (expected);                                        \
    EXPECT_EQ(out_.substr(0, exp_.size()), exp_);                                \
  } while (0)

}  // namespace voxa_test
