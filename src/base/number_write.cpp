// The quick routes of writing a number into a field: one rounding by a
// product with a power of ten wherever it is certain, the exact route
// (number_exact.cpp) wherever it is not.
#include "base/number_write.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/number_exact.hpp"
#include "base/stop.hpp"

namespace voxa::rec {

namespace {

// The fast path of rounding: a (positive, finite) value times 10^s, rounded
// to a whole number with halves away from zero. The product is off by a few
// units in its last place at most, far less than a 23-digit near-tie could
// hide; so whenever it lies farther than that from a half, both sides agree
// on the rounding, and otherwise (and for scales beyond the tables, or
// results too large) false sends the value the exact way.
[[gnu::noinline]] bool scaled_round_long(double v, int s, std::uint64_t& n);

// 10^s for s from -22 to 22 at kScale[s + 22]: exact from one up, the nearest
// double below one.
struct Scales {
  double p[45];
  constexpr Scales() : p() {
    double t = 1;
    for (int s = 0; s <= 22; ++s, t *= 10) {
      p[22 + s] = t;
      p[22 - s] = 1 / t;  // one rounding of an exact quotient
    }
  }
};
constexpr Scales kScale;

inline bool scaled_round(double v, int s, std::uint64_t& n) {
  // First in double precision, enough for the short fields of most records.
  // The product of v and a power of ten is off by half a unit in its last
  // place, and by one more part in 2^53 when the power (below one) is itself
  // rounded; the margin is twice as much as both together.
  if (unsigned(s + 22) <= 44u) {
    const double y = v * kScale.p[s + 22];
    if (y < 0x1p51) {
      // Adding 2^52 rounds y to the nearest whole number, which then stands
      // in the low bits; the tie, where nearest is not away from zero, is
      // never taken (y is then within the margin).
      const double t = y + 0x1p52;
      const double off = std::fabs(y - (t - 0x1p52));  // exact, one half at most
      if (0.5 - off > y * 0x1p-50) {
        n = std::bit_cast<std::uint64_t>(t) & ((std::uint64_t(1) << 52) - 1);
        return true;
      }
    }
  }
  return scaled_round_long(v, s, n);
}

// The same in extended precision.
bool scaled_round_long(double v, int s, std::uint64_t& n) {
  static constexpr long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                           1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                           1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                           1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  if (s < -27 || s > 27) return false;
  const long double y = s >= 0 ? (long double)v * kPow10[s] : (long double)v / kPow10[-s];
  if (!(y < 1e18L)) return false;
  const auto whole = std::uint64_t(y);
  const long double frac = y - (long double)whole;  // exact
  const long double half = frac - 0.5L;
  const long double margin = y * (8 * std::numeric_limits<long double>::epsilon());
  if (half <= margin && -half <= margin) return false;
  n = whole + (half > 0 ? 1 : 0);
  return true;
}

// Next to a tie, under a scale that is an exact power of ten (s from 0 to
// 22): the product exactly, as the sum of a double and a small remainder
// (each factor split in halves of 26 bits, so that the partial products are
// exact; no fused multiply-add needed), and its distance from the tie in
// exact steps. Farther from the tie than a 23-digit rounding could move it,
// the rounding is certain; otherwise, and under other scales, the extended
// precision look decides.
[[gnu::noinline]] bool scaled_round_near_tie(double v, int s, std::uint64_t& n) {
  if (unsigned(s) > 22u) return scaled_round_long(v, s, n);
  const double p = kScale.p[s + 22];
  const double y = v * p;
  if (!(y >= 0.25 && y < 0x1p51)) return scaled_round_long(v, s, n);
  constexpr double kSplit = 0x1p27 + 1;
  const double cv = kSplit * v, cp = kSplit * p;
  const double vh = cv - (cv - v), vl = v - vh;
  const double ph = cp - (cp - p), pl = p - ph;
  const double rest = ((vh * ph - y) + vh * pl + vl * ph) + vl * pl;  // v p = y + rest
  const double t = y + 0x1p52;
  const double r = t - 0x1p52;  // the whole number nearest to y
  const double off = y - r;     // exact; v p - r = off + rest, of the sign of off unless off is 0
  // |v p - r| - 1/2, its sign exact
  const double beyond = off >= 0 ? (off - 0.5) + rest : (-off - 0.5) - rest;
  const double margin = y * 0x1p-70;
  const auto whole = std::bit_cast<std::uint64_t>(t) & ((std::uint64_t(1) << 52) - 1);
  if (beyond < -margin) {
    n = whole;
  } else if (beyond > margin) {
    n = off >= 0 ? whole + 1 : whole - 1;
  } else {
    return scaled_round_long(v, s, n);
  }
  return true;
}

constexpr std::uint64_t kSignBit = std::uint64_t(1) << 63;
constexpr std::uint64_t kInfinityBits = 0x7ff0000000000000ULL;  // of the magnitude
constexpr std::uint64_t kSmallestNormalBits = 0x0010000000000000ULL;

// Decimal exponent of a positive normal double (given by its bits), or one
// less, never more: rounded at too few digits a value could carry where it
// must not, while rounded at one digit too many it shows the low exponent
// (a carry into one more digit or a digit too many). A first guess from the
// binary exponent (floor(log2 v) times log10 2, rounded down) is the
// exponent or one less; where the table has the next power of ten, a value
// above it settles the exponent. A value equal to it is left one low: below
// one the table's power may lie under the true one.
inline int decimal_exponent(std::uint64_t bits, double v) {
  const int binary = int(bits >> 52) - 1023;
  const int x = (binary * 78913) >> 18;
  return x + int(unsigned(x + 23) <= 44u && v > kScale.p[x + 23]);
}

constexpr std::uint64_t kTen[] = {1ULL,
                                  10ULL,
                                  100ULL,
                                  1000ULL,
                                  10000ULL,
                                  100000ULL,
                                  1000000ULL,
                                  10000000ULL,
                                  100000000ULL,
                                  1000000000ULL,
                                  10000000000ULL,
                                  100000000000ULL,
                                  1000000000000ULL,
                                  10000000000000ULL,
                                  100000000000000ULL,
                                  1000000000000000ULL,
                                  10000000000000000ULL,
                                  100000000000000000ULL,
                                  1000000000000000000ULL,
                                  10000000000000000000ULL};

// Decimal digits of n > 0 (n below 10^19).
inline int digit_count(std::uint64_t n) {
  // bit width times log10 2 is the count or one more than the count
  const int guess = (int(std::bit_width(n)) * 1233) >> 12;
  return guess + int(n >= kTen[guess]);
}

// The two digits of 0 to 99, side by side.
struct Pairs {
  char c[200];
  constexpr Pairs() : c() {
    for (int i = 0; i < 100; ++i) {
      c[2 * i] = char('0' + i / 10);
      c[2 * i + 1] = char('0' + i % 10);
    }
  }
};
constexpr Pairs kPairs;

// Writes the last `count` decimal digits of m backwards, ending before o,
// two at a time; returns m without them.
template <class U>
inline U put_low_digits(char*& o, U m, int count) {
  for (; count >= 2; count -= 2) {
    o -= 2;
    std::memcpy(o, kPairs.c + 2 * (m % 100), 2);
    m /= 100;
  }
  if (count != 0) {
    *--o = char('0' + m % 10);
    m /= 10;
  }
  return m;
}

// Writes all digits of m > 0 backwards, ending before o.
template <class U>
inline void put_all_digits(char*& o, U m) {
  for (; m >= 100; m /= 100) {
    o -= 2;
    std::memcpy(o, kPairs.c + 2 * (m % 100), 2);
  }
  if (m >= 10) {
    o -= 2;
    std::memcpy(o, kPairs.c + 2 * m, 2);
  } else {
    *--o = char('0' + m);
  }
}

// fW.D under scale factor k the fast way (see scaled_round), written into a
// blank field of w > 0 characters at p; false (p untouched) when the value
// must go the exact way.
bool fast_f(char* p, double v, int w, int d, int k) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude >= kInfinityBits || d > 30) return false;
  std::uint64_t n = 0;
  if (!scaled_round(std::bit_cast<double>(magnitude), magnitude != 0 ? k + d : d, n)) return false;
  // the text: the sign, the integer digits (at least the one zero), the
  // point and the d decimals
  const bool neg = bits >> 63;
  const int digits = n != 0 ? digit_count(n) : 0;
  const bool zero_int = digits <= d;
  int len = int(neg) + (zero_int ? 1 : digits - d) + 1 + d;
  bool lead_zero = zero_int;
  if (len > w && zero_int && len - 1 <= w) {
    // the leading zero alone does not fit: drop it
    lead_zero = false;
    --len;
  }
  if (len > w) {
    std::memset(p, '*', std::size_t(w));
    return true;
  }
  char* o = p + w;
  if (n <= 0xffffffff) {  // the usual few digits: 32-bit steps
    const auto whole = put_low_digits(o, std::uint32_t(n), d);
    *--o = '.';
    if (!zero_int) put_all_digits(o, whole);
  } else {
    const auto whole = put_low_digits(o, n, d);
    *--o = '.';
    if (!zero_int) put_all_digits(o, whole);
  }
  if (lead_zero) *--o = '0';
  if (neg) *--o = '-';
  return true;
}

// eW.D under scale factor 1 the fast way, written into a blank field of
// w > 0 characters at p; false (p untouched) when the value must go the
// exact way.
bool fast_e(char* p, double v, int w, int d) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~kSignBit;
  const int sig = d + 1;
  if (sig > 17) return false;
  int x = 0;  // the printed exponent
  std::uint64_t n = 0;
  if (magnitude != 0) {
    // not finite, or below the normal range: the exact way
    if (magnitude - kSmallestNormalBits >= kInfinityBits - kSmallestNormalBits) return false;
    const double a = std::bit_cast<double>(magnitude);
    x = decimal_exponent(magnitude, a);
    if (!scaled_round(a, d - x, n)) return false;
    if (n > kTen[sig]) {  // the exponent was one low
      ++x;
      if (!scaled_round(a, d - x, n) || n > kTen[sig]) return false;
    }
    if (n < kTen[d]) return false;
    if (n == kTen[sig]) {  // rounding carried into one more digit
      n = kTen[d];
      ++x;
    }
  }
  // sign, digit, point, d decimals and four characters of exponent
  const bool neg = bits >> 63;
  if (int(neg) + d + 6 > w) {
    std::memset(p, '*', std::size_t(w));
    return true;
  }
  char* o = p + w - 4;
  const int ax = x < 0 ? -x : x;
  if (ax <= 99) {
    o[0] = 'E';
    o[1] = x < 0 ? '-' : '+';
    std::memcpy(o + 2, kPairs.c + 2 * ax, 2);
  } else {
    o[0] = x < 0 ? '-' : '+';
    o[1] = char('0' + ax / 100);
    std::memcpy(o + 2, kPairs.c + 2 * (ax % 100), 2);
  }
  unsigned lead;
  if (n <= 0xffffffff) {  // the usual few digits: 32-bit steps
    lead = put_low_digits(o, std::uint32_t(n), d);
  } else {
    lead = unsigned(put_low_digits(o, n, d));
  }
  *--o = '.';
  *--o = char('0' + lead);
  if (neg) *--o = '-';
  return true;
}

// Short fields, the usual ones of spectrum records (f10.3, 1pe14.3): at most
// nine significant digits, so the digits are made in 32 bits, and a width
// that the field's form alone shows to be enough, so the text goes straight
// in. A value they do not take (zero in an e field, not finite, below the
// normal range, too large for the field or the tables, next to a tie even in
// extended precision) goes the general quick way above.

// e fields under scale factor 1 with d <= 8 and room for the sign.
constexpr bool short_e_field(int w, int d, int k) {
  return k == 1 && d >= 0 && d <= 8 && w >= d + 7;
}

// f fields with d <= 9 and room for "-0." and the decimals, at most 20 wide,
// under a scale factor the table covers.
constexpr bool short_f_field(int w, int d, int k) {
  return d >= 0 && d <= 9 && w >= d + 3 && w <= 20 && k + d >= -22 && k + d <= 22;
}

// "E+dd" or "E-dd" of the exponents -99 to 99 at kExponent[x + 99].
struct ExponentTexts {
  char c[199][4];
  constexpr ExponentTexts() : c() {
    for (int x = -99; x <= 99; ++x) {
      const int ax = x < 0 ? -x : x;
      char* t = c[x + 99];
      t[0] = 'E';
      t[1] = x < 0 ? '-' : '+';
      t[2] = char('0' + ax / 10);
      t[3] = char('0' + ax % 10);
    }
  }
};
constexpr ExponentTexts kExponent;

// ".ddd" of 0 to 999 at kThree[i]: the three decimals of the most common
// fields whole.
struct ThreeDecimals {
  char c[1000][4];
  constexpr ThreeDecimals() : c() {
    for (int i = 0; i < 1000; ++i) {
      c[i][0] = '.';
      c[i][1] = char('0' + i / 100);
      c[i][2] = char('0' + i / 10 % 10);
      c[i][3] = char('0' + i % 10);
    }
  }
};
constexpr ThreeDecimals kThree;

// The short way of an e field (short_e_field) into a blank field; d is D
// when D is not -1 (the common fields made for their d alone).
template <int D = -1>
inline bool short_e(char* p, double v, int w, int runtime_d) {
  const int d = D >= 0 ? D : runtime_d;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude - kSmallestNormalBits >= kInfinityBits - kSmallestNormalBits) return false;
  const double a = std::bit_cast<double>(magnitude);
  // The exponent as decimal_exponent has it, the value scaled to it both ways
  // meanwhile.
  const int x0 = ((int(magnitude >> 52) - 1023) * 78913) >> 18;
  const int s0 = d - x0;
  if (unsigned(x0 + 23) > 44u || unsigned(s0 + 21) > 43u) return false;
  const double y0 = a * kScale.p[s0 + 22], y1 = a * kScale.p[s0 + 21];
  const bool up = a > kScale.p[x0 + 23];
  const int x = x0 + int(up);  // the printed exponent, before a carry, or one less
  // rounded as in scaled_round; y is below 10^10
  const double y = up ? y1 : y0;
  const double t = y + 0x1p52;
  const double off = std::fabs(y - (t - 0x1p52));
  std::uint64_t n = std::bit_cast<std::uint64_t>(t) & ((std::uint64_t(1) << 52) - 1);
  // next to a tie, a closer look before the exact way
  if (!(0.5 - off > y * 0x1p-50) && !scaled_round_near_tie(a, d - x, n)) return false;
  int carry = 0;
  if (n - kTen[d] >= 9 * kTen[d]) {
    if (n != kTen[d + 1]) return false;  // the exponent was off by one
    n = kTen[d];                         // rounding carried into one more digit
    carry = 1;
  }
  char* o = p + w - 4;
  std::memcpy(o, kExponent.c[x + carry + 99], 4);  // the scale's range keeps x within -22 to 31
  const bool neg = bits >> 63;
  if (d == 3) {
    const auto m = std::uint32_t(n);
    const std::uint32_t lead = m / 1000;
    std::memcpy(o - 4, kThree.c[m - lead * 1000], 4);
    o[-5] = char('0' + lead);
    o[-6] = neg ? '-' : ' ';  // the field has room for the sign
    return true;
  }
  const std::uint32_t lead = put_low_digits(o, std::uint32_t(n), d);
  *--o = '.';
  *--o = char('0' + lead);
  if (neg) *--o = '-';
  return true;
}

// The short way of an f field (short_f_field) into a blank field; d is D
// when D is not -1.
template <int D = -1>
inline bool short_f(char* p, double v, int w, int runtime_d, int k) {
  const int d = D >= 0 ? D : runtime_d;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude >= kInfinityBits) return false;
  // zero stays zero whatever the scale
  const double a = std::bit_cast<double>(magnitude);
  const double y = a * kScale.p[k + d + 22];
  if (!(y < 0x1p51)) return false;
  const double t = y + 0x1p52;
  const double off = std::fabs(y - (t - 0x1p52));
  std::uint64_t n = std::bit_cast<std::uint64_t>(t) & ((std::uint64_t(1) << 52) - 1);
  // next to a tie, a closer look before the exact way
  if (!(0.5 - off > y * 0x1p-50) && !scaled_round_near_tie(a, k + d, n)) return false;
  // the digits and the sign fit: all but the point and the sign are digits
  const bool neg = bits >> 63;
  if (n >= kTen[w - 1 - int(neg)] || n > 0xffffffff) return false;
  char* o = p + w;
  std::uint32_t whole;
  if (d == 3) {
    whole = std::uint32_t(n) / 1000;
    o -= 4;
    std::memcpy(o, kThree.c[std::uint32_t(n) - whole * 1000], 4);
  } else {
    whole = put_low_digits(o, std::uint32_t(n), d);
    *--o = '.';
  }
  if (whole == 0) {
    *--o = '0';
  } else {
    put_all_digits(o, whole);
  }
  if (neg) *--o = '-';
  return true;
}

// The widest field made aside before it is appended; wider ones (no
// literal of the program has them) go the exact way.
constexpr int kQuickWidth = 64;

}  // namespace

void put_f(std::string& out, double v, int w, int d, int k) {
  char field[kQuickWidth];
  if (w > 0 && w <= kQuickWidth) {
    std::memset(field, ' ', std::size_t(w));
    if ((short_f_field(w, d, k) && short_f(field, v, w, d, k)) || fast_f(field, v, w, d, k)) {
      out.append(field, std::size_t(w));
      return;
    }
  }
  put_f_exact(out, v, w, d, k);
}

void put_e(std::string& out, double v, int w, int d, int k) {
  char field[kQuickWidth];
  if (w > 0 && w <= kQuickWidth && k == 1) {
    std::memset(field, ' ', std::size_t(w));
    if ((short_e_field(w, d, k) && short_e(field, v, w, d)) || fast_e(field, v, w, d)) {
      out.append(field, std::size_t(w));
      return;
    }
  }
  put_e_exact(out, v, w, d, k);
}

void put_i(std::string& out, std::int32_t v, int w) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  const int n = int(r.ptr - buf);
  if (n > w) {
    out.append(std::size_t(w > 0 ? w : 0), '*');
    return;
  }
  out.append(std::size_t(w - n), ' ');
  out.append(buf, std::size_t(n));
}

RealField real_field(bool e, int w, int d, int k) {
  using Kind = RealField::Kind;
  Kind kind = Kind::general;
  if (e ? short_e_field(w, d, k) : short_f_field(w, d, k)) {
    kind = d != 3 ? (e ? Kind::short_e : Kind::short_f) : (e ? Kind::short_e3 : Kind::short_f3);
  }
  return RealField{e, w, d, k, kind};
}

void put_real_fields(char* p, std::span<const double> v, std::span<const RealField> fields) {
  using Kind = RealField::Kind;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const RealField& f = fields[i];
    const double x = v[i];
    bool quick = false;
    switch (f.kind) {
      case Kind::short_e3: quick = short_e<3>(p, x, f.w, 3); break;
      case Kind::short_f3: quick = short_f<3>(p, x, f.w, 3, f.k); break;
      case Kind::short_e: quick = short_e(p, x, f.w, f.d); break;
      case Kind::short_f: quick = short_f(p, x, f.w, f.d, f.k); break;
      case Kind::general: break;
    }
    if (!quick) quick = f.e ? f.k == 1 && fast_e(p, x, f.w, f.d) : fast_f(p, x, f.w, f.d, f.k);
    if (!quick) {
      thread_local std::string field;
      field.clear();
      if (f.e) {
        put_e_exact(field, x, f.w, f.d, f.k);
      } else {
        put_f_exact(field, x, f.w, f.d, f.k);
      }
      if (field.size() != std::size_t(f.w))
        runtime_error("formatted write", "field of the wrong width");
      std::memcpy(p, field.data(), field.size());
    }
    p += f.w;
  }
}

}  // namespace voxa::rec
