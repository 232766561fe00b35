#pragma once
// A working directory for the summary sheet: the test process moves into a
// fresh temporary directory with its own bin/ first on PATH, so that the
// plotting and viewer commands that the sheet runs are the ones a test puts
// there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace voxa::testing {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline void write_script(const fs::path& p, const std::string& body) {
  write_file(p, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
}

class SheetDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    dir_ = fs::temp_directory_path() /
           ("voxa_sheet_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // Puts `first` and `second` first on PATH.
  void path_first(const fs::path& first, const fs::path& second) {
    ::setenv("PATH", (first.string() + ":" + second.string() + ":" + old_path_).c_str(), 1);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path old_cwd_, dir_;
  std::string old_path_;
};

}  // namespace voxa::testing
