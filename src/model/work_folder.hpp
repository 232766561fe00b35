#pragma once
// The work folders of concurrent model runs (voxa --jobs N). Each run gets
// a folder of its own beside the fit directory, at the same depth, so that
// every path that leaves the folder ("../shared/x") names what it names in
// place; in it, the run's "INPUT", a copy of every small file of the fit
// directory and a link to every other one, for reading. What the run
// writes -- new files, and the copies it changes -- stays in its folder
// until its result is taken, and then goes into the fit directory (the
// result files and every side file), as after the run in place.
//
// A link cannot turn a write into a new file: a model program that opens a
// large linked file for writing writes into the fit directory while other
// runs read it. That is detected: a linked file of the fit directory that
// changed while runs went on, that voxa did not write itself and that no
// program outside voxa and its model runs holds open for writing, stops the
// fit with a run-time error naming it and advising --jobs 1. Files that
// voxa's own standard output and error go to are neither copied nor linked
// into the folders, nor watched: they grow with every run.
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace voxa {

class WorkFolders {
 public:
  // For the current directory. The folders are named after it, and those
  // left by a killed run are removed.
  WorkFolders();

  // Why the folders cannot be made (the folder above the fit directory is
  // not writable, or there is none, or the fit directory's name leaves no
  // room for theirs), or empty.
  static std::string why_not();

  // In every folder, the hidden folder that marks it as voxa's (only marked
  // folders are removed as left by a killed run) and holds what is kept
  // of the run's standard error beyond what is kept in memory.
  static constexpr const char* kOwn = ".voxa_work_folder";

  // Files up to this size are copied into a work folder, larger ones linked.
  static constexpr long kCopyUpTo = 1 << 16;

  // Makes the folder of run `number` with its "INPUT", the copies and the
  // links; its path. Where that fails (a full disk), the run-time error
  // naming the file, or with `quiet` nothing made and an empty path: a run
  // that is not needed yet must not end the fit before the runs that are.
  std::string make(int number, const std::string& input, bool quiet = false);
  // Makes the folder of run `number` empty, for a result that comes from
  // elsewhere than a model run; its path.
  std::string make_empty(int number);
  // The path of the folder of run `number`.
  std::string path(int number) const;
  // The file for the run's standard error beyond what is kept in memory.
  std::string spill(int number) const { return path(number) + "/" + kOwn + "/stderr"; }
  // After the run: its links go; the copies it left as they were (its
  // "INPUT" among them) stay for the folder's next run, apart from what it
  // made or changed, which stays for delivery.
  void clear(int number);
  // Moves what the run made into the fit directory (replacing files of the
  // same names); the folder, with the copies left as they were, serves the
  // next run that make() starts (whose copies of files that changed since
  // are made again), so that a fast model program does not pay for all its
  // copies on every run. A folder with no copy left (one of a result from
  // elsewhere) serves nothing and goes at once.
  void deliver(int number);
  // Removes the folder of a run with its kept standard error.
  void remove(int number);
  // Moves the folder of a run whose result was taken where it lies (and
  // may be asked for again) into the one folder beside the fit directory
  // that keeps such results, so that the folders there stay few.
  void park(int number);
  // A linked file of the fit directory that a model run changed since the
  // runs began (or since voxa last put it there), or empty. A file that a
  // program outside the fit holds open for writing is that program's: it
  // is not watched from then on.
  std::string changed_file();
  // Removes every folder of this fit directory that voxa marked as its own;
  // a folder of such a name that is not marked (another program's, the
  // user's) stays, and the folders made from then on are numbered past it.
  void remove_all();

  // A file as it was: a write changes its time of change.
  struct Seen {
    ino_t ino;
    off_t size;
    struct timespec ctime;
  };

 private:
  void note(const std::string& name);
  bool own_output(const struct stat& st) const;
  // A copy in a work folder: its file there, and the fit directory's file
  // when it was copied, trusted to tell a change only once it had not
  // changed for a while.
  struct Copy {
    std::string name;
    Seen copy, source;
    bool settled;
  };
  // The work of make, in a new folder or one that served before with the
  // copies `kept`: the path that failed (errno tells why), or empty.
  std::string fill(const std::string& dir, int number, const std::string& input, bool fresh,
                   std::vector<Copy>& kept);
  // Makes the folder `dir` with its mark; false (errno tells why) when it
  // cannot.
  static bool make_marked(const std::string& dir);
  // Whether `dir` is a folder with the mark.
  static bool marked(const std::string& dir);

  std::string fit_;     // the fit directory, absolute
  std::string prefix_;  // the path of a work folder without its number
  int first_ = 0;       // added to a run's number in its folder's name
  std::unordered_map<std::string, Seen> seen_;
  // the files of voxa's standard output and error (device, inode)
  std::vector<std::pair<dev_t, ino_t>> own_output_;
  // linked files that another program writes: not watched
  std::unordered_set<std::string> others_;
  // the copies in each folder as they were made
  std::unordered_map<int, std::vector<Copy>> copies_;
  // folders whose results were taken, ready for another run, and the
  // copies their runs left as they were
  std::vector<int> spare_;
  std::unordered_map<int, std::vector<Copy>> kept_;
  // the links in each folder, and every name a folder has linked
  std::unordered_map<int, std::vector<std::string>> links_;
  std::unordered_set<std::string> linked_;
  // runs whose folders lie in the folder of kept results
  std::unordered_set<int> parked_;
};

// What the model program leaves that the run in place would have left in
// the fit directory as its result.
bool is_model_result(const std::string& name);

}  // namespace voxa
