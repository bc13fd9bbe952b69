// The compile entry: the Python module text, the refusing providers, and
// template text that must stay inside its literal.
#include "compile_support.h"
#include "template_parser/lang/python_module.h"

namespace velto::template_parser::compiler::test {
namespace {

std::string module_or_error(const Template& t, lang::Lang language) {
  auto result = compile_template(t, *lang::language_provider_for(language));
  if (!result.ok())
    return "error " + std::to_string(static_cast<int>(result.error().kind)) + ": " + result.error().message;
  return result.value();
}

TEST(ModuleText, EmptyTemplate) {
  EXPECT_EQ(module_or_error(Template{}, lang::Lang::NotGiven),
            "def generate_template():\n    body = []\n    return body\n");
}

TEST(ModuleText, StaticMarkupIsOneItem) {
  EXPECT_EQ(module_or_error(parsed("<p class=\"a\">x</p>\n<br/>"), lang::Lang::Python),
            "def generate_template():\n    body = [\"\"\"<p class=\\\"a\\\">x</p>\n<br/>\"\"\",]\n    return body\n");
}

TEST(ModuleText, RefusingProviders) {
  const std::pair<lang::Lang, const char*> cases[] = {
      {lang::Lang::Go, "Go code generation is not yet implemented"},
      {lang::Lang::JavaScript, "JavaScript code generation is not yet implemented"},
      {lang::Lang::Php, "PHP code generation is not yet implemented"},
      {lang::Lang::Rust, "Rust code generation is not yet implemented"},
  };
  Template ok = parsed("<p>x</p>");
  Template bad = parsed("<c-element is=\"1\"></c-element>");
  for (const auto& [language, message] : cases) {
    EXPECT_EQ(module_or_error(ok, language), std::string("error 0: ") + message);
    // A compile error is reported before the provider is asked.
    EXPECT_EQ(module_or_error(bad, language), "error 1: <c-element>: 1 is not a valid HTML tag name");
  }
}

TEST(ModuleText, CompilingTwiceGivesTheSameTextAndLeavesTheTreeAlone) {
  Template t =
      parsed("<div c-if=\"a\" c-for=\"x in xs\"><c-element is=\"br\"> </c-element>{{ x }}</div><p c-else>n</p>");
  Template copy = t;
  const std::string first = module_or_error(t, lang::Lang::Python);
  EXPECT_EQ(module_or_error(t, lang::Lang::Python), first);
  EXPECT_TRUE(t == copy);
}

// Lists nested `depth` deep around the number 7: "[[7,],]" for 2.
lang::HostValue nested_lists(std::size_t depth) {
  lang::HostValue v = lang::HostValue::integer(7);
  for (std::size_t i = 0; i < depth; ++i) v = lang::HostValue::list({std::move(v)});
  return v;
}

std::string rendered_lists(std::size_t depth, std::string_view inner = "7") {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += "[";
  out += inner;
  for (std::size_t i = 0; i < depth; ++i) out += ",]";
  return out;
}

TEST(ModuleText, BodyListNestsInOneStatementUpToPythonsBracketLimit) {
  // The statement's own list is one of the 200 brackets.
  std::vector<lang::HostValue> items{nested_lists(lang::kPythonMaxBrackets - 1)};
  EXPECT_EQ(lang::python_module(items),
            "def generate_template():\n    body = " + rendered_lists(lang::kPythonMaxBrackets) + "\n    return body\n");
}

TEST(ModuleText, DeeperBodiesMoveIntoLocalFunctionsInnermostFirst) {
  // 401 brackets: the lists deeper than 150 move out, innermost first, and
  // each function is called where its list stood.
  std::vector<lang::HostValue> items{nested_lists(400), lang::HostValue::integer(8)};
  const std::size_t cut = lang::kPythonBodyFunctionDepth + 1;
  std::string expected = "def generate_template():\n";
  expected += "    def _body_1():\n        return " + rendered_lists(cut) + "\n";
  expected += "    def _body_2():\n        return " + rendered_lists(cut - 1, "_body_1()") + "\n";
  expected += "    body = [" + rendered_lists(400 - 2 * cut + 1, "_body_2()") + ", 8,]\n    return body\n";
  EXPECT_EQ(lang::python_module(items), expected);
}

TEST(SafeValues, TemplateTextNeverLeavesItsLiteral) {
  // Each case: what a token holds, and how the item reads in the module.
  struct Case {
    std::string text;
    std::string rendered;
  };
  const Case texts[] = {
      {std::string("a\0b", 3), R"("a\x00b")"},
      {"q\"\"\"\\\r\n", R"("""q\"\"\"\\\r
""")"},
  };
  for (const auto& c : texts) {
    Template t;
    t.elements.push_back(TemplateElement{Text{Token{c.text, 0, static_cast<std::uint32_t>(c.text.size()), {1, 1}}}});
    EXPECT_EQ(compiled(t), "[" + c.rendered + ",]");
  }
  // Names are written between plain double quotes: anything that could end
  // that literal makes a fully escaped one.
  const Case names[] = {
      {"ok", R"("ok")"},
      {"a\"b", R"("a\"b")"},
      {"a\\", R"("a\\")"},
      {"a\nb\r", R"("a\nb\r")"},
      {std::string("\0", 1), R"("\x00")"},
  };
  for (const auto& c : names) {
    Template t = parsed("{{ x }}");
    t.elements[0].as_expr().used_variables = {Token{c.text, 3, 4, {1, 4}}};
    EXPECT_EQ(compiled(t), R"([ExprNode(source, (0, 7,), """x """, ()" + c.rendered + ",)),]");
  }
}

TEST(SafeValues, NulInsideABodyAndInAttributeValues) {
  Template t = parsed("<c-card title=\"t\">x</c-card>");
  auto& card = std::get<NodeWithBody>(first_node(t).v);
  card.body.elements[0].as_text().token.content = std::string("x\0", 2);
  card.start_tag.attrs[0].inner_value->content = std::string("\0", 1);
  EXPECT_EQ(
      compiled(t),
      R"([ComponentNode(source, (0, 28,), (StaticHtmlAttr(source, (8, 17,), """title""", "\x00", ()),), ["x\x00",], (), """card""", False),])");
}

}  // namespace
}  // namespace velto::template_parser::compiler::test
