#pragma once
// Files read record by record and files written statement by statement.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.hpp"
#include "base/listread.hpp"

namespace voxa::rec {

// A text file read one record (line) at a time. The file is read only as far
// as its records are taken (a model result far longer than its mesh costs
// nothing), and what was read is kept for rewind(). A line feed ends a
// record; a carriage return just before it is not part of the record. A
// record handed out stays valid until a later record is taken. Running out
// of memory (a line without end, as from /dev/zero) or a failed read is a
// run-time error naming the file.
class LineFile {
 public:
  LineFile(LineFile&& other) noexcept;
  LineFile& operator=(LineFile&& other) noexcept;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile();

  // nullopt when the file does not exist or cannot be read as a file
  // (a directory, no permission).
  static std::optional<LineFile> open(const std::string& name);

  // Checked read of the next record (without its line end).
  Status next(std::string_view& line);
  // Checked "(a)" read into a field of field.size() characters.
  Status read_a(std::string& field);
  // Unchecked "(a)" read of `len` characters: end of file is a run-time error
  // naming this file.
  std::string read_a(std::size_t len);
  void rewind() { pos_ = scanned_ = 0; }
  const std::string& name() const { return name_; }
  bool at_end() { return pos_ >= data_.size() && !fill(); }

 private:
  LineFile() = default;
  // Appends the next piece of the file to the text; false at its end.
  bool fill();

  static constexpr std::size_t kPiece = std::size_t(1) << 16;  // read at once
  static constexpr std::size_t kSlack = 64;  // room beyond a file's size, to see its end
  // The text read so far. Its room is taken without being filled: the
  // reads fill it, and a file read at every evaluation is not written twice.
  class Text {
   public:
    Text() = default;
    Text(Text&& o) noexcept : p_(std::move(o.p_)), size_(o.size_), cap_(o.cap_) {
      o.size_ = o.cap_ = 0;
    }
    Text& operator=(Text&& o) noexcept {
      p_ = std::move(o.p_);
      size_ = o.size_;
      cap_ = o.cap_;
      o.size_ = o.cap_ = 0;
      return *this;
    }
    const char* data() const { return p_.get(); }
    char* data() { return p_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    void reserve(std::size_t n);                 // room for n characters in all
    void set_size(std::size_t n) { size_ = n; }  // within the room
    void append(const char* s, std::size_t n);

   private:
    std::unique_ptr<char[]> p_;
    std::size_t size_ = 0, cap_ = 0;
  };

  std::string name_;
  Text data_;
  std::size_t pos_ = 0;
  std::size_t scanned_ = 0;  // no line feed in data_ from pos_ up to here
  int fd_ = -1;              // open while the file has not been read to its end
};

// A text file created (or written over) and written statement by statement.
// Failures to create or write it are run-time errors naming the file.
// While open it is registered so that shell commands and stops flush it.
// The text is kept in memory until then (or until the file is closed), so
// that a file written within one step reaches the disk in one write.
// With `atomic`, the text goes to a temporary file in the same directory
// that replaces `name` when the file is closed, so that readers never see a
// half-written file.
//
// Only close() finishes the file and reports its failures. A file destroyed
// while still open (a run that ends while it is written) is let go quietly:
// the text so far stays in a plain file, and an atomic file's temporary is
// removed, leaving the earlier `name` as it was.
class OutFile final : public Sink {
 public:
  explicit OutFile(std::string name, bool atomic = false);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // One statement with the given items.
  template <class... Items>
  void write(const Format& f, const Items&... items) {
    rec::write(*this, f, items...);
  }
  void put(std::string_view records) override;  // writes raw text
  void flush();
  void close();
  // Room for n more characters, for a file whose size is known ahead.
  void reserve(std::size_t n) { pending_.reserve(pending_.size() + n); }
  const std::string& name() const { return name_; }

 private:
  // Hands the text kept so far to the file; 0 or the error number.
  int write_pending();
  // Writes text at the end of what the file has had so far and drops what
  // an earlier file of the name held beyond it; 0 or the error number.
  int write_out(std::string_view text);
  static constexpr std::size_t kMaxPending = std::size_t(1) << 22;
  static constexpr std::size_t kDirect = std::size_t(1) << 16;  // written at once, not kept

  std::string name_, path_;
  bool atomic_;
  int fd_ = -1;
  std::string pending_;         // written but not yet handed to the file
  std::uint64_t written_ = 0;   // handed to the file so far
  std::uint64_t old_size_ = 0;  // of the file written over, until it is cut to the new text

  int release();  // takes the file off the list of open files; its descriptor
};

// Whole files, byte for byte, for files handed on as they are.

// The whole file; false when it cannot be read (errno tells why).
bool read_file(const std::string& path, std::string& bytes);
// Creates or writes over the file with exactly these bytes. A failure is a
// run-time error naming the file.
void write_file(const std::string& path, std::string_view bytes);
// The names in a directory, "." and ".." left out. A directory that cannot
// be read is a run-time error naming it.
std::vector<std::string> names_in(const std::string& dir);

// Whether voxa itself has opened the file of this name (as it was named)
// for writing in this run: a change to it is voxa's own.
bool written_here(const std::string& name);

// Flush standard output and every open OutFile (done before every shell
// command and at every stop).
void flush_all();

}  // namespace voxa::rec
