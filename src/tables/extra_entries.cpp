// The decoders of the weights and derived entries.
#include "tables/extra_entries.hpp"

#include <vector>

#include "tables/fit_entries.hpp"

namespace voxa::entry {

namespace {

// The carriage return counts as blank, so a line ending in CR LF leaves none on its last word.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the caller's text, valid only as long as that text is.
std::string_view strip(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> v;
  std::size_t k = 0;
  while (k < s.size()) {
    while (k < s.size() && blank(s[k])) ++k;
    const std::size_t start = k;
    while (k < s.size() && !blank(s[k])) ++k;
    // After trailing blanks k equals start, so no empty word is added.
    if (k > start) v.push_back(s.substr(start, k - start));
  }
  return v;
}

}  // namespace

// Whole words are compared, so "weightsfree", which is_weights accepts, is refused here. On false,
// w is left unchanged.
bool read_weights(std::string_view line, Weights& w) {
  const std::vector<std::string_view> v = words(line);
  if (v.empty() || v[0] != "weights") return false;
  if (v.size() == 2 && v[1] == "free") {
    w.sum1 = false;
    return true;
  }
  if (v.size() == 3 && v[1] == "free" && v[2] == "sum1") {
    w.sum1 = true;
    return true;
  }
  return false;
}

// The line must already have passed is_derived: the keyword is cut off by length, without being
// compared. d is written only after all checks, so a refused entry leaves it unchanged.
bool read_derived(std::string_view line, Derived& d, std::string& error) {
  line = line.substr(0, std::min(line.size(), kLine));
  std::string_view rest = line.substr(std::string_view("derived").size());
  if (rest.empty() || !blank(rest.front())) {
    error = "a derived entry reads 'derived SYMB = EXPRESSION'";
    return false;
  }
  const std::size_t eq = rest.find('=');
  // Without an "=", eq is npos and this takes the whole rest; the test below returns before eq + 1
  // is used. Only the first "=" divides the entry, so a later one stays in the expression.
  const std::string_view symbol = strip(rest.substr(0, eq));
  if (eq == std::string_view::npos || symbol.empty() || words(symbol).size() != 1) {
    error = "a derived entry reads 'derived SYMB = EXPRESSION'";
    return false;
  }
  if (symbol.size() > kSymbol) {
    error = "the symbol '" + std::string(symbol) + "' is longer than four characters";
    return false;
  }
  const std::string_view expression = strip(rest.substr(eq + 1));
  if (expression.empty()) {
    error = "derived " + std::string(symbol) + " has no expression after '='";
    return false;
  }
  // The length check above keeps this unsigned subtraction from wrapping; "AB" gains two blanks.
  d.symbol = std::string(symbol) + std::string(kSymbol - symbol.size(), ' ');
  d.expression = std::string(expression);
  return true;
}

}  // namespace voxa::entry
