// Every committed fuzz input (the seeds of each target and every crash
// reproducer, fuzz/corpus/<target>/) runs through its target in the normal
// build: none may crash, trip a sanitizer or break a target's checks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "targets.hpp"

namespace fs = std::filesystem;

namespace {

using Target = int (*)(const std::uint8_t*, std::size_t);

struct Case {
  const char* name;
  Target fn;
};

const Case kTargets[] = {
    {"list_read", voxa::fuzz::fuzz_list_read},
    {"format", voxa::fuzz::fuzz_format},
    {"parse0", voxa::fuzz::fuzz_parse0},
    {"wrinput", voxa::fuzz::fuzz_wrinput},
    {"file_read_model", voxa::fuzz::fuzz_file_read_model},
};

// The program's console lines go to the null device while a target runs, so
// that the test log shows only the test's own lines.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

class Replay : public ::testing::TestWithParam<Case> {};

TEST_P(Replay, EveryCommittedInputRunsCleanly) {
  const fs::path dir = fs::path(VOXA_FUZZ_CORPUS) / GetParam().name;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  EXPECT_FALSE(files.empty()) << "no seeds in " << dir;
  for (const fs::path& p : files) {
    const std::string text = voxa_test::slurp(p);
    const std::vector<std::uint8_t> data(text.begin(), text.end());
    std::string failure;
    {
      QuietStdout quiet;
      try {
        GetParam().fn(data.data(), data.size());
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown exception";
      }
    }
    EXPECT_EQ(failure, "") << p.filename();
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
