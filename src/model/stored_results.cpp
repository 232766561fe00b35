// The result store for the model runners: the key of the model program and
// which run endings are results.
#include "model/stored_results.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "base/interrupt.hpp"
#include "model/model_identity.hpp"

namespace voxa {

namespace {

// Signals with which a run is ended from outside: by voxa (a time limit,
// the end of the fit), by the user or by the system. A program that dies of
// one of these left no result of its own.
bool ended_from_outside(int signo) {
  switch (signo) {
    case SIGINT:
    case SIGQUIT:
    case SIGTERM:
    case SIGKILL:
    case SIGHUP:
    case SIGPIPE:
    case SIGXCPU:
    case SIGXFSZ: return true;
    default: return false;
  }
}

// Whether a run that ended with the wait status `status` gave a result.
// The shell reports a program that a signal ended as 128 plus the signal.
bool is_result(int status) {
  if (WIFSIGNALED(status)) return !ended_from_outside(WTERMSIG(status));
  if (!WIFEXITED(status)) return false;
  const int code = WEXITSTATUS(status);
  return !(code > 128 && ended_from_outside(code - 128));
}

// Whether the folder holds a result file of the model (one beginning with
// "spect", not a folder).
bool has_result_file(const std::string& dir) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code type;
    if (it->path().filename().string().starts_with("spect") && it->is_regular_file(type)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<StoredResults> StoredResults::open(const std::string& dir, std::string& error) {
  // The model runs in other folders as well (--jobs): the store is named
  // by its whole path.
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(dir, ec);
  // The model's result files are copied and moved with "spect*": a folder
  // of the fit directory under that name would be taken for one of them.
  const std::filesystem::path here = std::filesystem::current_path(ec);
  const std::filesystem::path normal = whole.lexically_normal();
  const std::filesystem::path named =
      normal.has_filename() ? normal : normal.parent_path();  // "store/" names "store"
  if (!ec && named.parent_path() == here && named.filename().string().starts_with("spect")) {
    error = "result store " + dir +
            ": a folder of the fit directory whose name begins with \"spect\" would be taken for "
            "a model result: choose another name";
    return nullptr;
  }
  std::optional<ResultStore> store =
      ResultStore::open(ec || dir.empty() ? dir : normal.string(), error);
  if (!store) return nullptr;
  std::optional<Digest> model;
  const std::string program = resolve_on_path("kelvor");
  if (!program.empty()) model = file_digest(program);
  if (!model) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "voxa: warning: result store %s: no model program kelvor to read on PATH: "
                 "results are neither taken from the store nor added to it\n",
                 dir.c_str());
    std::fflush(stderr);
  }
  return std::shared_ptr<StoredResults>(new StoredResults(std::move(*store), model));
}

std::optional<int> StoredResults::take(const std::string& input, const std::string& dest_dir,
                                       int err_fd, std::string* err_text) {
  if (!model_) return std::nullopt;
  const std::optional<StoredResult> got = store_.get(*model_, input, dest_dir, err_fd, err_text);
  if (!got) return std::nullopt;
  return got->status;
}

void StoredResults::add(const std::string& input, const ResultSource& source) {
  if (!model_ || !is_result(source.status) || interrupt_signal() != 0) return;
  // A run that left no result file failed, perhaps for a passing reason (a
  // licence server away, a disk full): it is made again next time.
  if (!has_result_file(source.dir)) return;
  store_.put(*model_, input, source);
}

}  // namespace voxa
