// The variable and constant entries of "input_voxa": symbols, values,
// bounds and scan requests into the fit parameter tables.
#include "input/entries.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "input/entry_line.hpp"
#include "tables/voxa_data.hpp"

namespace voxa::entries {

namespace {

void read_variable(const std::string& line, std::int32_t i, std::int32_t r) {
  rec::ListReader rd(fields_from(line, 9));
  if (!take(rd, vd.varsymbol(i))) rec::out("(2a)"_fmt, "Error Reading ", line);
  vd.ivc(r) = i;
  vd.gensymb(r) = " " + vd.varsymbol(i);
}

void read_constant(const std::string& line, std::int32_t c, std::int32_t r) {
  rec::ListReader rd(fields_from(line, 9));
  double value = vd.constval(c, 1);
  if (!(take(rd, vd.constsymb(c)) && take(rd, value))) {
    rec::out("(2a)"_fmt, "Error Reading ", line);
  }
  vd.constval(c, 1) = value;
  // The values proper stand from column 15 on, so that a symbol of up to
  // four characters and the blanks after it are never taken for a value.
  rec::ListReader values(fields_from(line, 15));
  for (int k = 1; k <= 5; ++k) {
    if (!take(values, vd.constval(c, k))) break;
  }
  vd.gensymb(r) = "_" + vd.constsymb(c);
  for (int k = 1; k <= 5; ++k) vd.genval(r, k) = vd.constval(c, k);
  vd.ivc(r) = -c;
}

// Whole number nearest to -start (halves away from zero) as the number of
// scan intervals. A count that does not fit the integer tables is held at
// their largest value. A count that rounds to 0 scans the one point: the
// variable is not stepped and keeps its start value (the step shown is the
// range over 0).
std::int32_t scan_intervals(double start) {
  constexpr double top = double(std::numeric_limits<std::int32_t>::max() - 1);
  const double n = std::round(-start);
  if (!(n >= 1.0)) return 0;
  if (n > top) return std::int32_t(top);
  return std::int32_t(n);
}

[[noreturn]] void bad_variable_entry(const std::string& line, rec::Status st) {
  std::string cause = st == rec::Status::eof ? "variable entry ends before its six fields: "
                                             : "variable entry has a malformed number: ";
  cause.append(rec::trim_right(line));
  runtime_error("input_voxa", cause);
}

// Start value, bounds and scan request of free variable q from its entry.
// Returns true when a bound error was found.
bool read_free_variable(const std::string& line, std::int32_t i, std::int32_t q) {
  vd.iuse(q) = 0;

  std::string word(8, ' ');
  const rec::Status st = rec::read_list(fields_from(line, 9), word, vd.p(q, 1), vd.pmin(q),
                                        vd.pminb(q), vd.pmax(q), vd.pmaxb(q));
  if (st != rec::Status::ok) bad_variable_entry(line, st);
  rec::out("(2a,5f10.3,i4)"_fmt, "variable ", vd.varsymbol(i), vd.p(q, 1), vd.pmin(q), vd.pminb(q),
           vd.pmax(q), vd.pmaxb(q), q);

  // A scan is asked for by a negative whole number as the start value: the
  // start-value word must read as an integer.
  std::string start_word(8, ' ');
  const rec::Status st2 = rec::read_list(fields_from(line, 9), word, start_word);
  if (st2 != rec::Status::ok) bad_variable_entry(line, st2);
  std::int32_t n = 1;
  if (rec::read_i8(start_word, n) != rec::Status::ok) n = 1;

  if (n < 0) {
    vd.iuse(q) = scan_intervals(vd.p(q, 1));
    rec::out("(a,i3,a,f7.3,a,f9.3,a,f9.3,a)"_fmt, "this variable will be scanned in",
             vd.iuse(q) + 1, "  steps of", (vd.pmax(q) - vd.pmin(q)) / vd.iuse(q), " from",
             vd.pmin(q), "  to", vd.pmax(q));
    vd.scan = 1;
    return false;
  }

  bool bound_error = false;
  if (vd.p(q, 1) < vd.pmin(q)) rec::out("(a)"_fmt, "Warning p_initial < p_min");
  if (vd.pmin(q) < vd.pminb(q)) {
    rec::out("(a)"_fmt, "Error p_min < p_minb");
    bound_error = true;
  }
  if (vd.p(q, 1) > vd.pmax(q)) rec::out("(a)"_fmt, "Warning p_initial > pmax");
  if (vd.pmax(q) > vd.pmaxb(q)) {
    rec::out("(a)"_fmt, "Error p_max > p_maxb");
    bound_error = true;
  }
  return bound_error;
}

}  // namespace

void first_reading(rec::LineFile& in) {
  std::int32_t i = 0, c = 0, r = 0;
  while (i + c < vd.ndimv) {
    const std::string line = in.read_a(80);
    switch (line_kind(line)) {
      case LineKind::variable:
        ++i;
        ++r;
        read_variable(line, i, r);
        break;
      case LineKind::constant:
        ++c;
        ++r;
        read_constant(line, c, r);
        break;
      default: break;
    }
  }
}

void check_unique() {
  bool repeated = false;
  for (int i = 1; i <= vd.ndim0; ++i) {
    for (int n = 1; n < i; ++n) {
      if (vd.varsymbol(n) == vd.varsymbol(i)) {
        rec::out("(3a)"_fmt, "Error variable ", vd.varsymbol(i), " was specified more than once");
        repeated = true;
      }
    }
  }
  if (repeated) stop("Error varsymbol");

  for (int c = 1; c <= vd.ndimc; ++c) {
    for (int n = 1; n <= vd.ndim0; ++n) {
      if (vd.constsymb(c) == vd.varsymbol(n)) {
        rec::out("(3a)"_fmt, "Error constant ", vd.constsymb(c), " was specified as variable too");
        repeated = true;
      }
    }
    for (int n = 1; n < c; ++n) {
      if (vd.constsymb(c) == vd.constsymb(n)) {
        rec::out("(3a)"_fmt, "Error constant ", vd.constsymb(c), " was specified more than once");
        repeated = true;
      }
    }
  }
  if (repeated) stop("Error constsymb");
  rec::out("(a)"_fmt);
}

void free_variables() {
  vd.ndim = 0;
  for (int i = 1; i <= vd.ndim0; ++i) {
    vd.ivar(i) = 0;
    if (vd.iuse(i) > 0) {
      ++vd.ndim;
      vd.iuse(i) = vd.ndim;
      vd.ivar(vd.ndim) = i;
    }
  }

  // In place: row ndimvc is never past row r, so no row is overwritten
  // before it has been read.
  vd.ndimvc = 0;
  for (int r = 1; r <= vd.ndimv; ++r) {
    const std::int32_t v = vd.ivc(r);
    if (v > 0 && vd.iuse(v) > 0) {
      ++vd.ndimvc;
      vd.ivc(vd.ndimvc) = vd.iuse(v);
      vd.jvc(vd.iuse(v)) = vd.ndimvc;
      vd.gensymb(vd.ndimvc) = vd.gensymb(r);
    } else if (v < 0 && vd.juse(-v) > 0) {
      ++vd.ndimvc;
      vd.ivc(vd.ndimvc) = v;
      vd.gensymb(vd.ndimvc) = vd.gensymb(r);
      for (int k = 1; k <= 5; ++k) vd.genval(vd.ndimvc, k) = vd.genval(r, k);
    }
  }

  vd.ndi1 = vd.ndim + 1;
  rec::list_out("ck_ndim", vd.ndim0, vd.ndim, vd.ndi1);
}

void size_simplex() {
  // With no free variable the single element of p is the empty parameter
  // vector of the all-constant run.
  const int rows = vd.ndim > 0 ? vd.ndim : 1;
  vd.p = Mat<double>(rows, vd.ndi1);
  vd.pmin = Vec<double>(rows);
  vd.pminb = Vec<double>(rows);
  vd.pmax = Vec<double>(rows);
  vd.pmaxb = Vec<double>(rows);
}

bool second_reading(rec::LineFile& in) {
  bool bound_error = false;
  std::int32_t i = 0, echoed = 0;
  vd.scan = 0;
  while (i < vd.ndim0) {
    const std::string line = in.read_a(80);
    switch (line_kind(line)) {
      case LineKind::constant:
        rec::out("(a)"_fmt, std::string_view(line).substr(0, 63));
        ++echoed;
        break;
      case LineKind::variable: {
        ++i;
        const std::int32_t q = vd.iuse(i);
        if (q != 0 && read_free_variable(line, i, q)) bound_error = true;
        break;
      }
      default: break;
    }
  }
  while (echoed < vd.ndimc) {
    const std::string line = in.read_a(80);
    if (line_kind(line) != LineKind::constant) continue;
    rec::out("(a)"_fmt, std::string_view(line).substr(0, 70));
    ++echoed;
  }
  return bound_error;
}

void verdict(bool bound_error) {
  if (bound_error) {
    rec::out("(a)"_fmt, "Error condition found, stop");
    stop("Error");
  }
  rec::out("(a)"_fmt);
}

}  // namespace voxa::entries
