// No fit description, however malformed, may crash the reader: every run
// either returns, ends in a stop (status 1) or in a run-time error (status 2).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/fit_files.hpp"
#include "input/parse0.hpp"

namespace voxa_test {
namespace {

using namespace std::string_literals;

class Robust : public FitDir {
 protected:
  void SetUp() override {
    FitDir::SetUp();
    // Four points from energy 1.0 in steps of 0.5, so 1.0, 1.5, 2.0 and 2.5, with intensities 1 to
    // 4.
    write_spectrum("a.dat", 1.0, 0.5, {1, 2, 3, 4});
    // Both points have the same energy, so the step between them is zero.
    write("bad.dat", "1 1\n1 1\n");
    write("t.inp", "$A   $B   $C   $Ds  \n");
    // A name that exists but is a directory, for entries that name it where a file is expected.
    fs::create_directory(dir / "adir");
  }
  // The ASSERT below leaves only this helper, so a caller that loops has to ask HasFatalFailure()
  // itself.
  void expect_clean_end(const std::string& text) {
    write("input_voxa", text);
    const CallOutcome o = call([] { voxa::parse0(); });
    if (!o.ended) return;
    ASSERT_TRUE(o.status == 1 || o.status == 2) << text;
    if (o.status == 2) {
      // rfind from position 0 can match only at the start, which makes it a prefix test.
      EXPECT_EQ(o.err.rfind("voxa: run-time error: ", 0), 0u) << text;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << text;
    } else {
      // Status 1 may come without a word on standard error; if there is text, it must be a single
      // STOP line.
      EXPECT_TRUE(o.err.empty() || (o.err.rfind("STOP ", 0) == 0 &&
                                    std::count(o.err.begin(), o.err.end(), '\n') == 1))
          << text << o.err;
    }
  }
};

// The generator is taken by reference, so successive calls continue its sequence. The bytes can
// include NUL and line ends.
std::string junk(std::mt19937& gen, std::size_t n) {
  // Drawn as int because the standard distribution is not defined for character types.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, ' ');
  for (char& c : s) c = char(byte(gen));
  return s;
}

TEST_F(Robust, BinaryAndOversizedInput) {
  std::mt19937 gen(12345);
  expect_clean_end(junk(gen, 65536));
  // Overlong fields: 10000 nines also exceed the range of a double.
  expect_clean_end(std::string(10000, 'x') + "\n" + "spectrum 2 0 0 XAS a.dat" +
                   std::string(10000, ' ') + "\nmodel 1 t.inp " + std::string(10000, 'm') +
                   "\nvariable A 1 0 0 2 2 " + std::string(10000, '9') + "\n");
  expect_clean_end(std::string(100000, '\n'));
  // The s suffix keeps the NUL bytes; a plain literal would end at the first one.
  expect_clean_end("spectrum\0\0\0 2 0 0\n"s + junk(gen, 100));
  expect_clean_end("\r\n\r\nspectrum 2 0 0 XAS a.dat\r\nmodel 1 t.inp\r\nvariable A 1 0 0 2 2\r\n");
}

TEST_F(Robust, RandomMixturesOfEntries) {
  // clang-format off
  const std::vector<std::string> vocabulary{
      "spectrum 2 0.3 0 XAS a.dat", "spectrum 2 0 0 XMCD bad.dat", "spectrum", "spectrum x y z",
      "spectrum 2 0 0 XAS missing", "spectrum 2 0 0 XAS adir", "spectrum 0 0 0 XAS a.dat",
      "spectrum 9 0 0 XAS a.dat", "spectrum 2 1e300 0 XAS a.dat", "spectrum 2 inf nan XAS a.dat",
      "spectrum -2147483648 0 0 / a.dat", "spectrum 2 0 0 'XAS a.dat", "spectrums 2 0 0 XAS a.dat",
      "model 1 t.inp", "model", "model 1", "models 1 t.inp", "model 1 adir", "model 1 nofile",
      "model 3*1 t.inp", "model 1 /",
      "variable A 1 0 0 2 2", "variable A -3 0 0 1 1", "variable B", "variable", "variable C 1 2",
      "variable Ds -12345678901 0 0 1 1", "variable Ds -1234567e-10 0 0 1 1", "variable B nan nan nan nan nan",
      "variable C 2*1 3*2", "variable A 1 0 0 2 2 / x", "variable 'A 1",
      "constant C 1", "constant", "constant Ds 0.325", "constant A 1 2 3 4 5 6 7", "constant B 'x'",
      "# note", "", "\t", std::string(200, '$'),
  };
  // clang-format on
  std::mt19937 gen(2024);
  // Both bounds are inclusive, hence size() - 1.
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
  std::uniform_int_distribution<int> count(1, 12);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // One to twelve entries in random order, repeats allowed.
    for (int n = count(gen); n > 0; --n) text += vocabulary[pick(gen)] + "\n";
    expect_clean_end(text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace voxa_test
