// Names of the archived model results.
#include "spectra/archive.hpp"

#include "base/number_write.hpp"

namespace voxa {

namespace {

int digits(std::int32_t n) {
  int d = 1;
  // Zero and negative numbers skip the loop and count as one digit.
  for (; n >= 10; n /= 10) ++d;
  return d;
}

}  // namespace

std::string archive_name(std::string_view prefix, std::int32_t ispec, std::int32_t itmpl,
                         const std::string& tmpl) {
  std::string name(prefix);
  // Spectrum 3 and template 95 append 13 at width 2, then 105 at digits(105) = 3: "t_13105".
  for (std::int32_t n : {ispec + 10, itmpl + 10}) rec::put_i(name, n, n < 100 ? 2 : digits(n));
  name += tmpl;
  return name;
}

}  // namespace voxa
