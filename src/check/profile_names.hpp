#pragma once
// The names that `voxa --report --profile=SYMB,...` asks profile intervals
// for must be free variables of the fit: a name that is none (a typo, a
// name in lower case) would cost a whole fit and give no interval, so it
// is refused before anything is done.
#include <optional>
#include <string>
#include <vector>

#include "check/description.hpp"
#include "check/files_check.hpp"
#include "check/findings.hpp"

namespace voxa::check {

// The free variables of the description: the variable entries that a
// template references, without trailing blanks, in entry order.
std::vector<std::string> free_variables(const Description& d, const References& refs);

// What a run says of the first asked name that is no free variable (the
// text of a bad option, without "voxa: "); nullopt when every name is one,
// or when there is no fit description to tell (the run says so itself).
std::optional<std::string> profile_names_refused(const std::vector<std::string>& asked);

// The same as findings of `voxa --check`, one for each name that is none.
void check_profile_names(const Description& d, const References& refs,
                         const std::vector<std::string>& asked, Findings& f);

}  // namespace voxa::check
