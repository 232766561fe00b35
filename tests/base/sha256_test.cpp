// SHA-256 against the standard's test vectors, fed whole and in pieces of
// every awkward size (the block and padding boundaries).
#include <gtest/gtest.h>

#include <string>

#include "base/sha256.hpp"

namespace {

using voxa::Sha256;
using voxa::sha256;
using voxa::to_hex;

struct Vector {
  std::string message;
  const char* digest;
};

std::vector<Vector> vectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, StandardVectorsWhole) {
  for (const Vector& v : vectors()) EXPECT_EQ(to_hex(sha256(v.message)), v.digest);
}

TEST(Sha256, StandardVectorsInPieces) {
  for (const Vector& v : vectors()) {
    for (const std::size_t piece : {1, 3, 55, 56, 63, 64, 65, 127, 4096}) {
      if (v.message.size() > 100000 && piece < 55) continue;  // slow and no new boundary
      Sha256 s;
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        s.update(std::string_view(v.message).substr(at, piece));
      }
      EXPECT_EQ(to_hex(s.finish()), v.digest) << v.message.size() << " in pieces of " << piece;
    }
  }
}

// Lengths around the padding boundary: one more byte changes the digest, and
// whole and piecewise agree (55, 56 and 64 bytes need one more block).
TEST(Sha256, PaddingBoundaries) {
  for (std::size_t n = 50; n < 130; ++n) {
    const std::string m(n, 'x');
    Sha256 s;
    s.update(m.substr(0, n / 2));
    s.update(m.substr(n / 2));
    EXPECT_EQ(to_hex(s.finish()), to_hex(sha256(m))) << n;
    EXPECT_NE(to_hex(sha256(m)), to_hex(sha256(m + "x"))) << n;
  }
  EXPECT_EQ(to_hex(sha256(std::string(64, 'a'))),
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

}  // namespace
