// Counting and printing the findings of a check.
#include "check/findings.hpp"

#include <algorithm>

namespace voxa::check {

int Findings::errors() const {
  return int(std::count_if(all_.begin(), all_.end(),
                           [](const Finding& f) { return f.kind == Finding::Kind::error; }));
}

int Findings::warnings() const { return int(all_.size()) - errors(); }

void Findings::sort() {
  std::vector<std::string> order{"input_voxa"};
  for (const Finding& x : all_) {
    if (std::find(order.begin(), order.end(), x.file) == order.end()) order.push_back(x.file);
  }
  const auto rank = [&](const Finding& x) {
    return std::find(order.begin(), order.end(), x.file) - order.begin();
  };
  std::stable_sort(all_.begin(), all_.end(), [&](const Finding& a, const Finding& b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a.line < b.line;
  });
}

std::string to_line(const Finding& f) {
  return f.file + ":" + std::to_string(f.line) + ": " +
         (f.kind == Finding::Kind::error ? "error: " : "warning: ") + f.text;
}

void print(const Findings& f, std::FILE* out) {
  for (const Finding& x : f.all()) std::fprintf(out, "%s\n", to_line(x).c_str());
  const int e = f.errors(), w = f.warnings();
  std::fprintf(out, "voxa --check: %d error%s, %d warning%s\n", e, e == 1 ? "" : "s", w,
               w == 1 ? "" : "s");
}

}  // namespace voxa::check
