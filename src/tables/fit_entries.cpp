// The decoders of the entries of the fit description.
#include "tables/fit_entries.hpp"

#include <cmath>
#include <limits>

namespace voxa::entry {

bool read_spectrum(std::string_view line, Spectrum& s) {
  rec::ListReader r(from_column(line, kFields));
  return take(r, s.ncol) && take(r, s.width) && take(r, s.gap) && take(r, s.type) &&
         take(r, s.file);
}

rec::Status read_model(std::string_view line, Model& m) {
  return rec::read_list(from_column(line, kModelFields), m.weight, m.tmpl);
}

bool read_variable_symbol(std::string_view line, std::string& symbol) {
  rec::ListReader r(from_column(line, kFields));
  return take(r, symbol);
}

rec::Status read_variable(std::string_view line, Variable& v) {
  const std::string_view fields = from_column(line, kFields);
  std::string word(8, ' ');  // the symbol, passed over
  const rec::Status st =
      rec::read_list(fields, word, v.start, v.min, v.min_hard, v.max, v.max_hard);
  if (st != rec::Status::ok) return st;
  // A scan is asked for by a negative whole number as the start value: the
  // start-value word (its first eight characters) must read as an integer.
  std::string start_word(8, ' ');
  const rec::Status st2 = rec::read_list(fields, word, start_word);
  if (st2 != rec::Status::ok) return st2;
  std::int32_t n = 1;
  if (rec::read_i8(start_word, n) != rec::Status::ok) n = 1;
  v.scan_request = n;
  return rec::Status::ok;
}

std::int32_t Variable::scan_intervals() const {
  // A count that rounds to 0 scans the one point: the variable is not
  // stepped and keeps its start value (the step shown is the range over 0).
  constexpr double top = double(std::numeric_limits<std::int32_t>::max() - 1);
  const double n = std::round(-start);
  if (!(n >= 1.0)) return 0;
  if (n > top) return std::int32_t(top);
  return std::int32_t(n);
}

void read_constant(std::string_view line, Constant& c) {
  rec::ListReader first(from_column(line, kFields));
  double value = c.values[0];
  c.read = take(first, c.symbol) && take(first, value);
  c.first = value;
  c.values[0] = value;
  // The values proper stand from column 15 on, so that a symbol of up to
  // four characters and the blanks after it are never taken for a value.
  rec::ListReader values(from_column(line, kConstantValues));
  for (double& v : c.values) {
    if (!take(values, v)) break;
  }
}

bool Constant::value_misplaced() const {
  const double kept = values[0];
  return read && first != kept && !(std::isnan(first) && std::isnan(kept));
}

}  // namespace voxa::entry
