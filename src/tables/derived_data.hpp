#pragma once
// The derived symbols of the run ("derived SYMB = EXPRESSION"): values
// computed at every trial point from free variables, constants and earlier
// derived symbols, and used in templates like any symbol.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voxa {

class Expression;

struct DerivedSymbol {
  int line = 0;            // of its entry in the fit description
  std::string symbol;      // four characters, blank-padded
  std::string expression;  // as written
  // The symbols the expression names (four characters each), in the order
  // of the expression's names().
  std::vector<std::string> uses;
  std::shared_ptr<const Expression> expr;
  double start = 0;       // value at the start point
  std::int32_t refs = 0;  // references from templates and from used derived symbols
};

// In the order of their entries: each uses only symbols defined before it.
inline std::vector<DerivedSymbol> derived_symbols;

}  // namespace voxa
