// Names asked for profile intervals, against the free variables.
#include "check/profile_names.hpp"

#include <algorithm>

#include "base/files.hpp"

namespace voxa::check {

namespace {

// Finds which names asked for profile intervals are not free variables of the fit. free_variables
// derives the free names from the variable entries and the template references, and not_free picks
// out the asked names missing from them. profile_names_refused reads the description itself and
// returns the text for the first bad name, whereas check_profile_names works on a description
// already read and adds an error for each, quoting the same refusal text.
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text.empty() ? "none" : text;
}

std::string refusal(const std::string& name, const std::vector<std::string>& free) {
  return "option '--profile': '" + name +
         "' is no free variable of the fit (free: " + listed(free) + ")";
}

// The names of `asked` that are not free, in the order asked.
std::vector<std::string> not_free(const std::vector<std::string>& asked,
                                  const std::vector<std::string>& free) {
  std::vector<std::string> bad;
  for (const std::string& name : asked) {
    // The comparison is exact, so a name that differs only in case counts as not free.
    if (std::find(free.begin(), free.end(), name) == free.end()) bad.push_back(name);
  }
  return bad;
}

}  // namespace

std::vector<std::string> free_variables(const Description& d, const References& refs) {
  std::vector<std::string> free;
  for (const SymbolEntry& v : d.variables) {
    if (!v.read_ok) continue;
    // The references are keyed by the four-character symbol, so the lookup needs it with its
    // trailing blanks; they are trimmed only for the name that is returned.
    const auto it = refs.find(v.symbol);
    if (it == refs.end() || it->second == 0) continue;
    const std::string name(rec::trim_right(v.symbol));
    // A symbol entered twice is listed once, at the place of its first entry.
    if (std::find(free.begin(), free.end(), name) == free.end()) free.push_back(name);
  }
  return free;
}

std::optional<std::string> profile_names_refused(const std::vector<std::string>& asked) {
  if (asked.empty()) return std::nullopt;
  const std::optional<Description> d = read_description();
  if (!d) return std::nullopt;
  Findings unused;
  // Only the reference counts are wanted here; the findings made on the way are dropped.
  const std::vector<std::string> free = free_variables(*d, check_templates(*d, unused));
  const std::vector<std::string> bad = not_free(asked, free);
  if (bad.empty()) return std::nullopt;
  return refusal(bad.front(), free);
}

void check_profile_names(const Description& d, const References& refs,
                         const std::vector<std::string>& asked, Findings& f) {
  const std::vector<std::string> free = free_variables(d, refs);
  for (const std::string& name : not_free(asked, free)) {
    f.error("input_voxa", 1,
            "--profile names " + quoted(name) +
                ", which is no free variable of the fit (free: " + listed(free) +
                "); a run refuses it at its start with \"voxa: " + refusal(name, free) +
                "; see voxa --help\" (exit 2); mend the name (case matters)");
  }
}

}  // namespace voxa::check
