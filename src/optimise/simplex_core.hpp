#pragma once
// The downhill simplex search, written over any objective with the calling
// convention of afun: fun(value, x, iprint). simplex_minimize runs it on afun
// and the console; tests run it on known functions and capture the records.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/arrays.hpp"
#include "base/format.hpp"
#include "optimise/prefetch.hpp"
#include "optimise/simplex_geometry.hpp"

namespace voxa::optimise {

// The settings of the search, with the values a fit runs with.
struct SimplexSettings {
  // Steps of one cycle before it is cut short with a warning.
  std::int32_t itmax = 9999;
  // A cycle ends when the worst and the best vertex are closer than ptol in
  // every coordinate, or their values differ by less than ftol relative to
  // their mean. Both are single-precision figures widened to double.
  double ptol = double(5e-4f);
  double ftol = double(3e-5f);
  // Another cycle follows while one lowers the value by more than ygain.
  double ygain = 0.0003;
};

// At most this many coordinates of a vertex are shown on a progress line.
inline constexpr std::int32_t kShownVars = 25;

// A coordinate as shown on the progress lines: its remainder on division by
// 100, truncated towards zero, so it keeps its sign.
inline double shown(double x) { return std::fmod(x, 100.0); }

namespace detail {

// Appends the shown coordinates of x (at most kShownVars) to a record.
inline void put_coords(rec::Writer& w, const double* x, std::int32_t ndim) {
  const std::int32_t n = ndim < kShownVars ? ndim : kShownVars;
  for (std::int32_t k = 0; k < n; ++k) w << shown(x[k]);
}

}  // namespace detail

// The search from the point in column 1 of p (ndim rows, ndim + 1 columns),
// which it leaves holding the best point found, with its value in y(1).
// Console records of the search go to `sink`; `flush` is called after each
// vertex line, step line and end-of-cycle evaluation so that progress can be
// followed while the model program runs. Before it evaluates, the search
// tells `hint` (called with a std::span<const TrialPoint> and the number of
// its first points that will certainly be evaluated, in order) which points
// it will or may evaluate next, the others most likely first: the vertices
// of a new simplex, a reflection with the expansion and the contractions
// that may follow it, the points of a shrink. Hints change nothing in the
// search.
template <class Fun, class Hint, class Flush>
void simplex_run_hinted(Fun&& fun, Hint&& hint, rec::Sink& sink, Flush&& flush, Mat<double>& p,
                        Vec<double>& y, const SimplexSettings& settings = {}) {
  const std::int32_t ndim = p.rows();
  const std::int32_t nv = p.cols();  // vertices
  assert(nv == ndim + 1 && y.size() == nv);
  const std::size_t nd = std::size_t(ndim);
  auto col = [&](std::int32_t i) { return std::span<double>(p.col(i), nd); };
  auto vertex = [&](std::int32_t i) { return p.col(i); };
  auto eval = [&](std::span<const double> x, std::int32_t iprint) {
    double v = 0;
    fun(v, x, iprint);
    return v;
  };
  auto vertex_line = [&](std::int32_t i) {
    {
      rec::Writer w("(f10.6,(t11,30f6.2))"_fmt, sink);
      w << y(i);
      detail::put_coords(w, p.col(i), ndim);
      w.end();
    }
    flush();
  };
  // Hints: a new point to be filled in, a point as it is, and the vertices a
  // new simplex around the point c would have.
  std::vector<TrialPoint> ahead;
  auto point = [&](std::int32_t iprint) -> std::span<double> {
    ahead.push_back(TrialPoint{std::vector<double>(nd), iprint});
    return ahead.back().x;
  };
  auto point_at = [&](std::span<const double> x, std::int32_t iprint) {
    ahead.push_back(TrialPoint{std::vector<double>(x.begin(), x.end()), iprint});
  };
  auto new_vertices = [&](std::span<const double> c) {
    for (std::int32_t i = 2; i <= nv; ++i) geometry::start_vertex(c, i, point(0));
  };
  auto give_hint = [&](std::size_t certain) {
    hint(std::span<const TrialPoint>(ahead), certain);
    ahead.clear();
  };
  // To accept a point: it becomes vertex ihi with its value already known.
  auto accept = [&](std::span<const double> x, std::int32_t ihi, double fx) {
    std::span<double> v = col(ihi);
    for (std::size_t k = 0; k < nd; ++k) v[k] = x[k];
    y(ihi) = fx;
  };

  // Rank: strict comparisons, so among equal lowest values the first vertex
  // is the best.
  auto rank = [nv](auto&& value, std::int32_t& lo, std::int32_t& hi, std::int32_t& nhi) {
    lo = 1;
    if (value(1) > value(2)) {
      hi = 1;
      nhi = 2;
    } else {
      hi = 2;
      nhi = 1;
    }
    for (std::int32_t i = 1; i <= nv; ++i) {
      if (value(i) < value(lo)) lo = i;
      if (value(i) > value(hi)) {
        nhi = hi;
        hi = i;
      } else if (value(i) > value(nhi) && i != hi) {
        nhi = i;
      }
    }
  };
  // The reflection of the step after this one, should x (taken to have the
  // value fx) replace the worst vertex `worst`: reckoned as that step would
  // reckon it, so that the hint names the very point.
  std::vector<double> next_centre(nd);
  auto next_reflection = [&](std::span<const double> x, std::int32_t worst, double fx) {
    std::int32_t lo = 0, hi = 0, nhi = 0;
    rank([&](std::int32_t i) { return i == worst ? fx : y(i); }, lo, hi, nhi);
    auto after = [&](std::int32_t i) { return i == worst ? x.data() : p.col(i); };
    geometry::centroid(after, nv, hi, next_centre);
    geometry::reflect(next_centre, std::span<const double>(after(hi), nd), point(0));
  };

  rec::write(sink, "(a,3i3,i7,1p,3e12.2)"_fmt, "zizava start", ndim, nv, ndim, settings.itmax,
             settings.ptol, settings.ftol, settings.ygain);

  // The step's centroid, reflection and second trial point (expansion or
  // contraction), and the hints' expansion and contraction.
  std::vector<double> pbar(nd), pr(nd), prr(nd), contracted(nd), expanded(nd);
  std::int32_t iter = 0;
  std::int32_t ilo = 1, ihi = 1, inhi = 1, kmax = 0;
  double dyrel = 0, dpmax = 0;
  point_at(col(1), 1);
  new_vertices(col(1));
  give_hint(ahead.size());
  y(1) = eval(col(1), 1);

  for (;;) {  // one cycle
    const double ystart = y(1);
    vertex_line(1);
    new_vertices(col(1));
    give_hint(ahead.size());
    for (std::int32_t i = 2; i <= nv; ++i) {
      geometry::start_vertex(col(1), i, col(i));
      y(i) = eval(col(i), 0);
      vertex_line(i);
    }
    {
      rec::Writer w("(12x,a,30i6)"_fmt, sink);
      w << "hi lo km  dp max  dy rel    y ihi      y ilo    k=1";
      const std::int32_t n = ndim < kShownVars ? ndim : kShownVars;
      for (std::int32_t k = 2; k <= n; ++k) w << k;
      w.end();
    }
    std::int32_t nevals = 1;
    std::int32_t ilast = 1;

    for (;;) {  // one step
      rank([&](std::int32_t i) { return y(i); }, ilo, ihi, inhi);
      // A vertex without a value (+infinity, a rejected point) lies as far
      // from the best as can be: the spread's limit, 2.
      dyrel = y(ihi) == y(ilo) ? 0.0
              : std::isinf(y(ihi))
                  ? 2.0
                  : 2.0 * std::fabs(y(ihi) - y(ilo)) / (std::fabs(y(ihi)) + std::fabs(y(ilo)));
      dpmax = 0;
      for (std::int32_t k = 1; k <= ndim; ++k) {
        const double d = std::fabs(p(k, ihi) - p(k, ilo));
        if (d > dpmax) {
          dpmax = d;
          kmax = k;
        }
      }

      {
        const bool new_best = ilo != ilast;
        rec::Writer w("(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))"_fmt, sink);
        w << (new_best ? "VOXA" : "voxa") << nevals << iter << ihi << ilo << kmax << dpmax << dyrel
          << y(ihi) << y(ilo);
        detail::put_coords(w, p.col(new_best ? ilo : ihi), ndim);
        w.end();
        if (new_best) ilast = ilo;
      }
      flush();
      nevals = 0;

      bool done = dyrel < settings.ftol || dpmax < settings.ptol;
      if (iter == settings.itmax) {
        rec::write_list(sink, "Warning: Zizava exceeding maximum iterations", " (not converged)",
                        iter);
        done = true;
      }
      if (done) break;

      ++iter;
      geometry::centroid(vertex, nv, ihi, pbar);
      geometry::reflect(pbar, col(ihi), pr);
      // The reflection, then what may follow it, the most useful first: the
      // contraction from the worst vertex as it stands (the most frequent
      // second evaluation); the next step's reflection once this reflection
      // or that contraction has become a middle vertex; the expansion and
      // the reflection after it; the contraction from the reflection once it
      // has replaced the worst.
      point_at(pr, 0);
      geometry::contract(pbar, col(ihi), contracted);
      geometry::expand(pbar, pr, expanded);
      const double middle = 0.5 * (y(ilo) + y(inhi));
      point_at(contracted, 0);
      next_reflection(pr, ihi, middle);
      next_reflection(contracted, ihi, middle);
      point_at(expanded, 0);
      next_reflection(expanded, ihi, y(ilo) - std::fabs(y(ilo)) - 1.0);
      geometry::contract(pbar, pr, point(0));
      give_hint(1);
      const double ypr = eval(pr, 0);
      nevals = 1;

      if (ypr <= y(ilo)) {
        // At least as good as the best: try going twice as far.
        geometry::expand(pbar, pr, prr);
        const double yprr = eval(prr, 0);
        nevals = 2;
        if (yprr < y(ilo)) {
          if (yprr <= ypr) {
            accept(prr, ihi, yprr);
          } else {
            accept(pr, ihi, ypr);
            nevals = -2;
          }
        } else {
          accept(pr, ihi, ypr);
        }
      } else if (ypr >= y(inhi)) {
        if (ypr < y(ihi)) accept(pr, ihi, ypr);
        // Contract from the worst vertex as it now stands.
        geometry::contract(pbar, col(ihi), prr);
        const double yprr = eval(prr, 0);
        nevals = 2;
        if (yprr < y(ihi)) {
          accept(prr, ihi, yprr);
        } else {
          // Shrink every vertex halfway towards the best one.
          for (std::int32_t i = 1; i <= nv; ++i)
            if (i != ilo) geometry::shrink(col(ilo), col(i), point(0));
          give_hint(ahead.size());
          for (std::int32_t i = 1; i <= nv; ++i) {
            if (i == ilo) continue;
            geometry::shrink(col(ilo), col(i), col(i));
            y(i) = eval(col(i), 0);
            ++nevals;
          }
        }
      } else {
        accept(pr, ihi, ypr);
      }
    }

    // End of the cycle: the best vertex once more as a reporting evaluation,
    // and the simplex of the next cycle around it, should there be one.
    point_at(col(ilo), 2);
    new_vertices(col(ilo));
    give_hint(1);
    // The best vertex had a value when it was met: a model run that fails
    // this time (a rejected point, +infinity) leaves it that value.
    if (const double again = eval(col(ilo), 2); !std::isinf(again)) y(ilo) = again;
    flush();
    if (dyrel < settings.ftol)
      rec::write(sink, "(a,t30,f8.4,f9.5,f11.7)"_fmt, "converged Rel function value", dpmax, dyrel,
                 y(ilo));
    if (dpmax < settings.ptol)
      rec::write(sink, "(a,t30,f8.4,f9.5,f11.7)"_fmt, "converged Parameters", dpmax, dyrel, y(ilo));
    y(1) = y(ilo);
    for (std::int32_t k = 1; k <= ndim; ++k) p(k, 1) = p(k, ilo);
    if (y(1) < ystart - settings.ygain) continue;

    rec::write(sink, "(a,t30,f8.4,f9.5,2f11.7)"_fmt, "converged function value", dpmax, dyrel, y(1),
               ystart);
    return;
  }
}

// The search without hints.
template <class Fun, class Flush>
void simplex_run(Fun&& fun, rec::Sink& sink, Flush&& flush, Mat<double>& p, Vec<double>& y,
                 const SimplexSettings& settings = {}) {
  simplex_run_hinted(
      fun, [](std::span<const TrialPoint>, std::size_t) {}, sink, flush, p, y, settings);
}

}  // namespace voxa::optimise
