// Archive names and the shell words that carry template names.
#include <gtest/gtest.h>

#include "base/shell.hpp"
#include "spectra/archive.hpp"
#include "support/workdir.hpp"

namespace {

using voxa_test::pad;

// Each number is written with 10 added, spectrum first and template second: 3 and 2 give 1312, 89
// still gives 99, and 95 gives 105. Blanks that pad the template name are kept.
TEST(ArchiveName, TwoDigitsUpToNinetyNineThenAsManyAsNeeded) {
  EXPECT_EQ(voxa::archive_name("t_", 3, 2, pad("abc", 80)), "t_1312" + pad("abc", 80));
  EXPECT_EQ(voxa::archive_name("t_", 1, 1, "tm.inp"), "t_1111tm.inp");
  EXPECT_EQ(voxa::archive_name("t_", 89, 89, "x"), "t_9999x");
  EXPECT_EQ(voxa::archive_name("t_", 95, 1, "abc"), "t_10511abc");
  EXPECT_EQ(voxa::archive_name("s_", 1, 90, "abc"), "s_11100abc");
  EXPECT_EQ(voxa::archive_name("u_", 100, 995, "abc"), "u_1101005abc");
}

// A quoted word loses its trailing blanks, while an unquoted one keeps its padding. A quote inside
// a word closes the quoting, adds an escaped quote and opens it again.
TEST(ShellWord, SafeWordsPassUnchangedOthersAreQuoted) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {pad("t_1211tm.inp", 90), pad("t_1211tm.inp", 90)},
      {"dir/f_1@%+=:,.-", "dir/f_1@%+=:,.-"},
      {pad("a b", 80), "'a b'"},
      {"x'y  ", "'x'\\''y'"},
      {"$(rm -rf x)", "'$(rm -rf x)'"},
      {"a;b", "'a;b'"},
      {"a*", "'a*'"},
      {"~user", "'~user'"},
      {"\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9'"},
      {"'", "''\\'''"},
  };
  for (const auto& c : cases) EXPECT_EQ(voxa::shell_word(c.in), c.want) << c.in;
}

}  // namespace
