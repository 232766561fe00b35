#pragma once
// SHA-256 digests, fed in pieces: the fingerprint of a model result's key
// and the checksum of a stored entry. A digest names its bytes so surely
// that two different inputs never share one in practice.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace voxa {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t n);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The digest of everything fed so far; the object is spent afterwards.
  Digest finish();

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> buf_{};
  std::size_t fill_ = 0;
  std::uint64_t total_ = 0;  // bytes fed
};

// The digest of one string.
Digest sha256(std::string_view bytes);
// 64 lower-case hexadecimal digits.
std::string to_hex(const Digest& d);

}  // namespace voxa
