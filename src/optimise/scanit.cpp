// The grid scan on the objective function, reporting on the console.
#include "optimise/scanit.hpp"

#include "base/format.hpp"
#include "optimise/afun.hpp"
#include "optimise/scan_core.hpp"
#include "tables/spectr.hpp"

namespace voxa {

void scanit(std::int32_t& n, double& ybest, std::span<double> best, std::span<double> cur,
            const Vec<double>& pmin, const Vec<double>& pmax, const Vec<std::int32_t>& iuse,
            std::int32_t ndim) {
  optimise::scan_run(afun, rec::console(), sd.nspec, n, ybest, best, cur, pmin, pmax, iuse, ndim);
}

}  // namespace voxa
