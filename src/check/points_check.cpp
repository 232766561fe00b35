// The window and sigma entries against the measured files.
#include "check/points_check.hpp"

#include <optional>

#include "base/files.hpp"
#include "spectra/file_read.hpp"
#include "spectra/point_select.hpp"

namespace voxa::check {

namespace {

// Tests the window and sigma entries against the points of the measured files and reports the
// faults as findings. point_entry_faults gathers the faults already recorded in the description,
// then has spectrum_faults open and scan the file of each spectrum that has such an entry.
// check_point_entries turns that list into errors, while check_later_keywords works on the
// description's lines alone.
const std::string kFile = "input_voxa";

// The faults of one spectrum's window and uncertainties.
void spectrum_faults(const SpectrumEntry& s, const entry::PointEntries& p,
                     std::vector<PointFaultAt>& v) {
  if (!p.windowed() && !p.has_sigma()) return;
  const std::string name(rec::trim_right(s.fields.file));
  std::optional<rec::LineFile> file = rec::LineFile::open(name);
  if (!file) return;
  const MeshScan m = scan_mesh(*file, 1);
  // The step below divides by count - 1 and holds for an equidistant mesh only, so other files
  // give no fault here.
  if (!m.first_ok || m.count <= 1 || !m.equidistant()) return;
  // Five points from 1 to 3 have four steps between them, so de is 0.5.
  const double de = (m.e2 - m.e1) / (m.count - 1);
  WindowPoints w{1, m.count};
  if (p.windowed()) {
    w = window_points(m.e1, de, m.count, p.window);
    const std::string fault = window_fault(p.window, w.count, m.e1, m.e2, name);
    if (!fault.empty()) {
      v.push_back({kFile, p.window_line, fault});
      // The sigma column is read over the window's points, so it is not looked at once the window
      // itself is at fault.
      return;
    }
  }
  if (p.has_sigma()) {
    // Points count from 1: without a window, first - 1 is 0 and the whole column is read.
    const SigmaColumn c = read_sigma_column(*file, w.first - 1, w.count, p.sigma_col, p.sigma_line);
    if (!c.fault.empty()) v.push_back({name, c.fault_line, c.fault});
  }
}

}  // namespace

std::vector<PointFaultAt> point_entry_faults(const Description& d) {
  std::vector<PointFaultAt> v;
  for (const entry::PointFault& f : d.point_faults) v.push_back({kFile, f.line, f.text});
  for (std::size_t k = 0; k < d.spectra.size() && k < d.points.size(); ++k) {
    spectrum_faults(d.spectra[k], d.points[k], v);
  }
  return v;
}

void check_point_entries(const Description& d, Findings& f) {
  for (const PointFaultAt& p : point_entry_faults(d)) {
    f.error(p.file, p.line,
            p.text + "; the run stops with \"" + point_fault_line(p.file, p.line, p.text) +
                "\" before it deletes anything");
  }
}

void check_later_keywords(const Description& d, Findings& f) {
  for (std::size_t k = 0; k < d.lines.size(); ++k) {
    for (const std::string_view kw : entry::kLaterKeywords) {
      if (!d.lines[k].starts_with(kw)) continue;
      f.note(kFile, int(k + 1),
             "this line begins with '" + std::string(kw) + "' in column 1 and is read as a " +
                 std::string(kw) +
                 " entry; a voxa without such entries read it as a note: if it is one, begin it "
                 "with a blank or '#'");
      // One note per line is enough, even if a second keyword would match too.
      break;
    }
  }
}

}  // namespace voxa::check
