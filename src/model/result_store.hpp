#pragma once
// A store of model results in a folder, lasting beyond one run and shared by
// several runs at once (other fits, other machines on a shared file system).
//
// A result is kept by the exact bytes of "INPUT" and the identity of the
// model program (the digest of the file that `kelvor` resolves to on PATH):
// a changed program finds none of the old results. What the key does not see
// (files the model program reads beside "INPUT", the environment) is the
// user's to keep fixed.
//
// Each entry is one file named by its key, written to a temporary name in
// the store, synced, renamed into place and the folder synced: a crash at
// any moment leaves the whole entry or none, and a reader never sees half of
// one. Two runs that add the same result both succeed; the later rename
// replaces an equal entry. Nothing relies on a lock or a memory mapping. An
// entry carries a format version and ends with the SHA-256 of everything
// before it: a damaged entry is reported once, ignored, and made again by
// the caller. The entry also holds the model's digest and the whole
// "INPUT", compared on every look-up, so that not even a digest collision
// could hand back a wrong result. Files are copied in and out in pieces.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/sha256.hpp"

namespace voxa {

// What a model run hands back, to be added to the store: the files of
// `dir` named "log_kelvor" or beginning with "spect" (regular files, and
// links to regular files as the files they name),
// what the model program wrote on standard error and its wait status. The
// standard error text is `err_text` followed by the file `err_file` (none
// when empty) or, instead, by the open file `err_fd` from its start (none
// when negative).
struct ResultSource {
  ResultSource(std::string d, std::string file, int st, std::string text = {}, int fd = -1)
      : dir(std::move(d)),
        err_file(std::move(file)),
        status(st),
        err_text(std::move(text)),
        err_fd(fd) {}
  std::string dir;
  std::string err_file;
  int status = 0;
  std::string err_text;
  int err_fd = -1;
};

// What a look-up handed back: the result files were written into the
// destination folder; the standard error text went to the given descriptor.
struct StoredResult {
  int status = 0;
  std::int64_t files = 0;
};

struct StoreStats {
  std::int64_t entries = 0;      // whole entries of this version
  std::int64_t damaged = 0;      // entries whose checksum fails (with verify)
  std::int64_t future = 0;       // entries of a later format version
  std::int64_t temporaries = 0;  // entries being written, or left by a crash
  std::uint64_t bytes = 0;       // size of the whole entries
  // whole entries that hold a run that did not exit with status 0 (stored
  // by an older voxa): their names, sorted, and their wait statuses
  std::vector<std::pair<std::string, int>> failed;
};

// Whether a model run that ended with the wait status `status` exited with
// status 0: the only ending whose result is stored and replayed. A program
// that failed (a cut-short result after a full disk, a crash) or that was
// ended from outside (a time limit, the end of the fit) gave none.
bool exited_zero(int status);

class ResultStore {
 public:
  // The format version written into every entry.
  static constexpr int kVersion = 1;
  // A temporary file older than this (seconds) was left by a crash.
  static constexpr long kStaleSeconds = 3600;

  // Opens the store in `dir` for reading only, creating nothing: nullopt
  // when `dir` is not a folder that can be read, with `error` set.
  static std::optional<ResultStore> inspect(const std::string& dir, std::string& error);

  // Opens the store in `dir`, creating the folder if missing, and removes
  // temporary files left there by crashes long ago. nullopt when `dir` is
  // not a folder or cannot be written, with `error` set to one line naming
  // it and the cause (for a message at the start of the run).
  static std::optional<ResultStore> open(const std::string& dir, std::string& error);

  // Where warnings go (one line each, without its line end); standard
  // error with "voxa: warning: " in front when not set.
  void on_warning(std::function<void(const std::string&)> warn) { warn_ = std::move(warn); }

  const std::string& dir() const { return dir_; }

  // The result of the model `model` for `input`: when the store holds a
  // whole entry for them, its result files are written into `dest_dir`
  // (over files of the same names), its standard error text to the
  // descriptor `err_fd` (nothing when negative) and added to `err_text`
  // when one is given, and the result is returned.
  // nullopt for no entry, and for an entry that is damaged (warned once),
  // of a future version (warned once for the store), unreadable or not a
  // regular file; without `failures_too`, also for an entry of a run that
  // did not exit with status 0 (nothing is written then).
  std::optional<StoredResult> get(const Digest& model, std::string_view input,
                                  const std::string& dest_dir, int err_fd,
                                  std::string* err_text = nullptr, bool failures_too = true);

  // Adds the result of `model` for `input`. False when it could not be
  // added (the store full: warned once; another failure: warned once); the
  // caller goes on without it.
  bool put(const Digest& model, std::string_view input, const ResultSource& result);

  // The entries of the store; with `verify`, every entry's checksum is
  // checked (reading each in full).
  StoreStats stats(bool verify) const;

  // The name of the entry for a key (a file of the store folder).
  static std::string entry_name(const Digest& model, std::string_view input);

 private:
  explicit ResultStore(std::string dir) : dir_(std::move(dir)) {}
  void warn(const std::string& text);
  void warn_once(int kind, const std::string& text);

  std::string dir_;
  std::function<void(const std::string&)> warn_;
  std::set<std::string> damaged_;  // entries already reported
  unsigned warned_ = 0;            // kinds of warning given (bits)
  std::uint64_t serial_ = 0;       // temporary names of this process
};

}  // namespace voxa
