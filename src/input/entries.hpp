#pragma once
// The variable and constant entries of "input_voxa": the steps of the fit
// description reader that fill the fit parameter tables from them.
#include "base/files.hpp"

namespace voxa::entries {

// First reading: symbols, constant values and the combined list in file
// order. Reads `in` from where it stands (the start of the file).
void first_reading(rec::LineFile& in);

// Repeated symbols among the variables, and among the constants and
// variables together; stops the run when there is one.
void check_unique();

// Numbers the free variables (those referenced by a template) and compacts
// the combined list to the free variables and the referenced constants.
void free_variables();

// Sizes the simplex and the bounds for the free variables.
void size_simplex();

// Second reading: start values, bounds and scan requests of the free
// variables, with the echo of every constant entry. Reads `in` from the
// start of the file. Returns true when a bound error was found.
bool second_reading(rec::LineFile& in);

// Stops the run after bound errors; otherwise ends the reading.
void verdict(bool bound_error);

}  // namespace voxa::entries
