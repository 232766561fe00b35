// Finding the model program as the shell would, and the digest of its file.
#include "model/model_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

}  // namespace voxa
