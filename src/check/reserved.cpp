// The names a run claims for itself in its working directory.
#include "check/reserved.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include "input/extras.hpp"
#include "model/results_in_place.hpp"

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

}  // namespace

std::string_view in_working_directory(std::string_view name) {
  while (name.starts_with("./")) {
    name.remove_prefix(2);
    while (name.starts_with("/")) name.remove_prefix(1);
  }
  return name;
}

bool reserved_name(std::string_view name, bool fitted_weights) {
  name = in_working_directory(name);
  return deleted_by_prefix(name) || fitted_copy(name) ||
         std::find(kWorkingFiles.begin(), kWorkingFiles.end(), name) != kWorkingFiles.end() ||
         (fitted_weights && name == "inp_weights");
}

const NamedFile* first_reserved(const Description& d, const std::vector<NamedFile>& files) {
  const bool weights = writes_fitted_weights(d);
  for (const NamedFile& f : files) {
    if (reserved_name(f.name, weights)) return &f;
  }
  return nullptr;
}

bool writes_fitted_weights(const Description& d) { return !extras::read(d.lines).weights.empty(); }

bool archive_form(std::string_view name) {
  if (!(name.starts_with("s_") || name.starts_with("t_") || name.starts_with("u_"))) return false;
  // the spectrum number and the template number, each plus 10 in two
  // digits, then the template's name
  if (name.size() < 7) return false;
  for (const std::size_t at : {std::size_t(2), std::size_t(4)}) {
    const char hi = name[at], lo = name[at + 1];
    if (hi < '1' || hi > '9' || lo < '0' || lo > '9' || (hi == '1' && lo == '0')) return false;
  }
  return true;
}

std::string_view archived_template(std::string_view name) {
  return archive_form(name) ? name.substr(6) : std::string_view();
}

namespace {

// The entries of the working directory that the deleting commands remove
// and that `keep` selects, in byte order.
template <class Keep>
std::vector<std::string> deleted_entries(Keep keep) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (!deleted_by_prefix(name) || !keep(name)) continue;
    // "rm" without -r leaves a directory alone, but removes a link to one
    std::error_code lec;
    if (entry.symlink_status(lec).type() == std::filesystem::file_type::directory) continue;
    found.push_back(name);
  }
  // byte order: std::string compares its characters as unsigned bytes
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<std::string> user_files_a_run_deletes() {
  const std::vector<std::string> left = results_left_by_a_killed_fit();
  return deleted_entries([&](const std::string& name) {
    return !archive_form(name) && std::find(left.begin(), left.end(), name) == left.end();
  });
}

std::vector<std::string> folders_taken_for_results() {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code lec;
    if (name.starts_with("spect") &&
        entry.symlink_status(lec).type() == std::filesystem::file_type::directory) {
      found.push_back(name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> archives_a_run_deletes() {
  return deleted_entries([](const std::string& name) { return archive_form(name); });
}

}  // namespace voxa::check
