#pragma once
// The reading of numbers: the text of a real or an integer item of a
// free-format read made into its value.
//
// A real is, in this order:
//   - an optional sign;
//   - digits with at most one decimal point among them, at least one digit
//     (1, 1., .5);
//   - an optional exponent: the letter e, d or q (either case) or a sign
//     alone (2.5-3), then an optional sign and at least one digit. The q of
//     quadruple-precision numbers is taken beside e and d, so that a result
//     written by a program working in that precision reads too; its value is
//     rounded to a double like any other.
// or an optional sign and the word Inf, Infinity or NaN in any case, NaN
// optionally followed by a parenthesised payload, NaN(...), which is
// ignored. The value is the correctly rounded double of the text. A value
// beyond the largest double reads as an infinity, one too small for the
// smallest (subnormal) double as zero, of the number's sign.
//
// One corner: a mantissa of more than 100 characters (a long run of zeros,
// or more digits than any program writes) is cut after its 100th character,
// its further decimals dropped unread and a further digit before the point
// making the text no real; unless the quick conversion (read_real) takes
// the whole text, which it does for one of at most 19 significant digits
// without a q exponent whose value its tables reach.
//
// An integer is an optional sign and digits, within 32 bits.
//
// One scanner reads this grammar for every route: passing over a real,
// reading it the quick way, and the general conversion.
#include <cstdint>
#include <string_view>

namespace voxa::rec {

// The real at p (up to end), its value not made: where it ends, when the
// text at p is a real (by the grammar above) of at most 64 characters after
// its sign, which always reads; nullptr for anything else. The caller sees
// to what follows it.
const char* pass_real(const char* p, const char* end);

// The real at p read the quick way: where it ends, with v set, for the
// common real (up to 19 significant digits, or short enough for the
// correctly rounded conversion of its text as it stands); nullptr, with v
// unchanged, for any other text, which convert_real then reads or refuses.
// The caller sees to what follows it.
const char* read_real(const char* p, const char* end, double& v);

// The whole text t as a real; false (v unchanged) when it is none.
bool convert_real(std::string_view t, double& v);

// The whole text t as an integer; false (v unchanged) when it is none.
bool convert_int(std::string_view t, std::int32_t& v);

}  // namespace voxa::rec
