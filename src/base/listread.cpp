// The record reader: free-format reads and the "(i8)" and "(a)" reads.
#include "base/listread.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/files.hpp"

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

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kEightAtOnce = true;
#else
constexpr bool kEightAtOnce = false;
#endif

// Long runs of digits are taken eight characters at a time: whether the
// eight characters at p are all digits, and their value.
inline std::uint64_t eight_chars(const char* p) {
  std::uint64_t x = 0;
  std::memcpy(&x, p, sizeof x);
  return x;
}
inline bool eight_digits(std::uint64_t x) {
  return ((x & 0xF0F0F0F0F0F0F0F0) | (((x + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
         0x3333333333333333;
}
inline std::uint64_t eight_value(std::uint64_t x) {
  x -= 0x3030303030303030;
  x = x * 10 + (x >> 8);  // pairs of digits
  constexpr std::uint64_t mask = 0x000000FF000000FF;
  x = ((x & mask) * 0x000F424000000064 + ((x >> 16) & mask) * 0x0000271000000001) >> 32;
  return x;
}

// Reads the digits from q on into m (m * 10 + digit each, wrapping as it
// does digit by digit); returns where they end.
inline const char* take_digits(const char* q, const char* const end, std::uint64_t& m) {
  if (q < end && unsigned(*q - '0') >= 10) return q;  // none (before a point, say)
  if constexpr (kEightAtOnce) {
    while (end - q >= 8) {
      const std::uint64_t x = eight_chars(q);
      if (!eight_digits(x)) break;
      m = m * 100000000 + eight_value(x);
      q += 8;
    }
  }
  for (; q < end && unsigned(*q - '0') < 10; ++q) m = m * 10 + unsigned(*q - '0');
  return q;
}

// Where the digits from q on end.
inline const char* pass_digits(const char* q, const char* const end) {
  if (q < end && unsigned(*q - '0') >= 10) return q;
  if constexpr (kEightAtOnce) {
    while (end - q >= 8 && eight_digits(eight_chars(q))) q += 8;
  }
  while (q < end && unsigned(*q - '0') < 10) ++q;
  return q;
}

// 10^q for |q| <= kPowRange as a 128-bit whole number T (2^127 <= T < 2^128)
// and a binary exponent b, with T <= 10^q * 2^-b < T + 1: exact where 10^q
// has at most 128 bits, cut off (never rounded up) below that otherwise. The
// table is worked out when the program is compiled, in whole numbers of
// 32-bit limbs, so that every entry follows from its definition.
constexpr int kPowRange = 80;
struct Pow10 {
  std::uint64_t hi = 0, lo = 0;  // T
  int b = 0;
};
class Pow10Table {
 public:
  constexpr Pow10Table() {
    Big p;  // 10^n
    p.limb[0] = 1;
    for (int n = 0; n <= kPowRange; ++n) {
      const int len = p.bits();
      // 10^n itself: its leading 128 bits
      Pow10& up = t_[kPowRange + n];
      for (int i = 0; i < 128; ++i) put_bit(up, 127 - i, len - 1 - i >= 0 && p.bit(len - 1 - i));
      up.b = len - 128;
      if (n > 0) {
        // 10^-n: T = floor(2^s / 10^n) with s = 127 + len lies in
        // [2^127, 2^128), since 10^n lies strictly between 2^(len-1) and
        // 2^len; it comes from 2^s by n whole divisions by ten (the floor
        // of a floor divided by ten is the floor of the whole quotient).
        const int s = 127 + len;
        Pow10& down = t_[kPowRange - n];
        Big q;
        q.limb[s / 32] = std::uint32_t(1) << (s % 32);
        for (int k = 0; k < n; ++k) q.div10();
        if (q.bits() != 128) throw "a power of ten out of its range";  // stops the compilation
        for (int i = 0; i < 128; ++i) put_bit(down, i, q.bit(i));
        down.b = -s;
      }
      p.times10();
    }
  }
  constexpr const Pow10& operator[](int q) const { return t_[kPowRange + q]; }

 private:
  // A whole number of up to 512 bits, lowest limb first.
  struct Big {
    std::uint32_t limb[16] = {};
    constexpr bool bit(int i) const { return (limb[i / 32] >> (i % 32)) & 1; }
    constexpr int bits() const {
      for (int i = 16 * 32 - 1; i >= 0; --i) {
        if (bit(i)) return i + 1;
      }
      return 0;
    }
    constexpr void times10() {
      std::uint64_t carry = 0;
      for (std::uint32_t& l : limb) {
        const std::uint64_t x = std::uint64_t(l) * 10 + carry;
        l = std::uint32_t(x);
        carry = x >> 32;
      }
    }
    constexpr void div10() {
      std::uint64_t rem = 0;
      for (int i = 15; i >= 0; --i) {
        const std::uint64_t x = (rem << 32) | limb[i];
        limb[i] = std::uint32_t(x / 10);
        rem = x % 10;
      }
    }
  };
  static constexpr void put_bit(Pow10& t, int i, bool one) {
    if (!one) return;
    if (i >= 64) {
      t.hi |= std::uint64_t(1) << (i - 64);
    } else {
      t.lo |= std::uint64_t(1) << i;
    }
  }
  Pow10 t_[2 * kPowRange + 1] = {};
};
constexpr Pow10Table kPow10Table;

// m x 10^e10 correctly rounded to double, for a whole m > 0 and |e10| up to
// kPowRange. m, shifted up to fill 64 bits (w), times the table's T gives
// the value to 192 bits, short of the exact product by less than w < 2^64:
// at most a carry out of the lowest of the three words. Unless that carry
// could reach the top word (the middle word all ones) or the bits below the
// double's 53 in the top word are exactly a half (the rest then decides),
// the top word alone says how the value rounds; false in those rare cases,
// and the caller takes the general route.
bool scaled_real(std::uint64_t m, int e10, double& v) {
  if (m == 0 || e10 < -kPowRange || e10 > kPowRange) return false;
  const Pow10& t = kPow10Table[e10];
  const int shift = std::countl_zero(m);
  const std::uint64_t w = m << shift;
  using u128 = unsigned __int128;
  const u128 high = u128(w) * t.hi;
  const u128 low = u128(w) * t.lo;
  const u128 upper = high + std::uint64_t(low >> 64);  // the top two words
  const auto top = std::uint64_t(upper >> 64);
  const auto middle = std::uint64_t(upper);
  if (middle == ~std::uint64_t(0)) return false;
  // The product lies in [2^190, 2^192): its leading bit is bit 63 or 62 of top.
  const int lead = int(top >> 63);
  const int dropped_bits = 10 + lead;
  const std::uint64_t half = std::uint64_t(1) << (dropped_bits - 1);
  const std::uint64_t dropped = top & ((half << 1) - 1);
  if (dropped == half) return false;
  std::uint64_t significand = (top >> dropped_bits) + (dropped > half ? 1 : 0);
  // value = significand * 2^e2
  int e2 = t.b - shift + 128 + dropped_bits;
  if (significand == (std::uint64_t(1) << 53)) {
    significand >>= 1;
    ++e2;
  }
  const int biased = e2 + 52 + 1023;
  if (biased < 1 || biased > 2046) return false;
  const std::uint64_t bits =
      (std::uint64_t(biased) << 52) | (significand & ((std::uint64_t(1) << 52) - 1));
  v = std::bit_cast<double>(bits);
  return true;
}

// The common case of a real at p: at most 19 significant digits and a
// decimal exponent within 22 of them, where one multiplication or division
// of two exact doubles gives the correctly rounded value. Returns the end of
// the number (the caller checks what follows it), or nullptr for anything
// else, which the general route then reads or refuses. v is set only on
// success.
const char* fast_real(const char* p, const char* const end, double& v) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool neg = false;
  if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
  const char* const start = p;
  while (p < end && *p == '0') ++p;  // leading zeros carry nothing
  std::uint64_t m = 0;
  const char* q = take_digits(p, end, m);
  int nd = int(q - p);  // significant digits in m
  int dexp = 0;         // decimal exponent of the last digit in m
  bool any = q > start;
  p = q;
  if (p < end && *p == '.') {
    const char* const frac = ++p;
    if (nd == 0) {
      while (p < end && *p == '0') ++p;  // zeros after the point, before any digit
    }
    q = take_digits(p, end, m);
    nd += int(q - p);
    dexp = -int(q - frac);
    any = any || q > frac;
    p = q;
  }
  if (!any) return nullptr;
  int e = 0;
  bool plain = true;  // no exponent, or one introduced by e or E
  if (p < end) {
    const char c = *p;
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == '+' || c == '-') {
      plain = c == 'e' || c == 'E';
      if (c != '+' && c != '-') ++p;
      bool eneg = false;
      if (p < end && (*p == '+' || *p == '-')) eneg = *p++ == '-';
      q = p;
      for (; q < end && unsigned(*q - '0') < 10 && q - p < 6; ++q) e = e * 10 + (*q - '0');
      if (q == p || (q < end && unsigned(*q - '0') < 10)) return nullptr;  // none, or too many
      p = q;
      if (eneg) e = -e;
    }
  }
  double x = 0;
  const int e10 = dexp + e;
  if (nd <= 19 && m <= (std::uint64_t(1) << 53) && e10 >= -22 && e10 <= 22) {
    // both exact doubles: the one operation rounds correctly
    if (m != 0) x = e10 < 0 ? double(m) / kPow10[-e10] : double(m) * kPow10[e10];
  } else if (nd <= 19 && m == 0) {
    // zero, whatever its exponent
  } else if (nd <= 19 && scaled_real(m, e10, x)) {
    // all 17 digits or so, the way a model program may write its results
  } else {
    // Too many digits, an exponent out of the table's range, or a value too
    // near a tie: the correctly rounded conversion of the very same
    // characters that the general route would hand to it, when they are
    // short enough for that route to keep every digit.
    if (!plain || p - start > 64) return nullptr;
    const auto r = std::from_chars(start, p, x);
    if (r.ec != std::errc() || r.ptr != p) return nullptr;
  }
  v = neg ? -x : x;
  return p;
}

// The end of a plain number at p: an optional sign, one to 40 digits with
// at most one point among them, and an optional exponent of e or E, an
// optional sign and one to three digits; followed by a separator or the end
// of the record. nullptr for anything else. Every such text reads as a real.
const char* plain_number(const char* p, const char* const end) {
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* q = pass_digits(p, end);
  std::ptrdiff_t digits = q - p;
  if (q < end && *q == '.') {
    p = ++q;
    q = pass_digits(q, end);
    digits += q - p;
  }
  if (digits == 0 || digits > 40) return nullptr;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    p = q;
    while (q < end && unsigned(*q - '0') < 10 && q - p < 4) ++q;
    if (q == p || q - p > 3) return nullptr;
  }
  return q == end || is_sep(*q) ? q : nullptr;
}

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

// Real: optional sign, digits with an optional point, an optional exponent
// introduced by e, E, d, D or by a sign alone; or Inf, Infinity, NaN.
bool convert_real(std::string_view t, double& v) {
  double quick = 0;
  if (fast_real(t.data(), t.data() + t.size(), quick) == t.data() + t.size()) {
    v = quick;
    return true;
  }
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
    if (const char* end = plain_number(p, rec_.data() + rec_.size())) {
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
      const char* end = fast_real(p, e, x);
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
    if (!p || !(p = plain_number(p, end))) return false;
    after_value = true;
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    p = next_plain(p, end, after_value);
    if (!p || !(p = fast_real(p, end, got[k])) || (p != end && !is_sep(*p))) return false;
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
