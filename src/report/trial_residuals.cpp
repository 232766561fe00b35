// Trial points evaluated in the model runner's work directories: model
// inputs made in memory, results read where the runs left them, the
// comparison fit of each spectrum in double precision without any file or trace.
#include "report/trial_residuals.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <unordered_set>

#include "base/arrays.hpp"
#include "base/format.hpp"
#include "base/listread.hpp"
#include "compare/funcalc.hpp"
#include "compare/template_weights.hpp"
#include "model/file_read_model.hpp"
#include "model/wrinput.hpp"
#include "tables/spectr.hpp"

namespace voxa {

namespace {

// The one result file a model run left in its work directory (a name
// beginning with "spect", as the run in place copies it); empty, with the
// reason, when there is none or more than one.
std::string result_file(const std::string& dir, std::string& why) {
  std::string found;
  int count = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind("spect", 0) != 0) continue;
      struct stat st {};
      const std::string path = dir + "/" + name;
      if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      ++count;
      found = path;
    }
    ::closedir(d);
  }
  if (count == 1) return found;
  why = count == 0 ? "the model program left no result file"
                   : "the model program left " + std::to_string(count) + " result files";
  return {};
}

// First line of what the model program said on standard error, if anything.
std::string first_line(const std::string& text) {
  const std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? std::string() : " (it said: " + line + ")";
}

std::string tmpl_name(const std::string& tmpl) { return std::string(rec::trim_right(tmpl)); }

// Reads one model column, unscaled, with the resolution of its printed
// values; then scales both to unit size as the fit does.
bool read_column(const std::string& path, const Spectr& sp, std::int32_t i, double* col,
                 std::vector<double>& quantum, std::string& why) {
  double rms = 0;
  const ModelRead got = read_model_result(path, col, sp.ntot, sp.de, sp.mskip, rms, 0);
  if (got != ModelRead::ok) {
    why = std::string(model_read_text(got)) + " for template " + tmpl_name(sp.tmpl(i));
    return false;
  }
  int digits = 0;
  for (std::int32_t k = 0; k < sp.ntot; ++k) digits = std::max(digits, printed_digits(col[k]));
  const double f = sp.inorm(i) != 0 ? 1 / rms : 1.0;
  for (std::int32_t k = 0; k < sp.ntot; ++k) {
    const double v = col[k];
    const double unit =
        v == 0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::fabs(v))) - (digits - 1));
    quantum.push_back(0.5 * unit * f);
    col[k] = f * v;
  }
  return true;
}

// The template weights of spectrum sp fitted for the model spectra ymod, as
// the fit fits them, put into aa and appended, with their errors, to t.
void fit_weights(const Spectr& sp, const Mat<double>& ymod, Vec<double>& aa, Trial& t,
                 Misfit misfit) {
  const bool by_sigma = misfit == Misfit::chi2 && sp.sig.size() > 0;
  const std::span<const double> sigma =
      by_sigma ? std::span<const double>(sp.sig.data(), std::size_t(sp.nt))
               : std::span<const double>();
  const double noise2 = misfit != Misfit::chi2 ? 0.0 : by_sigma ? 1.0 : sp.scatter * sp.scatter;
  const TemplateFit f = solve_template_weights(sp, ymod, aa, sigma);
  const Vec<double> held = weight_errors(f, sp, sp.wfree == 2, sigma, noise2);
  for (std::int32_t k = 1; k <= sp.nmod; ++k) {
    aa(4 + k) = f.shown(k);
    t.weights.push_back(f.shown(k));
    t.weights_held.push_back(held(k));
  }
}

// The comparison fit of spectrum sp for the model spectra ymod, in double
// precision: the residuals appended to t.r.
bool compare(const Spectr& sp, const Mat<double>& ymod, Trial& t, Misfit misfit) {
  std::vector<double>& r = t.r;
  std::string& why = t.why;
  const std::int32_t nt = sp.nt;
  Vec<double> aa(sp.nmod + 4);
  const bool gap = sp.fitpar(4) > 0;
  aa(1) = gap ? sp.yexp(1) : 0.0;
  aa(2) = gap ? sp.yexp(nt) : 0.0;
  aa(3) = sp.fitpar(1);
  aa(4) = sp.fitpar(4);
  for (std::int32_t k = 1; k <= sp.nmod; ++k) aa(4 + k) = sp.wgt(1, k);
  if (sp.wfree != 0) fit_weights(sp, ymod, aa, t, misfit);
  Vec<double> b_spec(sp.mlo, sp.mhi, 0.0);
  std::vector<double> y(std::size_t(nt > 0 ? nt : 0));
  funcalc(ymod, sp.nmarg, sp.nmod, sp.de, nt, aa, y, b_spec, nullptr);
  double sff = 0, sef = 0;
  for (std::int32_t i = 1; i <= nt; ++i) {
    sff += y[std::size_t(i - 1)] * y[std::size_t(i - 1)];
    sef += sp.yexp(i) * y[std::size_t(i - 1)];
  }
  if (!(sff > 0) || !std::isfinite(sff)) {
    why = "the fit spectrum of " + tmpl_name(sp.fname) + " is zero or not a number";
    return false;
  }
  if (misfit == Misfit::chi2) {
    const std::size_t at = r.size();
    r.resize(at + y.size());
    const std::span<const double> sigma =
        sp.sig.size() > 0 ? std::span<const double>(sp.sig.data(), std::size_t(sp.sig.size()))
                          : std::span<const double>(&sp.scatter, 1);
    chi2_residuals(std::span<const double>(sp.yexp.data(), y.size()), y, sigma,
                   std::span<double>(r).subspan(at));
    return true;
  }
  const double th = sef / sff, w = std::sqrt(sp.de);
  for (std::int32_t i = 1; i <= nt; ++i) r.push_back(w * (th * y[std::size_t(i - 1)] - sp.yexp(i)));
  return true;
}

}  // namespace

int printed_digits(double v) {
  if (v == 0 || !std::isfinite(v)) return 0;
  char buf[48];
  for (int d = 1; d < 17; ++d) {
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, v);
    if (std::strtod(buf, nullptr) == v) return d;
  }
  return 17;
}

std::vector<Trial> evaluate_trials(ModelRunner& model, const std::vector<std::vector<double>>& xs,
                                   TrialCounts& counts, Misfit misfit) {
  std::vector<Trial> trials(xs.size());
  // The inputs of every model run, point by point, spectrum by spectrum.
  std::vector<std::vector<std::string>> inputs(xs.size());
  for (std::size_t p = 0; p < xs.size(); ++p) {
    for (std::int32_t s = 1; s <= sd.nspec; ++s) {
      const Spectr& sp = sd.spect(s);
      for (std::int32_t i = 1; i <= sp.nmod; ++i) {
        std::string text;
        if (!model_input_text(sp.tmpl(i), sp.emin, sp.emax, sp.ntot, xs[p], text)) {
          trials[p].why =
              "the model input of template " + tmpl_name(sp.tmpl(i)) + " cannot be made";
        }
        inputs[p].push_back(std::move(text));
      }
    }
  }
  // A result is reused when its run was made before this estimate asked
  // for it: by the fit, by an earlier round, or for an earlier point or
  // spectrum with the same input.
  std::vector<std::vector<char>> reused(xs.size());
  std::vector<std::vector<std::string>> groups;
  std::unordered_set<std::string> asked;
  for (std::size_t p = 0; p < xs.size(); ++p) {
    if (!trials[p].why.empty()) continue;
    for (const std::string& input : inputs[p]) {
      reused[p].push_back(model.started(input) || !asked.insert(input).second);
    }
    groups.push_back(inputs[p]);
  }
  model.hint(groups, groups.size());

  for (std::size_t p = 0; p < xs.size(); ++p) {
    Trial& t = trials[p];
    ++counts.points;
    if (!t.why.empty()) continue;
    std::size_t run = 0;
    bool ok = true;
    for (std::int32_t s = 1; s <= sd.nspec && ok; ++s) {
      const Spectr& sp = sd.spect(s);
      Mat<double> ymod(sp.mlo, sp.mhi, sp.nmod, 0.0);
      for (std::int32_t i = 1; i <= sp.nmod && ok; ++i) {
        const AwayResult res = model.await(inputs[p][run++]);
        ++counts.needed;
        if (reused[p][run - 1]) ++counts.reused;
        if (res.timed_out) {
          t.why = "a model run took longer than the time limit";
          ok = false;
          break;
        }
        const std::string path = result_file(res.dir, t.why);
        ok = !path.empty() && read_column(path, sp, i, ymod.col(i), t.quantum, t.why);
        if (!ok && path.empty())
          t.why += " for template " + tmpl_name(sp.tmpl(i)) + first_line(res.err);
        if (ok) t.model.insert(t.model.end(), ymod.col(i), ymod.col(i) + sp.ntot);
      }
      if (ok) ok = compare(sp, ymod, t, misfit);
    }
    t.ok = ok;
  }
  return trials;
}

}  // namespace voxa
