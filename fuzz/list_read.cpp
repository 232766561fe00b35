// Free-format reads, "(i8)" and "(a)" reads of arbitrary text, from a text
// buffer and from a file that continues onto further records.
//
// Input: one byte whose low four bits give the number of items and whose
// high bits choose buffer or file; one byte per item (its kind and, for a
// character item, its length); the rest is the text.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/listread.hpp"
#include "harness.hpp"
#include "targets.hpp"

namespace voxa::fuzz {

namespace {

struct Item {
  int kind;  // 0 integer, 1 real, 2 character
  std::int32_t i = 7;
  double d = 7.5;
  std::string s;
};

bool same(const Item& a, const Item& b) {
  return a.i == b.i && std::memcmp(&a.d, &b.d, sizeof a.d) == 0 && a.s == b.s;
}

void read_items(rec::ListReader& r, std::vector<Item>& items) {
  rec::Status first_bad = rec::Status::ok;
  for (Item& it : items) {
    const Item before = it;
    rec::Status s;
    switch (it.kind) {
      case 0: s = r(it.i); break;
      case 1: s = r(it.d); break;
      default: s = r(it.s); break;
    }
    check(it.s.size() == before.s.size(), "a character item changed its length");
    if (s != rec::Status::ok) check(same(it, before), "a failed read changed its item");
    if (first_bad != rec::Status::ok) check(s == first_bad, "a read failure did not stick");
    if (s != rec::Status::ok && first_bad == rec::Status::ok) first_bad = s;
    check(r.status() == first_bad, "reader status differs from the failing item's");
  }
}

// "(i8)": blanks ignored, then a sign and digits only, within 32 bits.
bool reference_i8(std::string_view rec, std::int32_t& v) {
  std::string t;
  for (char c : rec.substr(0, 8)) {
    if (c != ' ') t += c;
  }
  if (t.empty()) {
    v = 0;
    return true;
  }
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return false;
  long long x = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    x = x * 10 + (t[k] - '0');
  }
  if (t[0] == '-') x = -x;
  if (x < INT32_MIN || x > INT32_MAX) return false;
  v = std::int32_t(x);
  return true;
}

}  // namespace

int fuzz_list_read(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const std::uint8_t head = in.u8();
  const int n_items = head & 15;
  const bool from_file = (head >> 4) & 1;
  std::vector<Item> items;
  for (int k = 0; k < n_items; ++k) {
    const std::uint8_t b = in.u8();
    Item it;
    it.kind = b % 3;
    if (it.kind == 2) it.s.assign(std::size_t(b / 3) % 84, 'x');
    items.push_back(it);
  }
  const std::string_view text = in.rest();

  Session session;
  guarded([&] {
    if (!from_file) {
      rec::ListReader r(text);
      read_items(r, items);
    } else {
      put_file("list.txt", text);
      auto f = rec::LineFile::open("list.txt");
      check(f.has_value(), "a plain file could not be opened");
      rec::ListReader r(*f);
      read_items(r, items);
      // the rest of the file, record by record, as "(a)" reads of 80
      // characters and as "(i8)" reads
      std::string field(80, ' ');
      while (f->read_a(field) == rec::Status::ok) {
        check(field.size() == 80, "(a) field changed its length");
        std::int32_t v = 0, w = 0;
        const bool ok = rec::read_i8(field, v) == rec::Status::ok;
        check(ok == reference_i8(field, w) && (!ok || v == w), "(i8) read differs");
      }
    }
    std::int32_t v = 0, w = 0;
    const bool ok = rec::read_i8(text, v) == rec::Status::ok;
    check(ok == reference_i8(text, w) && (!ok || v == w), "(i8) read differs");
    const std::string f = rec::fixed(text, 80);
    check(f.size() == 80, "fixed() length");
    check(rec::trim_right(f).size() <= 80, "trim_right() length");
  });
  return 0;
}

}  // namespace voxa::fuzz

#ifdef VOXA_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return voxa::fuzz::fuzz_list_read(data, size);
}
#endif
