// The reading of numbers: one scanner of the grammar of a real (see the
// header), and the conversions of what it finds into a double.
#include "base/number_read.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace voxa::rec {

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
// What the scan of a real found. The digits' value (m, nd, dexp, e) is
// made only when the scan is asked for it.
struct RealText {
  bool neg = false;
  const char* mantissa = nullptr;      // its first character after the sign
  const char* mantissa_end = nullptr;  // where the exponent, or the number, begins
  const char* exp_digits = nullptr;    // the exponent's digits; nullptr: no exponent
  char exp_sign = 0;                   // the sign before them, 0 when there is none
  bool plain = true;                   // no exponent, or one introduced by e or E
  bool quad = false;                   // an exponent introduced by q or Q
  const char* end = nullptr;           // where the real ends
  std::uint64_t m = 0;                 // the significant digits (wrapping past 19)
  int nd = 0;                          // their count, leading zeros left out
  int dexp = 0;                        // the decimal exponent of the last of them
  int e = 0;                           // the exponent's value, when of six digits or fewer
  bool long_exponent = false;          // an exponent of more digits
};

// The one scanner of a real at p (the grammar of the header): false when
// no real begins at p, otherwise r describes the longest real there. With
// kValue the digits' value is taken as they are passed; without, they are
// only passed (the same grammar, for a real that is skipped).
template <bool kValue>
inline bool scan_real(const char* p, const char* const end, RealText& r) {
  if (p < end && (*p == '+' || *p == '-')) r.neg = *p++ == '-';
  const char* const start = p;
  r.mantissa = start;
  bool any = false;  // a digit
  if constexpr (kValue) {
    while (p < end && *p == '0') ++p;  // leading zeros carry nothing
    const char* q = take_digits(p, end, r.m);
    r.nd = int(q - p);
    any = q > start;
    p = q;
    if (p < end && *p == '.') {
      const char* const frac = ++p;
      if (r.nd == 0) {
        while (p < end && *p == '0') ++p;  // zeros after the point, before any digit
      }
      q = take_digits(p, end, r.m);
      r.nd += int(q - p);
      r.dexp = -int(q - frac);
      any = any || q > frac;
      p = q;
    }
  } else {
    const char* q = pass_digits(p, end);
    any = q > p;
    p = q;
    if (p < end && *p == '.') {
      q = pass_digits(++p, end);
      any = any || q > p;
      p = q;
    }
  }
  if (!any) return false;
  r.mantissa_end = p;
  if (p < end) {
    const char c = *p;
    const char letter = char(c | 0x20);  // e, d, q of either case
    if (letter == 'e' || letter == 'd' || letter == 'q' || c == '+' || c == '-') {
      r.plain = letter == 'e';
      r.quad = letter == 'q';
      if (c != '+' && c != '-') ++p;
      if (p < end && (*p == '+' || *p == '-')) r.exp_sign = *p++;
      const char* const first = p;
      if constexpr (kValue) {
        int e = 0;
        for (; p < end && unsigned(*p - '0') < 10 && p - first < 6; ++p) e = e * 10 + (*p - '0');
        r.e = r.exp_sign == '-' ? -e : e;
      }
      while (p < end && unsigned(*p - '0') < 10) ++p;
      if (p == first) return false;
      r.exp_digits = first;
      r.long_exponent = p - first > 6;
    }
  }
  r.end = p;
  return true;
}

// A real of at most this many characters after its sign is short enough for
// the correctly rounded conversion of its text as it stands, and for the
// general route to keep all its digits.
constexpr std::ptrdiff_t kShortReal = 64;

// The value of a scanned real the quick way: at most 19 significant digits
// and a decimal exponent within 22 of them, where one multiplication or
// division of two exact doubles gives the correctly rounded value; up to 19
// digits by one 128-bit product (scaled_real); else a short text, e or E
// exponent or none, by the correctly rounded conversion of its characters
// as they stand. False, v unchanged, for anything else (a q exponent, one
// of more than six digits, too many digits, a value too near a tie with a
// d exponent, ...).
bool quick_value(const RealText& r, double& v) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // q is left to the general route, which cuts a long mantissa (see the
  // header)
  if (r.long_exponent || r.quad) return false;
  double x = 0;
  const int e10 = r.dexp + r.e;
  if (r.nd <= 19 && r.m <= (std::uint64_t(1) << 53) && e10 >= -22 && e10 <= 22) {
    // both exact doubles: the one operation rounds correctly
    if (r.m != 0) x = e10 < 0 ? double(r.m) / kPow10[-e10] : double(r.m) * kPow10[e10];
  } else if (r.nd <= 19 && r.m == 0) {
    // zero, whatever its exponent
  } else if (r.nd <= 19 && scaled_real(r.m, e10, x)) {
    // all 17 digits or so, the way a model program may write its results
  } else {
    if (!r.plain || r.end - r.mantissa > kShortReal) return false;
    const auto c = std::from_chars(r.mantissa, r.end, x);
    if (c.ec != std::errc() || c.ptr != r.end) return false;
  }
  v = r.neg ? -x : x;
  return true;
}

// The value of a scanned real by the general route: its text rewritten as
// the correctly rounded conversion takes it (the exponent introduced by e),
// the mantissa cut after 100 characters (decimals beyond are dropped, a
// digit before the point makes it no real). A value out of the double's
// range is an infinity or zero.
bool general_value(const RealText& r, double& v) {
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

const char* pass_real(const char* p, const char* const end) {
  RealText r;
  if (!scan_real<false>(p, end, r) || r.end - r.mantissa > kShortReal) return nullptr;
  return r.end;
}

const char* read_real(const char* p, const char* const end, double& v) {
  RealText r;
  if (!scan_real<true>(p, end, r) || !quick_value(r, v)) return nullptr;
  return r.end;
}

bool convert_real(std::string_view t, double& v) {
  const char* const end = t.data() + t.size();
  RealText r;
  if (scan_real<true>(t.data(), end, r) && r.end == end) {
    return quick_value(r, v) || general_value(r, v);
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
