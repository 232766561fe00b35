// The record reader: free-format reads and the "(i8)" and "(a)" reads.
#include "records/listread.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "records/files.hpp"

namespace voxa::rec {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_sep(char c) { return is_blank(c) || c == ',' || c == ';' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equals_nocase(std::string_view a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (lower(a[i]) != b[i]) return false;
  }
  return true;
}

// Integer: optional sign and digits only.
bool convert_int(std::string_view t, std::int32_t& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return false;
  std::int64_t x = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return false;
    x = x * 10 + (t[i] - '0');
    if (x > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  if (neg) x = -x;
  if (x > std::numeric_limits<std::int32_t>::max()) return false;
  v = std::int32_t(x);
  return true;
}

// Real: optional sign, digits with an optional point, an optional exponent
// introduced by e, E, d, D or by a sign alone; or Inf, Infinity, NaN.
bool convert_real(std::string_view t, double& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  const std::string_view body = t.substr(i);
  if (equals_nocase(body, "inf") || equals_nocase(body, "infinity")) {
    v = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (body.size() >= 3 && equals_nocase(body.substr(0, 3), "nan")) {
    // NaN, optionally followed by a parenthesised payload
    if (body.size() == 3 || (body[3] == '(' && body.back() == ')')) {
      v = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    return false;
  }
  // Normalise into a buffer that from_chars takes: digits, point, 'e', exponent.
  char buf[128];
  std::size_t n = 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (is_digit(c)) {
      if (n >= 100) {
        // very long mantissas: keep significance, drop excess digits
        if (!point) {
          // an integer digit still scales the value: keep counting via exponent
          return false;
        }
        ++digits;
        continue;
      }
      buf[n++] = c;
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
      buf[n++] = c;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < t.size()) {
    char c = lower(t[i]);
    if (c == 'e' || c == 'd' || c == 'q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    buf[n++] = 'e';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) buf[n++] = t[i++];
    std::size_t expdigits = 0;
    for (; i < t.size(); ++i) {
      if (!is_digit(t[i]) || n >= sizeof buf - 1) return false;
      buf[n++] = t[i];
      ++expdigits;
    }
    if (expdigits == 0) return false;
  }
  double x = 0;
  auto r = std::from_chars(buf, buf + n, x);
  if (r.ec == std::errc::result_out_of_range) {
    // overflow to infinity, underflow to zero, as a Fortran read gives
    bool big = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (buf[k] == 'e') {
        big = buf[k + 1] != '-';
        break;
      }
    }
    x = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc() || r.ptr != buf + n) {
    return false;
  }
  v = neg ? -x : x;
  return true;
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
    if (k > 0 && k < text.size() + 1 && k < text.size() && text[k] == '*') {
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

Status ListReader::operator()(double& v) {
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
