// The store of model results on its own: a result handed back byte for
// byte, keys that see every byte of INPUT and of the model program, damaged
// entries and leftover temporaries ignored, a later format ignored, several
// processes sharing one store, and a store that cannot be used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "model/model_identity.hpp"
#include "model/result_store.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::Digest;
using voxa::ResultSource;
using voxa::ResultStore;

class Store : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    fs::create_directories("run");
    fs::create_directories("out");
    spit("run/log_kelvor", "model log\n");
    spit("run/spect", "  1.0  2.0\n  3.0  4.0\n");
    spit("run/spect_b", std::string("bin\0ary\n\r\xff", 11));
    spit("run/other", "not a result\n");
    fs::create_directories("run/spectdir");
    spit("run.err", "model says: careful\n");
    model_ = voxa::sha256("the model program");
  }
  void TearDown() override {
    for (const fs::path& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    WorkDir::TearDown();
  }

  ResultStore open(const std::string& dir = "store") {
    std::string error;
    auto store = ResultStore::open(dir, error);
    EXPECT_TRUE(store) << error;
    store->on_warning([this](const std::string& w) { warnings.push_back(w); });
    return std::move(*store);
  }
  ResultSource source() const { return {"run", "run.err", 0}; }

  // Looks `input` up; the standard error text lands in out.err.
  bool get(ResultStore& store, const std::string& input) {
    fs::remove_all("out");
    fs::create_directories("out");
    const int fd = ::open("out.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto r = store.get(model_, input, "out", fd);
    ::close(fd);
    if (r) {
      EXPECT_EQ(r->status, 0);
    }
    return r.has_value();
  }
  void expect_result_in_out() {
    EXPECT_EQ(slurp("out/log_kelvor"), slurp("run/log_kelvor"));
    EXPECT_EQ(slurp("out/spect"), slurp("run/spect"));
    EXPECT_EQ(slurp("out/spect_b"), slurp("run/spect_b"));
    EXPECT_FALSE(fs::exists("out/other"));
    EXPECT_FALSE(fs::exists("out/spectdir"));
    EXPECT_EQ(slurp("out.err"), slurp("run.err"));
  }
  fs::path entry(const std::string& input) const {
    return fs::path("store") / ResultStore::entry_name(model_, input);
  }
  // A small file system of its own at `dir` (root only): false to skip.
  bool mount_tmpfs(const fs::path& dir, const char* options, unsigned long flags) {
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, options) != 0) return false;
    mounts_.push_back(fs::absolute(dir));
    return true;
  }

  Digest model_{};
  std::vector<std::string> warnings;
  std::vector<fs::path> mounts_;
};

const std::string kInput = "INPUT line 1\n 1.234 5.678\n";

TEST_F(Store, RoundTripByteForByte) {
  ResultStore store = open();
  EXPECT_FALSE(get(store, kInput));
  // a file larger than one piece, of no round size
  std::string big;
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i * 7919) + (i % 3 ? " " : "\n");
  spit("run/spect_big", big);
  ASSERT_TRUE(store.put(model_, kInput, source()));
  ASSERT_TRUE(get(store, kInput));
  expect_result_in_out();
  EXPECT_EQ(slurp("out/spect_big"), big);
  EXPECT_TRUE(warnings.empty());

  // a run without standard error text and an input with every byte value
  std::string odd;
  for (int c = 0; c < 256; ++c) odd += static_cast<char>(c);
  ASSERT_TRUE(store.put(model_, odd, {"run", "", 0}));
  ASSERT_TRUE(get(store, odd));
  EXPECT_EQ(slurp("out.err"), "");
  EXPECT_EQ(slurp("out/spect_big"), big);

  const auto stats = store.stats(true);
  EXPECT_EQ(stats.entries, 2);
  EXPECT_EQ(stats.damaged + stats.future + stats.temporaries, 0);
  EXPECT_GT(stats.bytes, 2 * big.size());
}

// What replays differently from the run is never handed out: an entry
// that holds a run that failed (exit status 3, a signal: stored by an older
// voxa) is passed over without a file written and named by the store's
// statistics; a result that is a link is stored as the file it names; an
// entry that is a FIFO neither blocks nor is read.
TEST_F(Store, OnlyWhatReplaysAsTheRunIsHandedOut) {
  ResultStore store = open();
  for (const int status : {3 << 8, 11}) {
    SCOPED_TRACE(status);
    const std::string input = kInput + std::to_string(status);
    ASSERT_TRUE(store.put(model_, input, {"run", "run.err", status}));
    fs::remove_all("out");
    fs::create_directories("out");
    EXPECT_FALSE(store.get(model_, input, "out", -1, nullptr, false));
    EXPECT_TRUE(fs::is_empty("out"));
    const auto r = store.get(model_, input, "out", -1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status);
  }
  const auto stats = store.stats(true);
  EXPECT_EQ(stats.entries, 0);
  ASSERT_EQ(stats.failed.size(), 2U);
  for (const auto& [name, status] : stats.failed) {
    EXPECT_EQ(name, ResultStore::entry_name(model_, kInput + std::to_string(status)));
  }

  fs::remove("run/spect_b");
  fs::create_symlink(fs::absolute("run/spect"), "run/spect_b");
  ASSERT_TRUE(store.put(model_, kInput, source()));
  ASSERT_TRUE(get(store, kInput));
  EXPECT_FALSE(fs::is_symlink("out/spect_b"));
  EXPECT_EQ(slurp("out/spect_b"), slurp("run/spect"));

  fs::remove(entry(kInput));
  ASSERT_EQ(::mkfifo(entry(kInput).c_str(), 0644), 0);
  EXPECT_FALSE(get(store, kInput));
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_NE(warnings[0].find("not a regular file"), std::string::npos) << warnings[0];
  EXPECT_EQ(store.stats(true).entries, 0);
}

// One byte of INPUT or of the model program's file makes another key.
TEST_F(Store, KeySeesEveryByte) {
  script(bin() / "kelvor", "echo model one\n");
  const auto one = voxa::file_digest((bin() / "kelvor").string());
  script(bin() / "kelvor", "echo model One\n");
  const auto two = voxa::file_digest((bin() / "kelvor").string());
  ASSERT_TRUE(one && two);
  EXPECT_NE(*one, *two);
  EXPECT_FALSE(voxa::file_digest("no_such_file"));

  ResultStore store = open();
  model_ = *one;
  ASSERT_TRUE(store.put(model_, kInput, source()));
  std::vector<std::string> others = {kInput.substr(0, kInput.size() - 1), kInput + " ",
                                     "INPUT line 1\n 1.234 5.679\n",
                                     "input line 1\n 1.234 5.678\n"};
  for (const std::string& other : others) EXPECT_FALSE(get(store, other)) << other;
  EXPECT_TRUE(get(store, kInput));
  model_ = *two;
  EXPECT_FALSE(get(store, kInput));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Store, ResolvesOnPathAsTheShell) {
  fs::create_directories("a");
  fs::create_directories("b");
  fs::create_directories("c/kelvor");  // a folder of the name is passed over
  spit("a/kelvor", "not executable");
  script("b/kelvor", "echo b\n");
  script("kelvor", "echo here\n");
  struct Case {
    std::string path;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"a:b", "b/kelvor"}, {"c:a", ""},        {"c::b", "kelvor"},
      {":b", "kelvor"},    {"b:", "b/kelvor"}, {"nowhere:a", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(voxa::resolve_on_path("kelvor", c.path), c.found) << c.path;
  EXPECT_EQ(voxa::resolve_on_path("./kelvor", "a"), "./kelvor");
  path_first({fs::absolute("b")});
  EXPECT_EQ(voxa::resolve_on_path("kelvor"), (fs::absolute("b") / "kelvor").string());
}

// An entry cut short or with one byte changed anywhere is reported once,
// ignored, and replaced when the result is added again.
TEST_F(Store, DamagedEntriesAreIgnoredOnce) {
  struct Damage {
    const char* what;
    void (*apply)(std::string&);
  };
  const std::vector<Damage> damages = {
      {"cut by one byte", [](std::string& e) { e.pop_back(); }},
      {"cut to half", [](std::string& e) { e.resize(e.size() / 2); }},
      {"empty", [](std::string& e) { e.clear(); }},
      {"input byte changed", [](std::string& e) { e[e.find("INPUT line") + 2] ^= 1; }},
      {"result byte changed", [](std::string& e) { e[e.find("model log") + 1] ^= 0x20; }},
      {"status changed", [](std::string& e) { e[e.find("status ") + 7] = '9'; }},
      {"checksum changed", [](std::string& e) { e[e.size() - 5] ^= 1; }},
      {"a byte added", [](std::string& e) { e.insert(e.find("end\n"), "x"); }},
  };
  for (const Damage& d : damages) {
    warnings.clear();
    fs::remove_all("store");
    ResultStore store = open();
    ASSERT_TRUE(store.put(model_, kInput, source()));
    std::string bytes = slurp(entry(kInput));
    d.apply(bytes);
    spit(entry(kInput), bytes);
    EXPECT_EQ(store.stats(true).damaged, 1) << d.what;
    EXPECT_FALSE(get(store, kInput)) << d.what;
    EXPECT_FALSE(get(store, kInput)) << d.what;
    ASSERT_EQ(warnings.size(), 1U) << d.what;
    EXPECT_NE(warnings[0].find("damaged"), std::string::npos) << warnings[0];
    ASSERT_TRUE(store.put(model_, kInput, source())) << d.what;
    ASSERT_TRUE(get(store, kInput)) << d.what;
    expect_result_in_out();
    EXPECT_EQ(store.stats(true).damaged, 0) << d.what;
  }
}

// A temporary left by a writer that died is never read; an old one goes
// when the store is opened, a recent one may still be written and stays.
TEST_F(Store, LeftoverTemporaries) {
  {
    ResultStore store = open();
    ASSERT_TRUE(store.put(model_, kInput, source()));
  }
  const std::string whole = slurp(entry(kInput));
  fs::remove(entry(kInput));
  const fs::path old_tmp = fs::path("store") / (".tmp-h-1-1-" + entry(kInput).filename().string());
  const fs::path new_tmp = fs::path("store") / (".tmp-h-2-1-" + entry(kInput).filename().string());
  spit(old_tmp, whole.substr(0, whole.size() / 2));
  spit(new_tmp, whole);
  const struct timespec times[2] = {{std::time(nullptr) - 2 * ResultStore::kStaleSeconds, 0},
                                    {std::time(nullptr) - 2 * ResultStore::kStaleSeconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old_tmp.c_str(), times, 0), 0);

  ResultStore store = open();
  EXPECT_FALSE(fs::exists(old_tmp));
  EXPECT_TRUE(fs::exists(new_tmp));
  EXPECT_FALSE(get(store, kInput));
  const auto stats = store.stats(true);
  EXPECT_EQ(stats.entries, 0);
  EXPECT_EQ(stats.temporaries, 1);
  EXPECT_TRUE(warnings.empty());
}

// Entries of a later format are ignored with one message for the store.
TEST_F(Store, LaterFormatVersionIgnored) {
  ResultStore store = open();
  ASSERT_TRUE(store.put(model_, kInput, source()));
  ASSERT_TRUE(store.put(model_, kInput + "2", source()));
  for (const std::string& input : {kInput, kInput + "2"}) {
    std::string bytes = slurp(entry(input));
    bytes.replace(bytes.find("version 1\n"), 10, "version 12\n");
    spit(entry(input), bytes);
    EXPECT_FALSE(get(store, input));
  }
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_NE(warnings[0].find("version 12"), std::string::npos) << warnings[0];
  EXPECT_EQ(store.stats(false).future, 2);
  EXPECT_EQ(store.stats(true).future, 2);
}

// Processes that look up and add the same results at once, each with its
// own store object: every look-up finds the whole right result or none.
TEST_F(Store, SharedByProcessesAtOnce) {
  constexpr int kKeys = 6;
  constexpr int kProcs = 4;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcs; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int bad = 0;
      std::string error;
      auto store = ResultStore::open("store", error);
      if (!store) ::_exit(3);
      store->on_warning([&](const std::string&) { ++bad; });
      const std::string run = "run" + std::to_string(p);
      const std::string out = "out" + std::to_string(p);
      fs::create_directories(run);
      fs::create_directories(out);
      for (int round = 0; round < 40; ++round) {
        const int k = (round * 5 + p) % kKeys;
        const std::string input = "INPUT " + std::to_string(k) + "\n";
        const std::string body(size_t(20000 + 977 * k), char('a' + k));
        if (store->get(model_, input, out, -1)) {
          if (slurp(out + "/spect") != body || slurp(out + "/log_kelvor") != input) ++bad;
        } else {
          spit(run + "/spect", body);
          spit(run + "/log_kelvor", input);
          if (!store->put(model_, input, {run, "", 0})) ++bad;
        }
      }
      ::_exit(bad == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ResultStore store = open();
  const auto stats = store.stats(true);
  EXPECT_EQ(stats.entries, kKeys);
  EXPECT_EQ(stats.damaged + stats.temporaries, 0);
}

TEST_F(Store, FolderThatCannotServe) {
  spit("a_file", "x");
  std::string error;
  EXPECT_FALSE(ResultStore::open("a_file", error));
  EXPECT_EQ(error, "result store a_file: not a folder");
  EXPECT_FALSE(ResultStore::open("a_file/sub", error));
  EXPECT_EQ(error.rfind("result store a_file/sub: cannot be created: ", 0), 0U) << error;
  EXPECT_FALSE(ResultStore::open("/proc/self", error));
  EXPECT_EQ(error.rfind("result store /proc/self: cannot be written: ", 0), 0U) << error;
  EXPECT_FALSE(ResultStore::open("", error));

  // a folder that is missing is made, with its parents
  EXPECT_TRUE(ResultStore::open("new/deeper/store", error)) << error;
  EXPECT_TRUE(fs::is_directory("new/deeper/store"));
  EXPECT_TRUE(fs::is_empty("new/deeper/store"));  // the probe is gone

  // a read-only folder: root writes in spite of the mode, not on a
  // read-only mount
  fs::create_directories("ro");
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_FALSE(ResultStore::open("ro", error));
    EXPECT_NE(error.find("cannot be written: Permission denied"), std::string::npos) << error;
  }
  if (mount_tmpfs("ro_mount", "size=64k", MS_RDONLY)) {
    EXPECT_FALSE(ResultStore::open("ro_mount", error));
    EXPECT_EQ(error, "result store ro_mount: cannot be written: Read-only file system");
  }
}

// A full store: the result is not added, one warning says so, nothing is
// left behind, and results already stored are still found.
TEST_F(Store, FullStoreWarnsOnceAndGoesOn) {
  if (!mount_tmpfs("small", "size=64k", 0)) GTEST_SKIP() << "no tmpfs mount here";
  ResultStore store = open("small");
  ASSERT_TRUE(store.put(model_, kInput, source()));
  spit("run/spect_big", std::string(200000, 'z'));
  EXPECT_FALSE(store.put(model_, kInput + "a", source()));
  EXPECT_FALSE(store.put(model_, kInput + "b", source()));
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0],
            "result store small is full: model results are not added to it; the fit goes on");
  const auto stats = store.stats(true);
  EXPECT_EQ(stats.entries, 1);
  EXPECT_EQ(stats.temporaries, 0);
  fs::remove("run/spect_big");
  EXPECT_TRUE(get(store, kInput));
  expect_result_in_out();
}

}  // namespace
