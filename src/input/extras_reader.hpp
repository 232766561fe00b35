#pragma once
// The steps of the fit description reader for the weights and derived
// entries: into the spectrum table and the table of derived symbols.
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

namespace voxa::extras {

// Reads the weights and derived entries of `in` (from its start), or stops
// the run naming the line of the first fault, and of every other. Reads
// after the spectrum entries have been read.
void read_entries(rec::LineFile& in);

// Stops the run, naming the line of every fault, when the weights or derived
// entries of the description `lines` have one: before anything is deleted.
void stop_on_faults(const std::vector<std::string>& lines);

// Stops the run before anything is deleted when a spectrum has a weights
// entry: the least-squares search (--method lm) compares each spectrum
// with its start weights and would minimise another misfit than the one
// shown with the fitted weights.
void stop_on_weights_for_lm(const std::vector<std::string>& lines);

// Whether a template's reference to `symbol` (four characters) names a
// derived symbol; counts the reference when it does.
bool reference(std::string_view symbol);

// The symbols that the referenced derived symbols use count as referenced
// too: a variable they use is free.
void count_uses();

// The derived symbols with their start values, after the listing of the
// variables and constants.
void list();

}  // namespace voxa::extras
