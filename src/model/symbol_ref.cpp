// Where a symbol reference starts in a model template line.
#include "model/symbol_ref.hpp"

namespace voxa {

int next_symbol_ref(std::string_view line80, int from) {
  // Only columns 1 to 76 can start a reference: the four characters of the
  // symbol must stand within the 80 columns of the line.
  for (int i = from; i <= 76 && i <= int(line80.size()); ++i) {
    const char c = line80[std::size_t(i - 1)];
    if (c == '#') return 0;
    if (c == '$') return i;
  }
  return 0;
}

}  // namespace voxa
