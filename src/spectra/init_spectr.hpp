#pragma once
// Building a spectrum record from its spectrum entry.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "tables/point_entries.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Result-column code of a spectrum type code; `known` tells whether the
// code is one of the table's or taken as any other text.
std::int32_t mskip_of(std::string_view stype, bool* known = nullptr);

// The model mesh around a measured mesh of nt points with step de: `margin`
// points on each side for a broadening of standard deviation `width` (five
// widths, plus one point), and the points in all. `countable` is false when
// the mesh cannot be counted at all (the run then ends for lack of memory).
struct ModelMesh {
  bool countable = true;
  std::int32_t margin = 0;
  std::int64_t points = 0;
};
ModelMesh model_mesh(double width, double de, std::int32_t nt);

// The largest model mesh: the model learns its size from a seven-column
// field of its input.
inline constexpr std::int32_t kMaxModelPoints = 999'999;

// Whether the model input can carry the energy e of the model mesh:
// "spect_emin" and "spect_emax" stand in nine columns with three decimals.
inline bool model_energy_carried(double e) { return e > -9999.9995 && e < 99999.9995; }

// Builds the record from a spectrum entry; goes on reading the fit
// description `in` for the entry's nmod model lines. `points`: the window
// and sigma entries of the spectrum entry.
void init_spectr(Spectr& self, std::int32_t ecol, std::int32_t ncol, std::int32_t nmod,
                 const Vec<double>& fitpar, const std::string& fname, const std::string& stype,
                 rec::LineFile& in, const entry::PointEntries& points = {});

}  // namespace voxa
