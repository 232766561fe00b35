// The passes over "input_voxa": counting, spectrum entries with their model
// entries, the kind of a line decided by its first characters.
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

// Runs the whole reader on a description in the test's folder and checks the global tables vd and
// sd along with the console text. The description, measured spectra and templates must all be
// written before parse0 runs, since it opens them by name. What a template refers to decides which
// variables become free and which constants enter the combined list, so the template texts matter
// as much as the entries.
TEST_F(Parse0, CompleteExampleTables) {
  write_example();
  in_dir([] { voxa::parse0(); });
  EXPECT_EQ(vd.ndim0, 2);
  EXPECT_EQ(vd.ndimc, 1);
  // All entries together: 2 variables and 1 constant.
  EXPECT_EQ(vd.ndimv, 3);
  EXPECT_EQ(vd.ndim, 2);
  // One more than the number of free variables; it is also the number of columns of p.
  EXPECT_EQ(vd.ndi1, 3);
  EXPECT_EQ(vd.ndimvc, 3);
  EXPECT_EQ(vd.scan, 1);
  EXPECT_EQ(vd.varsymbol(1), "10Dq");
  EXPECT_EQ(vd.varsymbol(2), "Ds  ");
  EXPECT_EQ(vd.constsymb(1), "SOC ");
  // The second $SOC, in tmpl_b.inp, stands after a "#" and isn't counted.
  EXPECT_EQ(vd.juse(1), 1);
  EXPECT_EQ(vd.ivar(1), 1);
  EXPECT_EQ(vd.ivar(2), 2);
  // The template check had counted three references to 10Dq here; the reader then reuses the field
  // for scan intervals, so it ends at 0.
  EXPECT_EQ(vd.iuse(1), 0);  // 10Dq is not scanned
  EXPECT_EQ(vd.iuse(2), 4);  // Ds is scanned over 4 intervals
  EXPECT_EQ(vd.p.rows(), 2);
  EXPECT_EQ(vd.p.cols(), 3);
  EXPECT_EQ(vd.p(1, 1), 1.8);
  EXPECT_EQ(vd.p(2, 1), -4.0);
  EXPECT_EQ(vd.pmin(2), -0.2);
  EXPECT_EQ(vd.pminb(2), -0.5);
  EXPECT_EQ(vd.pmax(2), 0.2);
  EXPECT_EQ(vd.pmaxb(2), 0.5);
  EXPECT_EQ(vd.gensymb(1), " 10Dq");
  EXPECT_EQ(vd.gensymb(2), " Ds  ");
  EXPECT_EQ(vd.gensymb(3), "_SOC ");
  // A negative index points into the constants and a positive one into the free variables, so -1
  // is constant 1, SOC.
  EXPECT_EQ(vd.ivc(3), -1);
  EXPECT_EQ(vd.genval(3, 1), 0.32);

  ASSERT_EQ(sd.nspec, 2);
  const voxa::Spectr& s1 = sd.spect(1);
  EXPECT_EQ(s1.nmod, 2);
  EXPECT_EQ(s1.nmarg, 8);  // 5*0.35/0.25 + 1
  EXPECT_EQ(s1.fitpar(1), 0.35);
  // The single width 0.35 of the entry fills more than one parameter slot.
  EXPECT_EQ(s1.fitpar(3), 0.35);
  EXPECT_EQ(s1.fitpar(4), 1.0);
  EXPECT_EQ(s1.tmpl(2), pad("tmpl_b.inp", 80));
  EXPECT_EQ(s1.wgt(1, 2), 0.5);
  EXPECT_EQ(sd.spect(2).fitpar(4), 0.0);
  EXPECT_EQ(sd.spect(2).stype, "XMLD    ");
  EXPECT_EQ(sd.spect(2).nt, 4);
}

TEST_F(Parse0, ModelNameIsCutAtColumn70) {
  write_spectrum("a.dat", 1.0, 1.0, {1, 1});
  // "model 1 " takes 8 columns, so 62 letters reach column 70 exactly.
  const std::string name70 = "model 1 " + std::string(62, 'n');  // name ends in column 70
  // The file bears the shortened name, so the run would stop on a missing template if the tail
  // were kept.
  write(std::string(62, 'n'), "$A\n");
  write("input_voxa",
        "spectrum 2 0 0 XAS a.dat\n" + name70 + "tail_beyond_70\nvariable A 1 0 0 2 2\n");
  const std::string out = in_dir([] { voxa::parse0(); });
  EXPECT_EQ(sd.spect(1).tmpl(1), pad(std::string(62, 'n'), 80));
  EXPECT_NE(out.find("\n" + name70 + "\n"), std::string::npos);
  // The summary shows only the first 25 characters of the name.
  const std::string summary = pad("", 1) + std::string(25, 'n') + " uses   1 variables\n";
  EXPECT_NE(out.find(summary), std::string::npos);
  EXPECT_EQ(vd.ndim, 1);
}

TEST_F(Parse0, LinesInsideAModelBlockArePassedOver) {
  // Notes and other entries between a spectrum entry and its model entries
  // are neither echoed nor given a template slot; every model entry is read.
  write_spectrum("a.dat", 1.0, 1.0, {1, 1});
  write("t1", "$A\n");
  write("t2", "$B\n");
  write("input_voxa",
        "spectrum 2 0 0 XAS a.dat\n"
        "a note\n"
        "model 0.5 t1\n"
        "\n"
        "variable A 1 0 0 2 2\n"
        "model 2 t2\n"
        "constant B 3\n");
  const std::string out = in_dir([] { voxa::parse0(); });
  const voxa::Spectr& s = sd.spect(1);
  ASSERT_EQ(s.nmod, 2);
  EXPECT_EQ(s.tmpl(1), pad("t1", 80));
  EXPECT_EQ(s.tmpl(2), pad("t2", 80));
  EXPECT_EQ(s.wgt(1, 1), 0.5);
  // The second index is the model, so weight 2 belongs to t2, the second model entry, whatever
  // lines stand between.
  EXPECT_EQ(s.wgt(3, 2), 2.0);
  EXPECT_EQ(s.inorm(2), 1);
  EXPECT_EQ(out.find("a note"), std::string::npos);
  // The two model lines must be echoed directly after each other, which shows that nothing between
  // them was printed.
  EXPECT_NE(out.find(pad("model 0.5 t1", 70) + "\n" + pad("model 2 t2", 70) + "\n\n"),
            std::string::npos);
  // Variable A is passed over as part of the block but still read as a variable entry, and $A in
  // t1 makes it free.
  EXPECT_EQ(vd.ndim, 1);
  EXPECT_EQ(vd.ndimvc, 2);
}

// The second spectrum has no model entries, and a variable line follows it directly. Both symbols
// are referenced in t1, so both must come out free, each entered once and in file order.
TEST_F(Parse0, VariableEntryBetweenSpectraIsAnOrdinaryVariable) {
  write_spectrum("a.dat", 1.0, 1.0, {1, 1});
  write("t1", "$A   $B\n");
  write("input_voxa",
        "spectrum 2 0 0 XAS a.dat\n"
        "model 1 t1\n"
        "variable A 1 0 0 2 2\n"
        "spectrum 2 0 0 XAS a.dat\n"
        "variable B 1 0 0 2 2\n");
  const std::string out = in_dir([] { voxa::parse0(); });
  EXPECT_EQ(out.find("ck_V"), std::string::npos);
  EXPECT_EQ(out.find("more than once"), std::string::npos);
  EXPECT_EQ(vd.ndim0, 2);
  EXPECT_EQ(vd.ndim, 2);
  EXPECT_EQ(vd.varsymbol(1), "A   ");
  EXPECT_EQ(vd.varsymbol(2), "B   ");
}

}  // namespace
}  // namespace voxa_test
