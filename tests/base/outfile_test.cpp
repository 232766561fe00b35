// Files written statement by statement when the run ends while they are
// open: the end that is under way is the one reported, and a file that
// must never be seen half-written keeps its earlier text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa::format_literals;

namespace fs = std::filesystem;
namespace rec = voxa::rec;

using voxa_test::slurp;

class OutFileEnd : public voxa_test::WorkDir {
 protected:
  // Runs `body`, which must end the run; returns the end with what went to
  // standard error.
  static voxa::RunEnd ended(const std::function<void()>& body) {
    ::testing::internal::CaptureStderr();
    voxa::RunEnd end{-1, "body returned"};
    try {
      body();
    } catch (const voxa::RunEnd& e) {
      end = e;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, end.text);
    return end;
  }
};

// A file whose text cannot be written out is reported once, by the flush
// of the stop, and its destruction on the way out neither reports again nor
// takes the process down.
TEST_F(OutFileEnd, FileThatCannotBeWrittenEndsTheRunOnce) {
  const voxa::RunEnd end = ended([] {
    rec::OutFile full("/dev/full");
    full.write("(a)"_fmt, "text that never reaches the disk");
    voxa::stop("done");
  });
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(end.text, "voxa: run-time error: /dev/full: No space left on device\n");
}

// The best-result log is replaced whole or not at all: a run that ends while
// it is written leaves the earlier log and no temporary file.
TEST_F(OutFileEnd, AtomicFileLeftUnfinishedKeepsTheEarlierText) {
  std::ofstream("inp_lo") << "earlier best\n";
  const voxa::RunEnd end = ended([] {
    rec::OutFile log("inp_lo", /*atomic=*/true);
    log.write("(a)"_fmt, "half of a new best");
    voxa::runtime_error("model", "gone");
  });
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(slurp("inp_lo"), "earlier best\n");
  EXPECT_FALSE(fs::exists(".inp_lo.tmp"));

  // closed, it is committed
  {
    rec::OutFile log("inp_lo", /*atomic=*/true);
    log.write("(a)"_fmt, "new best");
    log.close();
  }
  EXPECT_EQ(slurp("inp_lo"), "new best\n");
  EXPECT_FALSE(fs::exists(".inp_lo.tmp"));
}

}  // namespace

namespace {

// A file that every evaluation writes again is written over in place; at
// every point where another program or a later run may read it (its close,
// a flush before a command, a run that ends while it is open) it holds
// exactly the text written so far, whatever the earlier file held.
TEST_F(OutFileEnd, FileWrittenOverHoldsExactlyTheNewText) {
  const std::string big(100000, 'x');  // goes out in one piece, not kept
  const struct {
    const char* name;
    std::string earlier;  // "" for no earlier file
  } earlier_files[] = {{"none", ""}, {"shorter", "ab\n"}, {"longer", std::string(300000, 'o')}};
  for (const auto& e : earlier_files) {
    SCOPED_TRACE(e.name);
    const auto fresh = [&] {
      fs::remove("f");
      if (!e.earlier.empty()) std::ofstream("f") << e.earlier;
    };
    fresh();
    {
      rec::OutFile f("f");
      f.write("(a)"_fmt, "first");
      f.put(big);
      f.write("(a)"_fmt, "last");
      f.close();
    }
    EXPECT_EQ(slurp("f"), "first\n" + big + "last\n");

    fresh();
    {
      rec::OutFile f("f");
      f.put(big);
      f.write("(a)"_fmt, "kept");
      rec::flush_all();  // as before every command
      EXPECT_EQ(slurp("f"), big + "kept\n");
      f.write("(a)"_fmt, "more");
      f.close();
    }
    EXPECT_EQ(slurp("f"), big + "kept\nmore\n");

    fresh();
    ended([] {
      rec::OutFile f("f");
      f.write("(a)"_fmt, "so far");
      voxa::stop("done");
    });
    EXPECT_EQ(slurp("f"), "so far\n");
  }
}

}  // namespace
