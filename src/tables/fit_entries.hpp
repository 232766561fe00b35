#pragma once
// The entries of the fit description "input_voxa", one decoder for each
// kind: where their fields stand and how a line is read into them. The run,
// `voxa --check` and the summary sheet read an entry only through these, so
// that no two of them can read one line differently.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/listread.hpp"

namespace voxa::entry {

// Columns (from 1) and lengths of the entries.
inline constexpr std::size_t kLine = 80;            // an entry is read from its first 80 characters
inline constexpr std::size_t kFields = 9;           // fields after an eight-letter keyword
inline constexpr std::size_t kModelLine = 70;       // a model entry: its first 70 characters
inline constexpr std::size_t kModelFields = 6;      // fields after "model"
inline constexpr std::size_t kConstantValues = 15;  // the values of a constant entry
inline constexpr std::size_t kSymbol = 4;           // characters of a symbol
inline constexpr std::size_t kTypeCode = 8;         // characters of a type code
inline constexpr std::size_t kFileName = 80;        // characters of a file name

// The kind of a line, decided by its first characters alone (case
// included, starting in column 1).
enum class Kind { spectrum, model, variable, constant, other };

inline Kind kind(std::string_view line) {
  if (line.starts_with("spectrum")) return Kind::spectrum;
  if (line.starts_with("model")) return Kind::model;
  if (line.starts_with("variable")) return Kind::variable;
  if (line.starts_with("constant")) return Kind::constant;
  return Kind::other;
}

// The line from `column` on (empty when the line is shorter).
inline std::string_view from_column(std::string_view line, std::size_t column) {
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

// spectrum NCOL WIDTH GAP TYPE FILE
struct Spectrum {
  std::int32_t ncol = 2;  // intensity column of the measured file
  double width = 0;       // broadening width
  double gap = 0;         // gap energy of the integrated background
  std::string type = std::string(kTypeCode, ' ');
  std::string file = std::string(kFileName, ' ');
};

// Reads the fields of a spectrum entry (`line`: its first 80 characters)
// into `s`: a field that cannot be read keeps its value, and so does every
// field after it. True when all five were read.
bool read_spectrum(std::string_view line, Spectrum& s);

// model WEIGHT TEMPLATE
struct Model {
  double weight = 0;
  std::string tmpl = std::string(kFileName, ' ');
};

// Reads the weight and the template name of a model entry (`line`: its
// first 70 characters); the status of the read.
rec::Status read_model(std::string_view line, Model& m);

// variable SYMBOL START MIN MIN_HARD MAX MAX_HARD
struct Variable {
  double start = 0, min = 0, min_hard = 0, max = 0, max_hard = 0;
  // The start value as written, read as a whole number; 1 when it is not
  // one (a decimal point, an exponent, ...). Below 0 it asks for a scan.
  std::int32_t scan_request = 1;
  bool scanned() const { return scan_request < 0; }
  // The number of scan intervals of a scanned variable: the whole number
  // nearest to -start (halves away from zero), held at the largest count
  // the integer tables take; 0 (the one point) when it rounds to 0.
  std::int32_t scan_intervals() const;
};

// The symbol of a variable entry (the first reading); false, with `symbol`
// unchanged, when none can be read.
bool read_variable_symbol(std::string_view line, std::string& symbol);

// The numbers of a variable entry (`line`: its first 80 characters) and its
// scan request; the status of the read of the six fields.
rec::Status read_variable(std::string_view line, Variable& v);

// constant SYMBOL VALUE [VALUE2 .. VALUE5]
struct Constant {
  std::string symbol = std::string(kSymbol, ' ');
  // What the reads leave; a value that is not read keeps its value.
  std::array<double, 5> values{};
  // The first reading, symbol and one value from column 9 on, succeeded;
  // `first` is that value. The values proper are then read from column 15.
  bool read = false;
  double first = 0;
  // The first reading found a value that the read from column 15 does not
  // keep: a value begun before column 15, read from its middle.
  bool value_misplaced() const;
};

// Reads a constant entry (`line`: its first 80 characters) into `c`.
void read_constant(std::string_view line, Constant& c);

}  // namespace voxa::entry
