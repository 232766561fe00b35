// The error estimate: steps, trial points, Jacobian and covariance at the
// best point of the fit.
#include "report/estimate.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/listread.hpp"
#include "model/wrinput.hpp"
#include "report/trial_residuals.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

// A change of the model spectra this many times their printing resolution
// keeps the rounding out of the derivative's leading digits.
constexpr double kAboveResolution = 100;
constexpr int kEnlargements = 6;
constexpr double kEnlarge = 4;

double norm_of_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

double norm(const std::vector<double>& a) {
  double s = 0;
  for (const double v : a) s += v * v;
  return std::sqrt(s);
}

// The planned difference of one variable: where its two points lie.
struct Plan {
  double h = 0;   // step, a whole number of input resolutions
  double lo = 0;  // the lower point's offset from the best value (0 or -h)
  double hi = 0;  // the upper point's offset (0 or +h)
};

// Central where both sides have room inside the soft bounds, one-sided
// where only one has, shorter where neither has room for h.
Plan plan_for(double x, double h, double q, double lower, double upper) {
  const double up = upper - x, down = x - lower;
  Plan p;
  if (up >= h && down >= h) return Plan{h, -h, h};
  if (up >= h) return Plan{h, 0, h};
  if (down >= h) return Plan{h, -h, 0};
  const double room = std::floor(std::max(up, down) / q) * q;
  if (room < q) return p;  // no room for one step
  return up >= down ? Plan{room, 0, room} : Plan{room, -room, 0};
}

// The errors of the fitted template weights (var_held + g C g', with g the
// weights' change by each variable between its two points and C the
// variables' covariance): as the weights are solved at every point, the
// variables' uncertainty reaches them only through that change.
std::vector<double> free_weight_errors(const Estimate& e, const std::vector<Plan>& plans,
                                       const Trial& centre, const std::vector<Trial>& lo,
                                       const std::vector<Trial>& hi) {
  const std::size_t n = plans.size(), nw = centre.weights.size();
  std::vector<double> err(nw);
  for (std::size_t j = 0; j < nw; ++j) {
    std::vector<double> g(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      if (plans[k].h == 0) continue;
      const Trial& a = plans[k].lo != 0 ? lo[k] : centre;
      const Trial& b = plans[k].hi != 0 ? hi[k] : centre;
      g[k] = (b.weights[j] - a.weights[j]) / (plans[k].hi - plans[k].lo);
    }
    double var = centre.weights_held[j] * centre.weights_held[j];
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = 0; q < n; ++q) {
        if (g[p] == 0 || g[q] == 0) continue;  // a variable that does not move it
        var += g[p] * e.cov.cov(p, q) * g[q];
      }
    }
    err[j] = std::sqrt(var);
  }
  return err;
}

}  // namespace

double difference_step(double x, double lower, double upper) {
  const double q = input_resolution(x);
  return std::max(10 * q, std::ceil(1e-3 * (upper - lower) / q) * q);
}

Estimate estimate_errors(Run& run, const ProfileRequest& profile) {
  const auto t0 = std::chrono::steady_clock::now();
  Estimate e;
  const std::size_t n = std::size_t(vd.ndim);
  e.x = run.objective().xbest;
  for (std::int32_t s = 1; s <= sd.nspec; ++s) e.points.push_back(std::size_t(sd.spect(s).nt));
  e.step.assign(n, 0.0);
  e.sides.assign(n, 0);
  e.coarse.assign(n, 0);
  e.enlarged.assign(n, 0);
  e.bound_first.assign(n, 0);
  auto done = [&]() -> Estimate {
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return e;
  };
  if (n == 0) {
    e.why = "there is no free variable";
    return done();
  }
  if (e.x.size() != n) {
    e.why = "the fit recorded no best point";
    return done();
  }
  std::size_t m = 0;
  for (const std::size_t p : e.points) m += p;
  if (m <= n) {
    e.why = "no more measured points (" + std::to_string(m) + ") than free variables (" +
            std::to_string(n) + ")";
    return done();
  }

  ModelRunner& model = run.model();
  const std::int64_t started0 = model.counts().started;
  TrialCounts counts;

  std::vector<Plan> plans(n);
  std::vector<double> q(n);
  for (std::size_t k = 0; k < n; ++k) {
    q[k] = input_resolution(e.x[k]);
    const double lower = vd.pmin(int(k + 1)), upper = vd.pmax(int(k + 1));
    plans[k] = plan_for(e.x[k], difference_step(e.x[k], lower, upper), q[k], lower, upper);
    e.bound_first[k] = plans[k].lo == 0 || plans[k].hi == 0;
  }

  // The best point and both points of every variable, at once; then again
  // for the variables whose step has to grow.
  std::vector<Trial> lo(n), hi(n);
  Trial centre;
  std::vector<char> pending(n, 1);
  std::vector<int> grown(n, 0);
  for (bool first = true;; first = false) {
    std::vector<std::vector<double>> xs;
    std::vector<std::pair<std::size_t, int>> who;  // variable, -1 / +1; the centre is (n, 0)
    if (first) {
      xs.push_back(e.x);
      who.emplace_back(n, 0);
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (!pending[k] || plans[k].h == 0) continue;
      for (const int side : {-1, 1}) {
        const double off = side < 0 ? plans[k].lo : plans[k].hi;
        if (off == 0) continue;
        std::vector<double> x = e.x;
        x[k] += off;
        xs.push_back(x);
        who.emplace_back(k, side);
      }
    }
    if (xs.empty()) break;
    std::vector<Trial> got = evaluate_trials(model, xs, counts, run.misfit());
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!got[i].ok) {
        e.why = got[i].why;
        e.model_runs = model.counts().started - started0;
        return done();
      }
      const auto [k, side] = who[i];
      if (k == n) {
        centre = std::move(got[i]);
      } else {
        (side < 0 ? lo[k] : hi[k]) = std::move(got[i]);
      }
    }
    // Does each change stand well above the printed resolution?
    bool again = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (!pending[k]) continue;
      pending[k] = 0;
      if (plans[k].h == 0) continue;
      const Trial& a = plans[k].lo != 0 ? lo[k] : centre;
      const Trial& b = plans[k].hi != 0 ? hi[k] : centre;
      const double change = norm_of_difference(b.model, a.model);
      const double resolution = norm(a.quantum) + norm(b.quantum);
      if (change >= kAboveResolution * resolution) continue;
      if (change == 0 && resolution == 0) continue;  // no effect at all: said so below
      const double lower = vd.pmin(int(k + 1)), upper = vd.pmax(int(k + 1));
      const Plan bigger =
          plan_for(e.x[k], std::round(plans[k].h * kEnlarge / q[k]) * q[k], q[k], lower, upper);
      if (grown[k] < kEnlargements && bigger.h > plans[k].h) {
        plans[k] = bigger;
        ++grown[k];
        pending[k] = 1;
        again = true;
      } else if (change > 0) {
        e.coarse[k] = 1;
      }
    }
    if (!again) break;
  }

  // The Jacobian, a row per variable.
  Matrix gradients(n, m);
  for (std::size_t k = 0; k < n; ++k) {
    if (plans[k].h == 0) continue;
    const Trial& a = plans[k].lo != 0 ? lo[k] : centre;
    const Trial& b = plans[k].hi != 0 ? hi[k] : centre;
    const double width = plans[k].hi - plans[k].lo;
    for (std::size_t i = 0; i < m; ++i) gradients(k, i) = (b.r[i] - a.r[i]) / width;
    e.step[k] = plans[k].h;
    e.sides[k] = plans[k].lo != 0 && plans[k].hi != 0 ? 2 : 1;
    e.enlarged[k] = grown[k];
  }
  // Under chi-square the residuals carry their own uncertainties: one sum
  // of squares over all spectra, whose rise by 1 gives the errors.
  const bool chi2 = run.misfit() == Misfit::chi2;
  const std::vector<std::size_t> blocks = chi2 ? std::vector<std::size_t>{m} : e.points;
  e.cov = covariance(gradients, centre.r, blocks, chi2);
  e.weights = centre.weights;
  e.weight_errors = free_weight_errors(e, plans, centre, lo, hi);
  e.made = true;
  if (profile.on) {
    e.profiled = true;
    ProfileStart s;
    std::vector<std::size_t> which;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string sym(rec::trim_right(vd.varsymbol(vd.ivar(int(k + 1)))));
      if (profile.symbols.empty() ||
          std::find(profile.symbols.begin(), profile.symbols.end(), sym) != profile.symbols.end())
        which.push_back(k);
      s.lower.push_back(vd.pmin(int(k + 1)));
      s.upper.push_back(vd.pmax(int(k + 1)));
    }
    for (const std::string& sym : profile.symbols) {
      bool found = false;
      for (std::size_t k = 0; k < n; ++k)
        found = found || sym == rec::trim_right(vd.varsymbol(vd.ivar(int(k + 1))));
      if (!found) e.not_free.push_back(sym);
    }
    s.x = e.x;
    s.gradients = std::move(gradients);
    s.r = centre.r;
    s.spectrum_points = blocks;
    s.misfit = e.cov.misfit;
    s.cov = e.cov.cov;
    s.curvature_inverse = e.cov.curvature_inverse;
    s.resolution = q;
    s.determined = e.cov.determined;
    // The refits of the profiles go the estimate's own way: model runs
    // beside the fit, as many at once as the model runner allows.
    const ResidualsAt at = [&](const std::vector<std::vector<double>>& xs) {
      std::vector<std::optional<std::vector<double>>> out;
      for (Trial& t : evaluate_trials(model, xs, counts, run.misfit())) {
        if (t.ok) {
          out.emplace_back(std::move(t.r));
        } else {
          out.emplace_back(std::nullopt);
        }
      }
      return out;
    };
    e.profiles = profile_intervals(s, which, at);
  }
  e.trial_points = counts.points;
  e.results_needed = counts.needed;
  e.results_reused = counts.reused;
  e.model_runs = model.counts().started - started0;
  return done();
}

}  // namespace voxa
