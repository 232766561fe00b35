// Whole runs that meet a hostile surrounding: signals ignored by whoever
// started voxa, standard output that fails, model programs that wait for a
// terminal, names that look like options or need much quoting, and files
// far larger than memory allows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

using voxa_test::Outcome;
using voxa_test::own_error_lines;
using voxa_test::Sandbox;
namespace fs = std::filesystem;

std::string describe(const Outcome& o) {
  return "exit " + std::to_string(o.exit_status) + " signal " + std::to_string(o.signal) +
         (o.timed_out ? " TIMED OUT" : "") + "\n--- stdout (tail)\n" +
         o.out.substr(o.out.size() > 1500 ? o.out.size() - 1500 : 0) + "\n--- stderr\n" + o.err;
}

bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : voxa_test::lines_of(text)) {
    if (l == line) return true;
  }
  return false;
}

// The all-constant fit with another template name.
std::string constant_fit_with_template(const std::string& name) {
  std::string fit = voxa_test::kConstantFit;
  return fit.replace(fit.find("t.inp"), 5, name);
}

Sandbox small_fit(const std::string& name, const char* fit = voxa_test::kFit) {
  Sandbox s(name);
  voxa_test::spit(s / "input_voxa", fit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  return s;
}

// A model program that does `first` before it runs the stand-in, on its
// `nth` run only (counting from 1), or on every run for nth 0.
void model_doing(Sandbox& s, const std::string& first, int nth = 0) {
  voxa_test::script(
      s.bin() / "kelvor",
      "n=$(cat .model_runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n > .model_runs\n"
      "if [ " +
          std::to_string(nth) + " -eq 0 ] || [ $n -eq " + std::to_string(nth) + " ]; then\n" +
          first + "fi\nexec '" VOXA_STANDINS "/kelvor'\n");
}

// The fit description moved away while the fit goes on (a user tidying
// up beside a long fit): the fit took what it needs of it at its start and
// ends as it would have, in place and with concurrent model runs.
TEST(Files, TheFitDescriptionMovedAwayDuringTheFit) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    Sandbox plain = small_fit(std::string("moved_plain_") + jobs);
    Sandbox s = small_fit(std::string("moved_") + jobs);
    model_doing(plain, ":\n", 3);
    model_doing(s,
                "mv '" + (s / "input_voxa").string() + "' '" +
                    (s.root() / "input_voxa.away").string() + "'\n",
                3);
    const Outcome want = plain.run(120, nullptr, {"--jobs", jobs});
    ASSERT_EQ(want.exit_status, 0) << describe(want);
    const Outcome o = s.run(120, nullptr, {"--jobs", jobs});
    EXPECT_EQ(o.exit_status, 0) << describe(o);
    EXPECT_EQ(o.out, want.out);
    EXPECT_EQ(o.err, want.err);
    EXPECT_FALSE(fs::exists(s / "input_voxa"));
    EXPECT_TRUE(fs::exists(s.root() / "input_voxa.away"));
  }
}

// nohup: a hangup that voxa was started to ignore reaches neither voxa nor
// the model program, and the fit ends normally.
TEST(Signals, IgnoredAtStartStayIgnored) {
  Sandbox s = small_fit("nohup");
  model_doing(s, "echo $$ > model.pid.tmp; mv model.pid.tmp model.pid; sleep 1\n", 2);
  bool sent = false;
  const Outcome o = s.run(
      120,
      [&](pid_t voxa) {
        if (sent || !fs::exists(s / "model.pid")) return;
        ::kill(voxa, SIGHUP);
        ::kill(pid_t(std::stol(voxa_test::slurp(s / "model.pid"))), SIGHUP);
        sent = true;
      },
      {}, [] { ::signal(SIGHUP, SIG_IGN); });
  ASSERT_TRUE(sent) << describe(o);
  EXPECT_EQ(o.exit_status, 0) << describe(o);
  EXPECT_EQ(own_error_lines(o.err), std::vector<std::string>{"STOP all done"}) << describe(o);
  EXPECT_EQ(o.out.find("Interrupted"), std::string::npos) << describe(o);
}

// Standard output that cannot be written ends the run as a run-time error
// at once, instead of a run that seems to succeed or dies without a word.
TEST(StandardOutput, FailedWriteIsARunTimeError) {
  struct Case {
    const char* name;
    void (*redirect)();
    const char* cause;
  };
  const Case cases[] = {
      {"full_disk",
       [] {
         const int fd = ::open("/dev/full", O_WRONLY);
         ::dup2(fd, 1);
       },
       "No space left on device"},
      {"reader_gone",
       [] {
         int p[2];
         if (::pipe(p) != 0) ::_exit(126);
         ::close(p[0]);
         ::dup2(p[1], 1);
       },
       "Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox s = small_fit(std::string("stdout_") + c.name);
    const Outcome o = s.run(60, nullptr, {}, c.redirect);
    ASSERT_FALSE(o.timed_out) << describe(o);
    EXPECT_EQ(o.signal, 0) << describe(o);
    EXPECT_EQ(o.exit_status, 2) << describe(o);
    EXPECT_EQ(o.err, std::string("voxa: run-time error: standard output: ") + c.cause + "\n");
    // it ends before the fit begins: nothing was cleared or run
    EXPECT_FALSE(fs::exists(s / "INPUT"));
  }
}

// A file-size limit (ulimit -f) that one of voxa's own writes reaches ends
// the run as the run-time error naming the file, as a full disk does, never
// as a death by SIGXFSZ, in place and with work folders. The file is the
// model's input, made from a template with a long comment; what the model
// writes stays far below the limit.
TEST(FileSize, LimitReachedIsARunTimeErrorNamingTheFile) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    Sandbox s = small_fit(std::string("file_size_limit_") + jobs);
    std::string tmpl;
    while (tmpl.size() < 150000) tmpl += "# a long comment that the template hands to the model\n";
    voxa_test::spit(s / "t.inp", tmpl + voxa_test::kTemplate);
    const Outcome o = s.run(60, nullptr, {"--jobs", jobs}, [] {
      const struct rlimit lim { 100000, RLIM_INFINITY };
      ::setrlimit(RLIMIT_FSIZE, &lim);
    });
    ASSERT_FALSE(o.timed_out) << describe(o);
    EXPECT_EQ(o.signal, 0) << describe(o);
    EXPECT_EQ(o.exit_status, 2) << describe(o);
    const std::vector<std::string> lines = voxa_test::lines_of(o.err);
    ASSERT_EQ(lines.size(), 1U) << describe(o);
    EXPECT_EQ(lines[0].rfind("voxa: run-time error: ", 0), 0U) << lines[0];
    const std::string tail = "INPUT: File too large";
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), tail.size())), tail);
  }
}

// When a model program fails on a full disk, its message reaches standard
// error with work folders as it does in place, although the disk has no
// room for it: the fit directory and its work folders lie on a small file
// system that the model fills before it gives up.
TEST(FullDisk, TheModelsMessageIsShownAsInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::vector<Outcome> outcomes;
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    Sandbox s(std::string("full_disk_model_") + jobs);
    const fs::path disk = s.root() / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "no small file system can be mounted here";
    }
    struct Unmount {
      fs::path dir;
      ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path work = disk / "fit";
    fs::create_directories(work);
    voxa_test::spit(work / "input_voxa", voxa_test::kFit);
    voxa_test::spit(work / "exp.dat", voxa_test::measured());
    voxa_test::spit(work / "t.inp", voxa_test::kTemplate);
    // It fills the disk when the run in place would run, once voxa has
    // written the fit directory's INPUT: a run made earlier would fill it
    // under voxa's own writes.
    voxa_test::script(s.bin() / "kelvor",
                      "i=0\n"
                      "while ! cmp -s INPUT ../fit/INPUT && [ $i -lt 500 ]; do\n"
                      "  sleep 0.02; i=$((i + 1))\n"
                      "done\n"
                      "if ! head -c 1000000 /dev/zero > scratch.bin 2> /dev/null; then\n"
                      "  echo 'kelvor: scratch.bin: no space left on device, giving up' >&2\n"
                      "  exit 1\n"
                      "fi\n"
                      "exec '" VOXA_STANDINS "/kelvor'\n");
    outcomes.push_back(voxa_test::run_program(work, s.bin().string() + ":", s.root() / "out.txt",
                                              s.root() / "err.txt", {"--jobs", jobs}, 60));
    ASSERT_FALSE(outcomes.back().timed_out) << describe(outcomes.back());
    EXPECT_NE(outcomes.back().err.find("kelvor: scratch.bin: no space left on device, giving up\n"),
              std::string::npos)
        << describe(outcomes.back());
  }
  EXPECT_EQ(outcomes[1].exit_status, outcomes[0].exit_status);
  EXPECT_EQ(outcomes[1].out, outcomes[0].out);
  EXPECT_EQ(outcomes[1].err, outcomes[0].err);
}

// A model program that reads its input, or is stopped for the terminal,
// never leaves voxa waiting: commands read /dev/null and belong to no
// terminal. voxa's own input here is a pipe that never ends.
TEST(Terminal, CommandsNeverWaitForIt) {
  struct Case {
    const char* name;
    const char* model;
  };
  const Case cases[] = {
      {"reads_input", "read line || true\n"},
      {"stopped_for_terminal_input", "kill -TTIN $$\n"},
      {"stopped_for_terminal_output", "kill -TTOU $$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox s = small_fit(std::string("terminal_") + c.name, voxa_test::kConstantFit);
    model_doing(s, c.model);
    const Outcome o = s.run(20, nullptr, {}, [] {
      int p[2];
      if (::pipe(p) != 0) ::_exit(126);
      ::dup2(p[0], 0);  // the write end stays open in voxa: no end of input
    });
    ASSERT_FALSE(o.timed_out) << describe(o);
    EXPECT_EQ(o.exit_status, 0) << describe(o);
    EXPECT_EQ(own_error_lines(o.err), std::vector<std::string>{"STOP all constant case done"})
        << describe(o);
  }
}

// A template named like an option is listed as a file; ordinary names keep
// their commands as they were.
TEST(Names, LeadingDashIsNoOption) {
  Sandbox s("dash_name");
  voxa_test::spit(s / "input_voxa", constant_fit_with_template("-n"));
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "-n", voxa_test::kTemplate);
  const Outcome o = s.run(60);
  EXPECT_EQ(own_error_lines(o.err), std::vector<std::string>{"STOP all constant case done"})
      << describe(o);
  std::string listing = "\ncat ./-n";
  listing.append(112, ' ');
  listing += "\n# one line\npeak $E1  $H1  $W1 \n";
  EXPECT_NE(o.out.find(listing), std::string::npos) << describe(o);
  EXPECT_TRUE(has_line(o.out, "cp log_kelvor u_1111-n" + std::string(120 - 22, ' ')))
      << describe(o);
}

// A template name that needs more quoting than a command line holds ends
// the run naming that template.
TEST(Names, TooLongOnceQuotedNamesTheTemplate) {
  const std::string name = "t" + std::string(40, '\'');
  Sandbox s("quotes_name");
  voxa_test::spit(s / "input_voxa", constant_fit_with_template("\"" + name + "\""));
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / name, voxa_test::kTemplate);
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 2) << describe(o);
  EXPECT_EQ(o.err, "voxa: run-time error: " + name +
                       ": name too long for a command line of 120 characters\n")
      << describe(o);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitWorks = false;  // the sanitizer reserves far more address space
#else
constexpr bool kAddressLimitWorks = true;
#endif

void limit_memory() {
  const struct rlimit lim { 256u << 20, 256u << 20 };
  ::setrlimit(RLIMIT_AS, &lim);
}

// Under a memory limit, a measured file without end is a run-time error
// naming it (the output so far kept), and a model result far longer than
// its mesh is read only as far as the mesh goes.
TEST(Memory, LimitedMemoryEndsClearlyAndLongResultsCostNothing) {
  if (!kAddressLimitWorks)
    GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
  {
    Sandbox s = small_fit("memory_endless_measured");
    // half a gigabyte of one line without end (a device is refused outright)
    fs::remove(s / "exp.dat");
    voxa_test::spit(s / "exp.dat", "");
    fs::resize_file(s / "exp.dat", std::uintmax_t(512) << 20);
    const Outcome o = s.run(60, nullptr, {}, limit_memory);
    EXPECT_EQ(o.signal, 0) << describe(o);
    EXPECT_EQ(o.exit_status, 2) << describe(o);
    EXPECT_EQ(o.err, "voxa: run-time error: exp.dat: out of memory\n") << describe(o);
    EXPECT_EQ(o.out.rfind("VOXA_kelvor gn_straight version 231010_XQ ZJ\n", 0), 0u) << describe(o);
  }
  {
    Sandbox s = small_fit("memory_long_result", voxa_test::kConstantFit);
    // a hole of 1 GiB after the result: no disk space, but as long to read
    model_doing(s, "'" VOXA_STANDINS
                   "/kelvor'\nfor f in spect*; do truncate -s +1G \"$f\"; done\nexit 0\n");
    const Outcome o = s.run(60, nullptr, {}, limit_memory);
    EXPECT_EQ(o.signal, 0) << describe(o);
    EXPECT_EQ(own_error_lines(o.err), std::vector<std::string>{"STOP all constant case done"})
        << describe(o);
  }
}

// A model program that prints 300 MB on standard output costs voxa no
// memory with work folders: its log is handed over by moving it, under an
// address space limit (ulimit -v 400000) far below what reading it would
// need.
TEST(Memory, AHugeModelLogIsHandedOverWithoutReadingIt) {
  if (!kAddressLimitWorks)
    GTEST_SKIP() << "address space limits do not work under AddressSanitizer";
  Sandbox s = small_fit("memory_huge_log", voxa_test::kConstantFit);
  const std::string where = (s.root() / "model_ran_in").string();
  model_doing(s, "pwd > '" + where + "'\nhead -c 300000000 /dev/zero\n");
  const Outcome o = s.run(120, nullptr, {"--jobs", "2"}, [] {
    const struct rlimit lim { 400000u << 10, 400000u << 10 };
    ::setrlimit(RLIMIT_AS, &lim);
  });
  EXPECT_EQ(o.signal, 0) << describe(o);
  EXPECT_EQ(o.exit_status, 0) << describe(o);
  EXPECT_EQ(own_error_lines(o.err), std::vector<std::string>{"STOP all constant case done"})
      << describe(o);
  // it ran in a work folder, and its whole log is in the fit directory
  EXPECT_NE(voxa_test::slurp(where), s.work().string() + "\n");
  EXPECT_GT(fs::file_size(s / "log_kelvor"), std::uintmax_t(300000000));
}

}  // namespace
