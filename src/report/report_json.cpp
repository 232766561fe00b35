// The report as a JSON document.
#include "report/report_json.hpp"

#include "report/json_writer.hpp"

namespace voxa {

// Writes the whole view as one JSON document in a single pass, from the variables down to the
// evaluation counts. Keys go out in the order of the calls, and an array or object that is begun
// must be closed by its own end before the next key of the level above. Without an estimate the
// variables and spectra are still written, while the correlation and the point count become null.
// The sections on chi-square, derived symbols and template weights are left out when the view has
// none, so a reader must allow for missing keys.
std::string render_json(const ReportView& v) {
  using Layout = JsonWriter::Layout;
  JsonWriter j;
  j.key("format").string("voxa-report 2");
  j.key("estimate_made").boolean(v.made);
  j.key("reason");
  if (v.made) {
    j.null();
  } else {
    j.string(v.why);
  }
  j.key("variables").begin_array(Layout::lines);
  for (const VariableRow& row : v.variables) {
    j.begin_object();
    j.key("symbol").string(row.symbol);
    j.key("value").number(row.value);
    j.key("std_error").number(row.std_error);
    j.key("lower").number(row.lower);
    j.key("upper").number(row.upper);
    j.key("lower_hard").number(row.lower_hard);
    j.key("upper_hard").number(row.upper_hard);
    // Absent without an estimate, but an empty string when there is an estimate and nothing to
    // flag, so a program can tell the two apart.
    j.key("flag").string_or_null(row.flag);
    j.key("step").number(row.step);
    j.key("one_sided").boolean(row.one_sided);
    j.key("coarse_step").boolean(row.coarse);
    j.key("enlarged").integer(row.enlarged);
    j.key("input_resolution").number(row.resolution);
    j.key("note").string_or_null(row.note);
    j.end();
  }
  j.end();
  j.key("correlation");
  if (v.made) {
    const Matrix& c = v.correlation;
    j.begin_array(Layout::lines);
    for (std::size_t p = 0; p < c.rows(); ++p) {
      j.begin_array();
      for (std::size_t q = 0; q < c.cols(); ++q) j.number(c(p, q));
      j.end();
    }
    j.end();
  } else {
    j.null();
  }
  j.key("strong_correlations").begin_array(Layout::lines);
  for (const StrongPair& s : v.strong) {
    j.begin_object();
    j.key("a").string(s.a);
    j.key("b").string(s.b);
    j.key("correlation").number(s.correlation);
    j.end();
  }
  j.end();
  j.key("not_determined").begin_array(Layout::lines);
  for (const MissedDirection& d : v.missed) {
    j.begin_object();
    // The kind is not written: a variable with no room for a step counts as no_effect here too,
    // and is told from one that changes no spectrum by its step of 0 in the variables list.
    j.key("no_effect").boolean(d.no_effect);
    j.key("direction").begin_object();
    for (const auto& [symbol, share] : d.direction) j.key(symbol).number(share);
    j.end();
    j.end();
  }
  j.end();
  j.key("determined_combinations").begin_array(Layout::lines);
  // A second pass over the same directions puts their combinations into one flat list: two
  // directions with one and two combinations give three entries, with no mark of the direction
  // each came from.
  for (const MissedDirection& d : v.missed) {
    for (const MissedDirection::Determined& c : d.determined) {
      j.begin_object();
      j.key("combination").begin_object();
      for (const auto& [symbol, weight] : c.weights) j.key(symbol).number(weight);
      j.end();
      j.key("value").number(c.value);
      j.key("std_error").number(c.std_error);
      j.end();
    }
  }
  j.end();
  j.key("profiles");
  // Null says that the view holds no profiles, an empty array that they were asked for but gave no
  // rows.
  if (v.profiles) {
    j.begin_array(Layout::lines);
    for (const ProfileRow& p : *v.profiles) {
      j.begin_object();
      j.key("symbol").string(p.symbol);
      j.key("lower_1").number(p.lower1);
      j.key("upper_1").number(p.upper1);
      j.key("lower_2").number(p.lower2);
      j.key("upper_2").number(p.upper2);
      j.key("lower_at_bound").boolean(p.lower_bound);
      j.key("upper_at_bound").boolean(p.upper_bound);
      j.key("second_minimum").boolean(p.second_minimum);
      j.key("reason").string_or_null(p.why.empty() ? std::nullopt : std::optional(p.why));
      j.end();
    }
    j.end();
  } else {
    j.null();
  }
  // Without an estimate the writer gets an empty optional instead of the view's default 0, which
  // would read as a real result.
  const auto if_made = [&](double x) {
    j.number(v.made ? std::optional<double>(x) : std::nullopt);
  };
  j.key("residual_sum_of_squares");
  if_made(v.rr);
  j.key("points");
  if (v.made) {
    j.integer(std::int64_t(v.points));
  } else {
    j.null();
  }
  j.key("s2");
  if_made(v.s2);
  j.key("spectra").begin_array(Layout::lines);
  for (const SpectrumRow& s : v.spectra) {
    j.begin_object();
    j.key("file").string(s.file);
    j.key("points").integer(s.points);
    j.key("misfit").number(s.misfit);
    j.key("noise").number(s.noise);
    // The key is missing, not null, for a spectrum without a chi-square.
    if (s.chi2) j.key("chi2").number(*s.chi2);
    j.end();
  }
  j.end();
  // only where chi-square is wanted, so that other reports stay as they were
  if (v.fit.chi2) {
    const Chi2Summary& c = *v.fit.chi2;
    // Tells what the fit minimised, which may be rms even though chi-square is reported beside it.
    j.key("misfit").string(v.fit.misfit == Misfit::chi2 ? "chi2" : "rms");
    j.key("chi2").begin_object();
    j.key("chi2").number(c.chi2);
    j.key("points").integer(c.points);
    j.key("free_variables").integer(c.free_variables);
    j.key("scales").integer(c.scales);
    if (c.weights > 0) j.key("fitted_weights").integer(c.weights);
    j.key("reduced").number(c.reduced());
    j.end();
  }
  // only where the description has them, so that other reports stay as they were
  if (!v.derived.empty()) {
    j.key("derived").begin_array(Layout::lines);
    for (const DerivedRow& d : v.derived) {
      j.begin_object();
      j.key("symbol").string(d.symbol);
      j.key("value").number(d.value);
      j.key("std_error").number(d.std_error);
      j.key("expression").string(d.expression);
      j.end();
    }
    j.end();
  }
  if (!v.weights.empty()) {
    j.key("template_weights").begin_object(Layout::lines);
    j.key("errors_with_variables").string(v.weight_errors_free ? "free" : "held");
    j.key("weights").begin_array(Layout::lines);
    for (const WeightRow& w : v.weights) {
      j.begin_object();
      j.key("spectrum").integer(w.spectrum);
      j.key("template").string(w.tmpl);
      j.key("weight").number(w.weight);
      j.key("std_error").number(w.std_error);
      j.key("kept").boolean(w.kept);
      j.end();
    }
    j.end();
    j.end();
  }
  j.key("objective").number(v.objective);
  j.key("evaluations").begin_object();
  j.key("fit").integer(v.fit.evaluations);
  j.key("estimate").integer(v.estimate_points);
  j.end();
  // 0 is a real count, from a store that saved nothing; a negative value means no store and drops
  // the key.
  if (v.fit.store_saved >= 0) j.key("store_saved").integer(v.fit.store_saved);
  return j.finish();
}

}  // namespace voxa
