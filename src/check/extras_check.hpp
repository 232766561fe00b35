#pragma once
// The rules of `voxa --check` for the weights and derived entries, and the
// symbols that derived entries add to those a template may reference.
#include <set>
#include <string>

#include "check/description.hpp"
#include "check/files_check.hpp"
#include "check/findings.hpp"

namespace voxa::check {

// The derived symbols of the description (four characters each).
std::set<std::string> derived_names(const Description& d);

// The symbols that the referenced derived symbols use count as referenced.
void add_derived_references(const Description& d, References& refs);

// A fault of a weights or derived entry is an error: the run stops on it
// before anything is deleted.
void check_extras(const Description& d, Findings& f);

// The model program named with --model: an error when it is not there.
void check_model_program(const std::string& named, Findings& f);

}  // namespace voxa::check
