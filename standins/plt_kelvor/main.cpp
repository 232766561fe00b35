// plt_kelvor FILE: draws the fitted spectrum in FILE (energy, fit,
// difference, measured per line) as an EPS graph in "graph.ps" in the
// working directory, replacing any earlier one. Stand-in for the platform's
// plotting tool.
#include <cstdio>
#include <fstream>
#include <string>

#include "graph.hpp"
#include "pspect.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plt_kelvor FILE\n");
    return 2;
  }
  const std::string name = argv[1];
  const auto sp = plt::read_spectrum(name);
  if (!sp) {
    std::fprintf(stderr, "plt_kelvor: cannot read %s\n", name.c_str());
    return 1;
  }
  const std::string text = plt::make_graph(*sp, name);

  // Written beside and renamed, so that graph.ps is never half written.
  const std::string tmp = "graph.ps.plt_kelvor";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "plt_kelvor: cannot write graph.ps\n");
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), "graph.ps") != 0) {
    std::fprintf(stderr, "plt_kelvor: cannot write graph.ps\n");
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
