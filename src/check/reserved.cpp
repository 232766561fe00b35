// The names a run claims for itself in its working directory.
#include "check/reserved.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include "base/listread.hpp"
#include "spectra/archive.hpp"

namespace voxa::check {

namespace {

constexpr std::array<std::string_view, 4> kDeletedPrefixes{"s_", "t_", "u_", "spect"};
constexpr std::array<std::string_view, 9> kWorkingFiles{"INPUT",    "mspect",     "nspect",
                                                        "pspect",   "log_kelvor", "inp_lo",
                                                        "gn_trace", "graph.ps",   "gtmp.ps"};

bool deleted_by_prefix(std::string_view name) {
  return std::any_of(kDeletedPrefixes.begin(), kDeletedPrefixes.end(),
                     [&](std::string_view p) { return name.starts_with(p); });
}

// p101 to p200: the copies of the fitted spectra.
bool fitted_copy(std::string_view name) {
  if (name.size() != 4 || name[0] != 'p') return false;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 101 && n <= 200;
}

// The name as a file of the working directory: "./" in front changes nothing.
std::string_view in_working_directory(std::string_view name) {
  while (name.starts_with("./")) {
    name.remove_prefix(2);
    while (name.starts_with("/")) name.remove_prefix(1);
  }
  return name;
}

}  // namespace

bool reserved_name(std::string_view name) {
  name = in_working_directory(name);
  return deleted_by_prefix(name) || fitted_copy(name) ||
         std::find(kWorkingFiles.begin(), kWorkingFiles.end(), name) != kWorkingFiles.end();
}

const NamedFile* first_reserved(const std::vector<NamedFile>& files) {
  for (const NamedFile& f : files) {
    if (reserved_name(f.name)) return &f;
  }
  return nullptr;
}

std::vector<std::string> files_a_run_deletes(const Description& d) {
  // The archives a run of this description writes: the model result, its
  // log and the copy under each spectrum and template number.
  std::set<std::string> archives;
  for (std::size_t s = 0; s < d.spectra.size(); ++s) {
    const auto& models = d.spectra[s].models;
    for (std::size_t t = 0; t < models.size(); ++t) {
      for (std::string_view prefix : {"t_", "s_", "u_"}) {
        archives.insert(std::string(rec::trim_right(
            archive_name(prefix, std::int32_t(s + 1), std::int32_t(t + 1), models[t].tmpl))));
      }
    }
  }
  // files the description names are reported as reserved names
  const std::vector<NamedFile> files = named_files(d);
  const auto named = [&](const std::string& name) {
    return std::any_of(files.begin(), files.end(),
                       [&](const NamedFile& f) { return in_working_directory(f.name) == name; });
  };
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (deleted_by_prefix(name) && archives.count(name) == 0 && !named(name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace voxa::check
