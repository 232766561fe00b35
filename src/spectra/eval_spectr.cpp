// The evaluation cycle of one spectrum: per template, the model input, the
// model program run (or the reuse of a result that an earlier spectrum of
// the same evaluation archived for the same template), the model spectrum;
// then the comparison fit.
#include "spectra/eval_spectr.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/shell.hpp"
#include "base/status_line.hpp"
#include "base/stop.hpp"
#include "compare/gn_straight.hpp"
#include "model/file_read_model.hpp"
#include "model/results_in_place.hpp"
#include "model/wrinput.hpp"
#include "spectra/archive.hpp"

namespace voxa {

namespace {

constexpr std::size_t kCommand = 120;

bool file_exists(std::string_view name) {
  struct stat st {};
  return ::stat(std::string(name).c_str(), &st) == 0;
}

// A command line in a 120-character buffer, passed whole with its trailing
// blanks. A name that needs much quoting may not fit: the run then ends
// naming the template whose name it is.
std::string command(std::string_view verb, std::string_view word, const std::string& tmpl,
                    std::string_view tail = "") {
  const std::string quoted = shell_word(word);
  if (verb.size() + quoted.size() + tail.size() > kCommand) {
    runtime_error(rec::trim_right(tmpl), "name too long for a command line of 120 characters");
  }
  rec::TextBuffer buf(kCommand);
  rec::write(buf, "(9a)"_fmt, verb, quoted, tail);
  return buf.text();
}

void echo(const rec::Format& f, const std::string& cmd) { rec::out(f, cmd); }

// An archived model result holds one line per point of the model mesh it was
// computed on; only a spectrum with the same model mesh can use it.
bool same_model_mesh(std::int32_t j, const Spectr& self) {
  if (j > sd.nspec) return false;
  const Spectr& other = sd.spect(j);
  return other.ntot == self.ntot && other.emin == self.emin && other.emax == self.emax;
}

// Copies the t_ archive of the lowest-numbered earlier spectrum that has one
// for template i, on the same model mesh, to "mspect". Returns whether one
// was found.
bool reuse_archive(const Spectr& self, std::int32_t i, std::int32_t iprint, std::int32_t ispec) {
  for (std::int32_t j = 1; j <= ispec - 1; ++j) {
    if (!same_model_mesh(j, self)) continue;
    const std::string name = archive_name("t_", j, i, self.tmpl(i));
    const std::string_view trimmed = rec::trim_right(name);
    if (!file_exists(trimmed)) continue;
    const std::string cmd = command("cp ", trimmed, self.tmpl(i), " mspect");
    if (iprint == 1) echo("(/a)"_fmt, cmd);
    shell(cmd);
    return true;
  }
  return false;
}

// Why a model run failed: it did not finish within the time limit, ended
// with a status other than 0, or left no result ("cp spect*  mspect" needs
// exactly one). Empty for a run that did none of these.
std::string run_failure(const Run& run, const ShellEnd& end) {
  if (!end.finished) {
    char text[64];
    std::snprintf(text, sizeof text, "did not finish within %g s", run.model_timeout());
    return text;
  }
  if (std::string why = run_end_text(end.status); !why.empty()) return why;
  const std::size_t results = results_in_place().size();
  if (results == 0) return "no result";
  if (results > 1) return std::to_string(results) + " results";
  return {};
}

// The model result for "INPUT" as it stands, put in place: made by the
// model program in place, or, with concurrent model runs, by a run on the
// same bytes. A run that fails is made again, on the same input, as often
// as the run allows, each time said on standard error. Returns how the
// last run ended.
ShellEnd run_model(Run& run, std::int32_t iprint, const Spectr& self, std::int32_t i,
                   std::int32_t ispec) {
  if (iprint > 0) {
    shell("echo GSanalyze >> INPUT");
    shell("echo \"QNprint 21\" >> INPUT");
  }
  std::string input;  // what each run is given, should the model program change it
  const bool restore = run.model_retries() > 0 && rec::read_file("INPUT", input);
  for (int made = 1;; ++made) {
    const ShellEnd end = run.model().run_here();
    if (made > run.model_retries()) return end;
    const std::string why = run_failure(run, end);
    if (why.empty()) return end;
    status::say("voxa: model run for template " + std::string(rec::trim_right(self.tmpl(i))) +
                " of spectrum " + std::to_string(ispec) + " failed (" + why + "): made again (" +
                std::to_string(made) + " of " + std::to_string(run.model_retries()) + ")");
    remove_results_in_place();
    if (restore) rec::write_file("INPUT", input);
  }
}

// Reporting evaluations: the template listing (reference evaluation only),
// the size of the model spectrum, and copies of the model log and result.
void report(const Spectr& self, std::int32_t i, double rms, bool ran, std::int32_t iprint,
            std::int32_t ispec) {
  const std::string& tmpl = self.tmpl(i);
  if (iprint == 1 && ran) {
    const std::string cmd = command("cat ", tmpl, tmpl);
    echo("(/a)"_fmt, cmd);
    shell(cmd);
  }
  const double multiplier = self.inorm(i) != 0 ? 1 / rms : 1.0;
  rec::out("(a,1p,e12.4,a,e12.4,2x,a)"_fmt, "  RMS", rms, "  multiplier", multiplier, tmpl);
  if (ran) {
    static const char* const kCopies[2][2] = {{"cp log_kelvor ", "u_"}, {"cp spect* ", "s_"}};
    for (const auto& [verb, prefix] : kCopies) {
      const std::string cmd = command(verb, archive_name(prefix, ispec, i, tmpl), tmpl);
      echo("(a)"_fmt, cmd);
      shell(cmd);
    }
  }
}

// The model result of one template, from the "rm spect*" before the model
// run to its move into the t_ archive. A result left in place by an
// interrupt would be taken for a file of the user's by the next run, which
// then refuses to start: an interrupted run removes it on its way out.
class ResultInPlace {
 public:
  ResultInPlace() : unwinding_(std::uncaught_exceptions()) {}
  ResultInPlace(const ResultInPlace&) = delete;
  ResultInPlace& operator=(const ResultInPlace&) = delete;
  ~ResultInPlace() {
    if (std::uncaught_exceptions() <= unwinding_ || interrupt_signal() == 0) return;
    remove_results_in_place();
  }

 private:
  int unwinding_;
};

// A failed template of spectrum ispec. Where failed points are rejected the
// fit goes on, and what the failed run left goes as the next run's "rm
// spect*" would take it (at the end of the fit there is no next run).
PointFailure failed(const Run& run, PointFailure::Cause cause, const Spectr& self, std::int32_t i,
                    std::int32_t ispec, int status) {
  PointFailure f;
  f.cause = cause;
  f.status = status;
  f.limit = run.model_timeout();
  f.ispec = ispec;
  f.tmpl = std::string(rec::trim_right(self.tmpl(i)));
  if (run.failed_points() == FailedPoints::reject) remove_results_in_place();
  return f;
}

}  // namespace

std::optional<PointFailure> eval_spectr(Run& run, Spectr& self, double& misfit,
                                        std::span<const double> x, std::int32_t iprint,
                                        std::int32_t ispec) {
  using Cause = PointFailure::Cause;
  const bool reject = run.failed_points() == FailedPoints::reject;
  for (std::int32_t i = 1; i <= self.nmod; ++i) {
    wrinput(self.tmpl(i), self.emin, self.emax, self.ntot, x);
    const ResultInPlace result;
    shell("rm spect* > /dev/null 2>&1");
    // A model run that leaves no result must not be mistaken for a success
    // by reading the result of an earlier evaluation (or an earlier run).
    std::remove("mspect");
    const bool ran = !reuse_archive(self, i, iprint, ispec);
    if (!ran) status::model_result(true);
    int status = 0;
    if (ran) {
      const ShellEnd end = run_model(run, iprint, self, i, ispec);
      if (!end.finished) return failed(run, Cause::timeout, self, i, ispec, 0);
      status = end.status;
      // the exit status counts only where a failed point can be rejected:
      // otherwise the result is read as the model program left it
      if (reject && !run_end_text(status).empty()) {
        return failed(run, Cause::exit_status, self, i, ispec, status);
      }
      shell("cp spect*  mspect");
      // a fit killed from here on leaves this result: its rerun must know it
      record_results_in_place();
    }

    double rms = 0, largest[2] = {0, 0};
    const ModelRead read = read_model_result("mspect", self.ymod.col(i), self.ntot, self.de,
                                             self.mskip, rms, self.inorm(i), largest);
    if (read != ModelRead::ok) {
      PointFailure f = failed(run, Cause::result, self, i, ispec, status);
      f.read = read;
      f.largest[0] = largest[0];
      f.largest[1] = largest[1];
      return f;
    }
    if (iprint > 0) report(self, i, rms, ran, iprint, ispec);

    if (ran) shell(command("mv spect* ", archive_name("t_", ispec, i, self.tmpl(i)), self.tmpl(i)));
  }

  std::vector<double> work(std::size_t(self.nt > 0 ? self.nt : 0));
  misfit = gn_straight(self, work, iprint, run.trace(), run.misfit());
  if (reject && !std::isfinite(misfit)) {
    PointFailure f;
    f.cause = Cause::misfit;
    f.ispec = ispec;
    return f;
  }
  return std::nullopt;
}

}  // namespace voxa
