#include "spectra/archive.hpp"

#include "records/format.hpp"
#include "records/listread.hpp"

namespace voxa {

namespace {

int digits(std::int32_t n) {
  int d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

bool shell_safe(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '_': case '@': case '%': case '+': case '=': case ':': case ',': case '.': case '/':
    case '-':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string archive_name(std::string_view prefix, std::int32_t ispec, std::int32_t itmpl,
                         const std::string& tmpl) {
  std::string name(prefix);
  for (std::int32_t n : {ispec + 10, itmpl + 10}) rec::put_i(name, n, n < 100 ? 2 : digits(n));
  name += tmpl;
  return name;
}

std::string shell_word(std::string_view word) {
  // A name beginning with "-" would reach the command as an option.
  const std::string_view dot = word.starts_with('-') ? "./" : "";
  const std::string_view text = rec::trim_right(word);
  bool safe = true;
  for (char c : text) safe = safe && shell_safe(c);
  if (safe) {
    std::string w(dot);
    w += word;
    return w;
  }
  std::string q = "'";
  q += dot;
  for (char c : text) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += '\'';
  return q;
}

}  // namespace voxa
