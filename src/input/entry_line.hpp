#pragma once
// Lines of the fit description "input_voxa": the kind of a line, decided by
// its first characters alone (case included, starting in column 1), and the
// taking of one field at a time so that a field that cannot be read keeps
// the value it had.
#include <string_view>

#include "base/listread.hpp"

namespace voxa {

enum class LineKind { spectrum, model, variable, constant, other };

inline LineKind line_kind(std::string_view line) {
  if (line.starts_with("spectrum")) return LineKind::spectrum;
  if (line.starts_with("model")) return LineKind::model;
  if (line.starts_with("variable")) return LineKind::variable;
  if (line.starts_with("constant")) return LineKind::constant;
  return LineKind::other;
}

// The fields of an entry start after its keyword: column 9 for the
// eight-letter keywords.
inline std::string_view fields_from(std::string_view line, std::size_t column) {
  return column - 1 < line.size() ? line.substr(column - 1) : std::string_view();
}

// Reads the next item of `r` into `item` only when it can be read; a
// character item keeps its length. Once a read has failed every later take
// fails too, so a chain of takes keeps what was read before the failure.
template <class T>
bool take(rec::ListReader& r, T& item) {
  T v = item;
  if (r(v) != rec::Status::ok) return false;
  item = std::move(v);
  return true;
}

}  // namespace voxa
