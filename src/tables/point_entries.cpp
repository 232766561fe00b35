// The window and sigma entries: their fields, and which spectrum entry each
// belongs to.
#include "tables/point_entries.hpp"

#include <cmath>

#include "base/listread.hpp"
#include "tables/fit_entries.hpp"

namespace voxa::entry {

namespace {

// One more than the length of the keyword, so a renamed keyword needs its number changed with it.
constexpr std::size_t kWindowFields = 7;  // after "window"
constexpr std::size_t kSigmaFields = 6;   // after "sigma"

std::string no(int line) { return std::to_string(line); }

}  // namespace

// Only the prefix is compared, so a longer word such as "windows" also counts as a window entry.
PointKind point_kind(std::string_view line) {
  if (line.starts_with("window")) return PointKind::window;
  if (line.starts_with("sigma")) return PointKind::sigma;
  return PointKind::none;
}

// Works on a local copy and writes w only after both energies pass, so a refused line leaves the
// caller's window as it was.
bool read_window(std::string_view line, Window& w) {
  rec::ListReader r(from_column(line.substr(0, std::min(line.size(), kLine)), kWindowFields));
  // an empty field (",,") leaves a value as it was: not a number, so that
  // it is refused rather than taken as 0
  Window v{std::nan(""), std::nan("")};
  if (r(v.emin) != rec::Status::ok || r(v.emax) != rec::Status::ok) return false;
  // Catches the preset NaN of an empty field, and an infinite value as well.
  if (!std::isfinite(v.emin) || !std::isfinite(v.emax)) return false;
  w = v;
  return true;
}

// Any whole number that can be read is stored, 0 and negatives included; the lower limit of 1 is
// checked by collect_point_entries.
bool read_sigma(std::string_view line, std::int32_t& col) {
  rec::ListReader r(from_column(line.substr(0, std::min(line.size(), kLine)), kSigmaFields));
  std::int32_t c = 0;  // an empty field leaves 0, which is refused
  if (r(c) != rec::Status::ok) return false;
  col = c;
  return true;
}

// Makes one pass with the last element of v as the current spectrum. Each counted spectrum entry
// adds an element even when no point entry follows, so the index in the result matches the
// position of the spectrum entry.
std::vector<PointEntries> collect_point_entries(const std::vector<std::string>& lines,
                                                std::vector<PointFault>& faults,
                                                std::size_t max_spectra) {
  std::vector<PointEntries> v;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    const int number = int(k + 1);
    if (kind(line) == Kind::spectrum) {
      // Stops the whole pass, so entries under the surplus spectrum are neither collected nor
      // reported as faults.
      if (v.size() == max_spectra) break;
      v.emplace_back();
      continue;
    }
    const PointKind pk = point_kind(line);
    if (pk == PointKind::none) continue;
    const char* what = pk == PointKind::window ? "window" : "sigma";
    if (v.empty()) {
      faults.push_back({number, std::string("this ") + what +
                                    " entry stands before any spectrum entry; it belongs under "
                                    "the spectrum entry whose points it concerns"});
      continue;
    }
    PointEntries& e = v.back();
    if (pk == PointKind::window) {
      // The test for a second entry comes before reading, because read_window would overwrite the
      // values already accepted.
      if (e.windowed()) {
        faults.push_back({number,
                          "a second window entry for the spectrum entry above (the "
                          "first on line " +
                              no(e.window_line) + "); keep one"});
      } else if (!read_window(line, e.window)) {
        faults.push_back({number,
                          "the two energies of this window entry cannot be read; write "
                          "it as: window  700.0  720.0"});
      } else if (!(e.window.emin < e.window.emax)) {
        faults.push_back({number,
                          "the window's first energy must lie below its second; write "
                          "it as: window  EMIN  EMAX"});
      } else {
        // Set only after every check. A refused entry leaves it 0, so windowed() stays false and a
        // later correct entry is still taken as the first.
        e.window_line = number;
      }
    } else {
      if (e.has_sigma()) {
        faults.push_back({number,
                          "a second sigma entry for the spectrum entry above (the first "
                          "on line " +
                              no(e.sigma_line) + "); keep one"});
      } else if (!read_sigma(line, e.sigma_col) || e.sigma_col < 1) {
        faults.push_back({number,
                          "the column of this sigma entry cannot be read as a column "
                          "number (1 or more); write it as: sigma  3"});
      } else {
        e.sigma_line = number;
      }
    }
  }
  return v;
}

}  // namespace voxa::entry
