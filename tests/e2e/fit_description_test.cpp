// The reader of "input_voxa" seen from a whole run: the console lines it
// writes, and how it ends the run on descriptions it cannot take.
#include <gtest/gtest.h>

#include <string>

#include "input/fit_files.hpp"
#include "input/parse0.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa_test {
namespace {

using voxa::sd;
using voxa::vd;

// Pins the whole console text of the reader for a two-spectrum description, then the file
// "nspect". The three counts after ck_ndimv are 2 variables, 1 constant and their sum, 3.
TEST_F(Parse0, CompleteExampleConsoleOutput) {
  write_example();
  // The multiplier is the inverse of the RMS: 1 / 2.5 = 0.4 for the first spectrum, 1 / 1.4142 =
  // 0.70711 for the second. The negative first number of Ds asks for a scan: -4 means 4 intervals
  // from -0.2 to 0.2, so each is 0.4 / 4 = 0.1 wide and 5 values are visited.
  const std::string expected =
      kBanner + "ck_ndimv    2    1    3\n" + pad("spectrum 2  0.35  1.0  XMCD  exp_mcd.dat", 80) +
      "\n" + reading("exp_mcd.dat", "XMCD") + "  700.000  700.250    0.250    2  " +
      pad("exp_mcd.dat", 80) + "\n" + "  mskip = 2 for XMCD    \n" +
      "  RMS  2.5000E+00  multiplier  4.0000E-01  " + pad("exp_mcd.dat", 80) + "\n" +
      pad("model  1.0  tmpl_a.inp", 70) + "\n" + pad("model  0.5  tmpl_b.inp", 70) + "\n\n" +
      pad("spectrum 2  0.35  0.0  XMLD  exp_mld.dat", 80) + "\n" + reading("exp_mld.dat", "XMLD") +
      "  710.000  711.500    0.500    4  " + pad("exp_mld.dat", 80) + "\n" +
      "  mskip = 2 for XMLD    \n" + "  RMS  1.4142E+00  multiplier  7.0711E-01  " +
      pad("exp_mld.dat", 80) + "\n" + pad("model  1.0  tmpl_c.inp", 70) + "\n\n" +
      " tmpl_a.inp                uses   2 variables and   1 constants\n"
      " tmpl_b.inp                uses   1 variables\n"
      " tmpl_c.inp                uses   2 variables\n"
      "\n" +
      ck_ndim(2, 2, 3) +
      "variable 10Dq     1.800     1.000     0.500     2.500     3.000   1\n"
      "variable Ds      -4.000    -0.200    -0.500     0.200     0.500   2\n"
      "this variable will be scanned in  5  steps of  0.100 from   -0.200  to    0.200\n" +
      pad("constant SOC  0.32  0.0  0.0  0.0  0.0", 70) + "\n\n";
  const Outcome r = run();
  EXPECT_OUTPUT_BEGINS(r, expected);
  // "nspect" holds the spectrum loaded last.
  EXPECT_EQ(read("nspect"),
            "  710.000  7.0711E-01\n  710.500  7.0711E-01\n  711.000  7.0711E-01\n  711.500  "
            "7.0711E-01\n");
}

TEST_F(Parse0, EmptyFileHasNothingToRead) {
  write("input_voxa", "");
  const Outcome r = run();
  // The last number of ck_ndim is one more than the number of variables, so it is 1 here and 3 in
  // the complete example.
  EXPECT_OUTPUT_BEGINS(r, kBanner + "ck_ndimv    0    0    0\n\n" + ck_ndim(0, 0, 1) +
                              "\nSpecial case: all input is constant\n");
  // The run above yields only its output and exit status, so the reader is called again inside the
  // test process, where sd and vd can be inspected.
  in_dir([] { voxa::parse0(); });
  EXPECT_EQ(sd.nspec, 0);
  EXPECT_EQ(vd.ndim, 0);
  EXPECT_EQ(vd.ndi1, 1);
  EXPECT_EQ(vd.ndimvc, 0);
  // With no variables or constants these arrays still keep one element, whereas ivc and genval
  // below are really empty.
  EXPECT_EQ(vd.p.rows(), 1);
  EXPECT_EQ(vd.p.cols(), 1);
  EXPECT_EQ(vd.varsymbol.size(), 1);
  EXPECT_EQ(vd.constval.rows(), 1);
  EXPECT_EQ(vd.pmaxb.size(), 1);
  EXPECT_EQ(vd.ivc.size(), 0);
  EXPECT_EQ(vd.genval.rows(), 0);
}

// Checks both sides of the limit: 100 entries pass, 101 end the run with status 1.
TEST_F(Parse0, HundredSpectraAreAcceptedAndTheNextStopsBeforeAnything) {
  write_spectrum("a.dat", 1.0, 1.0, {1, 1});
  std::string hundred;
  for (int k = 0; k < 100; ++k) hundred += "spectrum 2 0 0 XAS a.dat\n";
  write("input_voxa", hundred);
  Outcome r = run();
  EXPECT_OUTPUT_BEGINS(r, kBanner + "ck_ndimv    0    0    0\n");
  std::size_t n = 0;
  // Each search starts one character past the last match; starting at the match itself would find
  // it forever.
  for (std::size_t at = r.out.find(" Reading a.dat"); at != std::string::npos;
       at = r.out.find(" Reading a.dat", at + 1)) {
    ++n;
  }
  // The same file named 100 times is read 100 times; repeated entries are not merged.
  EXPECT_EQ(n, 100u);

  // The 101st stops the run, whatever stands in the rest of the file.
  write("input_voxa", hundred + "spectrum 2 0 0 XAS a.dat\nvariable\nconstant\nmodel x y\n");
  r = run();
  EXPECT_EQ(r.exit_status, 1);
  // The whole output is compared: neither the ck_ndimv line nor a complaint about the malformed
  // lines appears, so the limit is enforced before any entry is handled.
  EXPECT_EQ(r.out, kBanner + "Error: more than 100 spectra to be fitted simultaneously!\n");
  EXPECT_EQ(r.err, "STOP error\n");
}

TEST_F(Parse0, OnlyTheFirstCharactersDecideTheKindOfALine) {
  write_spectrum("a.dat", 1.0, 1.0, {1, 1});
  write("t.inp", "nothing\n");
  write("input_voxa",
        "model  unreadable before any spectrum\n"  // counted for no spectrum, never read
        " spectrum 2 0 0 XAS a.dat\n"              // indented: a note
        "SPECTRUM 2 0 0 XAS a.dat\n"               // capitals: a note
        "Variable X 1 0 0 2 2\n"
        "spectrum 2 0 0 XAS a.dat\n"
        "model 1 t.inp\n");
  const Outcome r = run();
  // The zero counts show that "Variable" was not taken as a variable. Two points of intensity 1,
  // one energy unit apart, give an RMS of sqrt(1 + 1) = 1.4142.
  EXPECT_OUTPUT_BEGINS(
      r, kBanner + "ck_ndimv    0    0    0\n" + pad("spectrum 2 0 0 XAS a.dat", 80) + "\n" +
             reading("a.dat", "XAS") + "    1.000    2.000    1.000    2  " + pad("a.dat", 80) +
             "\n" + "  mskip = 0 for XAS     \n" + "  RMS  1.4142E+00  multiplier  7.0711E-01  " +
             pad("a.dat", 80) + "\n" + pad("model 1 t.inp", 70) + "\n\n" + " " + pad("t.inp", 25) +
             " uses   0 variables\n\n");
}

TEST_F(Parse0, SpectrumsIsASpectrumEntryWhoseFieldsCannotBeRead) {
  // Its fields start at the letter s; the first entry's fields keep their
  // starting values: intensity column 2, no type, no file name.
  write("input_voxa", "spectrums 2 0 0 XAS a.dat\n");
  const Outcome r = run();
  const std::string line = pad("spectrums 2 0 0 XAS a.dat", 80);
  // Unreadable fields alone do not stop the run. The line is reported and reading goes on with the
  // starting values, until the blank file name is found missing and ends it.
  EXPECT_EQ(r.out, kBanner + "ck_ndimv    0    0    0\n" + line + "\nError reading " + line + "\n" +
                       reading("", "") + "Error missing file " + pad("", 80) + "\n");
  EXPECT_EQ(r.err, "STOP Error-file\n");
  EXPECT_EQ(r.exit_status, 1);
}

// Fields are taken from left to right up to the first that fails, so this entry mixes its own
// leading values with those of the one before.
TEST_F(Parse0, UnreadableFieldsKeepThoseOfTheEntryBefore) {
  write_spectrum("a.dat", 1.0, 1.0, {1, 2});
  write_spectrum("b.dat", 5.0, 1.0, {1, 2});
  write("input_voxa",
        "spectrum 2 0.4 0.7 XASL a.dat\n"
        "spectrum 1 0.1 x XMCD b.dat\n");  // the gap energy fails: 0.7, XASL, a.dat stay
  in_dir([] { voxa::parse0(); });
  ASSERT_EQ(sd.nspec, 2);
  const voxa::Spectr& s = sd.spect(2);
  EXPECT_EQ(s.fitpar(1), 0.1);
  EXPECT_EQ(s.fitpar(4), 0.7);
  EXPECT_EQ(s.stype, "XASL    ");
  EXPECT_EQ(s.fname, pad("a.dat", 80));
  // a.dat starts at 1.0 and b.dat at 5.0, so the start energy tells which file was really loaded.
  EXPECT_EQ(s.e1, 1.0);
  // ncol 1: the energy itself is the intensity
  EXPECT_NEAR(s.yexp(1) / s.yexp(2), 0.5, 1e-15);

  const Outcome r = run();
  const std::string line = pad("spectrum 1 0.1 x XMCD b.dat", 80);
  // The reading line after the error names a.dat and XASL, although the echoed entry says b.dat
  // and XMCD.
  EXPECT_NE(r.out.find(line + "\nError reading " + line + "\n" + reading("a.dat", "XASL")),
            std::string::npos)
      << r.out;
}

TEST_F(Parse0, FitDescriptionThatCannotBeReadIsARunTimeError) {
  // A directory under the expected name exists but cannot be read as text, which makes the read
  // fail without relying on file permissions.
  fs::create_directory(dir / "input_voxa");
  const Outcome r = run();
  // Status 2 with a single line on standard error sets this failure apart from the STOP endings,
  // which give status 1.
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_NE(r.err.find("input_voxa"), std::string::npos);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace voxa_test
