#pragma once
// Test support for the evaluation tests: a fresh working directory per test,
// files in and out, the console, and the fit tables filled by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace evaltest {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The text blank-padded (or cut) to n characters.
inline std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Runs each test in a fresh directory of its own and returns to the
// previous one afterwards.
class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("voxa_eval_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
            info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path dir_, old_;
};

// Captures what the code under test writes to standard output.
class Console {
 public:
  Console() { ::testing::internal::CaptureStdout(); }
  std::string text() {
    voxa::rec::depose();
    return ::testing::internal::GetCapturedStdout();
  }
};

// Fit tables: the given constants (symbol, value) and free variables
// (symbol), in that order in the combined list.
inline void set_tables(const std::vector<std::pair<std::string, double>>& consts,
                       const std::vector<std::string>& vars) {
  using voxa::vd;
  vd = voxa::VoxaData{};
  const int nc = int(consts.size()), nv = int(vars.size());
  vd.ndimc = nc;
  vd.ndim0 = vd.ndim = nv;
  vd.ndi1 = nv + 1;
  vd.ndimv = vd.ndimvc = nc + nv;
  vd.constsymb = voxa::Vec<std::string>(std::max(nc, 1));
  vd.constval = voxa::Mat<double>(std::max(nc, 1), 5);
  vd.juse = voxa::Vec<std::int32_t>(std::max(nc, 1), 1);
  for (int c = 1; c <= nc; ++c) {
    vd.constsymb(c) = pad(consts[std::size_t(c - 1)].first, 4);
    vd.constval(c, 1) = consts[std::size_t(c - 1)].second;
  }
  vd.varsymbol = voxa::Vec<std::string>(std::max(nv, 1));
  vd.ivar = voxa::Vec<std::int32_t>(std::max(nv, 1));
  vd.iuse = voxa::Vec<std::int32_t>(std::max(nv, 1));
  for (int i = 1; i <= nv; ++i) {
    vd.varsymbol(i) = pad(vars[std::size_t(i - 1)], 4);
    vd.ivar(i) = i;
  }
  const int nr = std::max(nc + nv, 1);
  vd.ivc = voxa::Vec<std::int32_t>(nr);
  vd.jvc = voxa::Vec<std::int32_t>(nr);
  vd.gensymb = voxa::Vec<std::string>(nr);
  vd.genval = voxa::Mat<double>(nr, 5);
  int r = 0;
  for (int c = 1; c <= nc; ++c) {
    ++r;
    vd.ivc(r) = -c;
    vd.gensymb(r) = "_" + vd.constsymb(c);
    vd.genval(r, 1) = vd.constval(c, 1);
  }
  for (int q = 1; q <= nv; ++q) {
    ++r;
    vd.ivc(r) = q;
    vd.jvc(q) = r;
    vd.gensymb(r) = " " + vd.varsymbol(q);
  }
  const int nd = std::max(nv, 1);
  vd.p = voxa::Mat<double>(nd, nv + 1);
  vd.pmin = voxa::Vec<double>(nd, -1e9);
  vd.pminb = voxa::Vec<double>(nd, -2e9);
  vd.pmax = voxa::Vec<double>(nd, 1e9);
  vd.pmaxb = voxa::Vec<double>(nd, 2e9);
}

}  // namespace evaltest
