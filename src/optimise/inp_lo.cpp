// The best-result log "inp_lo", replaced whole at every improvement.
#include "optimise/inp_lo.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "model/derived_values.hpp"
#include "tables/derived_data.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

void write_inp_lo(double value, double ymax, std::span<const double> x) {
  // Without spectra there is nothing to average over: the averages show 0.
  const double avg = sd.nspec > 0 ? value / sd.nspec : 0.0;

  rec::OutFile log("inp_lo", /*atomic=*/true);
  log.write("(a,f15.7,i6,2(3x,a,f11.4))"_fmt, "# yfun = ", value, vd.ndim, "avg", avg, "max", ymax);
  for (std::int32_t j = 1; j <= vd.ndimvc; ++j) {
    const std::int32_t v = vd.ivc(j);
    if (v > 0) {
      const double xv = x[std::size_t(v - 1)];
      log.write("(2a,5f10.3)"_fmt, "variable ", vd.varsymbol(vd.ivar(v)), xv, vd.pmin(v),
                vd.pminb(v), vd.pmax(v), vd.pmaxb(v));
      vd.genval(vd.jvc(v), 1) = xv;
    } else {
      log.write("(2a,5f10.3)"_fmt, "constant ", vd.constsymb(-v), vd.genval(j, 1), vd.genval(j, 2),
                vd.genval(j, 3), vd.genval(j, 4), vd.genval(j, 5));
    }
  }
  // Derived symbols on note lines: a description that takes these lines
  // back beside its derived entries defines nothing twice.
  for (const DerivedSymbol& d : derived_symbols) {
    if (d.refs == 0) continue;  // no template uses it: it takes no part in the fit
    const std::optional<double> v = derived_value(d.symbol, x);
    log.write("(2a,f10.3,3x,2a)"_fmt, "# derived ", d.symbol, v.value_or(0.0), "= ", d.expression);
  }
  log.write("(/2a8)"_fmt, "yfun", "yavg");
  log.write("(2f8.4)"_fmt, value, avg);

  const std::size_t n = std::size_t(vd.ndimvc);
  std::vector<double> shown(n);
  for (std::size_t j = 0; j < n; ++j) shown[j] = std::fmod(vd.genval(int(j) + 1, 1), 100.0);
  log.write("(90a6)"_fmt, std::span<const std::string>(vd.gensymb.data(), n));
  log.write("(90f6.2)"_fmt, std::span<const double>(shown));
  log.close();
  note_result_written();
}

}  // namespace voxa
