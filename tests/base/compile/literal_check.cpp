// Compiled, not run: a format literal written in the code is checked by the
// compiler. Well-formed literals compile; with VOXA_MALFORMED, a literal
// whose f descriptor lacks its decimals must not.
#include "base/format.hpp"

namespace voxa {

void well_formed() {
  rec::out("(a,i3,2(3x,a,f11.4),1p,e12.4/)"_fmt, "x", 1, "y", 2.0, "z", 3.0, 4.0);
}

#ifdef VOXA_MALFORMED
void malformed() { rec::out("(a,f10)"_fmt, "x", 1.0); }
#endif

}  // namespace voxa
