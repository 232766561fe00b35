#pragma once
// The arithmetic expression of a derived entry: numbers, symbols, + - * /,
// powers (^), parentheses and the usual functions (sin, exp, sqrt, ...),
// read by the expression library when voxa was built with it.
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace voxa {

class Expression {
 public:
  // Reads `text`; nullptr, with `error` saying why, when it cannot be read
  // (or when voxa was built without the expression library).
  static std::unique_ptr<Expression> compile(const std::string& text, std::string& error);
  virtual ~Expression() = default;
  // The names the expression uses, each once, in byte order.
  virtual const std::vector<std::string>& names() const = 0;
  // The value with values[k] standing for names()[k]. Safe to call from
  // several threads at once.
  virtual double value(std::span<const double> values) const = 0;
};

// False when voxa was built without the expression library.
bool expressions_available();

}  // namespace voxa
