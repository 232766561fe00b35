#pragma once
// The rules of `voxa --check`, one group per file; each adds what it finds.
#include <map>
#include <string>

#include "check/description.hpp"
#include "check/findings.hpp"

namespace voxa::check {

// References per symbol (four characters) over all templates of all spectra,
// counted as a run counts them.
using References = std::map<std::string, int>;

// The entries of "input_voxa": kinds of lines, columns, names, type codes,
// symbols, bounds.
void check_entries(const Description& d, const References& refs, Findings& f);

// The measured files that the spectrum entries name.
void check_measured_files(const Description& d, Findings& f);

// The templates that the model entries name: existence, symbols, text that
// the substitution drops. Returns the references they hold.
References check_templates(const Description& d, Findings& f);

// Names a run claims for itself, and files a run would delete.
void check_reserved_names(const Description& d, Findings& f);

// The text as a quoted word for a message: 'text'.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace voxa::check
