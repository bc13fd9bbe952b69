// The browser artifact, its bundle extraction and the browser parser
// artifact: exact documents, selection rules and refusals in their order.
#include <gtest/gtest.h>

#include <string>

#include "../runtime/artifact_fixture.h"
#include "crypto/sha256.h"
#include "i18n/artifact/browser_bundle.h"
#include "i18n/artifact/browser_parser_artifact.h"
#include "i18n/runtime/browser_artifact.h"

namespace velto::i18n {
namespace {

using runtime::testing::ArtifactBuilder;

// en: outputs a, a.title, ab, b (a refers to b); de-CH served by de.
std::shared_ptr<const runtime::CompiledCatalogState> catalog() {
  // velto-a reaches velto-b by reference, yet output a declares no contract, and a and a.title
  // share one internal id. The overlap lets the tests tell selected outputs from the internal
  // messages that have to ship with them.
  ArtifactBuilder builder;
  builder.artifact("en", "velto-a = A { velto-b }\n    .title = T\nvelto-ab = AB\nvelto-b = B { $n }\nvelto-c = C\n");
  builder.artifact("de", "velto-d = D\n");
  builder.output("en", "a", "en", "velto-a");
  builder.output("en", "a.title", "en", "velto-a");
  builder.output("en", "ab", "en", "velto-ab");
  builder.output("en", "b", "en", "velto-b", {{"n", "str"}});
  builder.output("en", "only.title", "en", "velto-c");
  builder.output("de-CH", "d", "de", "velto-d");
  return builder.load();
}

// Success and refusal both come back as one string, so a case can compare either as text. The
// catalog is loaded once and kept for later calls, so revisions of different requests can be
// compared.
std::string artifact(std::string_view locale, std::string_view request) {
  static const auto state = catalog();
  I18nResult<std::string> out = build_browser_artifact(*state, locale, request);
  return out.ok() ? out.value() : out.error().code + ": " + out.error().message;
}

TEST(BrowserArtifact, EmptyRequestsGiveTheWholeDocumentByteForByte) {
  // A second load beside the one kept in artifact(), so the equality below also needs two loads of
  // the same input to give the same revisions.
  const auto state = catalog();
  // The revision hashes the values without their names, as a JSON array in document order: schema
  // version, runtime, both revisions, locale, messages, bundles. It cannot be part of its own
  // input, so it is appended last.
  const std::string values =
      "1,\"@fluent/bundle@0.19.1\",\"" + state->revision + "\",\"" + state->formats_revision + "\",\"en\",{},{}";
  const std::string expected = "{\"schema_version\":1,\"runtime\":\"@fluent/bundle@0.19.1\",\"catalog_revision\":\"" +
                               state->revision + "\",\"formats_revision\":\"" + state->formats_revision +
                               "\",\"requested_locale\":\"en\",\"messages\":{},\"bundles\":{},\"revision\":\"" +
                               crypto::sha256_hex("[" + values + "]") + "\"}";
  // An empty request selects nothing, not everything: both maps stay empty. The object and array
  // forms give the same bytes, and whitespace in the request does not count.
  EXPECT_EQ(artifact("en", "{}"), expected);
  EXPECT_EQ(artifact("en", " [ ] "), expected);
}

TEST(BrowserArtifact, SelectsOutputsAndShipsWhatTheyReach) {
  // The message a brings in a and a.title but not ab, which merely starts with the same letter;
  // the output b is added to them. The contract of a stays empty although velto-b, which it
  // reaches, uses $n.
  const std::string doc = artifact("en", R"({"messages":["a"],"outputs":["b"]})");
  EXPECT_NE(doc.find(R"("messages":{"a":{"bundle_locale":"en","internal_id":"velto-a","contract":{}},)"
                     R"("a.title":{"bundle_locale":"en","internal_id":"velto-a","contract":{}},)"
                     R"("b":{"bundle_locale":"en","internal_id":"velto-b","contract":{"n":"str"}}})"),
            std::string::npos)
      << doc;
  // Two outputs name velto-a, yet it ships once. velto-b follows by reference, and velto-ab is
  // skipped although it stands between them in the source.
  EXPECT_NE(doc.find(R"("bundles":{"en":"velto-a = A { velto-b }\n    .title = T\nvelto-b = B { $n }\n"})"),
            std::string::npos)
      << doc;
  // A message with attribute outputs only is found by its prefix.
  EXPECT_NE(artifact("en", R"({"messages":["only"]})").find(R"("only.title":)"), std::string::npos);
  // The same output named twice over stays once; a different request, a different revision.
  EXPECT_EQ(artifact("en", R"([["a"],["a"]])").find(R"("a.title")") != std::string::npos, true);
  EXPECT_NE(artifact("en", R"([["a"]])"), artifact("en", R"([["ab"]])"));
  // In the array form the first place holds outputs and the second messages, so this request names
  // an output and does not pull in a.title. The revision follows the selection, not the spelling
  // of the request.
  EXPECT_EQ(artifact("en", R"([["a"]])"), artifact("en", R"({"outputs":["a"]})"));

  // The document keeps the locale that was asked for, while the message entry and the bundle key
  // name de, where the text comes from.
  const std::string swiss = artifact("de-CH", R"({"outputs":["d"]})");
  EXPECT_NE(swiss.find(R"("requested_locale":"de-CH","messages":{"d":{"bundle_locale":"de")"), std::string::npos);
  EXPECT_NE(swiss.find(R"("bundles":{"de":"velto-d = D\n"})"), std::string::npos) << swiss;
}

TEST(BrowserArtifact, RefusesInStepOrder) {
  struct Case {
    const char* locale;
    const char* request;
    const char* result;  // a prefix
  };
  // The request is parsed first, then the locale is looked up by exact case. With outputs zz and
  // messages nope both unknown, the message is reported. Of zz and a.x the second is reported
  // although it comes later in the request, because it sorts first. An array takes at most two
  // lists, so a third counts as trailing characters.
  const Case cases[] = {
      {"en", R"({"outputs":null})", "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: invalid type: null"},
      {"en", R"({"outputs":[],"outputs":[]})",
       "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: duplicate"},
      {"en", R"({"extra":[]})", "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: unknown field"},
      {"en", R"({"outputs":"a"})", "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: invalid type"},
      {"en", R"([[],[],[]])", "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: trailing characters"},
      {"en", R"(7)", "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: invalid type"},
      {"en", R"({} x)", "I18N_BROWSER_REQUEST_JSON: invalid browser artifact request: trailing characters"},
      {"de-ch", R"({})", "I18N_BROWSER_LOCALE: browser artifact locale de-ch is not compiled"},
      {"en", R"({"outputs":["a","a"]})", "I18N_BROWSER_OUTPUT: browser output a is empty or repeated"},
      {"en", R"({"outputs":[""]})", "I18N_BROWSER_OUTPUT: browser output  is empty or repeated"},
      {"en", R"({"messages":["a","a"]})", "I18N_BROWSER_MESSAGE: browser message a is empty or repeated"},
      {"en", R"({"outputs":["zz"],"messages":["nope"]})",
       "I18N_BROWSER_MESSAGE: unknown browser message nope for locale en"},
      {"en", R"({"messages":["a.t"]})", "I18N_BROWSER_MESSAGE: unknown browser message a.t for locale en"},
      {"en", R"({"outputs":["b","zz","a.x"]})", "I18N_BROWSER_OUTPUT: unknown browser output a.x for locale en"},
  };
  for (const Case& c : cases) {
    const std::string result = artifact(c.locale, c.request);
    // The result is cut to the expected length, so text after the prefix is not pinned; a shorter
    // result still fails.
    EXPECT_EQ(result.substr(0, std::string_view(c.result).size()), c.result) << c.request << " -> " << result;
  }
}

TEST(BrowserArtifact, OutputIdsOfAMessageByPrefix) {
  LocaleManifest outputs;
  // In byte order '-' comes before '.', and '.' before '0', so a-b sits between a and a.title. A
  // scan that stopped at the first name that does not fit would miss a.title and a.x.
  for (const char* id : {"a", "a-b", "a.title", "a.x", "a0", "ab", "b"}) outputs[id];
  const std::vector<std::string_view> ids = message_output_ids(outputs, "a");
  EXPECT_EQ(ids, (std::vector<std::string_view>{"a", "a.title", "a.x"}));
  EXPECT_TRUE(message_output_ids(outputs, "c").empty());
}

TEST(BrowserBundle, ClosureOverReferencesKeepsBytesAndOrder) {
  // The keys are labels for lookup and need not be locales. In sel, the message e is named just as
  // a call argument inside a selector, so the closure has to walk selectors and arguments as well
  // as patterns.
  const ArtifactTexts texts = {
      {"en",
       "a = A { b }\n\nb = B { a } { NUMBER($n, x: 1) }\nc = { $s ->\n   *[x] { d.attr }\n}\nd = D\n    .attr = X\n"},
      {"sel", "s = { F(e) ->\n   *[x] y\n}\ne = E\n"},
      {"term", "a = A\n-t = T\n"},
      {"comment", "a = A\n\n# standalone\n\nb = B\n"},
      {"broken", "a = {\n"},
      {"dangling", "a = { gone }\n"},
  };
  const auto bundle = [&](std::string_view locale, InternalIds ids) {
    I18nResult<std::string> out = build_browser_bundle(texts, locale, ids);
    return out.ok() ? out.value() : out.error().code + ": " + out.error().message;
  };
  // The blank line after a belongs to its bytes and is kept. $n and the named argument x are not
  // message references and pull nothing in.
  EXPECT_EQ(bundle("en", {"a"}), "a = A { b }\n\nb = B { a } { NUMBER($n, x: 1) }\n");
  EXPECT_EQ(bundle("en", {"b"}), "a = A { b }\n\nb = B { a } { NUMBER($n, x: 1) }\n");  // a cycle, each once
  EXPECT_EQ(bundle("en", {"d"}), "d = D\n    .attr = X\n");
  // A reference to an attribute, here inside a variant, ships the whole message d.
  EXPECT_EQ(bundle("en", {"c"}), "c = { $s ->\n   *[x] { d.attr }\n}\nd = D\n    .attr = X\n");
  // Asking for every message gives back the file unchanged, so the copied entries leave no gap
  // between them.
  EXPECT_EQ(bundle("en", {"a", "b", "c", "d"}), texts.at("en"));
  EXPECT_EQ(bundle("sel", {"s"}), texts.at("sel"));
  // The term is refused although a does not refer to it: the check covers the whole file, not just
  // the closure.
  EXPECT_EQ(bundle("term", {"a"}), "I18N_BROWSER_BUNDLE: checked browser bundle contains a non-message entry");
  EXPECT_EQ(bundle("comment", {"a"}), "I18N_BROWSER_BUNDLE: checked browser bundle contains a non-message entry");
  EXPECT_EQ(bundle("broken", {"a"}).rfind("I18N_BROWSER_BUNDLE: could not parse checked browser bundle: ", 0), 0u);
  EXPECT_EQ(bundle("en", {"zz"}), "I18N_BROWSER_BUNDLE: browser bundle closure refers to missing internal message zz");
  // An id missing behind a reference is refused like one missing from the request.
  EXPECT_EQ(bundle("dangling", {"a"}),
            "I18N_BROWSER_BUNDLE: browser bundle closure refers to missing internal message gone");
  EXPECT_EQ(bundle("fr", {"a"}), "I18N_BROWSER_BUNDLE: browser partition refers to missing bundle fr");
}

std::string parser_artifact(const FormatRegistrySpec& registry, std::string_view locale) {
  I18nResult<std::string> out = build_browser_parser_artifact(registry, "rev", locale);
  return out.ok() ? out.value() : out.error().code + ": " + out.error().message;
}

TEST(BrowserParserArtifact, NumberAndPercentDataPerLocale) {
  // The document lists its members alphabetically, but the hash input has its own order: schema
  // version, locale, formats revision, number, percent.
  EXPECT_EQ(parser_artifact({}, "en"),
            R"({"formats_revision":"rev","locale":"en","number":{},"percent":{},"revision":")" +
                crypto::sha256_hex(R"([1,"en","rev",{},{}])") + R"(","schema_version":1})");

  FormatRegistrySpec registry;
  registry.number["plain"] = NumberProfile{};
  registry.number["sci"].input.notation = NumberNotation::DecimalOrScientific;
  registry.percent["pct"].input.affix = PercentAffix::Omit;
  const std::string en = parser_artifact(registry, "en");
  EXPECT_NE(en.find(R"("number":{"plain":{"decimal":".","digits":["0","1","2","3","4","5","6","7","8","9"],)"
                    R"("grouping":",","minus_prefix":"-","minus_suffix":"","notation":"decimal","plus_prefix":"+",)"
                    R"("plus_suffix":"","primary_group":3,"secondary_group":3},"sci":{)"),
            std::string::npos)
      << en;
  EXPECT_NE(en.find(R"("notation":"decimal_or_scientific")"), std::string::npos);
  EXPECT_NE(en.find(R"("percent":{"pct":{"affix":"omit","numbers":{"decimal":".",)"), std::string::npos) << en;
  // The affix setting is reported beside the patterns and does not change them: with omit they
  // still carry the percent sign. The negative form comes first, then the explicit plus, then the
  // unsigned one.
  EXPECT_NE(
      en.find(R"("patterns":[{"negative":true,"prefix":"-","suffix":"%"},{"negative":false,"prefix":"+","suffix":"%"},)"
              R"({"negative":false,"prefix":"","suffix":"%"}]}})"),
      std::string::npos)
      << en;
  // Three digits, then groups of two: 1234567 is grouped as 12,34,567.
  EXPECT_NE(parser_artifact(registry, "hi-IN").find(R"("primary_group":3,"secondary_group":2)"), std::string::npos);
  EXPECT_NE(parser_artifact(registry, "ar-EG").find("\"digits\":[\"\u0660\",\"\u0661\""), std::string::npos);
  // Not canonical but valid: echoed as given, same data, another revision.
  const std::string upper = parser_artifact(registry, "EN");
  EXPECT_NE(upper.find(R"("locale":"EN")"), std::string::npos);
  EXPECT_NE(upper, en);
  EXPECT_EQ(parser_artifact(registry, "en_US").rfind("I18N_FORMAT_LOCALE: invalid format locale \"en_US\": ", 0), 0u);
}

}  // namespace
}  // namespace velto::i18n
