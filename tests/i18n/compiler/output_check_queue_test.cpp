// The output checks run ahead of the lowering: the queue hands over what
// check_output gives on one thread, in loop order, ends at the first error,
// and lets its reader stop at any point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "i18n/compiler/output_check_queue.h"
#include "i18n/compiler/output_checks.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/public_outputs.h"

namespace velto::i18n {
namespace {

using namespace testing;

// en, de and fr of `n` messages (more outputs than one hand-over holds):
// references, terms, attributes and variables; de and fr fall back to en
// for every fifth message. `de_extra` goes at the end of de; de's message
// `de_adding` uses a variable its source lacks.
CompileRequest project(int n, const std::string& de_extra = "", int de_adding = -1) {
  std::string en = "-brand = B\n";
  std::string de = "-brand = M\n";
  std::string fr;
  for (int i = 0; i < n; ++i) {
    const std::string id = "m" + std::to_string(i);
    const std::string line = i % 3 == 0   ? id + " = { $who } { -brand }\n"
                             : i % 3 == 1 ? id + " = { m" + std::to_string(i - 1) + " }\n    .title = T\n"
                                          : id + " = { $count ->\n    [one] one\n   *[other] many\n}\n";
    en += (i % 3 == 0 ? "# @param {str} $who\n" : i % 3 == 2 ? "# @param {int} $count\n" : "") + line;
    if (i % 5 != 4) {
      de += i == de_adding ? id + " = { $new }\n" : line;
      fr += line;
    }
  }
  CompileRequest r = request({"fr", "de", "en"}, {package("app", "en")},
                             {catalog("app/en.ftl", "app", "en", en), catalog("app/de.ftl", "app", "de", de + de_extra),
                              catalog("app/fr.ftl", "app", "fr", fr)});
  r.fallbacks = {{"de", {"en"}}, {"fr", {"en"}}};
  return r;
}

struct Loop {
  CatalogGraph graph;
  std::vector<OutputKey> outputs;
  std::vector<std::string> locales{"de", "en", "fr"};
};

Loop loop_of(const CompileRequest& r) {
  auto graph = graph_of(r);
  EXPECT_TRUE(graph.ok()) << graph.error().message;
  Loop loop{std::move(graph.value()), {}};
  loop.outputs = index_public_outputs(loop.graph);
  return loop;
}

TEST(OutputCheckQueue, HandsOverWhatTheChecksGiveInLoopOrder) {
  Loop loop = loop_of(project(400));
  ASSERT_GT(loop.outputs.size(), 500u);
  GraphCheckState alone(loop.graph);
  GraphCheckState queued(loop.graph);
  OutputCheckQueue queue(queued, loop.outputs, loop.locales);
  std::size_t reached = 0;
  for (const std::string& locale : loop.locales) {
    for (std::size_t number = 0; number < loop.outputs.size(); ++number) {
      const OutputKey& output = loop.outputs[number];
      SCOPED_TRACE(locale + " " + output_name(output));
      alone.focus(number, output);
      I18nResult<CheckedOutput> expected = check_output(alone, locale, output);
      ASSERT_TRUE(expected.ok()) << expected.error().message;
      const QueuedCheck& check = queue.next();
      ASSERT_FALSE(check.error) << check.error->message;
      EXPECT_EQ(check.checked.selection.locale, expected.value().selection.locale);
      EXPECT_EQ(check.checked.selection.definitions, expected.value().selection.definitions);
      EXPECT_EQ(check.checked.selection.private_terms, expected.value().selection.private_terms);
      EXPECT_EQ(check.checked.interface, expected.value().interface.get());
      EXPECT_EQ(check.checked.contract, expected.value().contract.get());
      for (const auto& [key, index] : check.checked.selection.definitions) {
        if (key == output) continue;
        I18nResult<ParameterContract> contract = check.contract_of(key);
        ASSERT_TRUE(contract.ok()) << contract.error().message;
        EXPECT_EQ(contract.value(), infer_output_contract(alone, key).value());
        ++reached;
      }
    }
  }
  EXPECT_GT(reached, 0u);
  EXPECT_EQ(queue.next().error->message, "the output checks ended early");
}

TEST(OutputCheckQueue, EndsAtTheFirstError) {
  // de sorts first: its 300th message adds a variable the source lacks.
  Loop loop = loop_of(project(400, "", 301));
  GraphCheckState state(loop.graph);
  OutputCheckQueue queue(state, loop.outputs, loop.locales);
  std::size_t before = 0;
  for (;;) {
    const QueuedCheck& check = queue.next();
    if (check.error) {
      EXPECT_EQ(check.error->message, "translation of m301 introduces undeclared variable $new");
      break;
    }
    ++before;
  }
  EXPECT_EQ(loop.outputs[before].message_id, "m301");
  EXPECT_EQ(queue.next().error->message, "the output checks ended early");
}

TEST(OutputCheckQueue, ItsReaderMayStopAnywhere) {
  Loop loop = loop_of(project(2000));
  for (std::size_t read : {0u, 1u, 700u}) {
    GraphCheckState state(loop.graph);
    OutputCheckQueue queue(state, loop.outputs, loop.locales);
    for (std::size_t i = 0; i < read; ++i) ASSERT_FALSE(queue.next().error);
  }
}

// The compile reports the first error in loop order, whether the checks or
// the lowering met it, however far the checks ran ahead.
TEST(OutputCheckQueue, CompileKeepsTheFirstErrorOfEitherStep) {
  struct Case {
    std::string de_extra;
    std::string code;
  };
  const Case cases[] = {
      {"zz-a = { FOO(\"x\") }\nzz-b = { $new }\n", "I18N_FUNCTION_UNSUPPORTED"},
      {"zz-a = { $new }\nzz-b = { FOO(\"x\") }\n", "I18N_TRANSLATION_VARIABLE_ADDED"},
  };
  for (const Case& c : cases) {
    CompileRequest r = project(400, c.de_extra);
    r.catalogs[0].source += "zz-a = A\nzz-b = B\n";
    const I18nError error = compile_error(std::move(r));
    EXPECT_EQ(error.code, c.code) << error.message;
  }
}

}  // namespace
}  // namespace velto::i18n
