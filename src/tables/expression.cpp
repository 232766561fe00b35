// The arithmetic expression of a derived entry, read and valued by muParser.
#include "tables/expression.hpp"

#ifdef VOXA_HAVE_MUPARSER

#include <muParser.h>

#include <deque>
#include <limits>
#include <map>
#include <mutex>

namespace voxa {

namespace {

class ParsedExpression final : public Expression {
 public:
  bool read(const std::string& text, std::string& error) {
    try {
      parser_.SetVarFactory(&ParsedExpression::make_variable, this);
      parser_.SetExpr(text);
      // Asks the parser for every name: unknown ones are made by the factory.
      for (const auto& [name, slot] : parser_.GetUsedVar()) {
        names_.push_back(name);
        slots_.push_back(slot);
      }
      parser_.Eval();  // a fault of form shows only on the first valuation
    } catch (const mu::Parser::exception_type& e) {
      error = e.GetMsg();
      return false;
    }
    return true;
  }
  const std::vector<std::string>& names() const override { return names_; }
  double value(std::span<const double> values) const override {
    const std::lock_guard<std::mutex> hold(mutex_);
    for (std::size_t k = 0; k < slots_.size() && k < values.size(); ++k) *slots_[k] = values[k];
    try {
      return parser_.Eval();
    } catch (const mu::Parser::exception_type&) {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }

 private:
  static double* make_variable(const char*, void* self) {
    auto* me = static_cast<ParsedExpression*>(self);
    me->storage_.push_back(0.0);
    return &me->storage_.back();
  }
  mutable mu::Parser parser_;
  mutable std::mutex mutex_;
  std::deque<double> storage_;  // stable addresses for the parser's variables
  std::vector<std::string> names_;
  std::vector<double*> slots_;
};

}  // namespace

std::unique_ptr<Expression> Expression::compile(const std::string& text, std::string& error) {
  auto e = std::make_unique<ParsedExpression>();
  if (!e->read(text, error)) return nullptr;
  return e;
}

bool expressions_available() { return true; }

}  // namespace voxa

#else

namespace voxa {

std::unique_ptr<Expression> Expression::compile(const std::string&, std::string& error) {
  error =
      "this voxa was built without the expression library muParser (Debian package "
      "libmuparser-dev): install it and build again";
  return nullptr;
}

bool expressions_available() { return false; }

}  // namespace voxa

#endif
