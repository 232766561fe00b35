// Variable and constant entries: first reading, uniqueness, free variables
// and the combined list, start values, bounds and scan requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/fit_files.hpp"
#include "input/parse0.hpp"
#include "tables/voxa_data.hpp"

namespace voxa_test {
namespace {

using voxa::vd;

class Entries : public FitDir {
 protected:
  // A fit of one spectrum with the template t.inp and the given entries.
  CallOutcome parse(const std::string& entries, const std::string& tmpl) {
    write_spectrum("a.dat", 1.0, 1.0, {1, 1});
    write("t.inp", tmpl);
    write("input_voxa", "spectrum 2 0 0 XAS a.dat\nmodel 1 t.inp\n" + entries);
    return call([] { voxa::parse0(); });
  }
  // The console lines after the template check's summary line.
  static std::string after_check(const std::string& out) {
    const std::size_t at = out.find(cat(" ", pad("t.inp", 25), " uses"));
    if (at == std::string::npos) return "(no summary line)";
    return out.substr(out.find('\n', at) + 1);
  }
};

// The empty line that ends the uniqueness checks, then the free-format
// "ck_ndim" line: each integer right-justified in eleven columns after one
// blank.
std::string ck_ndim(int a, int b, int c) {
  auto i11 = [](int v) {
    const std::string d = std::to_string(v);
    return pad("", 12 - d.size()) + d;
  };
  return cat("\n ck_ndim", i11(a), i11(b), i11(c), "\n");
}

TEST_F(Entries, VariablesAndConstantsInterleaveInTheCombinedList) {
  const CallOutcome o =
      parse("variable B 1 0 0 2 2\nconstant C    5 6\nvariable A 1 0 0 2 2\n", "$B   $C   $A\n");
  ASSERT_FALSE(o.ended) << o.err;
  EXPECT_EQ(vd.varsymbol(1), "B   ");
  EXPECT_EQ(vd.varsymbol(2), "A   ");
  EXPECT_EQ(vd.constsymb(1), "C   ");
  EXPECT_EQ(vd.ndim, 2);
  EXPECT_EQ(vd.ivar(1), 1);
  EXPECT_EQ(vd.ivar(2), 2);
  EXPECT_EQ(vd.ndimvc, 3);
  EXPECT_EQ(vd.ivc(1), 1);
  EXPECT_EQ(vd.ivc(2), -1);
  EXPECT_EQ(vd.ivc(3), 2);
  EXPECT_EQ(vd.jvc(1), 1);
  EXPECT_EQ(vd.jvc(2), 3);
  EXPECT_EQ(vd.gensymb(1), " B   ");
  EXPECT_EQ(vd.gensymb(2), "_C   ");
  EXPECT_EQ(vd.gensymb(3), " A   ");
  EXPECT_EQ(vd.genval(2, 1), 5.0);
  EXPECT_EQ(vd.genval(2, 2), 6.0);
  EXPECT_EQ(vd.genval(2, 3), 0.0);  // values not written are 0
  // The constant before the last variable entry is echoed with 63
  // characters, in file order among the variables.
  EXPECT_EQ(after_check(o.out),
            ck_ndim(2, 2, 3) +
                "variable B        1.000     0.000     0.000     2.000     2.000   1\n" +
                pad("constant C    5 6", 63) + "\n" +
                "variable A        1.000     0.000     0.000     2.000     2.000   2\n\n");
}

TEST_F(Entries, OnlyReferencedVariablesAreFree) {
  // X is never referenced: its entry needs no numbers and is not echoed.
  const CallOutcome o = parse(
      "variable X\nvariable Y 1 0 0 2 2\nvariable Z 1 0 0 2 2\nconstant K 3\n", "$Y   $Z  \n");
  ASSERT_FALSE(o.ended) << o.err;
  EXPECT_EQ(vd.ndim, 2);
  EXPECT_EQ(vd.ndi1, 3);
  EXPECT_EQ(vd.ivar(1), 2);
  EXPECT_EQ(vd.ivar(2), 3);
  EXPECT_EQ(vd.ivar(3), 0);
  EXPECT_EQ(vd.ndimvc, 2);  // K is not referenced either
  EXPECT_EQ(vd.ivc(1), 1);
  EXPECT_EQ(vd.ivc(2), 2);
  EXPECT_EQ(vd.jvc(1), 1);
  EXPECT_EQ(vd.jvc(2), 2);
  EXPECT_EQ(vd.gensymb(1), " Y   ");
  EXPECT_EQ(vd.gensymb(2), " Z   ");
  EXPECT_EQ(vd.p.rows(), 2);
  EXPECT_EQ(vd.p.cols(), 3);
  EXPECT_EQ(after_check(o.out),
            ck_ndim(3, 2, 3) +
                "variable Y        1.000     0.000     0.000     2.000     2.000   1\n"
                "variable Z        1.000     0.000     0.000     2.000     2.000   2\n" +
                pad("constant K 3", 70) + "\n\n");
}

TEST_F(Entries, NegativeWholeStartValueAsksForAScan) {
  struct Case {
    const char* start;
    bool scanned;
    std::string lines;  // console lines after the echo
  };
  const std::vector<Case> cases{
      {"-4", true,
       "this variable will be scanned in  5  steps of  0.100 from   -0.200  to    0.200\n"},
      {"-4.0", false, "Warning p_initial < p_min\n"},
      {"-4e0", false, "Warning p_initial < p_min\n"},
      {"3", false, "Warning p_initial > pmax\n"},
      {"0.1", false, ""},
  };
  for (const Case& c : cases) {
    const CallOutcome o =
        parse(std::string("variable Ds ") + c.start + " -0.20 -0.50 0.20 0.50\n", "$Ds  \n");
    ASSERT_FALSE(o.ended) << c.start << o.err;
    EXPECT_EQ(vd.scan, c.scanned ? 1 : 0) << c.start;
    EXPECT_EQ(vd.iuse(1), c.scanned ? 4 : 0) << c.start;
    const std::string echo = c.scanned         ? "variable Ds      -4.000"
                             : *c.start == '3' ? "variable Ds       3.000"
                             : *c.start == '0' ? "variable Ds       0.100"
                                               : "variable Ds      -4.000";
    EXPECT_EQ(after_check(o.out),
              cat(ck_ndim(1, 1, 2), echo, "    -0.200    -0.500     0.200     0.500   1\n", c.lines,
                  "\n"))
        << c.start;
  }
  // The scanned start value stays in column 1 until the scan replaces it.
  parse("variable Ds -4 -0.20 -0.50 0.20 0.50\n", "$Ds  \n");
  EXPECT_EQ(vd.p(1, 1), -4.0);
  // An odd count of intervals: the step is the range over the count.
  const CallOutcome o = parse("variable Ds -3 0 0 1.5 1.5\n", "$Ds  \n");
  EXPECT_NE(
      o.out.find(
          "this variable will be scanned in  4  steps of  0.500 from    0.000  to    1.500\n"),
      std::string::npos)
      << o.out;

  // The start-value word is tested on its first eight characters, the count
  // taken from the number: a count beyond the integer tables is held at
  // their largest value, and a count that rounds to 0 scans the one point
  // (the variable is not stepped; its step is the range over 0).
  const CallOutcome big = parse("variable Ds -12345678901 0 0 1 1\n", "$Ds  \n");
  EXPECT_EQ(vd.iuse(1), 2147483646);
  EXPECT_NE(
      big.out.find(
          "this variable will be scanned in***  steps of  0.000 from    0.000  to    1.000\n"),
      std::string::npos)
      << big.out;
  const CallOutcome tiny = parse("variable Ds -1234567e-10 0 0 1 1\n", "$Ds  \n");
  EXPECT_EQ(vd.iuse(1), 0);
  EXPECT_NE(
      tiny.out.find(
          "this variable will be scanned in  1  steps of    Inf from    0.000  to    1.000\n"),
      std::string::npos)
      << tiny.out;
}

TEST_F(Entries, BoundErrorsAreCollectedBeforeOneStop) {
  struct Case {
    const char* numbers;  // p_initial p_min p_minb p_max p_maxb
    std::string lines;
    bool stops;
  };
  const std::vector<Case> cases{
      {"1 0 0 2 2", "", false},  // equal limits are accepted
      {"-1.5 0 -1 2 3", "Warning p_initial < p_min\n", false},
      {"1 0 0.5 2 3", "Error p_min < p_minb\n", true},
      {"3 0 -1 2 3", "Warning p_initial > pmax\n", false},
      {"1 0 -1 2 1.5", "Error p_max > p_maxb\n", true},
      {"5 -1 0 0 -1", "Error p_min < p_minb\nWarning p_initial > pmax\nError p_max > p_maxb\n",
       true},
      {"1 3 0 2 3", "Warning p_initial < p_min\n", false},  // p_min above p_max is not tested
  };
  for (const Case& c : cases) {
    const CallOutcome o = parse(std::string("variable V ") + c.numbers + "\n", "$V   \n");
    EXPECT_EQ(o.ended, c.stops) << c.numbers;
    const std::string out = after_check(o.out);
    const std::string lines = out.substr(out.find("   1\n") + 5);
    if (c.stops) {
      EXPECT_EQ(lines, c.lines + "Error condition found, stop\n") << c.numbers;
      EXPECT_EQ(o.err, "STOP Error\n");
      EXPECT_EQ(o.status, 1);
    } else {
      EXPECT_EQ(lines, c.lines + "\n") << c.numbers;
    }
  }

  // Every free variable and every constant is echoed before the stop.
  const CallOutcome o =
      parse("variable V 1 0 1 2 2\nconstant K 1\nvariable W 1 0 0 2 1\nconstant L 2\n",
            "$V   $W   $K   \n");
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(after_check(o.out),
            ck_ndim(2, 2, 3) +
                "variable V        1.000     0.000     1.000     2.000     2.000   1\n"
                "Error p_min < p_minb\n" +
                pad("constant K 1", 63) + "\n" +
                "variable W        1.000     0.000     0.000     2.000     1.000   2\n"
                "Error p_max > p_maxb\n" +
                pad("constant L 2", 70) + "\n" + "Error condition found, stop\n");
  EXPECT_EQ(o.err, "STOP Error\n");
}

TEST_F(Entries, RepeatedSymbolsStopAfterTheTemplateCheck) {
  struct Case {
    std::string entries;
    std::string lines;
    std::string stop;
  };
  const std::vector<Case> cases{
      {"variable A 1 0 0 2 2\nvariable A 1 0 0 2 2\n",
       "Error variable A    was specified more than once\n", "STOP Error varsymbol\n"},
      // three times: one line per pair
      {"variable A\nvariable A\nvariable A\n",
       "Error variable A    was specified more than once\n"
       "Error variable A    was specified more than once\n"
       "Error variable A    was specified more than once\n",
       "STOP Error varsymbol\n"},
      // the variable check stops first; the constants are not examined
      {"variable A\nvariable A\nconstant C 1\nconstant C 1\n",
       "Error variable A    was specified more than once\n", "STOP Error varsymbol\n"},
      {"variable A 1 0 0 2 2\nconstant A 1\n",
       "Error constant A    was specified as variable too\n", "STOP Error constsymb\n"},
      {"constant C 1\nconstant B 2\nconstant C 1\nvariable B\n",
       "Error constant B    was specified as variable too\n"
       "Error constant C    was specified more than once\n",
       "STOP Error constsymb\n"},
  };
  for (const Case& c : cases) {
    const CallOutcome o = parse(c.entries, "$A   $C  \n");
    ASSERT_TRUE(o.ended) << c.entries;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.stop) << c.entries;
    EXPECT_EQ(after_check(o.out), c.lines) << c.entries;
  }
  // Both variable entries counted their references in the template check.
  const CallOutcome o = parse("variable A 1 0 0 2 2\nvariable A 1 0 0 2 2\n", "$A  \n");
  EXPECT_NE(o.out.find(" t.inp                     uses   2 variables\n"
                       "Error variable A    was specified more than once\n"),
            std::string::npos)
      << o.out;
}

TEST_F(Entries, ConstantValuesStandFromColumn15) {
  const CallOutcome o = parse(
      "constant Ds   0.325\n"                     // value in column 15
      "constant SOC  0.32  0.1  0.2  0.3  0.4\n"  // all five
      "constant Q    7 8\n"                       // fewer than five: the rest are 0
      "constant R    1 2 x 4 5\n"                 // stops at the malformed value
      "constant LONGNAME 9\n",                    // the symbol word runs past column 14
      "$Ds  $SOC $Q   $R   $LONG\n");
  ASSERT_FALSE(o.ended) << o.err;
  EXPECT_EQ(vd.constval(1, 1), 0.325);
  for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(vd.constval(2, k), 0.1 * (k == 1 ? 3.2 : k - 1));
  EXPECT_EQ(vd.constval(3, 1), 7.0);
  EXPECT_EQ(vd.constval(3, 2), 8.0);
  EXPECT_EQ(vd.constval(3, 3), 0.0);
  EXPECT_EQ(vd.constval(4, 2), 2.0);
  EXPECT_EQ(vd.constval(4, 3), 0.0);
  EXPECT_EQ(vd.constval(4, 4), 0.0);
  EXPECT_EQ(vd.constsymb(5), "LONG");
  EXPECT_EQ(vd.constval(5, 1), 9.0);  // from the first reading; column 15 on holds no number
  EXPECT_EQ(vd.ndimvc, 5);
  EXPECT_EQ(vd.genval(1, 1), 0.325);
  EXPECT_EQ(vd.genval(3, 2), 8.0);
  EXPECT_EQ(vd.gensymb(2), "_SOC ");
}

// A first value that the read from column 15 on would take from its middle
// stops the run at that entry; one that both readings agree on does not.
TEST_F(Entries, AConstantValueBegunBeforeColumn15StopsTheRun) {
  for (const char* entry : {"constant Ds 0.325\n", "constant Ds  -0.60\n", "constant Ds,-0.60\n",
                            "constant\tDs\t0.325\n", "constant Ds 1 2\n"}) {
    const CallOutcome o = parse(std::string(entry) + "constant X    1\n", "$Ds  $X   \n");
    ASSERT_TRUE(o.ended) << entry;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "STOP Error-file\n") << entry;
    const std::string tail = "Error constant Ds   value must begin in column 15 or later\n";
    ASSERT_GE(o.out.size(), tail.size()) << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail) << entry;
    // at that line: the entries after it are not read, no template is
    EXPECT_EQ(o.out.find(" uses"), std::string::npos) << o.out;
  }
  for (const char* entry :
       {"constant Ds, 0.325\n", "constant\tDs\t\t0.25\n", "constant Ds nan\n"}) {
    const CallOutcome o = parse(std::string(entry) + "constant X    1\n", "$Ds  $X   \n");
    EXPECT_FALSE(o.ended) << entry << o.out;
  }
}

TEST_F(Entries, UnreadableEntriesAreReportedAndPassedOver) {
  CallOutcome o = parse("variable\nconstant K\nvariable V 1 0 0 2 2\n", "$V   \n");
  ASSERT_FALSE(o.ended) << o.err;
  // Reported by the first reading, before the spectrum entries.
  EXPECT_EQ(o.out.substr(0, o.out.find("spectrum")),
            cat("ck_ndimv    2    1    3\n", "Error Reading ", pad("variable", 80), "\n",
                "Error Reading ", pad("constant K", 80), "\n"));
  EXPECT_EQ(vd.varsymbol(1), "    ");
  EXPECT_EQ(vd.constsymb(1), "K   ");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(vd.constval(1, k), 0.0);
  EXPECT_EQ(vd.ndim, 1);
  EXPECT_EQ(vd.ivar(1), 2);

  // Two entries without symbol hold the same (blank) symbol.
  o = parse("variable\nconstant\n", "\n");
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(after_check(o.out), "Error constant      was specified as variable too\n");
  EXPECT_EQ(o.err, "STOP Error constsymb\n");
}

TEST_F(Entries, ConstantsOnly) {
  const std::string longline = "constant K    1 2 3 4 5 " + std::string(70, 'c');
  write("input_voxa", "constant J 1\nnote\n" + longline + "\n");
  const CallOutcome o = call([] { voxa::parse0(); });
  ASSERT_FALSE(o.ended);
  EXPECT_EQ(o.out, "ck_ndimv    0    2    2\n" + ck_ndim(0, 0, 1) + pad("constant J 1", 70) + "\n" +
                       longline.substr(0, 70) + "\n\n");
  EXPECT_EQ(vd.ndim, 0);
  EXPECT_EQ(vd.ndimvc, 0);  // no template references them
  EXPECT_EQ(vd.p.rows(), 1);
  EXPECT_EQ(vd.constval(2, 5), 5.0);
}

TEST_F(Entries, FreeVariableWithoutItsNumbersEndsTheRun) {
  for (const char* entry : {"variable V 1 0 0 2\n", "variable V 1 0 zero 2 2\n", "variable V\n"}) {
    const CallOutcome o = parse(entry, "$V   \n");
    ASSERT_TRUE(o.ended) << entry;
    EXPECT_EQ(o.status, 2) << entry;
    EXPECT_EQ(o.err.rfind("voxa: run-time error: input_voxa: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
  }
}

}  // namespace
}  // namespace voxa_test
