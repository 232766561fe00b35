// The command-line reader: what each accepted line asks for, and the one-line
// reason for each refused one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "run/options.hpp"

namespace {

using voxa::OptionError;
using voxa::Options;
using Action = Options::Action;

// The reader wants argc and argv as main gets them. The program name goes in before the pointers
// are taken, because an insertion may move the strings. The closing null is not counted: {"-j",
// "8"} gives argc 3 and four pointers.
Options parse(std::vector<std::string> args) {
  args.insert(args.begin(), "voxa");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return voxa::parse_options(static_cast<int>(args.size()), argv.data());
}

// Gives the reason of a refusal as text. An accepted line gives "(accepted)", which matches no
// expected reason, so the comparison fails and shows what happened. Any other exception type
// passes through and fails the test.
std::string refusal(const std::vector<std::string>& args) {
  try {
    parse(args);
  } catch (const OptionError& e) {
    return e.what();
  }
  return "(accepted)";
}

// A lone "--" only ends the options, and as nothing follows it the line still asks for a fit.
TEST(Options, AcceptedLines) {
  const struct {
    std::vector<std::string> args;
    Action action;
  } cases[] = {
      {{}, Action::Fit},
      {{"--"}, Action::Fit},
      {{"-h"}, Action::Help},
      {{"--help"}, Action::Help},
      {{"--he"}, Action::Help},  // unambiguous abbreviation
      {{"--version"}, Action::Version},
      {{"--check"}, Action::Check},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.args).action, c.action) << testing::PrintToString(c.args);
  }
}

// In "-hx" the h alone would be accepted, but the x refuses the whole line. After "--" even
// "--help" is a plain argument, and so is a lone "-".
TEST(Options, RefusedLinesSayWhy) {
  const struct {
    std::vector<std::string> args;
    const char* why;
  } cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"something"}, "unexpected argument 'something' (voxa takes none)"},
      {{"--help", "extra"}, "unexpected argument 'extra' (voxa takes none)"},
      {{"--", "--help"}, "unexpected argument '--help' (voxa takes none)"},
      {{"-"}, "unexpected argument '-' (voxa takes none)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.args), c.why) << testing::PrintToString(c.args);
  }
  // the reader starts afresh on every call
  EXPECT_EQ(parse({"--check"}).action, Action::Check);
}

TEST(Options, JobsTakesAWholeNumberFromOne) {
  const struct {
    std::vector<std::string> args;
    int jobs;
  } accepted[] = {
      {{}, 1},        {{"--jobs", "4"}, 4}, {{"-j", "8"}, 8},
      {{"-j16"}, 16}, {{"--jobs=1"}, 1},    {{"-j", "2", "-j", "3"}, 3},  // the last one counts
  };
  for (const auto& c : accepted) {
    const Options o = parse(c.args);
    EXPECT_EQ(o.jobs, c.jobs) << testing::PrintToString(c.args);
    EXPECT_EQ(o.action, Action::Fit);
  }
  // 0 and 4097 lie just outside the range. "-1" is taken as the value of --jobs, not as an option
  // of its own, so the message is about the range.
  for (const char* bad : {"0", "-1", "x", "2.5", "", "4097"}) {
    EXPECT_EQ(
        refusal({"--jobs", bad}),
        std::string("option '--jobs' needs a whole number from 1 to 4096, not '") + bad + "'");
  }
  // The message names the option as it was typed, here the short form.
  EXPECT_EQ(refusal({"-j"}), "option '-j' needs a value");
}

// The default 0.0 stands for no limit. It cannot be asked for by hand, since the smallest accepted
// value is 0.001 and "0" is refused.
TEST(Options, ModelTimeoutTakesPositiveSeconds) {
  EXPECT_EQ(parse({}).model_timeout, 0.0);  // no limit unless asked for
  EXPECT_EQ(parse({"--model-timeout", "90"}).model_timeout, 90.0);
  EXPECT_EQ(parse({"--model-timeout=0.5"}).model_timeout, 0.5);
  EXPECT_EQ(refusal({"--model-timeout"}), "option '--model-timeout' needs a value");
  // "inf" reads as a number in the C library, yet it is refused here by the upper end of the
  // range.
  for (const char* bad : {"0", "-5", "ten", "inf"}) {
    EXPECT_EQ(refusal({"--model-timeout", bad}),
              std::string("option '--model-timeout' needs a number from 0.001 to 1e+07, not '") +
                  bad + "'")
        << bad;
  }
}

// A failed model run stops the fit unless asked otherwise: made again up to
// N times, and a failed trial point rejected rather than a stop.
TEST(Options, FailedModelRunsAreHandledWhenAsked) {
  EXPECT_EQ(parse({}).model_retries, 0);
  EXPECT_FALSE(parse({}).reject_failed_points);
  EXPECT_EQ(parse({"--model-retries", "3"}).model_retries, 3);
  // Unlike --jobs, this count may be 0, which is also its default.
  EXPECT_EQ(parse({"--model-retries=0"}).model_retries, 0);
  EXPECT_TRUE(parse({"--failed-points", "reject"}).reject_failed_points);
  EXPECT_FALSE(parse({"--failed-points=stop"}).reject_failed_points);
  for (const char* bad : {"-1", "x", "1001", ""}) {
    EXPECT_EQ(refusal({"--model-retries", bad}),
              std::string("option '--model-retries' needs a whole number from 0 to 1000, not '") +
                  bad + "'");
  }
  // The two words are matched exactly: a capital letter or an empty value is refused.
  for (const char* bad : {"Reject", "skip", ""}) {
    EXPECT_EQ(refusal({"--failed-points", bad}),
              std::string("option '--failed-points' needs 'stop' or 'reject', not '") + bad + "'");
  }
  EXPECT_EQ(refusal({"--failed-points"}), "option '--failed-points' needs a value");
}

TEST(Options, ModelNamesAProgramApartFromTheTimeLimit) {
  EXPECT_EQ(parse({}).model, "");
  EXPECT_EQ(parse({"--model", "./my_model"}).model, "./my_model");
  // "--model" is also the beginning of two longer options, but a full spelling wins over
  // abbreviations. The two values must not end up in each other's field.
  const voxa::Options both = parse({"--model=kelvor2", "--model-timeout", "9"});
  EXPECT_EQ(both.model, "kelvor2");
  EXPECT_EQ(both.model_timeout, 9.0);
  EXPECT_EQ(refusal({"--model", ""}), "option '--model' needs a program");
  // an abbreviation of more than one option is named as such
  EXPECT_EQ(refusal({"--mode", "x"}),
            "option '--mode' is ambiguous; it could be '--model', '--model-timeout', "
            "'--model-retries'");
  // One letter past the shared beginning is enough, as no other option starts with "--model-t".
  EXPECT_EQ(parse({"--model-t", "5"}).model_timeout, 5.0);
  // an option where the program was expected is no program name
  EXPECT_EQ(refusal({"--model", "--jobs", "2"}),
            "option '--model' needs a program, not '--jobs' (write ./--jobs for a program of "
            "that name)");
}

TEST(Options, ReportIsAsked) {
  EXPECT_FALSE(parse({}).report);
  EXPECT_TRUE(parse({"--report", "-j", "2"}).report);
  EXPECT_EQ(refusal({"--report=yes"}), "option '--report' takes no value");
}

TEST(Options, StoreNamesAFolder) {
  EXPECT_EQ(parse({}).store, "");
  EXPECT_EQ(parse({"--store", "../store"}).store, "../store");
  // The blank within the folder name is kept, since the value arrives as one argument.
  EXPECT_EQ(parse({"--store=s t", "--check"}).store, "s t");
  // Two different refusals: here no value follows at all, while "--store=" gives one that is
  // empty.
  EXPECT_EQ(refusal({"--store"}), "option '--store' needs a value");
  EXPECT_EQ(refusal({"--store="}), "option '--store' needs a folder");
}

TEST(Options, MethodIsTheSimplexOrLm) {
  using Method = voxa::Options::Method;
  EXPECT_EQ(parse({}).method, Method::Simplex);
  EXPECT_EQ(parse({"--method", "lm"}).method, Method::Lm);
  // A repeated option is no error: the last one counts, as with -j.
  EXPECT_EQ(parse({"--method=lm", "--method", "simplex"}).method, Method::Simplex);
  EXPECT_EQ(refusal({"--method"}), "option '--method' needs a value");
  // its residuals are weighed for the sum of the RMS misfits only
  EXPECT_EQ(refusal({"--method", "lm", "--misfit", "chi2"}),
            "option '--method lm' cannot be used with '--misfit chi2' yet");
  EXPECT_EQ(parse({"--method", "lm", "--misfit", "rms"}).method, Method::Lm);
  // The value is compared as given, so capitals and a trailing blank are refused.
  for (const char* bad : {"", "LM", "levenberg", "lm "}) {
    EXPECT_EQ(refusal({"--method", bad}),
              std::string("option '--method' takes simplex or lm, not '") + bad + "'")
        << bad;
  }
}

// --profile alone profiles every free variable, --profile=A,B those named;
// it goes with the report only.
TEST(Options, ProfileOfAllOrOfTheNamed) {
  EXPECT_FALSE(parse({"--report"}).profile);
  // An empty symbol list together with profile set means every free variable, so code that reads
  // the list must look at the flag first.
  const voxa::Options all = parse({"--report", "--profile"});
  EXPECT_TRUE(all.profile);
  EXPECT_TRUE(all.profile_symbols.empty());
  // --profile stands before --report here and is accepted, so the need for --report can be judged
  // only once the whole line has been read.
  EXPECT_EQ(parse({"--profile=SHFT,WID", "--report"}).profile_symbols,
            (std::vector<std::string>{"SHFT", "WID"}));
  EXPECT_EQ(refusal({"--profile"}), "option '--profile' needs --report");
  // An empty list, an empty name between two commas and a name of seven characters all get the
  // same message.
  for (const char* bad : {"--profile=", "--profile=A,,B", "--profile=TOOLONG"}) {
    EXPECT_EQ(refusal({"--report", bad}),
              "option '--profile' takes symbols of one to four characters")
        << bad;
  }
}

TEST(Options, ValuesOfOptionsAreCheckedWithTheirRange) {
  EXPECT_EQ(voxa::option_whole("--n", "12", 1, 64), 12);
  EXPECT_DOUBLE_EQ(voxa::option_real("--t", "2.5", 0, 1e6), 2.5);
  // The values include the neighbours of both ends, trailing letters, and a number too large for a
  // 64-bit integer. Each must give an OptionError: EXPECT_THROW also fails on another exception
  // type, such as one from a library conversion.
  for (const char* bad : {"", "0", "65", "3x", "1e3", "-1", "99999999999999999999"}) {
    EXPECT_THROW(voxa::option_whole("--n", bad, 1, 64), OptionError) << bad;
  }
  // "nan" needs care when the range check is changed: comparisons with it are false, so a test for
  // "below the low end or above the high end" alone would let it through.
  for (const char* bad : {"", "-1", "nan", "inf", "1e7", "2s"}) {
    EXPECT_THROW(voxa::option_real("--t", bad, 0, 1e6), OptionError) << bad;
  }
  // The loop above already requires that "0" throws; this block looks at the wording only.
  try {
    voxa::option_whole("--n", "0", 1, 64);
  } catch (const OptionError& e) {
    EXPECT_STREQ(e.what(), "option '--n' needs a whole number from 1 to 64, not '0'");
  }
}

TEST(Options, HelpListsEveryOptionExitStatusesAndGuides) {
  const std::string h = voxa::help_text();
  // The exit statuses are sought with the line break and indent before them and a blank after, so
  // that a digit elsewhere in the text does not count.
  for (const char* needle :
       {"-h, --help", "--version", "--check", "--model-timeout SECONDS", "--model PATH",
        "--method NAME", "--misfit rms|chi2", "--report", "\n  0 ", "\n  1 ", "\n  2 ", "\n  130 ",
        "input_voxa.md", "fitting.md", "reliability.md"}) {
    EXPECT_NE(h.find(needle), std::string::npos) << needle;
  }
}

TEST(Options, HelpDescriptionsStartInOneColumn) {
  // the option lines run from "Options:" to the next blank line; each is
  // "  SPELLING  description", the description after the first double space
  // that follows the spelling
  const std::string h = voxa::help_text();
  // 9 is the length of "Options:\n", so the block starts at the first option line.
  const std::size_t from = h.find("Options:\n") + 9;
  const std::string block = h.substr(from, h.find("\n\n", from) - from);
  // The set keeps one entry for each different column, so a single entry means that the lines
  // agree.
  std::set<std::size_t> columns;
  std::size_t options_seen = 0;
  for (std::size_t at = 0; at < block.size();) {
    std::size_t end = block.find('\n', at);
    // The block was cut before the blank line, so its last line has no line break of its own. Its
    // end is then the block's size, and the step to end + 1 finishes the loop.
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(at, end - at);
    const std::size_t spelling = line.find('-');
    // The search starts at the first dash, or the two blanks of the indent would be found. In "
    // -h, --help  text" the dash is at 2, the gap at 12 and the description at 14.
    const std::size_t gap = line.find("  ", spelling);
    ASSERT_NE(gap, std::string::npos) << line;
    columns.insert(line.find_first_not_of(' ', gap));
    ++options_seen;
    at = end + 1;
  }
  // Agreement means little for one or two lines, so at least five must have been seen.
  EXPECT_GE(options_seen, 5u);
  EXPECT_EQ(columns.size(), 1u) << h;
}

}  // namespace
