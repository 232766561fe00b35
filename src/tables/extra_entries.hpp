#pragma once
// The entries that fit template weights and derive symbols from others:
// "weights free [sum1]" under a spectrum entry, "derived SYMB = EXPRESSION".
// Their keywords begin in column 1 like those of the other entries; a line
// is one of them by its first characters alone.
#include <string>
#include <string_view>

namespace voxa::entry {

inline bool is_weights(std::string_view line) { return line.starts_with("weights"); }
inline bool is_derived(std::string_view line) { return line.starts_with("derived"); }

// weights free [sum1]
struct Weights {
  bool sum1 = false;  // the fitted weights are shown summing to one
};

// Reads a weights entry; false when it is neither "weights free" nor
// "weights free sum1" (words separated by blanks or tabs).
bool read_weights(std::string_view line, Weights& w);

// derived SYMB = EXPRESSION
struct Derived {
  std::string symbol;      // one to four characters, blank-padded to four
  std::string expression;  // the text after "=", blanks around it removed
};

// Reads a derived entry (its first 80 characters); false, with `error`
// saying what is missing, when it is not of that form.
bool read_derived(std::string_view line, Derived& d, std::string& error);

}  // namespace voxa::entry
