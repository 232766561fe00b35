// Profile intervals on a grid of half straight-line errors on each side of
// the best point, out to five of them. At each grid value the other
// variables start where the covariance puts the conditional best (exact for
// a model linear in its variables) and take a few Gauss-Newton steps with
// the estimate's Jacobian, each accepted only where it lowers the objective. The ends
// where the profile crosses a rise of one and four are interpolated in the
// square root of the rise, which is straight where the profile is a
// parabola.
//
// The grid is only as good as the straight-line error it is cut from. Where
// two lines fall together at one position the curvature of the misfit
// nearly vanishes, the straight-line error is many times the width of the
// valley, and the first grid value already lies far up its wall; a straight
// line drawn in the square root of the rise from the best point to there
// puts the ends wherever the wall happens to be steep. So a stretch of the
// grid in which the profile crosses a level while its square root climbs by
// more than that of one error is cut into finer values, refitted the same
// way, again and again down to the input resolution.
#include "report/profile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/covariance.hpp"

namespace voxa {

namespace {

constexpr int kGrid = 10;       // points on each side, half a straight-line error apart
constexpr int kRounds = 4;      // Gauss-Newton rounds over the other variables
constexpr int kFiner = 4;       // times a stretch may be cut into kGrid finer ones
constexpr int kDoublings = 40;  // most points on a side without a straight-line error
// Each round tries the step and its half and double at once: along a curved
// valley the Jacobian of the best point over- or undershoots.
constexpr double kStepScales[3] = {1.0, 0.5, 2.0};
constexpr double kLevels[2] = {1, 4};
const double kNan = std::numeric_limits<double>::quiet_NaN();

struct Point {
  std::size_t k = 0;  // the variable held
  int side = 0;       // -1 below the best value, +1 above
  double off = 0;     // its offset from the best value
  bool at_bound = false;
  std::vector<double> x;
  std::vector<double> r;
  double objective = kNan;
};

// The weight 1 / M_k of each residual, M_k the misfit of its spectrum at
// the best point (a spectrum fitted exactly kept finite, as in the
// covariance).
std::vector<double> weights(const ProfileStart& s) {
  std::vector<double> w;
  double largest = 0;
  for (const double m : s.misfit) largest = std::max(largest, m);
  for (std::size_t k = 0; k < s.spectrum_points.size(); ++k) {
    const double m = k < s.misfit.size() ? s.misfit[k] : kNan;
    w.insert(w.end(), s.spectrum_points[k], 1 / (largest > 0 ? std::max(m, 1e-12 * largest) : 1.0));
  }
  w.resize(s.r.size(), w.empty() ? kNan : w.back());
  return w;
}

double objective(const std::vector<double>& r, const std::vector<double>& w) {
  double sum = 0;
  for (std::size_t i = 0; i < r.size() && i < w.size(); ++i) sum += w[i] * r[i] * r[i];
  return sum;
}

// The Gauss-Newton step of the variables other than p.k from its residuals,
// on the directions the weighted curvature determines.
std::vector<double> step_of(const Point& p, const ProfileStart& s, const std::vector<double>& w) {
  const std::size_t n = s.x.size(), m = s.r.size();
  std::vector<std::size_t> others;
  for (std::size_t o = 0; o < n; ++o) {
    if (o != p.k && std::isfinite(s.cov(o, o))) others.push_back(o);
  }
  const std::size_t k = others.size();
  Matrix a(k, k);
  std::vector<double> g(k, 0.0), d(k, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = i; j < k; ++j) {
      double sum = 0;
      for (std::size_t l = 0; l < m; ++l)
        sum += s.gradients(others[i], l) * w[l] * s.gradients(others[j], l);
      a(i, j) = a(j, i) = sum;
    }
    for (std::size_t l = 0; l < m && l < p.r.size(); ++l)
      g[i] += s.gradients(others[i], l) * w[l] * p.r[l];
    d[i] = a(i, i) > 0 ? 1 / std::sqrt(a(i, i)) : 0.0;
  }
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) a(i, j) *= d[i] * d[j];
  }
  const SymEigen e = jacobi_eigen(a);
  std::vector<double> step(n, 0.0);
  for (std::size_t v = 0; v < k; ++v) {
    if (!(e.values[v] > kSingular)) continue;
    double along = 0;
    for (std::size_t i = 0; i < k; ++i) along += e.vectors(i, v) * d[i] * g[i];
    for (std::size_t i = 0; i < k; ++i)
      step[others[i]] -= d[i] * e.vectors(i, v) * along / e.values[v];
  }
  return step;
}

// The grid of one variable: offsets that are whole input resolutions, the
// last one at a soft bound where the grid reaches it.
//
// A variable that the data do not determine at the best point has no
// straight-line error (two lines fallen together exactly: only their
// weighted mean is measured there, yet the misfit still rises further out,
// though not as a parabola): its grid doubles from one input resolution
// until it meets a soft bound, and the others start where they are.
void grid_of(std::size_t k, const ProfileStart& s, std::vector<Point>& points) {
  const double sigma = std::sqrt(s.cov(k, k)), q = s.resolution[k];
  const bool known = s.determined.empty() || s.determined[k];
  for (const int side : {-1, 1}) {
    double last = 0;
    for (int j = 1; j <= (known ? kGrid : kDoublings); ++j) {
      const double away =
          known ? std::max(q, std::round(j * sigma / 2 / q) * q) : std::ldexp(q, j - 1);
      double t = s.x[k] + side * away;
      bool at_bound = false;
      if (t <= s.lower[k]) {
        t = s.lower[k];
        at_bound = true;
      } else if (t >= s.upper[k]) {
        t = s.upper[k];
        at_bound = true;
      }
      const double off = t - s.x[k];
      // a value that rounds to the last one (an error below two input
      // resolutions) is passed over; at a bound there is no room left
      if (!(side * off > side * last)) {
        if (at_bound) break;
        continue;
      }
      Point p;
      p.k = k;
      p.side = side;
      p.off = off;
      p.at_bound = at_bound;
      p.x = s.x;
      p.x[k] = t;
      for (std::size_t o = 0; known && o < s.x.size(); ++o) {
        const double c = s.cov(o, k);
        if (o != k && std::isfinite(c)) p.x[o] += c / s.cov(k, k) * off;
      }
      points.push_back(std::move(p));
      last = off;
      if (at_bound) break;
    }
  }
}

// Evaluates the points' x; false, with the reason, when a model run failed.
bool evaluate(std::vector<Point>& points, const std::vector<std::vector<double>>& xs,
              const std::vector<std::size_t>& whose, const ResidualsAt& residuals,
              const std::vector<double>& w, std::string& why) {
  const std::vector<std::optional<std::vector<double>>> got = residuals(xs);
  for (std::size_t i = 0; i < got.size() && i < whose.size(); ++i) {
    if (!got[i]) {
      why = "a model run of the profile failed";
      return false;
    }
    const double c = objective(*got[i], w);
    Point& p = points[whose[i]];
    if (std::isnan(p.objective) || c < p.objective) {
      p.objective = c;
      p.r = *got[i];
      p.x = xs[i];
    }
  }
  return true;
}

// The points of variable k on one side, nearest the best value first.
std::vector<const Point*> side_of(const std::vector<Point>& points, std::size_t k, int side) {
  std::vector<const Point*> out;
  for (const Point& p : points) {
    if (p.k == k && p.side == side) out.push_back(&p);
  }
  std::stable_sort(out.begin(), out.end(), [](const Point* a, const Point* b) {
    return std::fabs(a->off) < std::fabs(b->off);
  });
  return out;
}

ProfileInterval interval_of(std::size_t k, const std::vector<Point>& points, double objective_0,
                            double x0, double one) {
  ProfileInterval iv;
  const double levels[2] = {one * kLevels[0], one * kLevels[1]};
  iv.variable = k;
  for (const int side : {-1, 1}) {
    double ends[2] = {kNan, kNan};
    bool bound = false, rose = false;
    double highest = 0;
    const std::vector<const Point*> along = side_of(points, k, side);
    for (int level = 0; level < 2; ++level) {
      double prev_off = 0, prev_p = 0;
      for (const Point* pp : along) {
        const Point& p = *pp;
        const double rise = p.objective - objective_0;
        if (level == 0) {
          // clearly below the best point, or down again by half the
          // one-error rise from a crest at least that high
          if (rise < -levels[0] / 2 || (rose && rise < highest - levels[0] / 2))
            iv.second_minimum = true;
          rose = rose || rise >= levels[0] / 2;
          highest = std::max(highest, rise);
          bound = bound || p.at_bound;
        }
        if (std::isnan(ends[level]) && rise >= levels[level]) {
          const double a = std::sqrt(std::max(prev_p, 0.0)), b = std::sqrt(rise);
          const double frac = b > a ? (std::sqrt(levels[level]) - a) / (b - a) : 1.0;
          ends[level] = x0 + prev_off + frac * (p.off - prev_off);
        }
        prev_off = p.off;
        prev_p = rise;
      }
    }
    (side < 0 ? iv.lower1 : iv.upper1) = ends[0];
    (side < 0 ? iv.lower2 : iv.upper2) = ends[1];
    (side < 0 ? iv.lower_bound : iv.upper_bound) = bound && std::isnan(ends[1]);
  }
  return iv;
}

// Evaluates the points from `from` on at their starts, then refits the other
// variables of each in rounds; false, with the reason, when a model run
// failed.
bool refit(std::vector<Point>& points, std::size_t from, const ProfileStart& s,
           const std::vector<double>& w, const ResidualsAt& residuals, std::string& why) {
  std::vector<std::vector<double>> xs;
  std::vector<std::size_t> whose;
  for (std::size_t i = from; i < points.size(); ++i) {
    xs.push_back(points[i].x);
    whose.push_back(i);
  }
  if (xs.empty()) return true;
  bool ok = evaluate(points, xs, whose, residuals, w, why);
  for (int round = 0; ok && round < kRounds; ++round) {
    xs.clear();
    whose.clear();
    for (std::size_t i = from; i < points.size(); ++i) {
      const std::vector<double> step = step_of(points[i], s, w);
      bool moves = false;
      std::vector<double> x = points[i].x;
      for (std::size_t o = 0; o < x.size(); ++o) {
        moves = moves || std::fabs(step[o]) >= s.resolution[o] / 2;
        x[o] += step[o];
      }
      if (!moves) continue;
      for (const double scale : kStepScales) {
        for (std::size_t o = 0; o < x.size(); ++o) x[o] = points[i].x[o] + scale * step[o];
        xs.push_back(x);
        whose.push_back(i);
      }
    }
    if (xs.empty()) break;
    ok = evaluate(points, xs, whose, residuals, w, why);
  }
  return ok;
}

// Finer points for every stretch of a side, up to where the profile first
// crosses the two-error rise, in which it crosses a level while its square
// root climbs by more than that of one error. They start with the other
// variables on the straight line between the refitted ends of the stretch.
// `one` is the rise of one error of variable k.
void finer(const std::vector<Point>& points, std::size_t k, const ProfileStart& s,
           double objective_0, double one, std::vector<Point>& out) {
  const double q = s.resolution[k];
  if (!(q > 0)) return;
  for (const int side : {-1, 1}) {
    double prev_off = 0, prev_rise = 0;
    const std::vector<double>* prev_x = &s.x;
    for (const Point* p : side_of(points, k, side)) {
      const double rise = p->objective - objective_0;
      const bool crosses =
          (prev_rise < one && rise >= one) || (prev_rise < 4 * one && rise >= 4 * one);
      const double climb = std::sqrt(std::max(rise, 0.0)) - std::sqrt(std::max(prev_rise, 0.0));
      const long steps = std::lround(std::fabs(p->off - prev_off) / q);
      if (crosses && climb > std::sqrt(one) && steps >= 2) {
        long last = 0;
        for (int j = 1; j < kGrid; ++j) {
          const long at = std::lround(double(steps) * j / kGrid);
          if (at <= last || at >= steps) continue;
          last = at;
          const double f = double(at) / double(steps);
          Point n;
          n.k = k;
          n.side = side;
          n.off = prev_off + side * double(at) * q;
          n.x = s.x;
          for (std::size_t o = 0; o < n.x.size(); ++o)
            n.x[o] = (*prev_x)[o] + f * (p->x[o] - (*prev_x)[o]);
          n.x[k] = s.x[k] + n.off;
          out.push_back(std::move(n));
        }
      }
      if (rise >= 4 * one) break;
      prev_off = p->off;
      prev_rise = rise;
      prev_x = &p->x;
    }
  }
}

}  // namespace

std::vector<ProfileInterval> profile_intervals(const ProfileStart& s,
                                               const std::vector<std::size_t>& which,
                                               const ResidualsAt& residuals) {
  std::vector<ProfileInterval> out;
  const std::vector<double> w = weights(s);
  const double objective_0 = objective(s.r, w);
  std::vector<Point> points;
  std::vector<std::size_t> gridded;
  for (const std::size_t k : which) {
    if (!(s.cov(k, k) > 0) || !std::isfinite(s.cov(k, k))) continue;
    grid_of(k, s, points);
    if (s.curvature_inverse(k, k) > 0) gridded.push_back(k);
  }
  std::string why;
  if (!std::isfinite(objective_0)) why = "the misfit of a spectrum is not known";
  bool ok = why.empty() && refit(points, 0, s, w, residuals, why);
  for (int cut = 0; ok && cut < kFiner; ++cut) {
    std::vector<Point> more;
    for (const std::size_t k : gridded)
      finer(points, k, s, objective_0, s.cov(k, k) / s.curvature_inverse(k, k), more);
    if (more.empty()) break;
    const std::size_t from = points.size();
    for (Point& p : more) points.push_back(std::move(p));
    ok = refit(points, from, s, w, residuals, why);
  }
  for (const std::size_t k : which) {
    ProfileInterval iv;
    if (!ok) {
      iv.variable = k;
      iv.lower1 = iv.upper1 = iv.lower2 = iv.upper2 = kNan;
      iv.why = why;
    } else if (!(s.cov(k, k) > 0) || !std::isfinite(s.cov(k, k)) ||
               !(s.curvature_inverse(k, k) > 0)) {
      iv.variable = k;
      iv.lower1 = iv.upper1 = iv.lower2 = iv.upper2 = kNan;
      iv.why = "its straight-line error is not known";
    } else {
      iv = interval_of(k, points, objective_0, s.x[k], s.cov(k, k) / s.curvature_inverse(k, k));
    }
    out.push_back(iv);
  }
  return out;
}

}  // namespace voxa
