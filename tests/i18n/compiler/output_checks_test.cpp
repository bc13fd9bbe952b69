// What the output loop checks for each output and active locale: the
// locale chain and candidate selection, private terms, parameter
// inference, translation references and Slot placement, with the exact
// codes and texts of their errors; and the catalogs built to make those
// walks exponential or deep.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "i18n/compiler/candidate_selection.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/output_checks.h"

namespace velto::i18n {
namespace {

using namespace testing;

// "CODE: message" of a compile, "" when it succeeds.
std::string outcome(CompileRequest r) {
  // An empty code stands for a compile that succeeded, so a table can expect "" for success.
  const I18nError error = compile_error(std::move(r));
  return error.code.empty() ? "" : error.code + ": " + error.message;
}

// The smallest project: one package with one en catalog, en being both the source locale and the
// only active one. No export list is passed.
CompileRequest english(std::string source, MissingParamPolicy policy = MissingParamPolicy::Warning) {
  return request({"en"}, {package("app", "en")},
                 {catalog("app/en.ftl", "app", "en", std::move(source), "base", 0, policy)});
}

OutputKey key(std::string id) { return OutputKey{std::move(id), std::nullopt}; }

TEST(LocaleChain, FallbacksDepthFirstThenTheSourceLocale) {
  CompileRequest r = request({"de-CH"}, {package("app", "en")},
                             {catalog("en.ftl", "app", "en", "hello = Hi\n"), catalog("de.ftl", "app", "de", "x = x\n"),
                              catalog("ch.ftl", "app", "de-CH", "x = x\n"), catalog("fr.ftl", "app", "fr", "x = x\n")});
  r.fallbacks = {{"de-CH", {"de", "fr"}}, {"de", {"en"}}, {"fr", {"en"}}};
  auto graph = graph_of(r);
  ASSERT_TRUE(graph.ok()) << graph.error().message;
  const auto chain = output_locale_chain(graph.value(), "de-CH", key("hello"));
  ASSERT_TRUE(chain.ok());
  // de-CH goes to de first, and de's own fallback en comes before the sibling fr. en is not
  // repeated when fr names it again or when the source locale is added at the end.
  EXPECT_EQ(chain.value(), (std::vector<std::string>{"de-CH", "de", "en", "fr"}));
  EXPECT_EQ(output_locale_chain(graph.value(), "fr", key("hello")).value(), (std::vector<std::string>{"fr", "en"}));
  EXPECT_EQ(output_locale_chain(graph.value(), "en", key("hello")).value(), (std::vector<std::string>{"en"}));
  // A message nobody owns has no source locale to end the chain with, so the request fails even
  // for a known locale.
  EXPECT_EQ(output_locale_chain(graph.value(), "en", key("nobody")).error().message, "unknown message nobody");

  // hello exists only in en: every active locale is served from there.
  r.active_locales = {"de-CH", "fr", "de"};
  GraphCheckState state(graph.value());
  for (const char* locale : {"de-CH", "fr", "de", "en"}) {
    auto checked = check_output(state, locale, key("hello"));
    ASSERT_TRUE(checked.ok()) << checked.error().message;
    // selection.locale is the locale that supplied the text, not the one asked for.
    EXPECT_EQ(checked.value().selection.locale, "en") << locale;
  }
}

// Separates outcomes that move on to the next locale of the chain from those that end the compile.
// A missing definition moves on; a cycle or an added variable is final.
TEST(CandidateSelection, LocaleOutcomes) {
  struct Case {
    const char* what;
    CompileRequest request;
    std::string expected;
  };
  // hello's best en definition reaches x, which only lib's fr source has.
  CompileRequest all_incomplete =
      request({"en"}, {package("app", "en", {"hello"}), package("lib", "fr", {"x"})},
              {catalog("app/en.ftl", "app", "en", "hello = Hi\n"), catalog("lib/fr.ftl", "lib", "fr", "x = X\n"),
               catalog("lib/en.ftl", "lib", "en", "hello = { x }\n", "base", 5),
               catalog("app/de.ftl", "app", "de", "y = Y\n")});
  // In en, lib's hello wins with precedence 5 over 0 and needs x, which en lacks. The complete
  // hello of app is not tried in its place. The chain goes on to de, which has no hello, and that
  // last failure is reported.
  all_incomplete.fallbacks = {{"en", {"de"}}};
  // No fallbacks are set, so de can reach en only because en is the package's source locale.
  auto two_locales = [](std::string de) {
    return request({"de"}, {package("app", "en")},
                   {catalog("app/en.ftl", "app", "en", "hello = Hi\nother = O\n"),
                    catalog("app/de.ftl", "app", "de", std::move(de))});
  };
  // In de the two messages refer to each other. The plain en texts would do, yet the cycle must
  // not be hidden by falling back.
  CompileRequest cycle_then_complete = two_locales("hello = { other }\nother = { hello }\n");
  Case cases[] = {
      {"every locale incomplete: the last one's error", std::move(all_incomplete),
       "I18N_CANDIDATE_INCOMPLETE: locale de is missing hello"},
      {"a cycle is final though en is complete", std::move(cycle_then_complete),
       "I18N_REFERENCE_CYCLE: public reference cycle reaches hello"},
      {"a translation reaching a missing message falls back", two_locales("hello = { nothing }\n"), ""},
      {"an incomplete translation falls back", two_locales("hello = { other }\n"), ""},
      {"fewer variables than the source", english("# @param {str} $n\nhello = Hi { $n }\n"), ""},
      {"variable added by a translation", two_locales("hello = Hallo { $name }\n"),
       "I18N_TRANSLATION_VARIABLE_ADDED: translation of hello introduces undeclared variable $name"},
      {"self reference", english("hello = { hello }\n"), "I18N_REFERENCE_CYCLE: public reference cycle reaches hello"},
      {"diamond", english("a = { b } { c }\nb = { d }\nc = { d }\nd = D\n"), ""},
      {"message -> term -> message", english("hello = { -t }\n-t = { hello }\n"),
       "I18N_REFERENCE_CYCLE: public reference cycle reaches hello"},
      {"term -> itself", english("hello = { -t }\n-t = { -t }\n"),
       "I18N_REFERENCE_CYCLE: message/term reference cycle reaches -t"},
  };
  for (Case& c : cases) EXPECT_EQ(outcome(std::move(c.request)), c.expected) << c.what;

  // Located at the first use in the translation.
  const I18nError added = compile_error(two_locales("hello = Hallo { $name }\n"));
  EXPECT_EQ(added.path, "app/de.ftl");
  // The offset is that of the name after the dollar sign: "hello = Hallo " takes bytes 0 to 13,
  // the brace is 14, the space 15, the $ 16 and the n 17.
  EXPECT_EQ(added.start, 17u);
  EXPECT_EQ(added.message_id, "hello");
}

// In en, a reaches c through b and through -t, and reaches -t both directly and through b, so
// repeats must collapse into one entry each.
TEST(CandidateSelection, DefinitionsAndPrivateTermsOfOneLocale) {
  CompileRequest r =
      request({"en"}, {package("app", "en"), package("skin", "en", {"unused"})},
              {catalog("app/en.ftl", "app", "en", "a = { b } { -t } { b }\nb = { -t } { c }\nc = C\n-t = T { c }\n"),
               catalog("skin/en.ftl", "skin", "en", "c = Skin\nunused = U\n", "zz", 3),
               catalog("app/de.ftl", "app", "de", "a = { b }\nb = { -brand }\n", "base"),
               catalog("app/de2.ftl", "app", "de", "-brand = B\n", "extra")});
  auto graph = graph_of(r);
  ASSERT_TRUE(graph.ok()) << graph.error().message;
  GraphCheckState state(graph.value());

  // A catalog of another package with a higher precedence supplies c; the
  // term is selected once, under its own catalog.
  auto checked = check_output(state, "en", key("a"));
  ASSERT_TRUE(checked.ok()) << checked.error().message;
  const CandidateSelection& s = checked.value().selection;
  std::vector<std::pair<std::string, std::string>> definitions;
  for (const auto& [k, index] : s.definitions)
    definitions.emplace_back(output_name(k), graph.value().catalogs[index].path);
  EXPECT_EQ(definitions, (std::vector<std::pair<std::string, std::string>>{
                             {"a", "app/en.ftl"}, {"b", "app/en.ftl"}, {"c", "skin/en.ftl"}}));
  ASSERT_EQ(s.private_terms.size(), 1u);
  // Private terms are keyed by catalog index and id, which is why the first half of the pair leads
  // back to the catalog.
  EXPECT_EQ(graph.value().catalogs[s.private_terms.begin()->first].path, "app/en.ftl");

  // The de term lives in a sibling catalog: de is incomplete.
  CandidateSelection de;
  // Selection is called for de alone, as check_output would go on to en and hide why de was passed
  // over. The caller sets the locale and supplies an empty stack.
  de.locale = "de";
  ReferenceStack stack;
  const auto error = select_locale_candidates(state, "de", key("a"), de, stack);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code + ": " + error->message,
            "I18N_CANDIDATE_INCOMPLETE: locale de layer base is missing private term -brand");
}

TEST(ParameterInference, ErrorsOfTheSourceInterface) {
  struct Case {
    const char* what;
    CompileRequest request;
    std::string expected;
  };
  // de is active and en is the source, so a conflict arises between a German text and the
  // interface inferred from English.
  auto translated = [](std::string en, std::string de) {
    return request(
        {"de"}, {package("app", "en")},
        {catalog("app/en.ftl", "app", "en", std::move(en)), catalog("app/de.ftl", "app", "de", std::move(de))});
  };
  // An undeclared variable has the type scalar, which conflicts with a declared str just as int
  // does. In the last two cases the English a does not touch b; only the German a refers to it,
  // and so brings in a parameter type, or a whole parameter, that callers of a were not told
  // about.
  Case cases[] = {
      {"two types inherited", english("# @param {int} $n\na = { $n } { b }\n# @param {str} $n\nb = { $n }\n"),
       "I18N_TRANSITIVE_TYPE_CONFLICT: $n is inherited as both int and str"},
      {"scalar differs from a declared type", english("a = { $n } { b }\n# @param {str} $n\nb = { $n }\n"),
       "I18N_TRANSITIVE_TYPE_CONFLICT: $n is inherited as both scalar and str"},
      {"undeclared under the error policy", english("a = { $n }\n", MissingParamPolicy::Error),
       "I18N_PARAM_MISSING: message a uses $n without an @param declaration"},
      {"term with a variable", english("a = { -t }\n-t = { $x }\n"),
       "I18N_UNSUPPORTED_TERM_VARIABLE: private term -t uses variables; parameterized private terms are not "
       "supported yet"},
      {"term missing from the source", english("a = { -t }\n"),
       "I18N_OWNER_SOURCE_OUTPUT_MISSING: source message references missing private term -t"},
      {"reference to an unexported message",
       request({"en"}, {package("app", "en", {"a"})}, {catalog("app/en.ftl", "app", "en", "a = { b }\nb = B\n")}),
       "I18N_UNKNOWN_PUBLIC_MESSAGE: message b has no defining package"},
      {"reference to a value the message lacks", english("a = { b }\nb =\n  .t = T\n"),
       "I18N_OWNER_SOURCE_OUTPUT_MISSING: owner source is missing output b"},
      {"translation reaches a retyped parameter",
       translated("# @param {Decimal} $p\na = { $p }\n# @param {int} $p\nb = { $p }\n", "a = { b }\nb = { $p }\n"),
       "I18N_TRANSLATION_REFERENCE_TYPE_CONFLICT: translation graph for a needs $p as int, but its source "
       "interface declares Decimal"},
      {"translation reaches a new parameter",
       translated("a = Hi\n# @param {int} $q\nb = { $q }\n", "a = { b }\nb = { $q }\n"),
       "I18N_TRANSLATION_REFERENCE_ARGUMENT_ADDED: translation graph for a introduces $q through public reference b"},
  };
  for (Case& c : cases) EXPECT_EQ(outcome(std::move(c.request)), c.expected) << c.what;

  const I18nError conflict =
      compile_error(english("# @param {int} $n\na = { $n } { b }\n# @param {str} $n\nb = { $n }\n"));
  EXPECT_EQ(conflict.message_id, "a");
  EXPECT_EQ(conflict.line, 2u);
  // A declared parameter that the message does not use is an error as well, so test sources may
  // only annotate what they use.
  EXPECT_EQ(compile_error(english("# @param {int} $n\na = text\n")).code, "I18N_PARAM_UNUSED");
  const I18nError retyped = compile_error(
      translated("# @param {Decimal} $p\na = { $p }\n# @param {int} $p\nb = { $p }\n", "a = { b }\nb = { $p }\n"));
  EXPECT_EQ(retyped.path, "app/de.ftl");
  EXPECT_EQ(retyped.message_id, "b");
  EXPECT_EQ(retyped.line, 2u);
}

TEST(ParameterInference, MergedDeclarations) {
  const std::string source =
      "a = { b } { b } { c }\n"
      "# @param {int} $n - first\n"
      "b = { $n }\n"
      "# @param {int} $n - second\n"
      "c = { $n }\n"
      "d = { $x }\n"
      "    .t = { $x } { $y }\n";
  auto graph = graph_of(english(source));
  ASSERT_TRUE(graph.ok()) << graph.error().message;
  GraphCheckState state(graph.value());
  auto a = check_output(state, "en", key("a"));
  ASSERT_TRUE(a.ok()) << a.error().message;
  const ParameterMetadata& n = a.value().interface.at("n");
  EXPECT_EQ(n.type_name, "int");
  // a has no $n of its own and gets it only through references, so the parameter is not direct. In
  // d.t below, $x is used in the attribute itself and is.
  EXPECT_FALSE(n.direct);
  ASSERT_EQ(n.declarations.size(), 2u);  // b's once, then c's
  EXPECT_EQ(n.declarations[0].description, "first");
  EXPECT_EQ(n.declarations[0].line, 2u);
  EXPECT_TRUE(n.declarations[0].annotated);
  EXPECT_EQ(n.declarations[1].description, "second");
  EXPECT_EQ(a.value().contract, (ParameterContract{{"n", "int"}}));

  // An attribute's undeclared variable sits at its first use in the whole
  // message, the value first.
  auto title = check_output(state, "en", OutputKey{"d", "t"});
  ASSERT_TRUE(title.ok()) << title.error().message;
  const ParameterMetadata& x = title.value().interface.at("x");
  EXPECT_EQ(x.type_name, "scalar");
  EXPECT_TRUE(x.direct);
  ASSERT_EQ(x.declarations.size(), 1u);
  EXPECT_FALSE(x.declarations[0].annotated);
  EXPECT_EQ(x.declarations[0].start, source.find("d = { $x }") + 7);
  EXPECT_EQ(x.declarations[0].line, 6u);
  // Both $x and $y are counted, the second being used only in the attribute.
  EXPECT_EQ(title.value().interface.size(), 2u);
}

TEST(SlotPaths, PlacementRules) {
  struct Case {
    const char* pattern;
    std::string expected;
  };
  // A Slot must appear at least once on each path through the selects. One copy in [one] and two
  // in *[other] are accepted, while a variant without any is an omission. It must also stand alone
  // in its placeable, not inside another one, a function call or a selector.
  const Case cases[] = {
      {"{ $slot }", ""},
      {"{ $n ->\n [one] { $slot }\n *[other] text\n}",
       "I18N_REQUIRED_SLOT_MISSING: translation of a omits required Slot $slot on a reachable path"},
      {"{ $n ->\n [one] {$slot}\n *[other] {$slot}{$slot}\n}", ""},
      {"{ { $slot } }", "I18N_SLOT_NESTED: Slot values must be direct standalone placeables"},
      {"{ NUMBER($slot) }", "I18N_SLOT_FUNCTION: Slot values cannot be passed to authored Fluent functions"},
      {"{ $slot ->\n *[a] x\n}", "I18N_SLOT_SELECTOR: Slot values cannot be selectors"},
      // past the Slot rules, refused by the lowering
      {"{ b } { $n }", "I18N_FORMAT_REQUIRED: $n has type int and must use NUMBER or DATETIME"},
      {"{ -t($slot) } { $slot }",
       "I18N_PHASE0_SUBSET_EXPRESSION: term attributes and term arguments are outside this compiler slice"},
  };
  for (const Case& c : cases) {
    const std::string pattern = c.pattern;
    std::string source;
    // Annotations are added only for variables the pattern names, since an unused @param would
    // fail the compile first. In "{ b } { $n }" the Slot comes from b alone, so a gets no Slot
    // annotation.
    if (pattern.find("$slot") != std::string::npos) source += "# @param {Slot} $slot\n";
    if (pattern.find("$n") != std::string::npos) source += "# @param {int} $n\n";
    source += "a = " + pattern + "\n# @param {Slot} $slot\nb = { $slot }\n-t = T\n";
    EXPECT_EQ(outcome(english(source)), c.expected) << c.pattern;
  }
  const std::string nested = "# @param {Slot} $slot\na = x { { $slot } }\n";
  const I18nError error = compile_error(english(nested));
  // Here the offset is that of the dollar sign. The search includes the closing brace so that it
  // passes over the annotation, where a line break follows the name.
  EXPECT_EQ(error.start, nested.find("$slot }"));
  EXPECT_EQ(error.message_id, "a");
  // The Slots are declared as b, a and used as a, b, so their order is free. The value of m has
  // neither, which is no omission because only the attribute uses them.
  EXPECT_EQ(outcome(english("# @param {Slot} $b\n# @param {Slot} $a\nm = x\n  .t = { $a } { $b }\n")), "");
}

// m_i = { m_(i+1) }{ m_(i+1) }: 2^n paths through n levels.
std::string doubling_chain(int levels, const char* leaf) {
  // Two levels give "m0 = { m1 }{ m1 }", "m1 = { m2 }{ m2 }" and "m2 = { $slot }". `leaf` goes
  // directly before the last message, so an annotation passed there belongs to it.
  std::string source;
  for (int i = 0; i < levels; ++i) {
    source += "m" + std::to_string(i) + " = { m" + std::to_string(i + 1) + " }{ m" + std::to_string(i + 1) + " }\n";
  }
  return source + leaf + "m" + std::to_string(levels) + " = { $slot }\n";
}

// Their speed is measured by bench/compiler.
TEST(GraphWalks, ExponentialCatalogsFinishAtOnce) {
  // That is 2^40 paths through only 41 messages, so the walks must remember the result for a
  // message rather than repeat it for each reference. Without an annotation $slot is an ordinary
  // undeclared variable, which the Warning policy lets through.
  EXPECT_EQ(outcome(english(doubling_chain(40, ""))), "");
  // Slot counts double per level and saturate: 2^70 is no zero.
  EXPECT_EQ(outcome(english(doubling_chain(70, "# @param {Slot} $slot\n"))), "");
}

// Runs `body` on a thread with a 1 MiB stack.
void on_small_stack(void (*body)()) {
  // pthreads are used directly because std::thread has no way to set the stack size. A body that
  // recurses too deep crashes the test program instead of failing an expectation.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* run) -> void* {
                  // A function pointer travels through the void* argument and is cast back here,
                  // so `body` must be a lambda without captures or a plain function.
                  reinterpret_cast<void (*)()>(run)();
                  return nullptr;
                },
                reinterpret_cast<void*>(body)),
            0);
  // Joining makes the body's failures count for the running test, which must not end before them.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// m_i = { m_(i+1) } for i < n - 1, the last one plain.
std::string chain_of(std::size_t n) {
  // n must be at least 1, because the last line uses n - 1. chain_of(3) gives "m0 = { m1 }", "m1 =
  // { m2 }" and "m2 = end".
  std::string source;
  for (std::size_t i = 0; i + 1 < n; ++i) source += "m" + std::to_string(i) + " = { m" + std::to_string(i + 1) + " }\n";
  return source + "m" + std::to_string(n - 1) + " = end\n";
}

TEST(GraphWalks, ReferenceChainsStopAtTheDepthLimit) {
  on_small_stack([] {
    // The limit counts definitions, not references: m0 to m99 are 100 and pass, and with one more,
    // m100 is the 101st and is refused.
    EXPECT_EQ(outcome(english(chain_of(ReferenceStack::kMaxDepth))), "");
    EXPECT_EQ(outcome(english(chain_of(ReferenceStack::kMaxDepth + 1))),
              "I18N_REFERENCE_DEPTH: reference chain is deeper than 100 definitions at m100");
    // Far past the limit the walk must stop early instead of recursing 100000 deep. The error
    // carries no path.
    const I18nError deep = compile_error(english(chain_of(100000)));
    EXPECT_EQ(deep.code, "I18N_REFERENCE_DEPTH");
    EXPECT_FALSE(deep.path.has_value());
    std::string terms = "a = { -t0 }\n";
    for (int i = 0; i < 100000; ++i) terms += "-t" + std::to_string(i) + " = { -t" + std::to_string(i + 1) + " }\n";
    // Messages and terms share one count. a is the first definition and -t0 the second, so the
    // 101st is -t99. The plain term appended here ends the chain that the loop leaves open.
    EXPECT_EQ(outcome(english(terms + "-t100000 = x\n")),
              "I18N_REFERENCE_DEPTH: reference chain is deeper than 100 definitions at -t99");
  });
}

// A hundred messages, each referring to the next from ninety placeables
// deep: the Slot walk never stacks nesting on references.
TEST(GraphWalks, NestedReferencesOnASmallStack) {
  on_small_stack([] {
    std::string source;
    // With m99 this makes 100 messages, exactly the depth allowed. Stacking the nesting on the
    // references would need 99 times 90, or 8910 levels.
    for (int i = 0; i < 99; ++i) {
      source += "m" + std::to_string(i) + " = " + std::string(90, '{') + " m" + std::to_string(i + 1) + " " +
                std::string(90, '}') + "\n";
    }
    source += "# @param {Slot} $slot\nm99 = { $slot }\n";
    const I18nError error = compile_error(english(source));
    EXPECT_EQ(error.code, "I18N_SLOT_NESTED");
    // m98 is the innermost message that places a reference to a Slot text inside other placeables.
    // It is reported before the outer ones because references are walked first.
    EXPECT_EQ(error.message_id, "m98");
  });
}

// Errors keep their order in the pattern though references are walked
// before the pattern is counted.
TEST(SlotPaths, FirstErrorInWalkOrder) {
  const std::string slot = "# @param {Slot} $slot\n";
  const std::string bad_b = slot + "b = { NUMBER($slot) }\n";
  // The selector of a comes before its variants, so its error wins over the one waiting in b.
  EXPECT_EQ(compile_error(english(slot + "a = { $slot -> \n *[x] { b }\n}\n" + bad_b)).code, "I18N_SLOT_SELECTOR");
  // Swapping the two placeables swaps the message blamed: b when its reference comes first, a in
  // the next line, where the nested Slot does.
  EXPECT_EQ(compile_error(english(slot + "a = { b } { { $slot } }\n" + bad_b)).message_id, "b");
  EXPECT_EQ(compile_error(english(slot + "a = { { $slot } } { b }\n" + bad_b)).message_id, "a");
  // a and b refer to each other. The cycle is reported rather than the call to FN, though the call
  // stands first in b.
  EXPECT_EQ(compile_error(english("a = { b }\nb = { FN(a) } { a }\n" + slot + "c = { $slot } { a }\n")).message,
            "public reference cycle reaches a");
}

}  // namespace
}  // namespace velto::i18n
