#pragma once
// The start-up check of the model templates of one spectrum.
#include "tables/spectr.hpp"

namespace voxa {

// Examines the model templates of one spectrum: existence, undeclared
// symbols, reference counts into iuse and juse.
void check_var(Spectr& self);

}  // namespace voxa
