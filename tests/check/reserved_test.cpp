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
}

}  // namespace
