// The fitted template weights of the best point and their file.
#include "optimise/fitted_weights.hpp"

#include <cstdio>
#include <string>

#include "base/files.hpp"
#include "tables/spectr.hpp"

namespace voxa {

namespace {

// The lines of the best point, as written last, and its weights with the
// errors.
std::string& best_lines() {
  // Empty until keep_best_weights first stores lines, which show_fitted_weights takes as nothing
  // to show.
  static std::string lines;
  return lines;
}
std::vector<FittedWeight>& best_weights() {
  static std::vector<FittedWeight> weights;
  return weights;
}

std::vector<FittedWeight> current_weights() {
  std::vector<FittedWeight> got;
  for (std::int32_t m = 1; m <= sd.nspec; ++m) {
    const Spectr& s = sd.spect(m);
    if (s.wfree == 0) continue;
    // An entry needs both a weight and an error, while weight_lines asks only for the weight, so
    // this list can be shorter than the file.
    for (std::int32_t k = 1; k <= s.nmod && k <= s.wfit.size() && k <= s.werr.size(); ++k) {
      got.push_back({int(m), std::string(rec::trim_right(s.tmpl(k))), s.wfit(k), s.werr(k)});
    }
  }
  return got;
}

std::string weight_lines() {
  std::string text;
  for (std::int32_t m = 1; m <= sd.nspec; ++m) {
    const Spectr& s = sd.spect(m);
    if (s.wfree == 0) continue;
    for (std::int32_t k = 1; k <= s.nmod && k <= s.wfit.size(); ++k) {
      const std::string name(rec::trim_right(s.tmpl(k)));
      char line[64];
      std::snprintf(line, sizeof line, "%4d  %-24s", int(m), name.c_str());
      char value[32];
      std::snprintf(value, sizeof value, " %12.6f\n", s.wfit(k));
      text += std::string(line) + (name.size() > 24 ? name.substr(24) : "") + value;
    }
  }
  return text;
}

}  // namespace

void keep_best_weights() {
  std::string text = weight_lines();
  // Without fitted weights no file is opened, and whatever was kept before stays.
  if (text.empty()) return;
  rec::OutFile file("inp_weights", /*atomic=*/true);
  file.put(text);
  file.close();
  // Kept only after the file is closed, and after put, since the move gives the text away.
  best_lines() = std::move(text);
  best_weights() = current_weights();
}

// The reference is to the kept list itself, which the next improvement replaces; copy it to hold
// on to older values.
const std::vector<FittedWeight>& best_fitted_weights() { return best_weights(); }

void show_fitted_weights() {
  const std::string& text = best_lines();
  if (text.empty()) return;
  rec::out("(a)"_fmt);
  std::size_t from = 0;
  // Every line ends in a newline, so none is missed: "a\nb\n" is cut at 1 and 3, then the search
  // from 4 finds nothing.
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    rec::out("(a)"_fmt, text.substr(from, nl - from));
    from = nl + 1;
  }
}

}  // namespace voxa
