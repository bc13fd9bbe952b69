// Where a browser ends a script element after a given body.
#include <gtest/gtest.h>

#include <string>

#include "template_formatter/embedded/script_data_states.h"

namespace velto::template_formatter {
namespace {

TEST(ScriptBodyKeepsElementEnd, FollowsTheScriptDataStates) {
  struct Case {
    std::string body;
    bool keeps;
  } cases[] = {
      {"", true},
      {"a < b && c > d;", true},
      {"<!-- legacy\nx();\n// -->", true},   // a closed comment
      {"<!-- legacy\nx();", false},          // left open
      {"a(); <!-- <script>", false},         // a nested script opened
      {"<!-- <SCRIPT\tx> -->", true},        // double-escaped text closed by "-->"
      {"<!-- <script> </script> x", false},  // back to escaped, still open
      {"<!-- <scripts> -->", true},          // another name opens nothing
      {"<!-- <scripts> x", false},
      {"<!--->", true},          // "<!--" and ">" right away
      {"<!-- a --!> b", false},  // not a comment close here
      {"<!-", true},             // not yet a comment opener
      {"x </scrip", true},       // the end tag that follows still ends it
      {"x </script", false},     // the body itself ends the element
      {"<!-- </script> -->", false},
      {"<!-- x --", false},
      {"<!-- x -->-->", true},
  };
  for (const auto& c : cases) EXPECT_EQ(script_body_keeps_element_end(c.body), c.keeps) << c.body;
}

}  // namespace
}  // namespace velto::template_formatter
