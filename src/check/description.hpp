#pragma once
// The fit description "input_voxa" as a run reads it, entry by entry with
// the line it stands on, read without writing a line or stopping: what
// `voxa --check` examines, and what a run looks at before it deletes
// anything.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/fit_entries.hpp"
#include "tables/point_entries.hpp"

namespace voxa::check {

struct ModelEntry {
  int line = 0;
  std::string text;      // the line as a run reads it (its first 70 characters)
  bool read_ok = false;  // weight and template name could be read
  double weight = 0;
  std::string tmpl;  // 80 characters, blank-padded
};

struct SpectrumEntry {
  int line = 0;
  bool read_ok = false;  // all five fields could be read
  // The fields as the run will use them: a field that cannot be read keeps
  // the value of the spectrum entry before.
  entry::Spectrum fields;
  std::vector<ModelEntry> models;
};

struct SymbolEntry {
  int line = 0;
  bool read_ok = false;  // the first reading of the entry succeeded
  std::string symbol;    // four characters, blank-padded
  // constants: the value a run keeps, and whether its first reading found
  // another (a value begun before column 15, on which a run stops)
  double value = 0;
  bool value_misplaced = false;
};

struct Description {
  std::vector<std::string> lines;  // every line in full, line k at index k-1
  std::vector<SpectrumEntry> spectra;
  std::vector<SymbolEntry> variables, constants;
  // Line of the first spectrum entry beyond the largest number of spectra a
  // run accepts; 0 when there is none. The spectra after it are not read.
  int too_many_spectra_line = 0;
  // The window and sigma entries of each spectrum entry (in the order of
  // `spectra`), and those that cannot be taken.
  std::vector<entry::PointEntries> points;
  std::vector<entry::PointFault> point_faults;
};

// nullopt when "input_voxa" is missing or cannot be read.
std::optional<Description> read_description(const std::string& name = "input_voxa");

// The measured files and templates that the description names, with the line
// that names each, in the order a run opens them.
struct NamedFile {
  int line = 0;
  std::string name;  // without trailing blanks
  bool measured = false;
};
std::vector<NamedFile> named_files(const Description& d);

}  // namespace voxa::check
