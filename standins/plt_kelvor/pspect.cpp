/*
 * Cuts each line by column into pieces that parse_field rewrites into a form strtod accepts;
 * unreadable text travels as NaN, which only in the energy column drops the line.
 */
#include "pspect.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace plt {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

double strict_number(const std::string& s) {
  if (s.empty()) return kNaN;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it can't use, so "1.5x" is refused here instead of passing
  // as 1.5.
  return (end && *end == '\0') ? v : kNaN;
}

}  // namespace

double parse_field(const std::string& field) {
  std::string s = trim(field);
  if (s.empty() || s.find('*') != std::string::npos) return kNaN;
  if (s.find_first_of("eEdD") == std::string::npos) {
    // An exponent of three digits is written without its letter.
    const std::size_t sign = s.find_first_of("+-", 1);
    // The search starts at 1 to pass over a leading sign: "-1.234-105" becomes "-1.234E-105".
    if (sign != std::string::npos) s = s.substr(0, sign) + "E" + s.substr(sign);
  }
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'E';
  return strict_number(s);
}

std::optional<Spectrum> read_spectrum(const std::string& name) {
  std::ifstream in(name);
  if (!in) return std::nullopt;
  Spectrum sp;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto field = [&](std::size_t from, std::size_t len) {
      // substr throws when from is past the end, so columns missing from a short line become NaN.
      return from < line.size() ? parse_field(line.substr(from, len)) : kNaN;
    };
    const double e = field(0, 10);
    // Skipping before the first push_back keeps the four vectors equally long.
    if (!std::isfinite(e)) continue;
    sp.energy.push_back(e);
    sp.fit.push_back(field(10, 14));
    sp.diff.push_back(field(24, 14));
    sp.measured.push_back(field(38, 14));
  }
  if (in.bad()) return std::nullopt;
  return sp;
}

}  // namespace plt
