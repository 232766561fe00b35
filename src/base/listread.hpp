#pragma once
// Free-format (list-directed) reads and the two formatted reads "(a)" and
// "(i8)".
//
// Values are separated by blanks, tabs, a comma or a semicolon (with optional
// blanks around it) or the end of a record; a slash ends the read and leaves
// the remaining items unchanged; r*value repeats a value, r* and an empty
// field between separators leave items unchanged. A real or an integer item
// takes the value's text as base/number_read.hpp describes (reals with e, d
// or q exponents or one introduced by a sign alone, Inf, Infinity, NaN;
// integers a sign and digits only). Character items take a quoted string
// (doubled quote = one quote) or a word ending at a blank, tab, comma,
// semicolon or slash, truncated or blank-padded to the field's length.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace voxa::rec {

enum class Status { ok, eof, error };

class LineFile;

// Reads items one after another from one record (a text buffer), or from a
// file starting at its next record and continuing onto further records while
// items remain. The first failure sticks: later items are left unchanged and
// report the same status. After a slash every later item reports ok and is
// left unchanged.
class ListReader {
 public:
  explicit ListReader(std::string_view record);
  explicit ListReader(LineFile& file);  // consumes the file's next record(s)
  // Starts on `record`, the record just taken from `file`, and continues
  // onto the file's next records while items remain.
  ListReader(LineFile& file, std::string_view record);

  Status operator()(std::int32_t& v);
  Status operator()(double& v);
  // A real item whose value is not wanted: the same outcome as reading it
  // into a variable, but a plain number is only passed over, not converted.
  Status skip_real();
  // Character item; the field's current size is its declared length.
  Status operator()(std::string& field);

  Status status() const { return status_; }

 private:
  template <class Fn>
  Status item(Fn&& convert);
  bool scan_value(std::string_view& text, bool& quoted);
  bool next_record();
  const char* plain_next() const;
  std::string_view rec_;
  std::size_t pos_ = 0;
  LineFile* file_ = nullptr;
  Status status_ = Status::ok;
  bool slash_ = false;
  bool after_value_ = false;      // a value or null has been taken since the last separator
  int repeat_left_ = 0;           // copies left of a repeated value (r*value)
  bool repeat_null_ = false;      // repeated value is a null (r*)
  std::string_view repeat_text_;  // text of the repeated value
  bool repeat_quoted_ = false;
  std::string quoted_;  // a quoted string with its doubled quotes undone
};

// Reads the given items in order from one record; stops at the first that
// fails and returns its status (ok when all were read or a slash ended the
// read).
template <class... T>
Status read_list(std::string_view record, T&... items) {
  ListReader r(record);
  (r(items), ...);
  return r.status();
}
template <class... T>
Status read_list(LineFile& file, T&... items) {
  ListReader r(file);
  (r(items), ...);
  return r.status();
}

// The common shape of a record of numbers, read in one pass: `skip` real
// items passed over and then values.size() real items (up to 4) read, when
// every one is a number (no word) that the quick routes of the number reader
// take, with nothing but blanks and at most one comma or semicolon before
// each but the first. True when that is so, with every value exactly as a
// ListReader on this record reads it (status ok). False, with the values
// unchanged, for anything else (a record that ends before the items do, a
// null, a repeat, a slash, Inf or NaN, words, a number too long for the
// quick routes, ...): the ListReader then reads the record.
bool read_plain_reals(std::string_view record, int skip, std::span<double> values);

// "(i8)": the first 8 characters of the record as an integer, blanks ignored
// (an all-blank field is 0); anything but a sign and digits is an error.
Status read_i8(std::string_view record, std::int32_t& v);

// The record cut or blank-padded to `len` characters (the "(a)" read into a
// field of that length, and the general fixed-length text field).
std::string fixed(std::string_view s, std::size_t len);

// The text without its trailing blanks.
std::string_view trim_right(std::string_view s);

}  // namespace voxa::rec
