// The bounded Levenberg-Marquardt search: trial points on the resolution
// grid inside the box, a finite-difference Jacobian per accepted point, a
// few damped steps tried at once, and one confirming pass from the best
// point with central differences.
#include "optimise/lm_core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace voxa::optimise {

double lm_value(const LmOutcome& o) {
  double v = 0;
  for (const std::vector<double>& r : o.spectra) {
    double ss = 0;
    for (const double e : r) ss += e * e;
    v += std::sqrt(ss);
  }
  for (const double t : o.zones) v += t * t;
  return v;
}

namespace {

using Point = std::vector<double>;

constexpr double kMinDamping = 1e-9, kMaxDamping = 1e9;
// A damping that failed is raised past every value tried with it.
constexpr double kRaise = 1000;
// A misfit this small still gets a finite weight.
constexpr double kTinyMisfit = 1e-300;

double on_grid(double v, const LmBox& box) {
  const double q = box.resolution(v);
  return std::round(v / q) * q;
}

Point snap(Point x, const LmBox& box) {
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = std::clamp(on_grid(x[k], box), box.lower[k], box.upper[k]);
  }
  return x;
}

// Every point is evaluated once: a point asked for again (the same
// candidate for two damping values, the centre of a restart) is taken
// from here, and only new points go to the batch, in their order.
class Evaluator {
 public:
  explicit Evaluator(const LmBatch& batch) : batch_(batch) {}

  std::vector<const LmOutcome*> run(const std::vector<Point>& xs) {
    std::vector<Point> fresh;
    for (const Point& x : xs) {
      if (!seen_.count(x) && std::find(fresh.begin(), fresh.end(), x) == fresh.end())
        fresh.push_back(x);
    }
    if (!fresh.empty()) {
      std::vector<LmOutcome> got = batch_(fresh);
      got.resize(fresh.size());
      for (std::size_t i = 0; i < fresh.size(); ++i) {
        LmOutcome& o = got[i];
        if (o.ok && !std::isfinite(lm_value(o))) o.ok = false;
        seen_.emplace(fresh[i], std::move(o));
      }
      points_ += std::int64_t(fresh.size());
    }
    std::vector<const LmOutcome*> out;
    for (const Point& x : xs) out.push_back(&seen_.at(x));
    return out;
  }
  std::int64_t points() const { return points_; }

 private:
  const LmBatch& batch_;
  std::map<Point, LmOutcome> seen_;
  std::int64_t points_ = 0;
};

// The residuals of all spectra, then the zone depths, and the weight of
// each (see the header).
std::vector<double> stacked(const LmOutcome& o) {
  std::vector<double> r;
  for (const std::vector<double>& s : o.spectra) r.insert(r.end(), s.begin(), s.end());
  r.insert(r.end(), o.zones.begin(), o.zones.end());
  return r;
}

std::vector<double> weights(const LmOutcome& o) {
  std::vector<double> w;
  for (const std::vector<double>& s : o.spectra) {
    double ss = 0;
    for (const double e : s) ss += e * e;
    w.insert(w.end(), s.size(), 1 / std::sqrt(std::max(std::sqrt(ss), kTinyMisfit)));
  }
  w.insert(w.end(), o.zones.size(), std::sqrt(2.0));
  return w;
}

// The Jacobian, a column per variable; a held variable (no difference
// could be made) keeps still for the iteration.
struct Jacobian {
  std::vector<std::vector<double>> col;
  std::vector<char> held;
};

// The offset of a one-sided difference of variable k: the step upwards,
// downwards where the box has no room above, the larger room (whole
// resolutions) where it has room for neither; 0 for none.
double one_side(const Point& x, std::size_t k, const LmBox& box, int prefer) {
  const double h = box.step[k], up = box.upper[k] - x[k], down = x[k] - box.lower[k];
  if (prefer > 0 ? up >= h : down >= h) return prefer * h;
  if (prefer > 0 ? down >= h : up >= h) return -prefer * h;
  const double q = box.resolution(x[k]);
  const double room = std::floor(std::max(up, down) / q) * q;
  if (room < q) return 0;
  return up >= down ? room : -room;
}

Point moved(const Point& x, std::size_t k, double off, const LmBox& box) {
  Point p = x;
  p[k] += off;
  return snap(p, box);
}

Jacobian jacobian(Evaluator& ev, const LmBox& box, const Point& x, const LmOutcome& at,
                  bool central) {
  const std::size_t n = x.size();
  const std::vector<double> r0 = stacked(at);
  Jacobian J{std::vector<std::vector<double>>(n), std::vector<char>(n, 1)};
  auto fill = [&](std::size_t k, const Point& a, const LmOutcome& ra, const Point& b,
                  const LmOutcome* rb) {
    const std::vector<double> va = stacked(ra), vb = rb ? stacked(*rb) : r0;
    if (va.size() != r0.size() || vb.size() != r0.size() || a[k] == b[k]) return false;
    J.col[k].resize(r0.size());
    for (std::size_t i = 0; i < r0.size(); ++i) J.col[k][i] = (va[i] - vb[i]) / (a[k] - b[k]);
    J.held[k] = 0;
    return true;
  };
  // first round: one side, both where central and the box has room
  std::vector<Point> pts;
  std::vector<std::pair<std::size_t, int>> who;
  auto add = [&](std::size_t k, double off) {
    Point p = moved(x, k, off, box);
    if (off == 0 || p == x) return;
    pts.push_back(std::move(p));
    who.emplace_back(k, off > 0 ? 1 : -1);
  };
  for (std::size_t k = 0; k < n; ++k) {
    const double h = box.step[k];
    if (central && box.upper[k] - x[k] >= h && x[k] - box.lower[k] >= h) {
      add(k, h);
      add(k, -h);
    } else {
      add(k, one_side(x, k, box, 1));
    }
  }
  const std::vector<const LmOutcome*> got = ev.run(pts);
  std::vector<const Point*> good(2 * n, nullptr);
  std::vector<const LmOutcome*> gout(2 * n, nullptr);
  std::vector<char> tried(2 * n, 0);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::size_t slot = 2 * who[i].first + (who[i].second > 0 ? 0 : 1);
    tried[slot] = 1;
    if (got[i]->ok) {
      good[slot] = &pts[i];
      gout[slot] = got[i];
    }
  }
  // second round: the other side of a variable whose only point failed
  std::vector<Point> again;
  std::vector<std::size_t> again_k;
  for (std::size_t k = 0; k < n; ++k) {
    if (good[2 * k] || good[2 * k + 1] || (tried[2 * k] && tried[2 * k + 1])) continue;
    if (!tried[2 * k] && !tried[2 * k + 1]) continue;
    const double off = one_side(x, k, box, tried[2 * k] ? -1 : 1);
    const Point p = moved(x, k, off, box);
    if (off == 0 || p == x || (tried[2 * k] ? off > 0 : off < 0)) continue;
    again.push_back(p);
    again_k.push_back(k);
  }
  const std::vector<const LmOutcome*> got2 = ev.run(again);
  for (std::size_t i = 0; i < again.size(); ++i) {
    const std::size_t k = again_k[i];
    const std::size_t slot = 2 * k + (again[i][k] > x[k] ? 0 : 1);
    if (got2[i]->ok) {
      good[slot] = &again[i];
      gout[slot] = got2[i];
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    const Point* a = good[2 * k];
    const Point* b = good[2 * k + 1];
    if (a && b) {
      fill(k, *a, *gout[2 * k], *b, gout[2 * k + 1]);
    } else if (a || b) {
      fill(k, a ? *a : *b, *gout[a ? 2 * k : 2 * k + 1], x, nullptr);
    }
  }
  return J;
}

// Two models of the value in steps z measured in the free ranges, with the
// value's gradient g: A, the curvature of half the weighted sum of squares,
// which lies above the value (a step that lowers it lowers the value); and
// H, the Gauss-Newton curvature of the misfits themselves (each misfit's
// curvature without its part along its own residuals), which is the
// closer one where the spectra pull different ways and A's steps fall
// short.
struct Model {
  std::size_t n = 0;
  std::vector<double> A, H, g;
  std::vector<char> still;  // held, or no effect on any residual
};

Model gauss_newton(const Jacobian& J, const LmOutcome& at, const LmBox& box) {
  const std::vector<double> r = stacked(at), w = weights(at);
  Model m;
  m.n = J.col.size();
  m.A.assign(m.n * m.n, 0.0);
  m.g.assign(m.n, 0.0);
  m.still.assign(m.n, 1);
  auto jz = [&](std::size_t k, std::size_t i) {
    return J.held[k] ? 0.0 : J.col[k][i] * box.scale[k];
  };
  for (std::size_t k = 0; k < m.n; ++k) {
    for (std::size_t i = 0; i < r.size(); ++i) m.g[k] += w[i] * w[i] * jz(k, i) * r[i];
    for (std::size_t l = 0; l < m.n; ++l) {
      double s = 0;
      for (std::size_t i = 0; i < r.size(); ++i) s += w[i] * w[i] * jz(k, i) * jz(l, i);
      m.A[k * m.n + l] = s;
    }
    m.still[k] = !(m.A[k * m.n + k] > 0);
  }
  m.H = m.A;
  std::size_t from = 0;
  for (const std::vector<double>& spectrum : at.spectra) {
    // v = J_s' r_s, and the misfit's curvature lacks v v' / c^3
    std::vector<double> v(m.n, 0.0);
    double c2 = 0;
    for (std::size_t i = from; i < from + spectrum.size(); ++i) c2 += r[i] * r[i];
    for (std::size_t k = 0; k < m.n; ++k)
      for (std::size_t i = from; i < from + spectrum.size(); ++i) v[k] += jz(k, i) * r[i];
    from += spectrum.size();
    const double c3 = c2 * std::sqrt(c2);
    if (!(c3 > 0)) continue;
    for (std::size_t k = 0; k < m.n; ++k)
      for (std::size_t l = 0; l < m.n; ++l) m.H[k * m.n + l] -= v[k] * v[l] / c3;
  }
  return m;
}

// Solves M z = b (order n, row by row) by elimination with row exchanges.
bool solve_linear(std::vector<double> M, std::vector<double> b, std::vector<double>& z) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t piv = c;
    for (std::size_t i = c + 1; i < n; ++i)
      if (std::fabs(M[i * n + c]) > std::fabs(M[piv * n + c])) piv = i;
    if (!(std::fabs(M[piv * n + c]) > 0)) return false;
    if (piv != c) {
      for (std::size_t j = 0; j < n; ++j) std::swap(M[c * n + j], M[piv * n + j]);
      std::swap(b[c], b[piv]);
    }
    for (std::size_t i = c + 1; i < n; ++i) {
      const double f = M[i * n + c] / M[c * n + c];
      for (std::size_t j = c; j < n; ++j) M[i * n + j] -= f * M[c * n + j];
      b[i] -= f * b[c];
    }
  }
  z.assign(n, 0.0);
  for (std::size_t c = n; c-- > 0;) {
    double s = b[c];
    for (std::size_t j = c + 1; j < n; ++j) s -= M[c * n + j] * z[j];
    z[c] = s / M[c * n + c];
  }
  return true;
}

// The damped step inside the box (in free-range units, lo <= z <= hi): a
// variable whose step would leave the box is put on its limit and the
// others solved again, until none leaves.
std::vector<double> damped_step(const Model& m, const std::vector<double>& C, double mu,
                                const std::vector<double>& lo, const std::vector<double>& hi) {
  std::vector<double> z(m.n, 0.0);
  std::vector<char> fixed = m.still;
  for (std::size_t round = 0; round <= m.n; ++round) {
    std::vector<std::size_t> free;
    for (std::size_t k = 0; k < m.n; ++k)
      if (!fixed[k]) free.push_back(k);
    if (free.empty()) break;
    const std::size_t f = free.size();
    std::vector<double> M(f * f), b(f), zf;
    for (std::size_t i = 0; i < f; ++i) {
      const std::size_t k = free[i];
      b[i] = -m.g[k];
      for (std::size_t l = 0; l < m.n; ++l)
        if (fixed[l]) b[i] -= C[k * m.n + l] * z[l];
      for (std::size_t j = 0; j < f; ++j) M[i * f + j] = C[k * m.n + free[j]];
      M[i * f + i] += mu * m.A[k * m.n + k];
    }
    if (!solve_linear(M, b, zf)) return std::vector<double>(m.n, 0.0);
    bool left = false;
    for (std::size_t i = 0; i < f; ++i) {
      const std::size_t k = free[i];
      z[k] = zf[i];
      if (z[k] < lo[k] || z[k] > hi[k]) {
        z[k] = std::clamp(z[k], lo[k], hi[k]);
        fixed[k] = 1;
        left = true;
      }
    }
    if (!left) break;
  }
  return z;
}

// The lowering of the value that step z promises under the curvature C.
double promised(const Model& m, const std::vector<double>& C, const std::vector<double>& z) {
  double gz = 0, zCz = 0;
  for (std::size_t k = 0; k < m.n; ++k) {
    gz += m.g[k] * z[k];
    for (std::size_t l = 0; l < m.n; ++l) zCz += z[k] * C[k * m.n + l] * z[l];
  }
  return -(gz + 0.5 * zCz);
}

struct Candidate {
  Point x;
  double damping;
  double promise;
};

// The state of the search between its iterations.
struct Search {
  Evaluator& ev;
  const LmBox& box;
  const LmEvents& events;
  const LmSettings& settings;
  Point x;
  const LmOutcome* at = nullptr;
  double value = 0;
  std::int32_t iteration = 0;

  void line(bool improved, double damping, double step) {
    if (events.line)
      events.line(LmLine{iteration, improved, value, damping, step, ev.points(), &x});
  }

  std::vector<Candidate> candidates(const Model& m, double lambda) {
    std::vector<double> lo(x.size()), hi(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
      lo[k] = (box.lower[k] - x[k]) / box.scale[k];
      hi[k] = (box.upper[k] - x[k]) / box.scale[k];
    }
    std::vector<Candidate> out;
    auto add = [&](const std::vector<double>& C, double mu) {
      const std::vector<double> z = damped_step(m, C, mu, lo, hi);
      Point c = x;
      for (std::size_t k = 0; k < x.size(); ++k) c[k] += z[k] * box.scale[k];
      c = snap(c, box);
      const bool seen =
          std::any_of(out.begin(), out.end(), [&](const Candidate& o) { return o.x == c; });
      if (c != x && !seen) out.push_back(Candidate{c, mu, promised(m, C, z)});
    };
    // the steps of the upper model for each damping, then the least
    // damped one of the misfits' own model (unless it is the same model:
    // residuals that vanish, or none but zone depths)
    for (const double f : settings.candidates) add(m.A, lambda * f);
    if (m.H != m.A && !settings.candidates.empty()) {
      add(m.H, lambda * *std::min_element(settings.candidates.begin(), settings.candidates.end()));
    }
    return out;
  }

  LmStop pass(bool central) {
    double lambda = settings.damping;
    std::int32_t small = 0;
    bool fresh = true;
    Model m;
    for (std::int32_t count = 0;; ++count) {
      if (count == settings.max_iterations) return LmStop::iterations;
      if (fresh) m = gauss_newton(jacobian(ev, box, x, *at, central), *at, box);
      fresh = false;
      ++iteration;
      const std::vector<Candidate> cands = candidates(m, lambda);
      if (cands.empty()) {
        line(false, lambda, 0);
        return LmStop::resolution;
      }
      std::vector<Point> pts;
      for (const Candidate& c : cands) pts.push_back(c.x);
      const std::vector<const LmOutcome*> got = ev.run(pts);
      std::size_t best = cands.size();
      double vbest = value;
      for (std::size_t i = 0; i < cands.size(); ++i) {
        if (got[i]->ok && lm_value(*got[i]) < vbest) {
          best = i;
          vbest = lm_value(*got[i]);
        }
      }
      if (best == cands.size()) {
        lambda = std::min(lambda * kRaise, kMaxDamping);
        ++small;
        line(false, lambda, 0);
      } else {
        const Candidate& c = cands[best];
        double step = 0;
        for (std::size_t k = 0; k < x.size(); ++k) step = std::max(step, std::fabs(c.x[k] - x[k]));
        const double gain = value - vbest;
        const double rho = c.promise > 0 ? gain / c.promise : 0;
        small = value > 0 && gain / value < settings.small_reduction ? small + 1 : 0;
        x = c.x;
        at = got[best];
        value = vbest;
        fresh = true;
        lambda = std::clamp(c.damping * (rho > 0.75   ? 0.1
                                         : rho < 0.25 ? 10.0
                                                      : 1.0),
                            kMinDamping, kMaxDamping);
        if (events.best) events.best(x, *at, value);
        line(true, c.damping, step);
      }
      if (small >= settings.small_reductions) return LmStop::reduction;
    }
  }
};

}  // namespace

LmResult lm_run(const LmBatch& batch, const LmBox& box, const std::vector<double>& x0,
                const LmEvents& events, const LmSettings& settings) {
  Evaluator ev(batch);
  Search s{ev, box, events, settings, snap(x0, box)};
  s.at = ev.run({s.x})[0];
  LmResult res;
  res.x = s.x;
  if (!s.at->ok) {
    if (events.stop) events.stop(LmStop::failed_start, false);
    res.points = ev.points();
    return res;
  }
  s.value = lm_value(*s.at);
  if (events.best) events.best(s.x, *s.at, s.value);
  s.line(true, settings.damping, 0);
  // The search, then one pass from its best point with a fresh Jacobian of
  // central differences to confirm it.
  for (const bool central : {false, true}) {
    const LmStop why = s.pass(central);
    if (events.stop) events.stop(why, !central);
  }
  res.ok = true;
  res.x = s.x;
  res.value = s.value;
  res.iterations = s.iteration;
  res.points = ev.points();
  return res;
}

}  // namespace voxa::optimise
