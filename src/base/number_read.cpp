// The reading of numbers: the table of powers of ten of the quick route,
// and the general conversion (see the header).
#include "base/number_read.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace voxa::rec {

using number_read_detail::kPowRange;
using number_read_detail::Pow10;

namespace {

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
  constexpr std::array<Pow10, 2 * kPowRange + 1> entries() const {
    std::array<Pow10, 2 * kPowRange + 1> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = t_[i];
    return a;
  }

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

}  // namespace

// Made when compiled: the compilation stops where an entry falls out of
// its range.
constinit const std::array<Pow10, 2 * kPowRange + 1> number_read_detail::kPow10 =
    Pow10Table().entries();

namespace {

// The value of a scanned real by the general route: its text rewritten as
// the correctly rounded conversion takes it (the exponent introduced by e),
// the mantissa cut after 100 characters (decimals beyond are dropped, a
// digit before the point makes it no real). A value out of the double's
// range is an infinity or zero.
bool general_value(const number_read_detail::RealText& r, double& v) {
  constexpr std::size_t kMantissaRoom = 100;
  char buf[128];
  std::size_t n = 0;
  bool point = false;
  for (const char* s = r.mantissa; s < r.mantissa_end; ++s) {
    if (*s == '.') {
      point = true;
      buf[n++] = '.';
    } else if (n < kMantissaRoom) {
      buf[n++] = *s;
    } else if (!point) {
      return false;
    }
  }
  if (r.exp_digits) {
    buf[n++] = 'e';
    if (r.exp_sign != 0) buf[n++] = r.exp_sign;
    for (const char* s = r.exp_digits; s < r.end; ++s) {
      if (n >= sizeof buf - 1) return false;
      buf[n++] = *s;
    }
  }
  double x = 0;
  const auto c = std::from_chars(buf, buf + n, x);
  if (c.ec == std::errc::result_out_of_range) {
    // beyond the largest double an infinity, below the smallest zero
    x = r.exp_digits && r.exp_sign != '-' ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (c.ec != std::errc() || c.ptr != buf + n) {
    return false;
  }
  v = r.neg ? -x : x;
  return true;
}

}  // namespace

bool convert_real(std::string_view t, double& v) {
  const char* const end = t.data() + t.size();
  number_read_detail::RealText r;
  if (number_read_detail::scan_real<true>(t.data(), end, r) && r.end == end) {
    return number_read_detail::quick_value(r, v) || general_value(r, v);
  }
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  const std::string_view body = t.substr(i);
  if (equals_nocase(body, "inf") || equals_nocase(body, "infinity")) {
    v = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (body.size() >= 3 && equals_nocase(body.substr(0, 3), "nan") &&
      (body.size() == 3 || (body[3] == '(' && body.back() == ')'))) {
    v = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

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
}  // namespace voxa::rec
