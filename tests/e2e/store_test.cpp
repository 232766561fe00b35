// The store of model results (voxa --store DIR) end to end on the real
// binary: a fit killed outright and run again with the same store makes
// only the model runs it had not made and ends as a run never interrupted;
// a refit makes none until the model program changes; damaged entries are
// made again; two fits share one store at once; a store that cannot be used
// is said at the start, before anything is deleted.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/sha256.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

// Two templates, two free variables. The model program counts its runs in
// "count" beside the fit directory (a line a run, written as it starts) and
// writes the line of its input that the fit changes on standard error.
void store_fit(Sandbox& s, const char* w1_start = "1.5") {
  voxa_test::spit(s / "input_voxa", std::string("spectrum 2  0.0  0.0  XASR  exp.dat\n"
                                                "model  1.0  t.inp\n"
                                                "model  0.5  b.inp\n"
                                                "variable W1   ") +
                                        w1_start +
                                        "  0.5  0.1  3.0  4.0\n"
                                        "variable H2   0.5  0.2  0.1  1.0  1.2\n"
                                        "constant E1   705.0\n"
                                        "constant H1   1.0\n"
                                        "constant W2   1.0\n");
  voxa_test::spit(s / "t.inp", "# one line\npeak $E1  $H1  $W1 \n");
  voxa_test::spit(s / "b.inp", "# second line\npeak 708.0  $H2  $W2 \nbackground 0.05\n");
  std::string measured;
  char buf[64];
  for (int k = 0; k < 41; ++k) {
    const double e = 695.0 + 0.5 * k, x = e - 705.3, y = e - 708.2;
    std::snprintf(buf, sizeof buf, "%.3f %.6f\n", e, 0.1 + 1 / (1 + x * x) + 0.4 / (1 + y * y));
    measured += buf;
  }
  voxa_test::spit(s / "exp.dat", measured);
  const std::string count = std::string("'").append((s.root() / "count").string()).append("'");
  voxa_test::script(s.bin() / "kelvor",
                    "sum=$(cksum < INPUT)\n"
                    "echo \"run $sum\" >> " +
                        count +
                        "\n"
                        "grep '^peak' INPUT >&2\n"
                        "'" VOXA_STANDINS
                        "/kelvor'; status=$?\n"
                        "echo \"done $sum\" >> " +
                        count +
                        "\n"
                        "exit $status\n");
}

// The model's log since the last call (which starts it afresh): the inputs
// of the runs started ("run") and of those finished ("done").
struct RunLog {
  std::vector<std::string> started, finished;
};

RunLog take_log(const Sandbox& s) {
  RunLog log;
  for (const std::string& line : voxa_test::lines_of(voxa_test::slurp(s.root() / "count"))) {
    if (line.rfind("run ", 0) == 0) log.started.push_back(line.substr(4));
    if (line.rfind("done ", 0) == 0) log.finished.push_back(line.substr(5));
  }
  fs::remove(s.root() / "count");
  return log;
}

// Model runs started since the last call (which starts the count afresh).
int take_runs(const Sandbox& s) { return int(take_log(s).started.size()); }

// Every file of the fit directory with its bytes, but for the folder `but`.
std::map<std::string, std::string> files_of(const fs::path& dir, const std::string& but = "") {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == but) continue;
    files[name] = e.is_directory() ? "(folder)" : voxa_test::slurp(e.path());
  }
  return files;
}

// What a run gives: its output, its exit and the files it left.
struct Result {
  Outcome o;
  std::map<std::string, std::string> files;
};

Result run(const Sandbox& s, const std::vector<std::string>& args,
           const std::function<void(pid_t)>& tick = nullptr, const std::string& but = "") {
  Result r;
  r.o = s.run(600, tick, args);
  r.files = files_of(s.work(), but);
  return r;
}

void expect_same(const Result& got, const Result& want) {
  EXPECT_FALSE(got.o.timed_out);
  EXPECT_EQ(got.o.exit_status, want.o.exit_status);
  EXPECT_EQ(got.o.out, want.o.out);
  EXPECT_EQ(got.o.err, want.o.err);
  EXPECT_TRUE(got.files == want.files);
  for (const auto& [name, bytes] : want.files) {
    const auto it = got.files.find(name);
    EXPECT_TRUE(it != got.files.end() && it->second == bytes) << name << " differs or is missing";
  }
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<fs::path> entries_of(const fs::path& store) {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(store)) {
    if (e.path().extension() == ".entry") v.push_back(e.path());
  }
  std::sort(v.begin(), v.end());
  return v;
}

// Killed with SIGKILL when about half of its model runs are made, the fit
// is run again with the same store: it makes only the runs the killed one
// had not made (and at most one more for each run that was under way), and
// its output and files are those of a run never interrupted.
TEST(Store, ARerunAfterSigkillResumesWhereTheKilledRunWas) {
  const std::vector<std::pair<std::vector<std::string>, int>> ways = {{{}, 1},
                                                                      {{"--jobs", "3"}, 3}};
  for (const auto& [args, jobs] : ways) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Sandbox whole("store_whole_" + std::to_string(jobs)), s("store_resume_" + std::to_string(jobs));
    store_fit(whole);
    store_fit(s);
    const Result want = run(whole, with(args, {"--store", (whole.root() / "store").string()}));
    const int all = take_runs(whole);
    ASSERT_EQ(want.o.exit_status, 0) << want.o.err;
    ASSERT_GT(all, 20);

    const std::vector<std::string> store = with(args, {"--store", (s.root() / "store").string()});
    bool killed = false;
    const Result cut = run(s, store, [&](pid_t voxa) {
      const std::vector<std::string> lines =
          voxa_test::lines_of(voxa_test::slurp(s.root() / "count"));
      const auto started = std::count_if(
          lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("run ", 0) == 0; });
      if (!killed && started >= all / 2) {
        ::kill(voxa, SIGKILL);
        killed = true;
      }
    });
    ASSERT_TRUE(killed);
    EXPECT_EQ(cut.o.signal, SIGKILL);
    // the model programs it left are ended by then, and count no more
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const RunLog before = take_log(s);

    const Result again = run(s, store);
    const RunLog after = take_log(s);
    expect_same(again, want);
    EXPECT_GT(after.started.size(), 0u);
    // No input whose run had finished is run again, but for the runs that
    // were under way, finished but not yet taken into the store.
    const std::set<std::string> made(before.finished.begin(), before.finished.end());
    int again_made = 0;
    for (const std::string& input : after.started) again_made += int(made.count(input));
    EXPECT_LE(again_made, jobs) << again_made << " finished runs made again";
    // In place the fit's runs are the same every time; with --jobs the runs
    // made ahead of need depend on the machine's load.
    const int total = int(before.started.size() + after.started.size());
    if (jobs == 1) {
      EXPECT_LE(total, all + jobs) << before.started.size() << " runs before the kill, "
                                   << after.started.size() << " after it";
    } else {
      EXPECT_LT(int(after.started.size()), all);
    }
  }
}

// The fit of store_fit, whose model program, once the file "hold" lies
// beside the fit directory, marks "held" there after writing its result
// and then waits: a fit killed then has its model result in place.
void held_fit(Sandbox& s) {
  store_fit(s);
  const std::string script = voxa_test::slurp(s.bin() / "kelvor");
  const std::string hold = "if [ -e '" + (s.root() / "hold").string() + "' ]; then : > '" +
                           (s.root() / "held").string() + "'; exec sleep 60; fi\n";
  voxa_test::script(s.bin() / "kelvor",
                    script.substr(0, script.rfind("exit $status")) + hold + "exit $status\n");
}

// Killed outright while its model result is in place, a fit with a store
// is run again: a file of the user's under the prefixes that a run deletes
// (near the result's name, or near the archive form) stops the rerun as in
// any run, with nothing deleted, and --check says so and notes the killed
// fit's result; once the file is moved away, the rerun removes only that
// result, which the killed fit's record names, and ends as a run never
// interrupted.
TEST(Store, ARerunAfterSigkillRemovesTheKilledRunsResultAndNoFileOfTheUsers) {
  Sandbox whole("store_mark_whole"), s("store_mark");
  held_fit(whole);
  held_fit(s);
  const Result want = run(whole, {"--store", (whole.root() / "store").string()});
  const int all = take_runs(whole);
  ASSERT_EQ(want.o.exit_status, 0) << want.o.err;

  const std::vector<std::string> store = {"--store", (s.root() / "store").string()};
  bool killed = false;
  const Result cut = run(s, store, [&](pid_t voxa) {
    if (killed) return;
    const auto lines = voxa_test::lines_of(voxa_test::slurp(s.root() / "count"));
    if (int(lines.size()) >= all) voxa_test::spit(s.root() / "hold", "");
    if (fs::exists(s.root() / "held")) {
      ::kill(voxa, SIGKILL);
      killed = true;
    }
  });
  ASSERT_TRUE(killed) << cut.o.out << cut.o.err;
  fs::remove(s.root() / "hold");
  // the model program it left is ended by then
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(fs::exists(s / "spect_out"));
  take_log(s);

  const std::string banner =
      "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
      "utility to fit kelvor parameters to exp spectra\n\n";
  for (const char* mine :
       {"spectra_notes.txt", "spect_out.bak", "s_raw.dat", "t_1000K.dat", "u_0001x"}) {
    SCOPED_TRACE(mine);
    voxa_test::spit(s / mine, "the user's own\n");
    const auto before = voxa_test::snapshot(s.work());
    const Outcome check = voxa_test::run_with_args(s.work(), {"--check"});
    EXPECT_EQ(check.exit_status, 1) << check.out;
    EXPECT_NE(check.out.find(std::string(mine) + ":1: error: a run would delete this file"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("spect_out:1: note: a model result that a fit killed outright left"),
              std::string::npos)
        << check.out;
    const Outcome o = s.run(60, nullptr, store);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, banner + "Error file would be deleted: " + mine + "\n");
    EXPECT_EQ(o.err, "STOP Error-file\n");
    EXPECT_EQ(voxa_test::snapshot(s.work()), before);
    fs::remove(s / mine);
  }

  fs::remove(s.root() / "held");
  const Outcome check = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(check.exit_status, 0) << check.out;
  expect_same(run(s, store), want);
}

// A refit with the same store makes no model run and gives the same output
// and files as without the store; a changed model program finds none of the
// old results. The store lies in the fit directory under a name that the
// clearing commands match: they leave it alone.
TEST(Store, ARefitMakesNoModelRunUntilTheModelChanges) {
  Sandbox plain("store_plain"), s("store_refit");
  store_fit(plain);
  store_fit(s);
  Result want = run(plain, {});
  const int runs = take_runs(plain);
  ASSERT_EQ(want.o.exit_status, 0);

  const std::vector<std::string> store = {"--store", "s_store"};
  const Result first = run(s, store, nullptr, "s_store");
  expect_same(first, want);
  const int stored_runs = take_runs(s);
  EXPECT_GT(stored_runs, 0);
  EXPECT_LE(stored_runs, runs);  // an input that comes back is taken from the store

  for (const std::vector<std::string>& refit : {store, with(store, {"--jobs", "3"})}) {
    expect_same(run(s, refit, nullptr, "s_store"), want);
    EXPECT_EQ(take_runs(s), 0);
  }

  voxa_test::spit(s.bin() / "kelvor", voxa_test::slurp(s.bin() / "kelvor") + "# changed\n");
  expect_same(run(s, store, nullptr, "s_store"), want);
  EXPECT_EQ(take_runs(s), stored_runs);
}

// Entries cut short, with one byte changed, of a later format version, and
// a temporary file left by a crash: each is warned of once, ignored and
// made again; the output is otherwise the same.
TEST(Store, DamagedEntriesAreMadeAgain) {
  Sandbox s("store_damaged");
  store_fit(s);
  const fs::path dir = s.root() / "store";
  const std::vector<std::string> store = {"--store", dir.string()};
  const Result want = run(s, store);
  take_runs(s);
  const std::vector<fs::path> entries = entries_of(dir);
  ASSERT_GT(entries.size(), 3U);

  std::string text = voxa_test::slurp(entries[0]);
  voxa_test::spit(entries[0], text.substr(0, text.size() / 2));
  text = voxa_test::slurp(entries[1]);
  text[text.size() / 2] ^= 1;
  voxa_test::spit(entries[1], text);
  text = voxa_test::slurp(entries[2]);
  text.replace(text.find("version 1\n"), 10, "version 2\n");
  voxa_test::spit(entries[2], text);
  voxa_test::spit(dir / (".tmp-host-1-1-" + entries[3].filename().string()),
                  voxa_test::slurp(entries[3]).substr(0, 20));

  Result again = run(s, store);
  EXPECT_EQ(take_runs(s), 3);
  std::string warnings, rest;
  for (const std::string& line : voxa_test::lines_of(again.o.err)) {
    (line.rfind("voxa: warning: ", 0) == 0 ? warnings : rest) += line + "\n";
  }
  const std::string name0 = entries[0].filename().string(), name1 = entries[1].filename().string();
  const std::string first = name0 < name1 ? name0 : name1, second = name0 < name1 ? name1 : name0;
  EXPECT_NE(warnings.find("entries of format version 2 are ignored"), std::string::npos)
      << warnings;
  EXPECT_EQ(voxa_test::lines_of(warnings).size(), 3U) << warnings;
  EXPECT_NE(warnings.find("entry " + name0 + " is damaged and ignored"), std::string::npos);
  EXPECT_NE(warnings.find("entry " + name1 + " is damaged and ignored"), std::string::npos);
  again.o.err = rest;
  expect_same(again, want);

  // all whole again, and a further refit makes no run and warns of nothing
  expect_same(run(s, store), want);
  EXPECT_EQ(take_runs(s), 0);
}

// Two fits share one store through GNU parallel, at once: each gives what
// it gives alone.
TEST(Store, TwoFitsShareOneStoreAtOnce) {
  Sandbox a("store_alone_a"), b("store_alone_b"), pa("store_par_a"), pb("store_par_b");
  store_fit(a);
  store_fit(pa);
  store_fit(b, "2.0");
  store_fit(pb, "2.0");
  const Result want_a = run(a, {"--store", (a.root() / "store").string()});
  const Result want_b = run(b, {"--store", (b.root() / "store").string()});

  const fs::path shared = pa.root() / "shared";
  const std::string path =
      pa.bin().string() + ":" + pb.bin().string() + ":" VOXA_STANDINS ":" + std::getenv("PATH");
  const std::string command = "cd / && PATH='" + path +
                              "' parallel --will-cite -j 2 "
                              "'cd {} && PATH={}/../bin:$PATH " VOXA_BIN " --store " +
                              shared.string() +
                              " > ../stdout.txt 2> ../stderr.txt' ::: " + pa.work().string() + " " +
                              pb.work().string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const auto& [s, want] : {std::pair{&pa, &want_a}, std::pair{&pb, &want_b}}) {
    Result got;
    got.o.exit_status = 0;
    got.o.out = voxa_test::slurp(s->root() / "stdout.txt");
    got.o.err = voxa_test::slurp(s->root() / "stderr.txt");
    got.files = files_of(s->work());
    expect_same(got, *want);
  }
}

// A store that cannot be used stops the run at its start with one line,
// before the clearing commands delete anything; a store that fills up
// while the fit goes on is warned of once, and the fit ends as without it.
TEST(Store, AStoreThatCannotServeIsSaidAtTheStart) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
    const char* cause;
  };
  const Case cases[] = {
      {"a file", [](const fs::path& p) { return voxa_test::spit(p, "x"), true; }, "not a folder"},
      {"read-only",
       [](const fs::path& p) {
         fs::create_directories(p);
         if (::geteuid() != 0) {
           fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec);
           return true;
         }
         return ::mount("tmpfs", p.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
       },
       "cannot be written: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox s(std::string("store_bad_") + (c.what[0] == 'a' ? "file" : "ro"));
    store_fit(s);
    voxa_test::spit(s / "t_1111t.inp", "an archive of an earlier run\n");
    const fs::path dir = s.root() / "store";
    if (!c.make(dir)) {
      std::cout << "no read-only mount here: case skipped\n";
      continue;
    }
    const Outcome o = s.run(60, nullptr, {"--store", dir.string()});
    ::umount2(dir.c_str(), MNT_DETACH);
    EXPECT_EQ(o.exit_status, 2);
    EXPECT_EQ(o.err.rfind("voxa: run-time error: result store " + dir.string() + ": " + c.cause, 0),
              0U)
        << o.err;
    EXPECT_EQ(voxa_test::lines_of(o.err).size(), 1U) << o.err;
    EXPECT_TRUE(fs::exists(s / "t_1111t.inp"));
    EXPECT_EQ(take_runs(s), 0);
  }

  {
    // a folder of the fit directory that the model's result commands would
    // take for a result file
    Sandbox s("store_bad_spect");
    store_fit(s);
    const Outcome o = s.run(60, nullptr, {"--store", "spect_results/"});
    EXPECT_EQ(o.exit_status, 2);
    EXPECT_EQ(o.err,
              "voxa: run-time error: result store spect_results/: a folder of the fit "
              "directory whose name begins with \"spect\" would be taken for a model "
              "result: choose another name\n");
    EXPECT_FALSE(fs::exists(s / "spect_results"));
  }

  Sandbox plain("store_full_plain"), s("store_full");
  store_fit(plain);
  store_fit(s);
  const Result want = run(plain, {});
  const fs::path dir = s.root() / "small";
  fs::create_directories(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no tmpfs mount here: the full store is not tried";
  }
  Result got = run(s, {"--store", dir.string()});
  ::umount2(dir.c_str(), MNT_DETACH);
  const std::string warning = "voxa: warning: result store " + dir.string() +
                              " is full: model results are not added to it; the fit goes on\n";
  const std::size_t at = got.o.err.find(warning);
  ASSERT_NE(at, std::string::npos) << got.o.err;
  got.o.err.erase(at, warning.size());
  EXPECT_EQ(got.o.err.find("voxa: warning"), std::string::npos) << got.o.err;
  expect_same(got, want);
}

// The report files say how many model runs the store saved, fit and
// estimate together: the same for any number of jobs, on a first run and on
// a refit, when all of them are saved.
TEST(Store, TheReportSaysWhatTheStoreSaved) {
  std::map<std::string, std::string> reports;
  for (const char* jobs : {"1", "3"}) {
    Sandbox s(std::string("store_report_") + jobs);
    store_fit(s);
    const std::vector<std::string> args = {"--report", "--jobs", jobs, "--store",
                                           (s.root() / "store").string()};
    for (const char* pass : {"first", "refit"}) {
      ASSERT_EQ(s.run(600, nullptr, args).exit_status, 0);
      const int runs = take_runs(s);
      const std::string text = voxa_test::slurp(s / "voxa_report.txt");
      const std::string json = voxa_test::slurp(s / "voxa_report.json");
      const std::string key = std::string(pass) + " " + jobs;
      reports[key] = text + json;
      if (std::string(pass) == "refit") {
        EXPECT_EQ(runs, 0);
        const std::size_t at = text.find("Model runs saved by the store: ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_GT(std::atol(text.c_str() + at + 31), 0);
        EXPECT_NE(json.find("\"store_saved\": "), std::string::npos) << json;
      }
    }
  }
  EXPECT_EQ(reports["first 1"], reports["first 3"]);
  EXPECT_EQ(reports["refit 1"], reports["refit 3"]);
  EXPECT_NE(reports["first 1"], reports["refit 1"]);
}

// --check with a store tells whether it can be read, what it holds, and
// creates nothing.
TEST(Store, CheckTellsWhatTheStoreHolds) {
  Sandbox s("store_check");
  store_fit(s);
  const fs::path dir = s.root() / "store";
  Outcome o = s.run(60, nullptr, {"--store", dir.string(), "--check"});
  EXPECT_EQ(o.exit_status, 1);
  EXPECT_EQ(o.out, "result store " + dir.string() + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir));

  ASSERT_EQ(s.run(600, nullptr, {"--store", dir.string()}).exit_status, 0);
  const std::vector<fs::path> entries = entries_of(dir);
  std::uintmax_t bytes = 0;
  for (std::size_t k = 1; k < entries.size(); ++k) bytes += fs::file_size(entries[k]);
  voxa_test::spit(entries[0], "cut short");
  o = s.run(60, nullptr, {"--check", "--store", dir.string()});
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_EQ(o.out, "result store " + dir.string() + ": readable and writable, " +
                       std::to_string(entries.size() - 1) + " whole entries of " +
                       std::to_string(bytes) + " bytes\nresult store " + dir.string() +
                       ": 1 damaged entries, ignored and made again when needed\n");
}

// The model program of store_fit with `more` run after the stand-in, before
// the exit with the stand-in's status.
void model_then(const Sandbox& s, const std::string& more) {
  const std::string text = voxa_test::slurp(s.bin() / "kelvor");
  const std::string at = "; status=$?\n";
  const std::size_t body = text.find('\n') + 1, end = text.find(at) + at.size();
  voxa_test::script(s.bin() / "kelvor", text.substr(body, end - body) + more + text.substr(end));
}

// An entry as an older voxa wrote it for a run that failed: the status
// line of a whole entry changed, its checksum made anew.
void make_failed(const fs::path& entry, const char* status) {
  std::string text = voxa_test::slurp(entry);
  const std::size_t at = text.find("\nstatus ") + 8;
  text.replace(at, text.find('\n', at) - at, status);
  text.resize(text.size() - 72);
  voxa_test::spit(entry, text + "sha256 " + voxa::to_hex(voxa::sha256(text)) + "\n");
}

// A model run that exits with a status other than 0 after writing its
// result (a disk full, a crash) is not stored: the next run makes it again.
// An entry of such a run left by an older voxa is named by --check and made
// again.
TEST(Store, AFailedRunIsMadeAgainNextTime) {
  Sandbox s("store_failed");
  store_fit(s);
  const fs::path dir = s.root() / "store";
  const std::vector<std::string> store = {"--store", dir.string()};
  model_then(s, "[ -f '" + (s.root() / "failing").string() + "' ] && exit 3\n");
  voxa_test::spit(s.root() / "failing", "");
  const Result failing = run(s, store);
  const std::vector<std::string> failed = take_log(s).started;
  EXPECT_EQ(failing.o.exit_status, 0) << failing.o.err;
  EXPECT_TRUE(entries_of(dir).empty());

  // every input is run again (once: it comes back from the store after)
  fs::remove(s.root() / "failing");
  const Result want = run(s, store);
  const std::vector<std::string> again = take_log(s).started;
  EXPECT_EQ(std::set<std::string>(again.begin(), again.end()),
            std::set<std::string>(failed.begin(), failed.end()));
  expect_same(want, failing);
  const std::vector<fs::path> entries = entries_of(dir);
  ASSERT_GT(entries.size(), 2U);
  make_failed(entries[1], "768");
  const Outcome check = s.run(60, nullptr, {"--check", "--store", dir.string()});
  EXPECT_NE(check.out.find("entry " + entries[1].filename().string() +
                           " holds a failed model run (exit status 3), ignored and made again"),
            std::string::npos)
      << check.out;
  expect_same(run(s, store), want);
  EXPECT_EQ(take_runs(s), 1);
}

// A model program replaced while the fit runs (by a program that computes
// another spectrum) leaves no result of the new program under the old one's
// key: a later fit with the old program gives what it gives without a store.
TEST(Store, AModelProgramReplacedDuringTheFitPoisonsNothing) {
  Sandbox plain("store_replaced_plain"), s("store_replaced");
  store_fit(plain);
  store_fit(s);
  const Result want = run(plain, {});
  const std::string old_program = voxa_test::slurp(s.bin() / "kelvor");
  // the new program moves the second line, and replaces the old one at its
  // tenth run
  const fs::path next = s.root() / "next_kelvor";
  voxa_test::script(next, "sed 's/peak 708.0/peak 708.6/' INPUT > I2 && mv I2 INPUT\n" +
                              old_program.substr(old_program.find('\n') + 1));
  model_then(s, "[ $(grep -c '^run' '" + (s.root() / "count").string() + "') -ge 10 ] && cp '" +
                    next.string() + "' '" + (s.bin() / "kelvor.new").string() + "' && mv '" +
                    (s.bin() / "kelvor.new").string() + "' '" + (s.bin() / "kelvor").string() +
                    "'\n");
  const std::vector<std::string> store = {"--store", (s.root() / "store").string()};
  for (const std::vector<std::string>& args : {store, with(store, {"--jobs", "3"})}) {
    fs::remove_all(s.root() / "store");
    const std::string replacing = voxa_test::slurp(s.bin() / "kelvor");
    EXPECT_EQ(run(s, args).o.exit_status, 0);
    voxa_test::script(s.bin() / "kelvor", old_program.substr(old_program.find('\n') + 1));
    take_runs(s);
    expect_same(run(s, store), want);
    take_runs(s);
    voxa_test::script(s.bin() / "kelvor", replacing.substr(replacing.find('\n') + 1));
  }
}

// With the shipped cluster wrapper (here with an srun that runs the program
// on this machine) the key sees the program that VOXA_MODEL names, and the
// bytes of its file: another program, or the same file changed, finds none
// of the results of the first.
TEST(Store, TheClusterWrapperKeySeesTheProgramItRuns) {
  struct Case {
    const char* what;
    const char* first;   // VOXA_MODEL of the first fit
    const char* second;  // of the second, after the file `change` changed
    const char* change;
  };
  const Case cases[] = {{"another program", "m1", "m2", ""},
                        {"the file changed", "m1", "m1", "m1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox s(std::string("store_wrapper_") + c.what[0] + c.what[4]);
    store_fit(s);
    const std::string m1 = "exec '" VOXA_STANDINS "/kelvor'\n";
    const std::string m2 = "sed 's/peak 708.0/peak 708.6/' INPUT > I2 && mv I2 INPUT\n" + m1;
    voxa_test::script(s.root() / "m1", m1);
    voxa_test::script(s.root() / "m2", m2);
    fs::copy_file(fs::path(VOXA_SOURCE_DIR) / "examples/cluster/kelvor", s.bin() / "kelvor",
                  fs::copy_options::overwrite_existing);
    voxa_test::script(s.bin() / "srun",
                      "while [ \"${1#--}\" != \"$1\" ]; do shift; done\nexec \"$@\"\n");
    auto with_model = [&](const char* model) {
      const std::string path = (s.root() / model).string();
      return [path] { ::setenv("VOXA_MODEL", path.c_str(), 1); };
    };
    const std::vector<std::string> store = {"--store", (s.root() / "store").string()};
    ASSERT_EQ(s.run(600, nullptr, store, with_model(c.first)).exit_status, 0);
    if (*c.change != '\0') {
      voxa_test::script(s.root() / c.change, m2);
    }
    const Outcome plain = s.run(600, nullptr, {}, with_model(c.second));
    const Outcome stored = s.run(600, nullptr, store, with_model(c.second));
    EXPECT_EQ(stored.exit_status, 0);
    EXPECT_EQ(stored.out, plain.out);
  }
}

// A model result that is a link to a file elsewhere is stored as that
// file: a refit from the store gives what the fit gave, without a model run.
TEST(Store, AResultThatIsALinkIsStoredAsTheFileItNames) {
  Sandbox s("store_link");
  store_fit(s);
  fs::create_directories(s.root() / "results");
  model_then(s, "n=$(ls '" + (s.root() / "results").string() + "' | wc -l); mv spect_out '" +
                    (s.root() / "results").string() + "/'$n; ln -s '" +
                    (s.root() / "results").string() + "/'$n spect_out\n");
  const std::vector<std::string> store = {"--store", (s.root() / "store").string()};
  const Result want = run(s, store);
  ASSERT_EQ(want.o.exit_status, 0) << want.o.err;
  take_runs(s);
  for (const std::vector<std::string>& refit : {store, with(store, {"--jobs", "3"})}) {
    expect_same(run(s, refit), want);
    EXPECT_EQ(take_runs(s), 0);
  }
}

// An entry that is a FIFO (or any file that is not a regular one) neither
// hangs the fit nor --check: one warning, and the model runs instead.
TEST(Store, AnEntryThatIsNoFileIsPassedOver) {
  Sandbox s("store_fifo");
  store_fit(s);
  const fs::path dir = s.root() / "store";
  const std::vector<std::string> store = {"--store", dir.string()};
  const Result want = run(s, store);
  take_runs(s);
  const fs::path entry = entries_of(dir)[0];
  fs::remove(entry);
  ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
  EXPECT_EQ(s.run(60, nullptr, {"--check", "--store", dir.string()}).exit_status, 0);
  Result again;
  again.o = s.run(120, nullptr, store);
  again.files = files_of(s.work());
  EXPECT_EQ(take_runs(s), 1);
  const std::string warning = "voxa: warning: result store " + dir.string() + ": cannot read " +
                              entry.filename().string() +
                              ": not a regular file; the model is run instead\n";
  const std::size_t at = again.o.err.find(warning);
  ASSERT_NE(at, std::string::npos) << again.o.err;
  again.o.err.erase(at, warning.size());
  expect_same(again, want);
}

// A refit from the store with several jobs and profiles: the work folders
// beside the fit directory stay few while it runs (results taken from the
// store or read by the estimate do not leave one each).
TEST(Store, WorkFoldersDoNotPileUpBesideTheFitDirectory) {
  Sandbox s("store_folders");
  store_fit(s);
  const std::vector<std::string> args = {
      "--store", (s.root() / "store").string(), "--jobs", "3", "--report", "--profile=W1"};
  ASSERT_EQ(s.run(600, nullptr, args).exit_status, 0);
  std::size_t most = 0;
  const Outcome o = s.run(
      600,
      [&](pid_t) {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(s.root())) {
          n += e.path().filename().string().find(".voxa_run_") != std::string::npos;
        }
        most = std::max(most, n);
      },
      args);
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_LE(most, 40U);
}

}  // namespace
