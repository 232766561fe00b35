// The weights and derived entries as `voxa --check` sees them.
#include "check/extras_check.hpp"

#include "input/extras.hpp"
#include "model/model_choice.hpp"

namespace voxa::check {

// Passes on what extras::read finds in the lines: derived symbols as declared names, the symbols
// they use as references and faults as errors, with a similar check for the --model program.
std::set<std::string> derived_names(const Description& d) {
  std::set<std::string> names;
  for (const extras::DerivedAt& x : extras::read(d.lines).derived) names.insert(x.symbol);
  return names;
}

void add_derived_references(const Description& d, References& refs) {
  const extras::Extras x = extras::read(d.lines);
  // Goes from last to first so that references travel down a chain. If D1 uses A, a later D2 uses
  // D1 and a template names only D2, then D2 counts D1 and D1 in turn counts A; in forward order
  // D1 would be skipped.
  for (auto it = x.derived.rbegin(); it != x.derived.rend(); ++it) {
    const auto r = refs.find(it->symbol);
    if (r == refs.end() || r->second == 0) continue;
    for (const std::string& u : it->uses) ++refs[u];
  }
}

void check_extras(const Description& d, Findings& f) {
  for (const extras::Fault& x : extras::read(d.lines).faults) {
    f.error("input_voxa", x.line, x.text + " (the run stops on it)");
  }
}

void check_model_program(const std::string& named, Findings& f) {
  if (named.empty()) return;
  std::string error;
  const std::string file = find_model_program(named, error);
  if (file.empty()) {
    f.error(named, 0,
            error + "; the run stops with \"Error " + error +
                "\"; name an executable file with --model");
  }
}

}  // namespace voxa::check
