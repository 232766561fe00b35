// The record reader: free-format reads and the "(i8)" and "(a)" reads.
#include "base/listread.hpp"

#include <algorithm>

#include "base/files.hpp"
#include "base/number_read.hpp"

namespace voxa::rec {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// A value ends at a blank, tab, comma, semicolon or slash (a table, since
// every character of a value is tested).
constexpr struct SepTable {
  bool t[256] = {};
  constexpr SepTable() {
    for (unsigned char c : {' ', '\t', '\r', ',', ';', '/'}) t[c] = true;
  }
} kSep;
bool is_sep(char c) { return kSep.t[static_cast<unsigned char>(c)]; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The start of the next value at p when nothing but blanks lie before it,
// and after a value at most one comma or semicolon among them (the one that
// ends that value); nullptr otherwise.
inline const char* next_plain(const char* p, const char* const end, bool after_value) {
  while (p < end && is_blank(*p)) ++p;
  if (p < end && (*p == ',' || *p == ';') && after_value) {
    ++p;
    while (p < end && is_blank(*p)) ++p;
  }
  return p < end && !is_sep(*p) ? p : nullptr;
}

}  // namespace

ListReader::ListReader(std::string_view record) : rec_(record) {}

ListReader::ListReader(LineFile& file) : file_(&file) {
  std::string_view line;
  const Status s = file.next(line);
  if (s != Status::ok) {
    status_ = s;
  } else {
    rec_ = line;
  }
}

ListReader::ListReader(LineFile& file, std::string_view record) : rec_(record), file_(&file) {}

bool ListReader::next_record() {
  if (!file_) return false;
  std::string_view line;
  const Status s = file_->next(line);
  if (s != Status::ok) return false;
  rec_ = line;
  pos_ = 0;
  return true;
}

// Finds the next value for one item. Returns ok with `text` set and `null`
// false for a value, ok with `null` true for a null value (item unchanged),
// or eof/error. `quoted` tells a quoted string.
template <class Fn>
Status ListReader::item(Fn&& convert) {
  if (status_ != Status::ok) return status_;
  if (slash_) return Status::ok;

  if (repeat_left_ > 0) {
    --repeat_left_;
    if (repeat_null_) return Status::ok;
    if (!convert(repeat_text_, repeat_quoted_)) return status_ = Status::error;
    return Status::ok;
  }

  for (;;) {
    while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
    if (pos_ >= rec_.size()) {
      if (!next_record()) return status_ = Status::eof;
      continue;
    }
    const char c = rec_[pos_];
    if (c == ',' || c == ';') {
      ++pos_;
      if (!after_value_) return Status::ok;  // empty field: a null value
      after_value_ = false;
      continue;
    }
    if (c == '/') {
      slash_ = true;
      return Status::ok;
    }
    break;
  }

  // One value: up to the next separator, a quoted string taken whole.
  std::string_view text;
  bool quoted = false;
  const std::size_t start = pos_;
  if (!scan_value(text, quoted)) return status_ = Status::error;
  after_value_ = true;

  // r*value and r*
  if (!quoted) {
    std::size_t k = 0;
    while (k < text.size() && is_digit(text[k])) ++k;
    if (k > 0 && k < text.size() && text[k] == '*') {
      std::int32_t r = 0;
      if (!convert_int(text.substr(0, k), r) || r < 1) return status_ = Status::error;
      // the value after the star
      pos_ = start + k + 1;
      repeat_null_ = pos_ >= rec_.size() || is_sep(rec_[pos_]);
      if (!repeat_null_) {
        if (!scan_value(repeat_text_, repeat_quoted_)) return status_ = Status::error;
      }
      repeat_left_ = r;
      return item(convert);
    }
  }
  if (!convert(text, quoted)) return status_ = Status::error;
  return Status::ok;
}

// Scans one value at pos_: a quoted string (doubled quotes stand for one
// quote; the text is kept with its quotes undoubled in quoted_) or a word
// ending at a separator.
bool ListReader::scan_value(std::string_view& text, bool& quoted) {
  const char q = rec_[pos_];
  if (q == '\'' || q == '"') {
    quoted_.clear();
    std::size_t i = pos_ + 1;
    for (;;) {
      if (i >= rec_.size()) return false;  // unterminated string
      if (rec_[i] == q) {
        if (i + 1 < rec_.size() && rec_[i + 1] == q) {
          quoted_.push_back(q);
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      quoted_.push_back(rec_[i++]);
    }
    pos_ = i;
    if (pos_ < rec_.size() && !is_sep(rec_[pos_])) return false;
    text = quoted_;
    quoted = true;
    return true;
  }
  const std::size_t start = pos_;
  while (pos_ < rec_.size() && !is_sep(rec_[pos_])) ++pos_;
  text = rec_.substr(start, pos_ - start);
  quoted = false;
  return true;
}

Status ListReader::operator()(std::int32_t& v) {
  return item([&](std::string_view t, bool quoted) { return !quoted && convert_int(t, v); });
}

// The start of the next value in the record when nothing but blanks and at
// most one comma or semicolon that ends the previous value lie before it
// (the common case, which the callers take in one pass); nullptr otherwise,
// and then the general route starts again from the same place.
const char* ListReader::plain_next() const {
  if (status_ != Status::ok || slash_ || repeat_left_ != 0) return nullptr;
  return next_plain(rec_.data() + pos_, rec_.data() + rec_.size(), after_value_);
}

Status ListReader::skip_real() {
  if (const char* p = plain_next()) {
    const char* const e = rec_.data() + rec_.size();
    if (const char* end = pass_real(p, e); end && (end == e || is_sep(*end))) {
      pos_ = std::size_t(end - rec_.data());
      after_value_ = true;
      return Status::ok;
    }
  }
  double unused = 0;
  return (*this)(unused);
}

Status ListReader::operator()(double& v) {
  {
    const char* const b = rec_.data();
    const char* const e = b + rec_.size();
    if (const char* p = plain_next()) {
      double x = 0;
      const char* end = read_real(p, e, x);
      if (end && (end == e || is_sep(*end))) {
        pos_ = std::size_t(end - b);
        after_value_ = true;
        v = x;
        return Status::ok;
      }
    }
  }
  return item([&](std::string_view t, bool quoted) { return !quoted && convert_real(t, v); });
}

Status ListReader::operator()(std::string& field) {
  return item([&](std::string_view t, bool) {
    const std::size_t len = field.size();
    field.assign(t.substr(0, len));
    field.resize(len, ' ');
    return true;
  });
}

// Each item as ListReader::skip_real and ListReader::operator()(double&)
// take it by their first route, from the start of the record on.
bool read_plain_reals(std::string_view record, int skip, std::span<double> values) {
  double got[4];  // the values are set only once all are read
  if (values.size() > std::size(got)) return false;
  const char* p = record.data();
  const char* const end = p + record.size();
  bool after_value = false;
  for (int k = 0; k < skip; ++k) {
    p = next_plain(p, end, after_value);
    if (!p || !(p = pass_real(p, end)) || (p != end && !is_sep(*p))) return false;
    after_value = true;
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    p = next_plain(p, end, after_value);
    if (!p || !(p = read_real(p, end, got[k])) || (p != end && !is_sep(*p))) return false;
    after_value = true;
  }
  std::copy(got, got + values.size(), values.begin());
  return true;
}

Status read_i8(std::string_view record, std::int32_t& v) {
  const std::string_view f = record.substr(0, 8);
  char buf[9];
  std::size_t n = 0;
  for (char c : f) {
    if (c != ' ') buf[n++] = c;
  }
  if (n == 0) {
    v = 0;
    return Status::ok;
  }
  std::int32_t x = 0;
  if (!convert_int(std::string_view(buf, n), x)) return Status::error;
  v = x;
  return Status::ok;
}

std::string fixed(std::string_view s, std::size_t len) {
  std::string r(s.substr(0, len));
  r.resize(len, ' ');
  return r;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace voxa::rec
