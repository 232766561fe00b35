#pragma once
// Reading the fit description "input_voxa".
#include "records/files.hpp"
#include "spectra/spectr.hpp"

namespace voxa {

// Reads "input_voxa" of the working directory into the fit parameter tables
// and the spectrum table, or stops the run with a message.
void parse0();

// Examines the model templates of one spectrum: existence, undeclared
// symbols, reference counts into iuse and juse.
void check_var(Spectr& self);

}  // namespace voxa
