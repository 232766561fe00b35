// Finding the model program as the shell would, the digest of its file, and
// the identity of the model program that the store's key sees.
#include "model/model_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace voxa {

std::string resolve_on_path(const std::string& command, std::string_view path) {
  if (command.empty()) return {};
  if (command.find('/') != std::string::npos) return command;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    const std::string_view folder = path.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    const std::string file = folder.empty() ? command : std::string(folder) + "/" + command;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(file.c_str(), X_OK) == 0) {
      return file;
    }
    if (colon == std::string_view::npos) return {};
    start = colon + 1;
  }
}

std::string resolve_on_path(const std::string& command) {
  if (const char* path = std::getenv("PATH")) return resolve_on_path(command, path);
  std::string fallback(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (!fallback.empty()) {
    ::confstr(_CS_PATH, fallback.data(), fallback.size());
    fallback.pop_back();
  }
  return resolve_on_path(command, fallback);
}

std::optional<Digest> file_digest(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Sha256 sum;
  std::vector<char> piece(std::size_t(1) << 16);
  for (;;) {
    const ssize_t r = ::read(fd, piece.data(), piece.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (r == 0) break;
    sum.update(piece.data(), static_cast<std::size_t>(r));
  }
  ::close(fd);
  return sum.finish();
}

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

std::optional<Digest> ModelIdentity::digest_of(const std::string& path, Digested& known) {
  struct stat before {};
  if (path.empty() || ::stat(path.c_str(), &before) != 0) {
    known = Digested{};
    return std::nullopt;
  }
  if (known.settled && known.path == path && same_file(known.st, before)) return known.digest;
  known = Digested{path, before, file_digest(path), false};
  struct stat after {};
  // A file that changed while it was read, or changed so recently that a
  // further change within the same tick of its clock would not show in its
  // times, is read again next time.
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  const double age =
      double(t.tv_sec - before.st_ctim.tv_sec) + 1e-9 * double(t.tv_nsec - before.st_ctim.tv_nsec);
  known.settled = ::stat(path.c_str(), &after) == 0 && same_file(before, after) && age > 1.0;
  return known.digest;
}

std::optional<Digest> ModelIdentity::now() {
  const std::optional<Digest> kelvor = digest_of(resolve_on_path("kelvor"), kelvor_);
  if (!kelvor) return std::nullopt;
  const char* const named = std::getenv("VOXA_MODEL");
  if (named == nullptr || *named == '\0') return kelvor;
  // The program that a wrapper runs, as the shipped cluster wrapper names
  // it: its name and, where this machine can read it, its bytes.
  const std::optional<Digest> model = digest_of(resolve_on_path(named), named_);
  Sha256 key;
  key.update("voxa model program run by a wrapper\n");
  key.update(kelvor->data(), kelvor->size());
  key.update(std::string("VOXA_MODEL=") + named + "\n");
  if (model) {
    key.update("digest ");
    key.update(model->data(), model->size());
  } else {
    key.update("unreadable");
  }
  return key.finish();
}

}  // namespace voxa
