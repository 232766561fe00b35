#pragma once
// The rules of `voxa --check` for the files that the fit description names:
// measured spectra, templates, and the names a run claims for itself.
#include <map>
#include <string>

#include "check/description.hpp"
#include "check/findings.hpp"

namespace voxa::check {

// References per symbol (four characters) over all templates of all spectra,
// counted as a run counts them.
using References = std::map<std::string, int>;

// The measured files that the spectrum entries name.
void check_measured_files(const Description& d, Findings& f);

// The templates that the model entries name: existence, symbols, text that
// the substitution drops. Returns the references they hold.
References check_templates(const Description& d, Findings& f);

// Names a run claims for itself, and files a run would delete.
void check_reserved_names(const Description& d, Findings& f);

}  // namespace voxa::check
