#pragma once
// The exact route of writing a real under fW.D and eW.D: the value as 23
// significant decimal digits, correctly rounded, then rounded to the field's
// digits with halves away from zero. Every value and field takes it; the
// quick routes (base/number_write.hpp) write the same text for the values
// they take and leave the others to it.
#include <string>

namespace voxa::rec {

// Numbers under fW.D / eW.D (scale factor k), appended to `out`.
void put_f_exact(std::string& out, double v, int w, int d, int k = 0);
void put_e_exact(std::string& out, double v, int w, int d, int k = 1);

}  // namespace voxa::rec
