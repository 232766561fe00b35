// The estimate's model runs in the fit directory: the fit's own model files
// put aside and back, each run's result moved to a folder of its own.
#include "model/results_here.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/descriptors.hpp"
#include "base/files.hpp"
#include "base/shell.hpp"
#include "base/stop.hpp"
#include "model/model_pool.hpp"
#include "model/work_folder.hpp"

namespace voxa {

namespace {

const std::string kAside = std::string(kRunFolder) + "/fit";

// The model's files of the fit directory: "INPUT" (with `input`),
// "log_kelvor" and the results, not folders.
std::vector<std::string> model_files(bool input) {
  std::vector<std::string> names;
  for (const std::string& name : rec::names_in(".")) {
    struct stat st {};
    if ((is_model_result(name) || (input && name == "INPUT")) && ::lstat(name.c_str(), &st) == 0 &&
        !S_ISDIR(st.st_mode)) {
      names.push_back(name);
    }
  }
  return names;
}

void move_to(const std::string& name, const std::string& to) {
  if (::rename(name.c_str(), to.c_str()) != 0) runtime_error(to, std::strerror(errno));
}

}  // namespace

ResultsHere::ResultsHere(double timeout_seconds, std::shared_ptr<StoredResults> store)
    : timeout_(timeout_seconds), layer_(std::move(store)) {}

void ResultsHere::set_aside() {
  if (aside_) return;
  std::error_code ec;
  std::filesystem::create_directories(kAside, ec);
  if (ec) runtime_error(kAside, ec.message());
  aside_ = true;
  for (const std::string& name : model_files(true)) move_to(name, kAside + "/" + name);
}

AwayResult ResultsHere::await(const std::string& input) {
  const auto known = results_.find(input);
  if (known != results_.end()) {
    ++counts_.reused;
    return known->second;
  }
  set_aside();
  const std::string dir = std::string(kRunFolder) + "/" + std::to_string(results_.size() + 1);
  if (::mkdir(dir.c_str(), 0777) != 0) runtime_error(dir, std::strerror(errno));
  std::string err;
  const ResultLayer::Opening opening = layer_.open(
      input, true, [&] { return dir; }, -1, &err);
  AwayResult result;
  if (opening.way == ResultLayer::Opening::Way::stored) {
    ++counts_.stored;
    result = AwayResult{dir, err, opening.status, false};
  } else {
    result = run(input, dir, opening);
  }
  return results_.emplace(input, result).first->second;
}

AwayResult ResultsHere::run(const std::string& input, const std::string& dir,
                            const ResultLayer::Opening& opening) {
  // as before every run in place: no result of an earlier run left
  for (const std::string& name : model_files(false)) ::unlink(name.c_str());
  rec::write_file("INPUT", input);
  const Fd err(::memfd_create("voxa-model-stderr", MFD_CLOEXEC));
  ++counts_.started;
  ++counts_.used;
  const ShellEnd end = shell_within(kModelCommand, timeout_, err.get());
  if (err.open() && end.finished) {
    layer_.close(input, opening, ResultSource{".", "", end.status, "", err.get()});
  }
  AwayResult result{dir, text_from_start(err.get()), end.status, !end.finished};
  for (const std::string& name : model_files(false)) move_to(name, dir + "/" + name);
  return result;
}

void ResultsHere::shut_down() {
  if (shut_) return;
  shut_ = true;
  if (aside_) {
    // the last run's input goes; the fit's own files come back
    std::error_code ec;
    std::filesystem::remove("INPUT", ec);
    for (const std::string& name : model_files(false)) ::unlink(name.c_str());
    for (const std::string& name : rec::names_in(kAside)) {
      ::rename((kAside + "/" + name).c_str(), name.c_str());
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
}

}  // namespace voxa
