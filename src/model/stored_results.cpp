// The result store for the model runners: the key of the model program and
// which run endings are results.
#include "model/stored_results.hpp"

#include <cstdio>
#include <filesystem>

#include "base/interrupt.hpp"
#include "model/model_identity.hpp"

namespace voxa {

namespace {

// Whether the folder holds a result file of the model (one beginning with
// "spect", not a folder) and every result it holds can be stored as it
// replays: a link to a file is stored as that file; a link to anything
// else (a folder, nothing) is not, nor then the run.
bool has_storable_result(const std::string& dir) {
  bool found = false;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("spect") && name != "log_kelvor") continue;
    std::error_code type;
    const bool link = it->is_symlink(type), file = it->is_regular_file(type);
    if (link && !file) return false;
    found = found || (file && name.starts_with("spect"));
  }
  return found && !ec;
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
  ModelIdentity identity;
  const bool enabled = identity.now().has_value();
  if (!enabled) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "voxa: warning: result store %s: no model program kelvor to read on PATH: "
                 "results are neither taken from the store nor added to it\n",
                 dir.c_str());
    std::fflush(stderr);
  }
  return std::shared_ptr<StoredResults>(
      new StoredResults(std::move(*store), std::move(identity), enabled));
}

std::optional<int> StoredResults::take(const std::string& input, const std::string& dest_dir,
                                       int err_fd, std::string* err_text) {
  const std::optional<Digest> model = program_now();
  if (!model) return std::nullopt;
  // an entry that holds a failed run, from an older voxa, is made again
  const std::optional<StoredResult> got =
      store_.get(*model, input, dest_dir, err_fd, err_text, false);
  if (!got) return std::nullopt;
  return got->status;
}

void StoredResults::add(const std::string& input, const ResultSource& source,
                        const std::optional<Digest>& started_with) {
  if (!started_with || !exited_zero(source.status) || interrupt_signal() != 0) return;
  // A run that left no result file failed, perhaps for a passing reason (a
  // licence server away, a disk full): it is made again next time.
  if (!has_storable_result(source.dir)) return;
  // a program replaced while the run went on: which of the two made it?
  if (program_now() != started_with) return;
  store_.put(*started_with, input, source);
}

}  // namespace voxa
