// The names a run claims for itself in its working directory.
#include <gtest/gtest.h>

#include "check/reserved.hpp"

namespace {

TEST(Reserved, NamesARunDeletesOrOverwrites) {
  for (const char* name :
       {"s_xas.dat", "t_", "u_1", "spect", "spectrum_xmcd.dat", "INPUT", "mspect", "nspect",
        "pspect", "log_kelvor", "inp_lo", "gn_trace", "graph.ps", "gtmp.ps", "p101", "p150", "p200",
        "./s_xas.dat", ".//INPUT"}) {
    EXPECT_TRUE(voxa::check::reserved_name(name)) << name;
  }
  for (const char* name :
       {"S_xas.dat", "xs_1", "input", "INPUT2", "p100", "p201", "p1010", "p1x1", "spec.dat",
        "Spectrum", "graph.ps.bak", "data/s_xas.dat", "input_voxa"}) {
    EXPECT_FALSE(voxa::check::reserved_name(name)) << name;
  }
  // the file of the fitted template weights, where the description fits them
  EXPECT_FALSE(voxa::check::reserved_name("inp_weights"));
  EXPECT_TRUE(voxa::check::reserved_name("inp_weights", true));
  EXPECT_TRUE(voxa::check::reserved_name("./inp_weights", true));
}

// An archive's name is the prefix, the spectrum and template numbers plus
// 10 in two digits each, then the template's name: nothing else is one.
TEST(Reserved, ArchiveFormIsTheFormTheArchivingWrites) {
  const struct {
    const char* name;
    const char* tmpl;  // nullptr: not of archive form
  } cases[] = {
      {"s_1111old.inp", "old.inp"},
      {"t_1211tm.inp", "tm.inp"},
      {"u_99995", "5"},
      {"u_12345", "5"},
      {"t_1000K.dat", nullptr},
      {"u_0001x", nullptr},
      {"s_1299", nullptr},
      {"s_1110x", nullptr},
      {"s_1011x", nullptr},
      {"s_123x", nullptr},
      {"s_11a1x", nullptr},
      {"x_1111a", nullptr},
      {"S_1111a", nullptr},
      {"spect_1111a", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(voxa::check::archive_form(c.name), c.tmpl != nullptr) << c.name;
    EXPECT_EQ(voxa::check::archived_template(c.name), c.tmpl ? c.tmpl : "") << c.name;
  }
}

}  // namespace
