// Helpers of the compiler tests: parse a template, compile it, and show the
// emitted items in their Python rendering.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "template_parser/compiler/compile.h"
#include "template_parser/lang/host_value.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_parser::compiler::test {

inline Template parsed(std::string_view text) {
  auto result = parse_template(text);
  EXPECT_TRUE(result.ok()) << "does not parse: " << text;
  return result.ok() ? std::move(result.value()) : Template{};
}

// The rendered item list, or "error <kind>: <message>".
inline std::string describe(const CompileResult<std::vector<lang::HostValue>>& result) {
  if (!result.ok())
    return "error " + std::to_string(static_cast<int>(result.error().kind)) + ": " + result.error().message;
  return lang::render_host_list(result.value());
}

inline std::string compiled(const Template& t) { return describe(compile_elements(t.elements)); }
inline std::string compiled(std::string_view text) { return compiled(parsed(text)); }

// One template and its rendered item list (or "error <kind>: <message>").
struct Case {
  const char* name;
  const char* input;
  const char* expected;
};

// Each table derives its own suite class from this one.
class CompileCaseTest : public ::testing::TestWithParam<Case> {
 protected:
  void expect_compiled() const { EXPECT_EQ(compiled(std::string_view(GetParam().input)), GetParam().expected); }
};

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

inline Node& first_node(Template& t) {
  for (auto& e : t.elements)
    if (auto* n = e.node()) return *n;
  ADD_FAILURE() << "no node";
  static Node none;
  return none;
}

inline HtmlStartTag& start_tag_of(Node& n) {
  if (auto* wb = std::get_if<NodeWithBody>(&n.v)) return wb->start_tag;
  return std::get<NodeSelfClosing>(n.v).start_tag;
}

}  // namespace velto::template_parser::compiler::test
