// The grammar read on a thread of its own beside the tree builder: the same
// trees and the same first error as the grammar read in turn, and a builder
// that stops early stops the grammar's thread.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/worker_thread.h"
#include "template_parser/debug_form.h"
#include "template_parser/grammar/grammar_thread.h"
#include "template_parser/lang/remembering_provider.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser {
namespace {

constexpr std::size_t kAlways = 0;
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// The whole outcome of a parse: the tree's rendering, or the error's text.
std::string outcome(const std::string& text, std::size_t thread_from) {
  ParserContext ctx;
  ctx.tag_rules = std::make_shared<const TagRulesMap>();
  ctx.provider = lang::remembering_python_provider();
  ctx.source = TokenText(text);
  ctx.variable_spans = std::make_shared<VariableSpans>();
  ctx.grammar_thread_min_bytes = thread_from;
  auto parsed = build_template_ast(ctx.src(), ctx);
  if (!parsed.ok()) return "error: " + parsed.error().text();
  std::string out;
  debug::write_template(out, parsed.value());
  return out;
}

// A page of `cards` cards: components with fills, loops, conditions,
// expressions, both kinds of comment, a nested template, a text container.
std::string page(int cards) {
  std::string out = "{# page #}\n<html>\n<body>\n";
  for (int i = 0; i < cards; ++i) {
    const std::string n = std::to_string(i);
    out += "<c-card c-header=\"<> <b>{{ title" + n + " }}</b> {# h #} </>\" #c-key=\"k" + n + "\">\n";
    out += "  <c-fill name=\"body\">\n    <c-for each=\"x in items" + n + "\">\n";
    out += "      <li c-if=\"x.ok\" class=\"row\">{{ x.name.upper() }} {# note #}</li>\n";
    out += "    </c-for>\n  </c-fill>\n</c-card>\n<!-- card " + n + " -->\n";
    out += "<script>let a" + n + " = 1 < 2;</script>\n<br>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

TEST(GrammarThread, SameOutcomeAsTheGrammarInTurn) {
  const std::string valid = page(400);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"valid page", valid},
      {"a few elements", "<p>a</p>{{ b }}{# c #}"},
      {"grammar failure at the end", valid + "<div class=\"x"},
      {"grammar failure wins over an earlier tree fault", "<b></i>" + valid + "<div class=\"x"},
      {"tree fault in the middle", valid.substr(0, valid.size() / 2) + "</section>" + valid.substr(valid.size() / 2)},
      {"unclosed element", "<section>" + valid},
      {"expression the provider refuses", valid + "<p>{{ a b }}</p>"},
      {"top-level comments only", "{# a #}\n{# b #}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string alone = outcome(c.text, kNever);
    EXPECT_EQ(outcome(c.text, kAlways), alone);
  }
  EXPECT_EQ(outcome(valid, kNever).rfind("error:", 0), std::string::npos);
  EXPECT_NE(outcome("<b></i>" + valid + "<div class=\"x", kAlways).find("Failed to parse template"), std::string::npos);
}

// Without a thread to be had, the grammar runs in turn.
TEST(GrammarThread, WithoutAWorkerThreadTheSameOutcome) {
  const std::string valid = page(400);
  for (const std::string& text : {valid, valid + "<div class=\"x"}) {
    platform::refuse_worker_threads(true);
    const std::string refused = outcome(text, kAlways);
    platform::refuse_worker_threads(false);
    EXPECT_EQ(refused, outcome(text, kNever));
  }
}

TEST(GrammarThread, HandsEveryElementInOrderAndStopsWithTheBuilder) {
  const std::string text = page(300);
  std::vector<std::uint32_t> in_turn, beside;
  grammar::PairTree tree;
  const auto starts = [&](std::vector<std::uint32_t>& into) {
    return std::function<void(grammar::PairId)>([&](grammar::PairId id) { into.push_back(tree.at(id).start); });
  };
  EXPECT_FALSE(grammar::run_template_grammar(text, tree, starts(in_turn)));
  EXPECT_FALSE(grammar::run_template_grammar_beside(text, tree, starts(beside)));
  EXPECT_EQ(beside, in_turn);
  ASSERT_GT(in_turn.size(), 3000u);  // many batches

  // A builder that throws midway: the exception comes out, the grammar's
  // thread is stopped and joined, and no element comes after it.
  std::size_t handed = 0;
  const std::function<void(grammar::PairId)> failing = [&](grammar::PairId) {
    if (++handed == 1000) throw std::runtime_error("builder failed");
  };
  EXPECT_THROW(grammar::run_template_grammar_beside(text, tree, failing), std::runtime_error);
  EXPECT_EQ(handed, 1000u);
}

}  // namespace
}  // namespace velto::template_parser
