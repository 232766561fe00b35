// The exact route of writing a real: 23 correctly rounded digits, rounded
// again to the field.
#include "base/number_exact.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace voxa::rec {

namespace {

void fill(std::string& out, int n, char c) { out.append(std::size_t(n > 0 ? n : 0), c); }

// Texts for values that are not finite; asterisks when the width is too
// small.
void put_nonfinite(std::string& out, double v, int w) {
  const char* t;
  if (std::isnan(v)) {
    t = "NaN";
  } else if (std::signbit(v)) {
    t = w >= 9 ? "-Infinity" : "-Inf";
  } else {
    t = w >= 8 ? "Infinity" : "Inf";
  }
  const int n = int(std::strlen(t));
  if (n > w) {
    fill(out, w, '*');
  } else {
    fill(out, w - n, ' ');
    out.append(t);
  }
}

// The magnitude of v as 23 significant decimal digits, correctly rounded:
// v = 0.d[0]d[1]...d[22] x 10^(exp). Zero gives all zero digits, exp 0.
struct Digits {
  char d[24];
  int exp;
};

void to_digits(double v, Digits& g) {
  v = std::fabs(v);
  if (v == 0) {
    std::memset(g.d, '0', 23);
    g.exp = 0;
    return;
  }
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 22);
  // buf: d.ddddddddddddddddddddde[+-]xx[x]
  g.d[0] = buf[0];
  std::memcpy(g.d + 1, buf + 2, 22);
  const char* e = buf + 24;  // after 'e'
  int x = 0;
  const bool neg = *++e == '-';
  for (++e; e < r.ptr; ++e) x = x * 10 + (*e - '0');
  g.exp = (neg ? -x : x) + 1;
}

// Rounds to n significant digits with halves away from zero; a carry out of
// the first digit raises the exponent. n may be 0 (then the result is either
// all zeros or a single 1 one place up) or negative (all zeros).
void round_digits(Digits& g, int n) {
  if (n >= 23) return;
  if (n < 0) {
    std::memset(g.d, '0', 23);
    return;
  }
  const bool up = g.d[n] >= '5';
  std::memset(g.d + n, '0', std::size_t(23 - n));
  if (!up) return;
  int i = n - 1;
  while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
  if (i >= 0) {
    ++g.d[i];
  } else {
    // 99..9 became 100..0: one more integer digit
    g.d[0] = '1';
    ++g.exp;
  }
}

}  // namespace

void put_f_exact(std::string& out, double v, int w, int d, int k) {
  if (!std::isfinite(v)) {
    put_nonfinite(out, v, w);
    return;
  }
  Digits g;
  // Keep the integer digits and d decimals (of the value times 10^k).
  to_digits(v, g);
  if (v != 0) g.exp += k;
  round_digits(g, g.exp + d);
  // a field wider than any literal of the program uses gets a buffer of its own
  char small[400];
  std::string big;
  char* buf = small;
  if (d + 340 > int(sizeof small)) {
    big.resize(std::size_t(d) + 340);
    buf = big.data();
  }
  int n = 0;
  if (std::signbit(v)) buf[n++] = '-';
  const int ilen = g.exp > 0 ? g.exp : 0;  // integer digits
  auto digit = [&](int i) { return (i >= 0 && i < 23) ? g.d[i] : '0'; };
  bool zero_int = ilen == 0;
  const int width_needed = n + (zero_int ? 1 : ilen) + 1 + d;
  if (zero_int && width_needed > w && width_needed - 1 <= w) {
    zero_int = false;  // the leading zero alone does not fit: drop it
  } else if (zero_int) {
    buf[n++] = '0';
  }
  if (n + ilen + 1 + d > w || ilen > 330) {
    fill(out, w, '*');
    return;
  }
  for (int i = 0; i < ilen; ++i) buf[n++] = digit(i);
  buf[n++] = '.';
  // decimals: digit index of the first decimal is ilen when exp >= 0,
  // otherwise the decimals begin with -exp zeros.
  for (int j = 0; j < d; ++j) buf[n++] = digit(g.exp + j);
  fill(out, w - n, ' ');
  out.append(buf, std::size_t(n));
}

void put_e_exact(std::string& out, double v, int w, int d, int k) {
  if (!std::isfinite(v)) {
    put_nonfinite(out, v, w);
    return;
  }
  Digits g;
  const int sig = k > 0 ? d + 1 : d + k;
  to_digits(v, g);
  round_digits(g, sig);
  const int x = v == 0 ? 0 : g.exp - k;  // printed exponent
  const int ax = x < 0 ? -x : x;
  if (ax > 999) {  // no room for the exponent
    fill(out, w, '*');
    return;
  }
  // a field wider than any literal of the program uses gets a buffer of its own
  char small[64];
  std::string big;
  char* buf = small;
  const int need = 8 + (k > 0 ? k : -k) + (sig > 0 ? sig : 0);
  if (need > int(sizeof small)) {
    big.resize(std::size_t(need));
    buf = big.data();
  }
  auto digit = [&](int i) { return (i >= 0 && i < 23) ? g.d[i] : '0'; };
  int n = 0;
  if (std::signbit(v)) buf[n++] = '-';
  if (k > 0) {
    for (int i = 0; i < k; ++i) buf[n++] = digit(i);
    buf[n++] = '.';
    for (int i = k; i < sig; ++i) buf[n++] = digit(i);
  } else {
    buf[n++] = '0';
    buf[n++] = '.';
    for (int i = 0; i < -k; ++i) buf[n++] = '0';
    for (int i = 0; i < sig; ++i) buf[n++] = digit(i);
  }
  if (ax <= 99) {
    buf[n++] = 'E';
    buf[n++] = x < 0 ? '-' : '+';
    buf[n++] = char('0' + ax / 10);
    buf[n++] = char('0' + ax % 10);
  } else {
    buf[n++] = x < 0 ? '-' : '+';
    buf[n++] = char('0' + ax / 100);
    buf[n++] = char('0' + ax / 10 % 10);
    buf[n++] = char('0' + ax % 10);
  }
  if (n > w && k <= 0 && buf[std::signbit(v) ? 1 : 0] == '0') {
    // drop the optional leading zero when only it does not fit
    const int z = std::signbit(v) ? 1 : 0;
    std::memmove(buf + z, buf + z + 1, std::size_t(n - z - 1));
    --n;
  }
  if (n > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - n, ' ');
  out.append(buf, std::size_t(n));
}

}  // namespace voxa::rec
