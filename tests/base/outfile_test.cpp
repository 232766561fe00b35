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
  static const rec::Format F("(a)");
  const voxa::RunEnd end = ended([] {
    rec::OutFile full("/dev/full");
    full.write(F, "text that never reaches the disk");
    voxa::stop("done");
  });
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(end.text, "voxa: run-time error: /dev/full: No space left on device\n");
}

// The best-result log is replaced whole or not at all: a run that ends while
// it is written leaves the earlier log and no temporary file.
TEST_F(OutFileEnd, AtomicFileLeftUnfinishedKeepsTheEarlierText) {
  static const rec::Format F("(a)");
  std::ofstream("inp_lo") << "earlier best\n";
  const voxa::RunEnd end = ended([] {
    rec::OutFile log("inp_lo", /*atomic=*/true);
    log.write(F, "half of a new best");
    voxa::runtime_error("model", "gone");
  });
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(slurp("inp_lo"), "earlier best\n");
  EXPECT_FALSE(fs::exists(".inp_lo.tmp"));

  // closed, it is committed
  {
    rec::OutFile log("inp_lo", /*atomic=*/true);
    log.write(F, "new best");
    log.close();
  }
  EXPECT_EQ(slurp("inp_lo"), "new best\n");
  EXPECT_FALSE(fs::exists(".inp_lo.tmp"));
}

}  // namespace
