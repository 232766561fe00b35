#pragma once
// The identity of the model program that a stored result belongs to: the
// file that "kelvor" names on PATH, and the digest of its bytes (a script's
// text, a program's binary); where VOXA_MODEL is set (the model program
// that the shipped cluster wrapper runs), also its value and the digest of
// the file it names.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/sha256.hpp"

namespace voxa {

// The file that a command name resolves to as the shell would find it: a
// name with a slash as it is; otherwise the first executable regular file
// of that name in the folders of `path` (an empty folder is the current
// one). Empty when nothing is found.
std::string resolve_on_path(const std::string& command, std::string_view path);
// The same with PATH of the environment (the system's default path when
// PATH is unset).
std::string resolve_on_path(const std::string& command);
// The identity of a model program: the digest of the bytes of its file.
// nullopt when the file cannot be read.
std::optional<Digest> file_digest(const std::string& file);

// The model program's identity as it stands now. A file's digest is taken
// again whenever its path, device, inode, size or times differ from when it
// was last taken (a program replaced while the fit runs), and also while
// the file changed too recently for its times to tell a further change.
class ModelIdentity {
 public:
  // nullopt when there is no model program "kelvor" to read on PATH.
  std::optional<Digest> now();

 private:
  struct Digested {
    std::string path;
    struct stat st {};
    std::optional<Digest> digest;
    bool settled = false;  // its times tell every later change
  };
  // The digest of the file `path` (nullopt when it cannot be read), from
  // `known` when that is still the file's.
  static std::optional<Digest> digest_of(const std::string& path, Digested& known);

  Digested kelvor_, named_;
};

}  // namespace voxa
