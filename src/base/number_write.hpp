#pragma once
// The writing of numbers into fields: iW, and fW.D and eW.D by their quick
// routes, which leave every value they cannot round for certain to the exact
// route (base/number_exact.hpp) and write the same text as it for the
// others.
#include <cstdint>
#include <span>
#include <string>

namespace voxa::rec {

// Numbers under fW.D / eW.D (scale factor k) and iW, appended to `out`.
void put_f(std::string& out, double v, int w, int d, int k = 0);
void put_e(std::string& out, double v, int w, int d, int k = 1);
void put_i(std::string& out, std::int32_t v, int w);

// An f or e field (w > 0) of a record of reals, with the way it is written
// first settled once: the short quick way (few digits, room known from the
// form; of three decimals, the most common, made for them) or the general
// quick way.
struct RealField {
  enum class Kind : unsigned char { short_e3, short_f3, short_e, short_f, general };
  bool e;  // e rather than f
  int w, d, k;
  Kind kind;
};
RealField real_field(bool e, int w, int d, int k);

// Writes v[i] under fields[i] (as many as values), one field after another,
// into the blank room at p, as wide as the fields together.
void put_real_fields(char* p, std::span<const double> v, std::span<const RealField> fields);

}  // namespace voxa::rec
