// The values of derived symbols at a trial point, from the free variables,
// the constants and the derived symbols defined before.
#include "model/derived_values.hpp"

#include <string>
#include <vector>

#include "tables/derived_data.hpp"
#include "tables/expression.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

// A symbol that a derived expression uses: a free variable (every variable
// that a used derived symbol names is free), a constant, or an earlier
// derived symbol.
double used_value(const std::string& symbol, std::span<const double> x) {
  for (int j = 1; j <= vd.ndimc; ++j) {
    if (vd.constsymb(j) == symbol) return vd.constval(j, 1);
  }
  for (int q = 1; q <= vd.ndim; ++q) {
    if (vd.varsymbol(vd.ivar(q)) == symbol) return x[std::size_t(q - 1)];
  }
  if (const std::optional<double> v = derived_value(symbol, x)) return *v;
  return 0;  // not reached: the description reader has found every name
}

}  // namespace

std::optional<double> derived_value(std::string_view symbol, std::span<const double> x) {
  for (const DerivedSymbol& d : derived_symbols) {
    if (d.symbol != symbol) continue;
    std::vector<double> values;
    values.reserve(d.uses.size());
    for (const std::string& u : d.uses) values.push_back(used_value(u, x));
    return d.expr->value(values);
  }
  return std::nullopt;
}

}  // namespace voxa
