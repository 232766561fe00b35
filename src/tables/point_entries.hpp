#pragma once
// The entries after a spectrum entry that say which of its measured points
// are compared and how well each is known: `window EMIN EMAX` and
// `sigma COL`. Like the model entries they belong to the spectrum entry
// above them. Decoders, and the collection of them per spectrum entry with
// the line each stands on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace voxa::entry {

enum class PointKind { none, window, sigma };

// The kind of a line, by its first characters alone (case included, from
// column 1), as for the other entries.
PointKind point_kind(std::string_view line);

// window EMIN EMAX: the measured points with EMIN <= E <= EMAX.
struct Window {
  double emin = 0, emax = 0;
};
// True when both energies could be read and are finite.
bool read_window(std::string_view line, Window& w);

// sigma COL: the column of the measured file that holds each point's
// standard uncertainty. True when a whole number could be read.
bool read_sigma(std::string_view line, std::int32_t& col);

// What the entries after one spectrum entry ask; a line of 0: not given.
struct PointEntries {
  Window window;
  int window_line = 0;
  std::int32_t sigma_col = 0;
  int sigma_line = 0;
  bool windowed() const { return window_line != 0; }
  bool has_sigma() const { return sigma_line != 0; }
};

// A window or sigma entry that cannot be taken: its line and what is wrong.
struct PointFault {
  int line = 0;
  std::string text;
};

// The point entries of every spectrum entry of a fit description, given
// its lines (line k at index k-1), in the order of the spectrum entries;
// the entries that cannot be taken (unreadable, before any spectrum entry,
// given twice for one spectrum) in `faults`, in line order. Spectrum
// entries beyond `max_spectra` are not counted.
std::vector<PointEntries> collect_point_entries(const std::vector<std::string>& lines,
                                                std::vector<PointFault>& faults,
                                                std::size_t max_spectra);

// The keywords of entries that a description of voxa before them read as
// notes: a note line beginning with one of them in column 1 is now an entry.
inline constexpr std::string_view kLaterKeywords[] = {"window", "sigma", "weights", "derived"};

}  // namespace voxa::entry
