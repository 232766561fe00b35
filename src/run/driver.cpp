// One run: the banner, the fit description, the scan, the minimiser (the
// simplex, or with --method lm the Levenberg-Marquardt search) from the
// start values, the final evaluation and the plots.
#include "run/driver.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/shell.hpp"
#include "base/status_line.hpp"
#include "base/stop.hpp"
#include "check/description.hpp"
#include "check/points_check.hpp"
#include "check/reserved.hpp"
#include "fit/run.hpp"
#include "input/extras_reader.hpp"
#include "input/parse0.hpp"
#include "model/model_choice.hpp"
#include "model/stored_results.hpp"
#include "optimise/afun.hpp"
#include "optimise/fitted_weights.hpp"
#include "optimise/lm.hpp"
#include "optimise/scanit.hpp"
#include "optimise/simplex.hpp"
#include "plot/mk_plots.hpp"
#include "report/estimate.hpp"
#include "report/report_files.hpp"
#include "run/resume_mark.hpp"
#include "spectra/point_select.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

bool file_exists(const char* name) {
  struct stat st {};
  return ::stat(name, &st) == 0;
}

// Takes the lock of the fit directory for the rest of the run: a lock on the
// directory itself, so that no file is made and a run that is killed leaves
// none behind. False when another run holds it. A directory that cannot be
// locked at all (a file system without locks) is worked in as before.
bool lock_directory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  return true;  // the descriptor stays open, and the lock held, until the run ends
}

// The error estimate after the fit (--report): both report files, and the
// text shown where the run ends. Nothing that the fit left is touched.
// Chi-square at the best point, where it is wanted.
std::optional<Chi2Summary> chi2_summary(const Run& run) {
  if (!chi2_wanted(run.misfit())) return std::nullopt;
  Chi2Summary c;
  for (const double x : run.objective().chi2s) c.chi2 += x;
  for (std::int32_t s = 1; s <= sd.nspec; ++s) c.points += sd.spect(s).nt;
  c.free_variables = vd.ndim;
  c.scales = sd.nspec;
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    if (sd.spect(s).wfree != 0 && sd.spect(s).nmod > 1) c.weights += sd.spect(s).nmod - 1;
  }
  return c;
}

// The chi-square line at the end of a run, where chi-square is wanted.
void say_chi2(const Run& run) {
  if (const std::optional<Chi2Summary> c = chi2_summary(run)) rec::out("(a)"_fmt, chi2_line(*c));
}

std::string error_report(Run& run, const Options& options,
                         std::chrono::steady_clock::time_point start) {
  FitFacts facts;
  facts.misfit = run.misfit();
  facts.chi2 = chi2_summary(run);
  facts.chi2s = run.objective().chi2s;
  facts.evaluations = run.objective().evaluations;
  facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  facts.objective = run.objective().yfunm;
  facts.misfits = run.objective().misfits;
  const Estimate e = estimate_errors(run, ProfileRequest{options.profile, options.profile_symbols});
  // the same for any number of jobs: every result the fit and the estimate
  // needed, taken from the store rather than made
  if (!options.store.empty()) facts.store_saved = run.model().counts().stored;
  status::say(report_accounting(e, facts));
  const std::string text = report_text(e, facts);
  write_report_files(text, report_json(e, facts));
  return text;
}

// Shows the report text on standard output, line by line.
void show(const std::string& text) {
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    rec::out("(a)"_fmt, text.substr(from, nl - from));
    from = nl + 1;
  }
}

// Where failed trial points were rejected: how many, on the console; and a
// fit in which no point had a value has no result to end with.
void say_rejected(const Run& run) {
  const ObjectiveState& st = run.objective();
  if (st.rejected == 0) return;
  if (st.xbest.empty()) {
    rec::out("(a)"_fmt, "Error no trial point had a model result: every one was rejected");
    stop("Error");
  }
  rec::out("(3a)"_fmt, "Rejected trial points: ", std::to_string(st.rejected),
           " (their model runs failed); the result holds the best of the others");
}

// Stops before anything is deleted on what the clearing commands and the
// model runs would take for their own.
void refuse_what_the_run_would_take() {
  // They delete by prefix: a file of the user's under one of the prefixes
  // that no run wrote (not of archive form, nor the result a killed fit
  // left) would be lost without a word.
  if (const std::vector<std::string> lost = check::user_files_a_run_deletes(); !lost.empty()) {
    rec::out("(2a)"_fmt, "Error file would be deleted: ", lost.front());
    stop("Error-file");
  }
  // A folder under the prefix of the model's results would be copied and
  // moved with them by every model run, which then fails.
  if (const std::vector<std::string> folders = check::folders_taken_for_results();
      !folders.empty()) {
    rec::out("(2a)"_fmt, "Error folder named like a model result: ", folders.front());
    stop("Error-file");
  }
}

// The model program named with --model, first on PATH as "kelvor"; a
// program that is not there stops the run.
void use_model_program(const std::string& named, ModelOnPath& on_path) {
  std::string error;
  const std::string program = find_model_program(named, error);
  if (program.empty()) {
    rec::out("(2a)"_fmt, "Error ", error);
    stop("Error-file");
  }
  if (!on_path.place(program, error)) runtime_error("--model", error);
}

// Stops before anything is deleted on a description the run would stop on
// later: the clearing commands and the model runs delete and overwrite files
// by name, so a measured file or template under one of those names would be
// lost or replaced; a faulty window, sigma, weights or derived entry; and
// weights entries where the least-squares search is asked.
void refuse_faulty_description(const Options& options) {
  if (const std::optional<check::Description> d = check::read_description()) {
    const std::vector<check::NamedFile> files = check::named_files(*d);
    if (const check::NamedFile* f = check::first_reserved(*d, files)) {
      rec::out("(2a)"_fmt, "Error reserved file name ", f->name);
      stop("Error-file");
    }
    // A window or sigma entry the run would stop on is said before any
    // file is deleted, in the words of the stop in the reading.
    const std::vector<check::PointFaultAt> faults = check::point_entry_faults(*d);
    if (!faults.empty()) {
      const check::PointFaultAt& f = faults.front();
      rec::out("(a)"_fmt, point_fault_line(f.file, f.line, f.text));
      stop("Error");
    }
    // A fault of a weights or derived entry stops the run here too.
    extras::stop_on_faults(d->lines);
    if (options.method == Options::Method::Lm) extras::stop_on_weights_for_lm(d->lines);
  }
}

// The phases of one run.
[[noreturn]] void fit(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  install_interrupt_handlers();
  status::start();
  rec::out("(a/)"_fmt, "VOXA_kelvor gn_straight version 231010_XQ ZJ");
  rec::out("(a/)"_fmt, "utility to fit kelvor parameters to exp spectra");

  // Run in a directory without a fit description, the clearing commands
  // would delete that directory's archives for nothing: check first.
  if (!file_exists("input_voxa")) {
    rec::out("(a)"_fmt, "Error missing file input_voxa");
    stop("Error-file");
  }

  // Two runs in one directory would overwrite each other's model input,
  // results and archives (and the work folder of concurrent model runs).
  if (!lock_directory()) {
    rec::out("(a)"_fmt, "Error another voxa run is working in this directory");
    stop("Error-file");
  }

  refuse_faulty_description(options);

  // A model program named on the command line is found before anything is
  // deleted, and from here on the shell finds it as "kelvor".
  ModelOnPath model_on_path;
  if (!options.model.empty()) use_model_program(options.model, model_on_path);

  // A store of model results that cannot be used is said before anything
  // is deleted.
  std::shared_ptr<StoredResults> store;
  if (!options.store.empty()) {
    std::string error;
    store = StoredResults::open(options.store, error);
    if (!store) {
      const std::string where = "result store " + options.store;
      runtime_error(where,
                    error.starts_with(where + ": ") ? error.substr(where.size() + 2) : error);
    }
    status::use_store();
  }

  refuse_what_the_run_would_take();
  const ResumeMark mark(!options.store.empty());

  // A report beside the results must be theirs: one that an earlier run
  // with --report left goes now, as the archives go below.
  if (!options.report) {
    ::unlink("voxa_report.txt");
    ::unlink("voxa_report.json");
  }

  // From here the run owns its model runner: concurrent model runs work in
  // a hidden folder of their own, and one left by a killed run goes first.
  Run run(RunSettings{options.jobs, options.model_timeout, store, options.model_retries,
                      options.reject_failed_points ? FailedPoints::reject : FailedPoints::stop,
                      options.misfit});

  shell("rm s_* > /dev/null 2>&1");
  shell("rm t_* > /dev/null 2>&1");
  shell("rm u_* > /dev/null 2>&1");

  parse0();
  // the description may be moved away while the fit goes on
  read_plot_labels();

  if (vd.ndim == 0) {
    rec::out("(a)"_fmt, "Special case: all input is constant");
    double value = 0;
    afun(run, value, std::span<const double>(vd.p.col(1), 0), 1);
    say_rejected(run);
    say_chi2(run);
    if (options.report) show(error_report(run, options, start));
    stop("all constant case done");
  }

  Vec<double> pr(vd.ndim);
  double ybest = 1000.0;
  if (vd.scan != 0) {
    ybest = 1000.0;
    for (int k = 1; k <= vd.ndim; ++k) pr(k) = vd.p(k, 1);
    std::int32_t n = vd.ndim;
    scanit(run, n, ybest, std::span<double>(vd.p.col(1), std::size_t(vd.ndim)),
           std::span<double>(pr.data(), std::size_t(vd.ndim)), vd.pmin, vd.pmax, vd.iuse, vd.ndim);
  }

  if (options.method == Options::Method::Lm) {
    lm_minimize(run, vd.p);
  } else {
    simplex_minimize(run, vd.p);
  }
  say_rejected(run);

  std::string report;
  if (options.report) report = error_report(run, options, start);

  rec::out("(a)"_fmt);
  shell("cat inp_lo");
  show_fitted_weights();
  say_chi2(run);
  if (options.report) show(report);
  stop("all done");
}

}  // namespace

[[noreturn]] void run_voxa(const Options& options) { fit(options); }

}  // namespace voxa
