// The report's view of the estimate: names and bounds from the tables of
// the fit, flags and known errors from the estimate.
#include "report/report_view.hpp"

#include <cmath>
#include <cstdio>

#include "base/listread.hpp"
#include "model/wrinput.hpp"
#include "optimise/afun.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

std::string symbol(std::size_t k) {
  return std::string(rec::trim_right(vd.varsymbol(vd.ivar(int(k + 1)))));
}

// The flag of variable k: "at bound" when it lies on or beyond a soft bound
// (the bound penalty is then part of the answer), "near bound" when a bound
// is within one standard error, "not determined" when the data do not fix
// it, "no step" when its bounds leave no room to vary it.
std::string flag_of(const Estimate& e, std::size_t k) {
  if (e.step[k] == 0) return "no step";
  if (!e.cov.determined[k]) return "not determined";
  const double x = e.x[k], lo = vd.pmin(int(k + 1)), hi = vd.pmax(int(k + 1));
  if (x <= lo || x >= hi) return "at bound";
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
  return d;
}

double misfit_of(std::int32_t s) {
  const auto& m = afun_state.misfits;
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
    if (e.made && e.cov.determined[k] && e.step[k] != 0) row.std_error = e.cov.std_error[k];
    if (e.made) row.flag = flag_of(e, k);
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
    v.any_coarse = v.any_coarse || row.coarse;
    v.any_one_sided = v.any_one_sided || row.one_sided;
    v.variables.push_back(std::move(row));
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
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    SpectrumRow row;
    row.file = std::string(rec::trim_right(sd.spect(s).fname));
    row.points = sd.spect(s).nt;
    row.misfit = misfit_of(s);
    if (e.made && std::size_t(s) <= e.cov.noise.size()) row.noise = e.cov.noise[std::size_t(s - 1)];
    v.spectra.push_back(std::move(row));
  }
  v.objective = afun_state.yfunm;
  v.fit = fit;
  v.estimate_points = e.trial_points;
  v.model_runs = e.model_runs;
  v.results_reused = e.results_reused;
  v.estimate_seconds = e.seconds;
  return v;
}

}  // namespace voxa
