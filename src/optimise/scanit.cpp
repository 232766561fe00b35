// The grid scan on the objective function, reporting on the console.
#include "optimise/scanit.hpp"

#include <vector>

#include "base/format.hpp"
#include "optimise/afun.hpp"
#include "optimise/prefetch.hpp"
#include "optimise/scan_core.hpp"
#include "tables/spectr.hpp"

namespace voxa {

namespace {

class Discard final : public rec::Sink {
 public:
  void put(std::string_view) override {}
};

// The grid points in the order the scan visits them: the same walk, on
// copies, with an objective that only records its points.
std::vector<TrialPoint> grid_points(std::int32_t n, double ybest, std::span<double> best,
                                    std::span<double> cur, const Vec<double>& pmin,
                                    const Vec<double>& pmax, const Vec<std::int32_t>& iuse,
                                    std::int32_t ndim) {
  std::vector<TrialPoint> grid;
  std::vector<double> best_copy(best.begin(), best.end()), cur_copy(cur.begin(), cur.end());
  auto record = [&](double& value, std::span<const double> x, std::int32_t iprint) {
    grid.push_back(TrialPoint{std::vector<double>(x.begin(), x.end()), iprint});
    value = 0;
  };
  Discard discard;
  optimise::scan_run(record, discard, sd.nspec, n, ybest, best_copy, cur_copy, pmin, pmax, iuse,
                     ndim);
  return grid;
}

}  // namespace

void scanit(Run& run, std::int32_t& n, double& ybest, std::span<double> best, std::span<double> cur,
            const Vec<double>& pmin, const Vec<double>& pmax, const Vec<std::int32_t>& iuse,
            std::int32_t ndim) {
  auto objective = [&run](double& value, std::span<const double> x, std::int32_t iprint) {
    afun(run, value, x, iprint);
  };
  ModelRunner& model = run.model();
  if (!model.takes_hints()) {
    optimise::scan_run(objective, rec::console(), sd.nspec, n, ybest, best, cur, pmin, pmax, iuse,
                       ndim);
    return;
  }
  // With concurrent model runs, every grid point first hands the next few
  // to the pool, so that their model runs go on while this one is used.
  const std::vector<TrialPoint> grid = grid_points(n, ybest, best, cur, pmin, pmax, iuse, ndim);
  const std::size_t ahead = std::size_t(model.jobs());
  std::size_t next = 0;
  auto fun = [&](double& value, std::span<const double> x, std::int32_t iprint) {
    const std::size_t from = next < grid.size() ? next : grid.size();
    const std::size_t to = from + ahead < grid.size() ? from + ahead : grid.size();
    prefetch(model, std::span<const TrialPoint>(grid).subspan(from, to - from), to - from);
    ++next;
    objective(value, x, iprint);
  };
  optimise::scan_run(fun, rec::console(), sd.nspec, n, ybest, best, cur, pmin, pmax, iuse, ndim);
}

}  // namespace voxa
