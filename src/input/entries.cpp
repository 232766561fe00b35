// The variable and constant entries of "input_voxa": symbols, values,
// bounds and scan requests into the fit parameter tables.
#include "input/entries.hpp"

#include <cstdint>
#include <string>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "tables/fit_entries.hpp"
#include "tables/voxa_data.hpp"

namespace voxa::entries {

namespace {

// A positive ivc marks a row of the combined list as a variable, a negative one as a constant;
// gensymb says the same with a blank or an underscore before the symbol. An unreadable symbol is
// reported without stopping the reading.
void read_variable(const std::string& line, std::int32_t i, std::int32_t r) {
  if (!entry::read_variable_symbol(line, vd.varsymbol(i))) {
    rec::out("(2a)"_fmt, "Error Reading ", line);
  }
  vd.ivc(r) = i;
  vd.gensymb(r) = " " + vd.varsymbol(i);
}

void read_constant(const std::string& line, std::int32_t c, std::int32_t r) {
  entry::Constant e;
  // The entry starts from what the tables hold, so a value the reading leaves alone goes back
  // unchanged.
  e.symbol = vd.constsymb(c);
  for (int k = 1; k <= 5; ++k) e.values[std::size_t(k - 1)] = vd.constval(c, k);
  entry::read_constant(line, e);
  if (!e.read) rec::out("(2a)"_fmt, "Error Reading ", line);
  vd.constsymb(c) = e.symbol;
  for (int k = 1; k <= 5; ++k) vd.constval(c, k) = e.values[std::size_t(k - 1)];
  // A value begun before column 15 is read from its middle ("-0.60" with
  // the sign in column 14 as 0.60, "0.325" from column 13 as 325): the
  // entry as a whole says otherwise, and a fit with the wrong constant
  // would look like a good one.
  if (e.value_misplaced()) {
    rec::out("(3a)"_fmt, "Error constant ", vd.constsymb(c),
             " value must begin in column 15 or later");
    stop("Error-file");
  }
  vd.gensymb(r) = "_" + vd.constsymb(c);
  for (int k = 1; k <= 5; ++k) vd.genval(r, k) = vd.constval(c, k);
  vd.ivc(r) = -c;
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
  // iuse changes its meaning here: iuse(i) held the free number q, and iuse(q) now takes the scan
  // intervals of free variable q, 0 for none. No number still needed is lost, because q is at most
  // i and second_reading has already fetched the number of variable i.
  vd.iuse(q) = 0;

  entry::Variable v;
  const rec::Status st = entry::read_variable(line, v);
  if (st != rec::Status::ok) bad_variable_entry(line, st);
  vd.p(q, 1) = v.start;
  vd.pmin(q) = v.min;
  vd.pminb(q) = v.min_hard;
  vd.pmax(q) = v.max;
  vd.pmaxb(q) = v.max_hard;
  rec::out("(2a,5f10.3,i4)"_fmt, "variable ", vd.varsymbol(i), vd.p(q, 1), vd.pmin(q), vd.pminb(q),
           vd.pmax(q), vd.pmaxb(q), q);

  if (v.scanned()) {
    // n intervals make n + 1 points: bounds 0 and 1 with 4 intervals are announced as 5 steps of
    // 0.25.
    vd.iuse(q) = v.scan_intervals();
    rec::out("(a,i3,a,f7.3,a,f9.3,a,f9.3,a)"_fmt, "this variable will be scanned in",
             vd.iuse(q) + 1, "  steps of", (vd.pmax(q) - vd.pmin(q)) / vd.iuse(q), " from",
             vd.pmin(q), "  to", vd.pmax(q));
    // One scanned variable sets the flag for the whole run. The return skips the bound checks
    // below.
    vd.scan = 1;
    return false;
  }

  // Only a bound outside its hard bound counts as an error; a start value outside pmin to pmax is
  // just a warning.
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
  // ndimv must already hold the number of variable and constant entries, since it alone ends the
  // loop.
  while (i + c < vd.ndimv) {
    const std::string line = in.read_a(80);
    switch (entry::kind(line)) {
      case entry::Kind::variable:
        ++i;
        ++r;
        read_variable(line, i, r);
        break;
      case entry::Kind::constant:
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
    // Comparing with earlier symbols only reports a pair once; a symbol given three times yields
    // three lines.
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

// Turns the reference counts in iuse into free numbers, so all counting must be done before.
// Counts 2, 0, 1 become iuse 1, 0, 2 with ndim 2, and ivar, the way back from free number to
// variable, becomes 1, 3, 0.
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
  // A kept variable row now holds the free number instead of the variable's index, and jvc leads
  // from that number to the row; a constant keeps -c. With variable 2 unused and constant 1 used,
  // ivc 1, 2, -1, 3 becomes 1, -1, 2, and jvc is 1, 3.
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

// Runs after free_variables, which sets ndim and ndi1, and before second_reading, which fills
// column 1 of p and the bounds.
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
    switch (entry::kind(line)) {
      case entry::Kind::constant:
        rec::out("(a)"_fmt, std::string_view(line).substr(0, 63));
        ++echoed;
        break;
      case entry::Kind::variable: {
        ++i;
        const std::int32_t q = vd.iuse(i);
        // q is 0 for an unreferenced variable; its numbers are not read here, so they can cause
        // neither a stop nor a bound error.
        if (q != 0 && read_free_variable(line, i, q)) bound_error = true;
        break;
      }
      default: break;
    }
  }
  // Constants that stand after the last variable entry are echoed here.
  while (echoed < vd.ndimc) {
    const std::string line = in.read_a(80);
    if (entry::kind(line) != entry::Kind::constant) continue;
    rec::out("(a)"_fmt, std::string_view(line).substr(0, 70));
    ++echoed;
  }
  return bound_error;
}

void verdict(bool bound_error) {
  // second_reading goes on past a bound error, so all of them are printed before this stop.
  if (bound_error) {
    rec::out("(a)"_fmt, "Error condition found, stop");
    stop("Error");
  }
  rec::out("(a)"_fmt);
}

}  // namespace voxa::entries
