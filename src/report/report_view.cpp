// The report's view of the estimate: names and bounds from the tables of
// the fit, flags and known errors from the estimate.
#include "report/report_view.hpp"

#include <cmath>
#include <cstdio>

#include "base/listread.hpp"
#include "model/wrinput.hpp"
#include "report/extras_report.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

std::string symbol(std::size_t k) {
  return std::string(rec::trim_right(vd.varsymbol(vd.ivar(int(k + 1)))));
}

// The flag of variable k: "no step" when its bounds leave no room to vary
// it, "not determined" when the data do not fix it, "at bound" when it lies
// within one input resolution of a soft bound or beyond it (the bound
// penalty is then part of the answer), "near bound" when a bound is within
// one standard error.
std::string flag_of(const Estimate& e, std::size_t k) {
  if (e.step[k] == 0) return "no step";
  if (!e.cov.determined[k]) return "not determined";
  const double x = e.x[k], lo = vd.pmin(int(k + 1)), hi = vd.pmax(int(k + 1));
  const double q = input_resolution(x);
  if (!(x - lo >= q && hi - x >= q)) return "at bound";
  const double se = e.cov.std_error[k];
  if (x - lo <= se || hi - x <= se) return "near bound";
  return "";
}

MissedDirection missed(const Estimate& e, const Undetermined& u) {
  MissedDirection d;
  d.no_effect = u.no_effect;
  std::size_t only = 0;
  for (std::size_t k = 0; k < u.step.size(); ++k) {
    if (u.step[k] == 0) continue;
    d.direction.emplace_back(symbol(k), u.step[k]);
    only = k;
  }
  if (u.no_effect && e.step[only] == 0) {
    d.kind = MissedDirection::Kind::no_room;
  } else if (u.no_effect) {
    d.kind = MissedDirection::Kind::no_effect;
  } else if (d.direction.size() == 1) {
    d.kind = MissedDirection::Kind::too_little;
  }
  for (const Combination& c : u.determined) {
    MissedDirection::Determined got;
    for (std::size_t k = 0; k < c.weight.size(); ++k) {
      if (c.weight[k] == 0) continue;
      got.weights.emplace_back(symbol(k), c.weight[k]);
      got.value += c.weight[k] * e.x[k];
    }
    got.std_error = c.std_error;
    d.determined.push_back(std::move(got));
  }
  return d;
}

double misfit_of(const FitFacts& fit, std::int32_t s) {
  const auto& m = fit.misfits;
  return std::size_t(s) <= m.size() ? m[std::size_t(s - 1)] : std::nan("");
}

}  // namespace

ReportView report_view(const Estimate& e, const FitFacts& fit) {
  ReportView v;
  v.made = e.made;
  v.why = e.why;
  const std::size_t n = e.x.size();
  for (std::size_t k = 0; k < n; ++k) {
    const int q = int(k + 1);
    VariableRow row;
    row.symbol = symbol(k);
    row.value = e.x[k];
    row.lower = vd.pmin(q);
    row.upper = vd.pmax(q);
    row.lower_hard = vd.pminb(q);
    row.upper_hard = vd.pmaxb(q);
    if (e.made) row.flag = flag_of(e, k);
    // At a bound the bound, not the data, holds the value: no error.
    if (e.made && e.cov.determined[k] && e.step[k] != 0 && row.flag != "at bound")
      row.std_error = e.cov.std_error[k];
    // The model sees the value only in steps of its input resolution: an
    // error below one step says more than any fit can tell.
    row.resolution = input_resolution(row.value);
    if (row.std_error && *row.std_error < row.resolution) {
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "below the input resolution %g: the fit cannot determine it more finely",
                    row.resolution);
      row.note = buf;
    }
    row.step = e.step.empty() ? 0.0 : e.step[k];
    row.one_sided = !e.sides.empty() && e.sides[k] == 1;
    row.coarse = !e.coarse.empty() && e.coarse[k];
    row.enlarged = e.enlarged.empty() ? 0 : e.enlarged[k];
    row.bound_first = !e.bound_first.empty() && e.bound_first[k];
    v.any_coarse = v.any_coarse || row.coarse;
    v.any_enlarged = v.any_enlarged || row.enlarged > 0;
    v.any_one_sided_near = v.any_one_sided_near || (row.one_sided && row.bound_first);
    v.any_one_sided_enlarged = v.any_one_sided_enlarged || (row.one_sided && !row.bound_first);
    v.variables.push_back(std::move(row));
  }
  // A variable strongly correlated with one held at its bound moves with
  // that bound: its value and error hold for the bound where it is.
  if (e.made) {
    for (std::size_t p = 0; p < n; ++p) {
      if (v.variables[p].flag == "at bound") continue;
      for (std::size_t b = 0; b < n; ++b) {
        if (v.variables[b].flag != "at bound") continue;
        if (!(std::fabs(e.cov.corr(p, b)) > kStrongCorrelation)) continue;
        std::string& flag = *v.variables[p].flag;
        flag += (flag.empty() ? "conditioned on " : "; conditioned on ") + v.variables[b].symbol +
                " at its bound";
      }
    }
  }
  if (e.made) {
    v.correlation = e.cov.corr;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        const double c = e.cov.corr(p, q);
        if (std::fabs(c) > kStrongCorrelation) v.strong.push_back({symbol(p), symbol(q), c});
      }
    }
    for (const Undetermined& u : e.cov.undetermined) v.missed.push_back(missed(e, u));
    v.rr = e.cov.rr;
    v.s2 = e.cov.s2;
    v.points = e.cov.points;
  }
  if (e.made && e.profiled) {
    v.profiles.emplace();
    for (const ProfileInterval& p : e.profiles) {
      ProfileRow row;
      row.symbol = symbol(p.variable);
      row.value = e.x[p.variable];
      row.lower1 = p.lower1;
      row.upper1 = p.upper1;
      row.lower2 = p.lower2;
      row.upper2 = p.upper2;
      row.lower_bound = p.lower_bound;
      row.upper_bound = p.upper_bound;
      row.second_minimum = p.second_minimum;
      row.why = p.why;
      row.resolution = input_resolution(row.value);
      v.profiles->push_back(std::move(row));
    }
    for (const std::string& name : e.not_free) {
      ProfileRow row;
      row.symbol = name;
      row.value = row.lower1 = row.upper1 = row.lower2 = row.upper2 = std::nan("");
      row.why = "not a free variable";
      v.profiles->push_back(std::move(row));
    }
  }
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    SpectrumRow row;
    row.file = std::string(rec::trim_right(sd.spect(s).fname));
    row.points = sd.spect(s).nt;
    row.misfit = misfit_of(fit, s);
    // under chi-square the errors rest on the uncertainties given, not on a
    // noise estimated from the misfit
    if (e.made && fit.misfit == Misfit::rms && std::size_t(s) <= e.cov.noise.size())
      row.noise = e.cov.noise[std::size_t(s - 1)];
    if (fit.chi2 && std::size_t(s) <= fit.chi2s.size()) row.chi2 = fit.chi2s[std::size_t(s - 1)];
    v.spectra.push_back(std::move(row));
  }
  v.objective = fit.objective;
  v.fit = fit;
  v.estimate_points = e.trial_points;
  v.derived = derived_rows(e);
  v.weights = weight_rows(e);
  v.weight_errors_free = weight_errors_free(e);
  return v;
}

std::string report_accounting(const Estimate& e, const FitFacts& fit) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "voxa --report: model runs for the estimate %lld, results reused %lld; wall time: "
                "fit %.2f s, estimate %.2f s",
                static_cast<long long>(e.model_runs), static_cast<long long>(e.results_reused),
                fit.seconds, e.seconds);
  return buf;
}

}  // namespace voxa
