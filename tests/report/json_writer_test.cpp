// The JSON writer: the commas and line layout of nested containers, empty
// ones, numbers that are not finite, and escaped strings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "report/json_writer.hpp"

namespace {

using voxa::JsonWriter;
using Layout = JsonWriter::Layout;

TEST(JsonWriter, NestedContainersInBothLayouts) {
  JsonWriter j;
  j.key("a").integer(1);
  // Only the outer array is asked for `Layout::lines`; the rows inside take the default of
  // `begin_array()` and `begin_object()`, so each stays on one line.
  j.key("rows").begin_array(Layout::lines);
  j.begin_array().number(0.5).number(-2).end();
  j.begin_object().key("x").boolean(true).key("y").null().end();
  // Closes "rows"; the outermost object gets no `end()` here, and its closing brace is in what
  // `finish()` returns.
  j.end();
  j.key("none").begin_array(Layout::lines).end();
  j.key("flat").begin_object().end();
  // JSON has no NaN or infinity, so null stands in.
  j.key("last").number(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(j.finish(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"rows\": [\n"
            "    [0.5, -2],\n"
            "    {\"x\": true, \"y\": null}\n"
            "  ],\n"
            "  \"none\": [],\n"
            "  \"flat\": {},\n"
            "  \"last\": null\n"
            "}\n");
}

TEST(JsonWriter, NumbersInFullAndStringsEscaped) {
  JsonWriter j(Layout::one_line);
  // Seventeen significant digits are enough to read any double back exactly.
  j.key("third").number(1.0 / 3);
  j.key("inf").number(std::numeric_limits<double>::infinity());
  j.key("none").number(std::optional<double>());
  // The \x01 must come last: a hex digit after it would join the escape.
  j.key("s").string("q\"b\\c\x01");
  j.key("o").string_or_null(std::nullopt);
  EXPECT_EQ(j.finish(),
            "{\"third\": 0.33333333333333331, \"inf\": null, \"none\": null, "
            "\"s\": \"q\\\"b\\\\c\\u0001\", \"o\": null}\n");
}

}  // namespace
