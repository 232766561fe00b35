// Model runs that fail, end to end on the real binary: --model-retries makes
// a failed run again, and the fit ends as if it had never failed;
// --failed-points reject lets the fit go past a trial point without a value,
// and where such points were worse than the others anyway it ends with the
// result of a model that never failed; without the options a failure stops
// the fit as it always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

// The small fit with the line width W1 free; a scanned W1 (six grid points
// from 3.0 down to 0.5) when `scan` is set.
void small_fit(const Sandbox& s, bool scan = false) {
  std::string fit = voxa_test::kFit;
  if (scan) fit.replace(fit.find("1.5  0.5"), 3, "-5 ");
  voxa_test::spit(s / "input_voxa", fit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
}

// A model program that fails, by the rule `failing` (shell code that is
// true where it fails), in the way `failure` (shell code run instead of the
// model, its last command giving the exit status). $w is the width W1 as
// the model reads it from INPUT; $n counts the calls of every run of the
// test (kept beside the sandbox's work folder, which --jobs copies).
void failing_model(const Sandbox& s, const std::string& failing, const std::string& failure) {
  const std::string count = (s.root() / "calls").string();
  voxa_test::script(s.bin() / "kelvor",
                    "n=$(cat '" + count + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '" +
                        count + "'\n" + "w=$(awk '/^peak/ {print $4}' INPUT)\n" + "if " + failing +
                        "; then\n" + failure + "\nfi\nexec '" VOXA_STANDINS "/kelvor'\n");
}

// Where the width reaches 3.2: points the fit only tries and never takes.
const char* const kWide = "awk -v w=\"$w\" 'BEGIN { exit !(w >= 3.2) }'";
const char* const kNoResult = "echo 'licence server away' >&2; exit 3";

std::vector<std::string> without(const std::vector<std::string>& lines, const std::string& start) {
  std::vector<std::string> kept;
  for (const std::string& l : lines) {
    if (l.rfind(start, 0) != 0) kept.push_back(l);
  }
  return kept;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& start) {
  std::vector<std::string> kept;
  for (const std::string& l : lines) {
    if (l.rfind(start, 0) == 0) kept.push_back(l);
  }
  return kept;
}

struct Clean {
  Outcome o;
  std::string inp_lo;
};

// The fit with a model that never fails.
Clean clean_fit(bool scan = false) {
  Sandbox s(scan ? "failed_clean_scan" : "failed_clean");
  small_fit(s, scan);
  Clean c{s.run(), ""};
  c.inp_lo = voxa_test::slurp(s / "inp_lo");
  return c;
}

std::string retry_line(int made, int of) {
  return "voxa: model run for template t.inp of spectrum 1 failed (exit status 3): made again (" +
         std::to_string(made) + " of " + std::to_string(of) + ")";
}

// A model program that fails its first two runs, made again twice: the fit
// is that of a model that never failed, in place, with concurrent runs and
// with a store of model results (a failed run is not stored, so the new
// attempt runs the model).
TEST(ModelRetries, AFitWhoseRunsAreMadeAgainEndsAsIfNoneHadFailed) {
  const Clean clean = clean_fit();
  ASSERT_EQ(clean.o.exit_status, 0) << clean.o.err;
  const std::vector<std::vector<std::string>> options = {
      {"--model-retries", "2"},
      {"--model-retries=2", "--jobs", "2"},
      {"--model-retries", "2", "--store", "STORE"},
  };
  for (std::vector<std::string> args : options) {
    Sandbox s("failed_retries_" + std::to_string(args.size()));
    small_fit(s);
    failing_model(s, "[ $n -le 2 ]", "echo 'node lost' >&2; exit 3");
    for (std::string& a : args) {
      if (a == "STORE") a = (s.root() / "store").string();
    }
    const Outcome o = s.run(120, nullptr, args);
    EXPECT_EQ(o.exit_status, 0) << args[0] << o.err;
    EXPECT_EQ(o.out, clean.o.out) << args[0];
    EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), clean.inp_lo) << args[0];
    const std::vector<std::string> err = voxa_test::lines_of(o.err);
    if (std::find(args.begin(), args.end(), "--jobs") == args.end()) {
      // one run at a time: the first two runs fail, each made again at once
      EXPECT_EQ(err, (std::vector<std::string>{"node lost", retry_line(1, 2), "node lost",
                                               retry_line(2, 2), "STOP all done"}))
          << args[0] << o.err;
    } else {
      // runs ahead of need may take the failures: only the lines' forms
      EXPECT_EQ(without(without(err, "node lost"), "voxa: model run for template t.inp"),
                std::vector<std::string>{"STOP all done"})
          << o.err;
    }
  }
}

// A run that takes longer than the time limit is a failed run too: ended,
// and made again.
TEST(ModelRetries, ARunOverTheTimeLimitIsMadeAgain) {
  const Clean clean = clean_fit();
  Sandbox s("failed_timeout");
  small_fit(s);
  failing_model(s, "[ $n -eq 1 ]", "exec sleep 100");
  const Outcome o = s.run(120, nullptr, {"--model-retries", "1", "--model-timeout", "10"});
  EXPECT_EQ(o.exit_status, 0) << o.err;
  EXPECT_EQ(o.out, clean.o.out);
  EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), clean.inp_lo);
  EXPECT_EQ(o.err,
            "voxa: model run for template t.inp of spectrum 1 failed (did not finish within 10 s): "
            "made again (1 of 1)\nSTOP all done\n");
}

// Where failed points stop the fit, a run still failing after its retries
// stops it with the lines it always had, the retries and the point's values
// on standard error before the stop; without the options, standard error
// holds the stop alone.
TEST(ModelRetries, ARunThatStillFailsStopsAsBeforeNamingThePoint) {
  Sandbox plain("failed_stop_plain"), retried("failed_stop_retried");
  for (const Sandbox* s : {&plain, &retried}) {
    small_fit(*s);
    failing_model(*s, kWide, kNoResult);
  }
  const Outcome p = plain.run();
  const Outcome r = retried.run(120, nullptr, {"--model-retries", "2", "--failed-points=stop"});
  EXPECT_EQ(p.exit_status, 1);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, p.out);
  EXPECT_EQ(voxa_test::lines_of(p.out).back(), "Error opening model result spectrum");
  EXPECT_EQ(voxa_test::own_error_lines(p.err), std::vector<std::string>{"STOP Error"}) << p.err;
  EXPECT_EQ(voxa_test::own_error_lines(r.err),
            (std::vector<std::string>{
                retry_line(1, 2), retry_line(2, 2),
                "voxa: trial point W1=3.7 failed: no model result for template t.inp of spectrum "
                "1 (exit status 3)",
                "STOP Error"}))
      << r.err;
  EXPECT_EQ(voxa_test::slurp(retried / "inp_lo"), voxa_test::slurp(plain / "inp_lo"));
}

struct RejectCase {
  const char* name;
  const char* failure;  // what the model does where it fails
  const char* reason;   // what the console says of it
};

// Points without a value that the fit would not have taken anyway: with
// --failed-points reject the fit finishes with the result of a model that
// never failed, its console that of such a model with the rejections said
// where they happen and at the end; the same with concurrent runs.
TEST(FailedPoints, RejectedPointsLeaveTheResultOfAModelThatNeverFailed) {
  const Clean clean = clean_fit();
  const RejectCase cases[] = {
      {"no_result", kNoResult,
       "model program ended with exit status 3 for template t.inp of spectrum 1"},
      {"zero",
       "awk '/^spect_numpts/ { for (k = 0; k < $2; ++k) print 700 + k, 0, 0 }' INPUT > "
       "spect_out; exit 0",
       "model spectrum is zero everywhere for template t.inp of spectrum 1"},
      {"nan",
       "awk '/^spect_numpts/ { for (k = 0; k < $2; ++k) print 700 + k, \"NaN\", 0 }' INPUT > "
       "spect_out; exit 0",
       "model spectrum is not finite for template t.inp of spectrum 1"},
  };
  for (const RejectCase& c : cases) {
    Outcome first;
    for (const char* jobs : {"1", "3"}) {
      Sandbox s(std::string("failed_reject_") + c.name + jobs);
      small_fit(s);
      failing_model(s, kWide, c.failure);
      const Outcome o = s.run(120, nullptr, {"--failed-points", "reject", "-j", jobs});
      EXPECT_EQ(o.exit_status, 0) << c.name << o.err;
      EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), clean.inp_lo) << c.name;
      const std::vector<std::string> out = voxa_test::lines_of(o.out);
      EXPECT_EQ(without(out, "Rejected trial point"), voxa_test::lines_of(clean.o.out)) << c.name;
      EXPECT_EQ(starting(out, "Rejected trial point"),
                (std::vector<std::string>{
                    std::string("Rejected trial point: ") + c.reason,
                    std::string("Rejected trial point: ") + c.reason,
                    "Rejected trial points: 2 (their model runs failed); the result holds the best "
                    "of the others"}))
          << c.name << o.out;
      const std::string rejected =
          std::string(" failed: ") + c.reason + "; rejected as worse than every other point";
      EXPECT_EQ(voxa_test::own_error_lines(o.err),
                (std::vector<std::string>{"voxa: trial point W1=3.7" + rejected,
                                          "voxa: trial point W1=3.3" + rejected, "STOP all done"}))
          << c.name << o.err;
      // nothing of a failed run is left for the next run to refuse
      EXPECT_FALSE(fs::exists(s / "spect_out")) << c.name;
      if (jobs[0] == '1') {
        first = o;
      } else {
        EXPECT_EQ(o.out, first.out) << c.name;
        EXPECT_EQ(o.err, first.err) << c.name;
      }
    }
  }
}

// A grid point without a value is the worst of the scan: shown with the
// value Infinity, never its best; the fit goes on from the best of the
// others, as with a model that never failed (the narrowest width is the
// scan's worst point and the simplex never comes back to it).
TEST(FailedPoints, TheScanPassesOverARejectedGridPoint) {
  const Clean clean = clean_fit(true);
  ASSERT_EQ(clean.o.exit_status, 0) << clean.o.err;
  Sandbox s("failed_scan");
  small_fit(s, true);
  failing_model(s, "awk -v w=\"$w\" 'BEGIN { exit !(w <= 0.75) }'", kNoResult);
  const Outcome o = s.run(120, nullptr, {"--failed-points", "reject"});
  EXPECT_EQ(o.exit_status, 0) << o.err;
  EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), clean.inp_lo);
  std::vector<std::string> want = voxa_test::lines_of(clean.o.out);
  const std::vector<std::string> got = without(voxa_test::lines_of(o.out), "Rejected trial point");
  ASSERT_EQ(got.size(), want.size()) << o.out;
  int differ = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (got[k] == want[k]) continue;
    ++differ;
    EXPECT_EQ(got[k], "scan   Infinity  0.50") << want[k];
  }
  EXPECT_EQ(differ, 1) << o.out;
}

// A fit in which no trial point has a value has no result: it stops.
TEST(FailedPoints, AFitWithoutAnyValueStops) {
  Sandbox s("failed_all");
  small_fit(s);
  failing_model(s, "true", kNoResult);
  const Outcome o = s.run(120, nullptr, {"--failed-points", "reject"});
  EXPECT_EQ(o.exit_status, 1) << o.err;
  EXPECT_EQ(voxa_test::lines_of(o.out).back(),
            "Error no trial point had a model result: every one was rejected")
      << o.out;
  EXPECT_EQ(voxa_test::own_error_lines(o.err).back(), "STOP Error");
  EXPECT_FALSE(fs::exists(s / "inp_lo"));
}

}  // namespace
