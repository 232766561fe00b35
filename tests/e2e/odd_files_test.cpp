// Files of a fit that are not what they should be: a named pipe that nobody
// writes to, a device that never ends, the best-result log as a directory
// or a link. Each run ends with a clear message, never a hang or a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

using voxa_test::Sandbox;
namespace fs = std::filesystem;

std::string tail_of(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

TEST(OddFiles, EndWithAClearMessage) {
  const struct {
    const char* name;
    std::function<void(const Sandbox&)> prepare;
    int status;
    std::string out_tail, err_tail;
  } cases[] = {
      {"measured_fifo",
       [](const Sandbox& s) {
         fs::remove(s / "exp.dat");
         ASSERT_EQ(::mkfifo((s / "exp.dat").c_str(), 0644), 0);
       },
       2, "", "voxa: run-time error: exp.dat: end of file\n"},
      {"measured_device",
       [](const Sandbox& s) {
         fs::remove(s / "exp.dat");
         fs::create_symlink("/dev/zero", s / "exp.dat");
       },
       0, std::string("Error missing file exp.dat") + std::string(73, ' ') + "\n",
       "STOP Error-file\n"},
      {"inp_lo_directory",
       [](const Sandbox& s) {
         fs::create_directory(s / "inp_lo");
         voxa_test::spit(s / "inp_lo" / "kept", "x\n");
       },
       2, "", "voxa: run-time error: inp_lo: Is a directory\n"},
  };
  for (const auto& c : cases) {
    Sandbox s(std::string("odd_") + c.name);
    voxa_test::spit(s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(s / "exp.dat", voxa_test::measured());
    voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
    c.prepare(s);
    const voxa_test::Outcome o = s.run(30);
    ASSERT_FALSE(o.timed_out) << c.name;
    EXPECT_EQ(o.signal, 0) << c.name;
    // an error stop's own status is the stop's business; a run-time error's is 2
    if (c.status == 2) {
      EXPECT_EQ(o.exit_status, 2) << c.name << o.err;
    }
    EXPECT_EQ(tail_of(o.out, c.out_tail.size()), c.out_tail) << c.name;
    EXPECT_EQ(tail_of(o.err, c.err_tail.size()), c.err_tail) << c.name << o.err;
    EXPECT_FALSE(fs::exists(s / ".inp_lo.tmp")) << c.name;
  }
}

// A link named inp_lo is replaced by the log; what it pointed to is left alone.
TEST(OddFiles, BestResultLogThroughALinkLeavesItsTargetAlone) {
  Sandbox s("odd_inp_lo_link");
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  voxa_test::spit(s / "precious", "not a log\n");
  fs::create_symlink("precious", s / "inp_lo");
  const voxa_test::Outcome o = s.run(120);
  EXPECT_EQ(o.exit_status, 0) << o.err;
  EXPECT_EQ(voxa_test::slurp(s / "precious"), "not a log\n");
  EXPECT_FALSE(fs::is_symlink(s / "inp_lo"));
  EXPECT_NE(voxa_test::slurp(s / "inp_lo").find("yfun"), std::string::npos);
}

}  // namespace
