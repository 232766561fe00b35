// The grid scan on the objective function, reporting on the console.
#include "optimise/optimise.hpp"
#include "optimise/scan_core.hpp"
#include "records/format.hpp"
#include "spectra/spectr.hpp"

namespace voxa {

void scanit(std::int32_t& n, double& ybest, std::span<double> best, std::span<double> cur,
            const Vec<double>& pmin, const Vec<double>& pmax, const Vec<std::int32_t>& iuse,
            std::int32_t ndim) {
  optimise::scan_run(afun, rec::console(), sd.nspec, n, ybest, best, cur, pmin, pmax, iuse, ndim);
}

}  // namespace voxa
