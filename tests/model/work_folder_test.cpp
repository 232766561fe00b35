// The work folders of concurrent model runs on their own: what a folder
// copies and what it links, the writes through a link that stop the fit,
// and a folder that serves the next run with the copies that still hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "model/work_folder.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::WorkFolders;

class Folders : public WorkDir {
 protected:
  static std::string sized(std::size_t n) { return std::string(n, 'x'); }
  static ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Files that have not changed for a while: a copy of them is trusted by
  // their times.
  static void settle() { ::usleep(300'000); }
};

TEST_F(Folders, SmallFilesAreCopiedLargeOnesLinkedAndResultsLeftOut) {
  write("INPUT", "the fit directory's own INPUT\n");
  write("small.txt", sized(WorkFolders::kCopyUpTo));
  write("large.dat", sized(WorkFolders::kCopyUpTo + 1));
  write("spect_old", "an earlier result\n");
  write("log_kelvor", "an earlier log\n");
  WorkFolders folders;
  const fs::path run = folders.make(1, "input A\n");
  EXPECT_EQ(slurp(run / "INPUT"), "input A\n");
  EXPECT_FALSE(fs::is_symlink(run / "small.txt"));
  EXPECT_EQ(slurp(run / "small.txt"), sized(WorkFolders::kCopyUpTo));
  ASSERT_TRUE(fs::is_symlink(run / "large.dat"));
  EXPECT_EQ(fs::read_symlink(run / "large.dat"), dir / "large.dat");
  for (const char* result : {"spect_old", "log_kelvor"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(run / result))) << result;
  }
  EXPECT_TRUE(fs::is_directory(run / WorkFolders::kOwn));
  folders.clear(1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(run / "large.dat"))) << "links go after the run";
  folders.remove_all();
  EXPECT_FALSE(fs::exists(run));
}

// Only a write through a link reaches the fit directory: a changed linked
// file is named, unless voxa writes files of its name itself; a changed
// copy is the run's own.
TEST_F(Folders, AWriteThroughALinkIsToldFromTheRunsOwnWrites) {
  write("small.txt", "small\n");
  write("large.dat", sized(WorkFolders::kCopyUpTo + 1));
  write("t_large", sized(WorkFolders::kCopyUpTo + 1));  // an archive of voxa's own
  WorkFolders folders;
  const fs::path run = folders.make(1, "input A\n");
  spit(run / "small.txt", "changed in the folder\n");
  spit(run / "t_large", "written through the link\n");
  EXPECT_EQ(folders.changed_file(), "");
  EXPECT_EQ(read("small.txt"), "small\n");
  spit(run / "large.dat", "written through the link\n");
  EXPECT_EQ(folders.changed_file(), "large.dat");
  folders.remove_all();
}

// A delivered folder serves the next run: a copy whose file did not change
// stays as it was, a changed file is copied again, a removed one goes, and
// the earlier run's result is not left in it.
TEST_F(Folders, ADeliveredFolderServesTheNextRunWithTheCopiesThatStillHold) {
  write("kept.txt", "kept\n");
  write("changed.txt", "before\n");
  write("gone.txt", "soon gone\n");
  settle();
  WorkFolders folders;
  const fs::path first = folders.make(1, "input A\n");
  const ino_t kept = inode(first / "kept.txt");
  spit(first / "spect_out", "result A\n");
  spit(first / "notes.txt", "notes A\n");
  folders.clear(1);
  folders.deliver(1);
  EXPECT_EQ(read("spect_out"), "result A\n");
  EXPECT_EQ(read("notes.txt"), "notes A\n");
  write("changed.txt", "after!\n");  // the same size
  fs::remove(dir / "gone.txt");

  const fs::path second = folders.make(2, "input B\n");
  EXPECT_FALSE(fs::exists(first)) << "the first folder serves as the second";
  EXPECT_EQ(inode(second / "kept.txt"), kept) << "an unchanged file is not copied again";
  EXPECT_EQ(slurp(second / "changed.txt"), "after!\n");
  EXPECT_EQ(slurp(second / "INPUT"), "input B\n");
  for (const char* name : {"gone.txt", "spect_out"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(second / name))) << name;
  }
  // what the first run left in the fit directory is a file of it now
  EXPECT_EQ(slurp(second / "notes.txt"), "notes A\n");
  folders.remove_all();
  EXPECT_FALSE(fs::exists(second));
}

// A result from elsewhere than a model run leaves no copy that could serve:
// its folder goes when it is delivered. A folder of such a name that voxa
// did not mark is never removed.
TEST_F(Folders, AnEmptyFolderGoesWhenDeliveredAndAnUnmarkedOneStays) {
  WorkFolders folders;
  const fs::path stored = folders.make_empty(1);
  spit(stored / "spect_out", "stored result\n");
  folders.deliver(1);
  EXPECT_EQ(read("spect_out"), "stored result\n");
  EXPECT_FALSE(fs::exists(stored));

  const fs::path users = fs::path(folders.path(2));
  fs::create_directories(users);
  spit(users / "mine.txt", "the user's\n");
  folders.remove_all();
  EXPECT_EQ(slurp(users / "mine.txt"), "the user's\n");
  const fs::path next = folders.make(2, "input C\n");
  EXPECT_NE(next, users) << "the folders made from then on pass its name over";
  folders.remove_all();
  fs::remove_all(users);
}

}  // namespace
