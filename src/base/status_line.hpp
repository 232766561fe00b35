#pragma once
// Where a long run stands: with standard error on a terminal and standard
// output going elsewhere (a log file), one line on standard error, rewritten
// in place, tells evaluations, model runs, the best value and the time
// spent; at the end it is erased and a last line sums the run up. In every
// other setting nothing is written and standard error is as it always was.
#include <string_view>

namespace voxa::status {

// Called once when a fit starts; decides whether the line is shown.
void start();

// One evaluation of the objective ended with `value`.
void evaluation(double value);

// One model result was needed: computed by the model program, or `reused`
// from an earlier spectrum of the same evaluation.
void model_result(bool reused);
// With a store of model results (called once, after start()): the line
// and the summary count the results taken from it.
void use_store();
// One model result was needed and taken from the store: no model run.
void stored_result();

// One trial point was rejected (its model run failed): the summary counts
// it.
void point_rejected();

// One line of its own on standard error, in every setting; the status
// line, when shown, is erased first and drawn again at the next change.
void say(std::string_view line);
// What a program voxa ran wrote on standard error, written there: with the
// line shown, on lines of its own with the status line redrawn below.
void message(std::string_view bytes);
// Before a program that writes on standard error itself: the line is
// erased, and drawn again by the next count.
void make_room();

// At the end of the run, before its last words on standard error: erases
// the line.
void erase();

// After them, where the run ends: a line that sums the run up (evaluations,
// model runs, trial points rejected if any, elapsed time), and a last line that says how it ended:
// for a run that ended with exit status `status` and the words `text` (the stop line, the interrupt
// line or the run-time error, as written), "all done", the stop text with the error line that the
// log ends with, or the interrupt line.
void summary(int status, std::string_view text);

}  // namespace voxa::status
