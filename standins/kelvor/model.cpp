/*
 * Turns statements into a Model and the Model into a spectrum. parse_line is called once per line
 * and builds up the model: features are appended, background and shift add up, scale multiplies,
 * and a repeated mesh statement replaces the earlier value. check_mesh must pass before compute,
 * which relies on a point count of at least 1. Errors travel as texts, an empty one meaning
 * success, and the first one ends the parsing of its line.
 */
#include "model.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace kelvor {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A comma counts as a blank, so "1,,2" is two numbers; the carriage return lets lines with CRLF
// endings pass.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// Reads every number after the keyword. Numbers may stand directly next to
// each other when they fill their columns (9998.999-998.000 is two numbers).
std::string read_numbers(std::string_view rest, std::vector<double>& v) {
  // strtod needs a terminated string, which a string_view does not promise.
  std::string text(rest);
  const char* p = text.c_str();
  for (;;) {
    while (*p != '\0' && is_blank(*p)) ++p;
    if (*p == '\0') return {};
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    // strtod accepts "inf" and "nan" and returns infinity on overflow; the finite test refuses all
    // of these.
    if (end == p || !std::isfinite(x)) {
      // Quotes from where reading stopped to the next blank: for "12abc" the 12 is taken and "abc"
      // is reported.
      const char* q = p;
      while (*q != '\0' && !is_blank(*q)) ++q;
      return "not a number: " + std::string(p, q);
    }
    v.push_back(x);
    p = end;
  }
}

// The bound keeps the later conversion to long in range, even where long has 32 bits.
bool whole(double x) { return x == std::floor(x) && std::fabs(x) < 1e9; }

// Both limits are inclusive. With 3 and 4, two numbers give "peak takes 3 to 4 numbers, found 2".
std::string expect(const std::vector<double>& v, std::size_t lo, std::size_t hi,
                   std::string_view key) {
  if (v.size() >= lo && v.size() <= hi) return {};
  std::string what = std::string(key) + " takes ";
  what += std::to_string(lo);
  if (hi != lo) what += " to " + std::to_string(hi);
  return what + (hi == 1 ? " number" : " numbers") + ", found " + std::to_string(v.size());
}

// The order is position, height, width and an optional dichro; without the last, both
// polarisations get the same share.
std::string feature(const std::vector<double>& v, bool edge, std::string_view key, Model& m) {
  if (auto e = expect(v, 3, 4, key); !e.empty()) return e;
  m.features.push_back(Feature{edge, v[0], v[1], v[2], v.size() == 4 ? v[3] : 0.0});
  return {};
}

// out is written only when the value passes, so a refused count keeps the earlier one.
std::string count(const std::vector<double>& v, std::string_view key, long lo, long& out) {
  if (auto e = expect(v, 1, 1, key); !e.empty()) return e;
  if (!whole(v[0]) || v[0] < double(lo)) {
    return std::string(key) + " needs a whole number of at least " + std::to_string(lo);
  }
  out = long(v[0]);
  return {};
}

// Shape of a feature at energy e, between 0 and 1. A Lorentzian line of full
// width at half maximum |width|; an arctangent edge rising from 1/4 to 3/4
// over |width|. A width of 0 gives no line and a sharp edge.
double shape(const Feature& f, double e0, double e) {
  // Half the width: for a width of 2, g is 1, and at x = 1 the line gives 1/2 and the edge 0.5 +
  // 0.25 = 0.75.
  const double g = std::fabs(f.width) / 2;
  const double x = e - e0;
  if (f.edge) {
    // At the exact position the sharp edge gives 0.5, the same value as the arctangent there.
    if (g == 0) return x > 0 ? 1.0 : (x < 0 ? 0.0 : 0.5);
    return 0.5 + std::atan(x / g) / kPi;
  }
  if (g == 0) return 0.0;
  return g * g / (x * x + g * g);
}

}  // namespace

std::string parse_line(std::string_view line, Model& m) {
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::size_t b = 0;
  while (b < line.size() && is_blank(line[b])) ++b;
  std::size_t e = b;
  while (e < line.size() && !is_blank(line[e])) ++e;
  const std::string_view key = line.substr(b, e - b);
  if (key.empty()) return {};

  std::vector<double> v;
  // Numbers are read before the keyword is looked up, so a bad number is reported even after an
  // unknown keyword.
  if (auto err = read_numbers(line.substr(e), v); !err.empty()) return err;

  if (key == "peak") return feature(v, false, key, m);
  if (key == "edge") return feature(v, true, key, m);
  if (key == "background") {
    if (auto err = expect(v, 1, 2, key); !err.empty()) return err;
    m.level += v[0];
    if (v.size() == 2) m.slope += v[1];
    return {};
  }
  if (key == "shift") {
    if (auto err = expect(v, 1, 1, key); !err.empty()) return err;
    m.shift += v[0];
    return {};
  }
  if (key == "scale") {
    if (auto err = expect(v, 1, 1, key); !err.empty()) return err;
    m.scale *= v[0];
    return {};
  }
  if (key == "spect_emin" || key == "spect_emax") {
    if (auto err = expect(v, 1, 1, key); !err.empty()) return err;
    (key == "spect_emin" ? m.emin : m.emax) = v[0];
    (key == "spect_emin" ? m.have_emin : m.have_emax) = true;
    return {};
  }
  if (key == "spect_numpts") {
    m.have_numpts = true;
    return count(v, key, 1, m.numpts);
  }
  if (key == "GSanalyze") {
    if (auto err = expect(v, 0, 0, key); !err.empty()) return err;
    m.analyze = true;
    return {};
  }
  if (key == "QNprint") return count(v, key, 0, m.qnprint);
  return "unknown statement " + std::string(key);
}

std::string check_mesh(const Model& m) {
  if (!m.have_emin) return "spect_emin missing";
  if (!m.have_emax) return "spect_emax missing";
  if (!m.have_numpts) return "spect_numpts missing";
  if (m.numpts > 1000000) return "spect_numpts above 1000000";
  return {};
}

std::vector<Point> compute(const Model& m) {
  std::vector<Point> pts(std::size_t(m.numpts));
  // A single point gets step 0 instead of a division by zero. From 700 to 720 with 21 points the
  // step is 20 / 20 = 1.
  const double step = m.numpts > 1 ? (m.emax - m.emin) / double(m.numpts - 1) : 0.0;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    // Computed from the index rather than by repeated addition, so rounding errors do not build up
    // along the mesh.
    const double e = m.emin + double(k) * step;
    const double bg = m.level + m.slope * (e - m.emin);
    double mu1 = bg, mu2 = bg;
    for (const Feature& f : m.features) {
      const double s = f.height * shape(f, f.e0 + m.shift, e);
      // With s = 10 and dichro 0.2 the polarisations gain 12 and 8: their difference is 4 and
      // their mean stays 10.
      mu1 += (1 + f.dichro) * s;
      mu2 += (1 - f.dichro) * s;
    }
    // Applied after the sum, so the background is scaled along with the features.
    mu1 *= m.scale;
    mu2 *= m.scale;
    pts[k] = Point{e, {mu1, mu2, mu1 - mu2, mu1 + mu2, (mu1 + mu2) / 2}};
  }
  return pts;
}

}  // namespace kelvor
