// Format literals and the record writer: any literal is either parsed or
// refused with a run-time error; any statement under a parsed literal is
// either written or refused; every number field has its width and, when it
// is not asterisks, reads back as the value rounded to its decimals.
//
// Input: the literal up to the first line feed; then items, each a tag byte
// (character, integer, raw real, real from a table of ties and edges) and
// its bytes. The tag byte's high bit sends the statement to a text buffer of
// 80 characters instead of a collecting sink; the first item byte's bit 6
// makes the statement a free-format write.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/format.hpp"
#include "base/number_write.hpp"
#include "harness.hpp"
#include "targets.hpp"

namespace voxa::fuzz {

namespace {

class Collect final : public rec::Sink {
 public:
  void put(std::string_view records) override { text.append(records); }
  std::string text;
};

bool all_stars(const std::string& s) {
  return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

// Reads back a field written under fW.D or eW.D (a three-digit exponent has
// no letter).
double read_back(const std::string& s) {
  std::string t;
  for (char c : s) {
    if (c != ' ') t += c;
  }
  const std::size_t e = t.find_first_of("+-", 1);
  if (e != std::string::npos && t[e - 1] != 'E') t = t.substr(0, e) + 'E' + t.substr(e);
  return std::strtod(t.c_str(), nullptr);
}

// Number fields on their own, with exact oracles.
void check_numbers(double v, std::int32_t iv, int w, int d) {
  std::string s;
  rec::put_i(s, iv, w);
  const std::string digits = std::to_string(iv);
  if (int(digits.size()) <= w) {
    check(s == std::string(std::size_t(w) - digits.size(), ' ') + digits, "iW field");
  } else {
    check(int(s.size()) == w && all_stars(s), "iW overflow");
  }

  s.clear();
  rec::put_f(s, v, w, d, 0);
  check(int(s.size()) == w, "fW.D width");
  if (std::isfinite(v) && !all_stars(s)) {
    const double back = read_back(s);
    const double tol = 0.5 * std::pow(10.0, -d) * (1 + 1e-9) + std::fabs(v) * 1e-15;
    check(std::fabs(back - v) <= tol, "fW.D value does not read back");
    check(std::signbit(v) == (s.find('-') != std::string::npos), "fW.D sign");
  }
  s.clear();
  rec::put_e(s, v, w, d, 1);
  check(int(s.size()) == w, "1pEW.D width");
  if (std::isfinite(v) && v != 0 && !all_stars(s) && d <= 15) {
    const double back = read_back(s);
    const double tol =
        0.5 * std::pow(10.0, -d) * (1 + 1e-9) * std::fabs(back) + std::fabs(v) * 1e-15;
    check(std::fabs(back - v) <= tol * 10, "1pEW.D value does not read back");
  }
}

}  // namespace

int fuzz_format(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = all.find('\n');
  const std::string_view literal = all.substr(0, nl);
  Bytes in(data + (nl == std::string_view::npos ? size : nl + 1),
           nl == std::string_view::npos ? 0 : size - nl - 1);

  Session session(/*files=*/false);
  guarded([&] {
    const rec::Format f(literal);
    Collect sink;
    rec::TextBuffer buf(80);
    const std::uint8_t first = in.u8();
    rec::Sink& target = (first & 0x80) ? static_cast<rec::Sink&>(buf) : sink;
    const bool free_format = first & 0x40;
    {
      rec::Writer w = free_format ? rec::Writer(target) : rec::Writer(f, target);
      for (int k = 0; k < 64 && !in.empty(); ++k) {
        const std::uint8_t tag = in.u8();
        switch (tag % 4) {
          case 0: w << in.take(in.u8() % 100); break;
          case 1: w << std::int32_t(in.u32()); break;
          case 2: w << in.f64(); break;
          default: w << in.nice(); break;
        }
      }
      w.end();
    }
    if (&target == &buf) check(buf.text().size() == 80, "text buffer length");
  });

  // The number fields alone, for widths and decimals from the input.
  Bytes nums(data, size);
  const int w = 1 + nums.u8() % 40;
  const int d = nums.u8() % 30;
  const std::int32_t iv = std::int32_t(nums.u32());
  check_numbers(nums.nice(), iv, w, d);
  check_numbers(nums.f64(), iv, w, d);
  return 0;
}

}  // namespace voxa::fuzz

#ifdef VOXA_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return voxa::fuzz::fuzz_format(data, size);
}
#endif
