// The order of the checks: the description first, then what it names.
#include "check/check.hpp"

#include "check/description.hpp"
#include "check/entries_check.hpp"
#include "check/extras_check.hpp"
#include "check/files_check.hpp"
#include "check/points_check.hpp"
#include "check/profile_names.hpp"

namespace voxa::check {

Findings check_directory(const std::vector<std::string>& profile, const std::string& model) {
  Findings f;
  // Runs before the description is read, so what it finds is still returned when there is no
  // readable description.
  check_model_program(model, f);
  const std::optional<Description> d = read_description();
  if (!d) {
    // Every later check dereferences the description, so this ends the run of checks; the early
    // return also skips the sort, leaving this error after any finding on the model program.
    f.error("input_voxa", 1,
            "no readable fit description \"input_voxa\" in this directory; write one (see "
            "docs/input_voxa.md) or run voxa where it is");
    return f;
  }
  check_reserved_names(*d, f);
  check_measured_files(*d, f);
  References refs = check_templates(*d, f);
  // Completes refs in place, so it must stay ahead of the entry and profile name checks, which
  // both take them.
  add_derived_references(*d, refs);
  check_entries(*d, refs, f);
  check_profile_names(*d, refs, profile, f);
  check_point_entries(*d, f);
  check_later_keywords(*d, f);
  check_extras(*d, f);
  f.sort();
  return f;
}

int run_check(const std::vector<std::string>& profile, const std::string& model) {
  const Findings f = check_directory(profile, model);
  print(f, stdout);
  std::fflush(stdout);
  // One error or fifty give the same 1.
  return f.errors() > 0 ? 1 : 0;
}

}  // namespace voxa::check
