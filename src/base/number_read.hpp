#pragma once
// The reading of numbers: the text of a real or an integer item of a
// free-format read made into its value.
//
// A real is, in this order:
//   - an optional sign;
//   - digits with at most one decimal point among them, at least one digit
//     (1, 1., .5);
//   - an optional exponent: the letter e, d or q (either case) or a sign
//     alone (2.5-3), then an optional sign and at least one digit. The q of
//     quadruple-precision numbers is taken beside e and d, so that a result
//     written by a program working in that precision reads too; its value is
//     rounded to a double like any other.
// or an optional sign and the word Inf, Infinity or NaN in any case, NaN
// optionally followed by a parenthesised payload, NaN(...), which is
// ignored. The value is the correctly rounded double of the text. A value
// beyond the largest double reads as an infinity, one too small for the
// smallest (subnormal) double as zero, of the number's sign.
//
// One corner: a mantissa of more than 100 characters (a long run of zeros,
// or more digits than any program writes) is cut after its 100th character,
// its further decimals dropped unread and a further digit before the point
// making the text no real; unless the quick conversion (read_real) takes
// the whole text, which it does for one of at most 19 significant digits
// without a q exponent whose value its tables reach.
//
// An integer is an optional sign and digits, within 32 bits.
//
// One scanner reads this grammar for every route: passing over a real,
// reading it the quick way, and the general conversion. The scanner and the
// quick routes are inline below: the reader of a record takes its numbers
// without a call.
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace voxa::rec {

// The real at p (up to end), its value not made: where it ends, when the
// text at p is a real (by the grammar above) of at most 64 characters after
// its sign, which always reads; nullptr for anything else. The caller sees
// to what follows it.
inline const char* pass_real(const char* p, const char* end);

// The real at p read the quick way: where it ends, with v set, for the
// common real (up to 19 significant digits, or short enough for the
// correctly rounded conversion of its text as it stands); nullptr, with v
// unchanged, for any other text, which convert_real then reads or refuses.
// The caller sees to what follows it.
inline const char* read_real(const char* p, const char* end, double& v);

// The whole text t as a real; false (v unchanged) when it is none.
bool convert_real(std::string_view t, double& v);

// The whole text t as an integer; false (v unchanged) when it is none.
bool convert_int(std::string_view t, std::int32_t& v);

// ---------------------------------------------------------------------------
// The scanner and the quick routes

namespace number_read_detail {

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
// table (kPow10[kPowRange + q]) is worked out when the program is compiled
// (number_read.cpp), in whole numbers of 32-bit limbs, so that every entry
// follows from its definition.
constexpr int kPowRange = 80;
struct Pow10 {
  std::uint64_t hi = 0, lo = 0;  // T
  int b = 0;
};
extern const std::array<Pow10, 2 * kPowRange + 1> kPow10;

// m x 10^e10 correctly rounded to double, for a whole m > 0 and |e10| up to
// kPowRange. m, shifted up to fill 64 bits (w), times the table's T gives
// the value to 192 bits, short of the exact product by less than w < 2^64:
// at most a carry out of the lowest of the three words. Unless that carry
// could reach the top word (the middle word all ones) or the bits below the
// double's 53 in the top word are exactly a half (the rest then decides),
// the top word alone says how the value rounds; false in those rare cases,
// and the caller takes the general route.
inline bool scaled_real(std::uint64_t m, int e10, double& v) {
  if (m == 0 || e10 < -kPowRange || e10 > kPowRange) return false;
  const Pow10& t = kPow10[kPowRange + e10];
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
  // a blank, the usual end of a number, is told from an exponent at once
  if (p < end && (*p > ' ')) {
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
inline bool quick_value(const RealText& r, double& v) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // q is left to the general route, which cuts a long mantissa (see the
  // header)
  if (r.long_exponent || r.quad) return false;
  double x = 0;
  const int e10 = r.dexp + r.e;
  if (r.nd <= 19 && r.m <= (std::uint64_t(1) << 53) && e10 >= -22 && e10 <= 22) {
    // both exact doubles: the one operation rounds correctly
    if (r.m != 0) x = e10 < 0 ? double(r.m) / kExact[-e10] : double(r.m) * kExact[e10];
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

}  // namespace number_read_detail

inline const char* pass_real(const char* p, const char* const end) {
  using namespace number_read_detail;
  RealText r;
  if (!scan_real<false>(p, end, r) || r.end - r.mantissa > kShortReal) return nullptr;
  return r.end;
}

inline const char* read_real(const char* p, const char* const end, double& v) {
  using namespace number_read_detail;
  RealText r;
  if (!scan_real<true>(p, end, r) || !quick_value(r, v)) return nullptr;
  return r.end;
}

}  // namespace voxa::rec
