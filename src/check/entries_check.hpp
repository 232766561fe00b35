#pragma once
// The rules of `voxa --check` for the lines of "input_voxa" itself: kinds of
// lines, columns, names, type codes, symbols, bounds.
#include "check/description.hpp"
#include "check/files_check.hpp"
#include "check/findings.hpp"

namespace voxa::check {

// `refs`: the references that the templates hold.
void check_entries(const Description& d, const References& refs, Findings& f);

}  // namespace voxa::check
