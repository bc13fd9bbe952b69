// The eleven names the sandbox's output relies on, which no binding may take.
#include <gtest/gtest.h>

#include "safe_eval/safe_eval.h"
#include "safe_eval/sandbox_names.h"

namespace velto::safe_eval {
namespace {

TEST(SandboxNames, BindingsAreRefusedInEverySpelling) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"call", "SyntaxError: cannot bind sandbox name 'call'"},
      {"interpolation", "SyntaxError: cannot bind sandbox name 'interpolation'"},
      {"\xEF\xBD\x83\xEF\xBD\x8F\xEF\xBD\x8E\xEF\xBD\x94\xEF\xBD\x85\xEF\xBD\x98\xEF\xBD\x94",  // full-width
       "SyntaxError: cannot bind sandbox name 'context'"},
      {"\xEF\xAC\x81rst", std::nullopt},  // "first" with a ligature
      {"Call", std::nullopt},
      {"calls", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [written, refusal] : cases) {
    SCOPED_TRACE(written);
    EXPECT_EQ(sandbox_binding_refusal(written), refusal);
  }
}

TEST(SandboxNames, TheRefusalIsTheRewritesOwn) {
  // Every refusal the rewrite gives for a binding reads as the shared one.
  for (const char* text : {"lambda source: 0", "[0 for (a, slice) in b]", "(assign := 1)"}) {
    SCOPED_TRACE(text);
    TransformResult r = transform_expression(text);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(is_sandbox_refusal(r.error));
    EXPECT_EQ(r.error.rfind("SyntaxError: cannot bind sandbox name '", 0), 0u) << r.error;
  }
  EXPECT_EQ(transform_expression("[x async for x in y]").error, kAsyncComprehensionRefusal);
  EXPECT_TRUE(is_sandbox_refusal(kAsyncComprehensionRefusal));
  EXPECT_FALSE(is_sandbox_refusal(transform_expression("x +").error));
}

}  // namespace
}  // namespace velto::safe_eval
