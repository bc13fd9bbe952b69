/*
 * Follows a message call from locale, id and JSON arguments to its text, over catalogs that
 * ArtifactBuilder puts together in memory. Most tests share one loaded catalog and reach it
 * through resolve(), whose result outcome() turns into one string, either the text or the error
 * code and message. The tables pin the codes for failed lookup, argument reading, name sets, wire
 * types and values. Further tests compare the two JSON argument readers, and the last two run
 * several threads over one const state.
 */
#include "i18n/runtime/message_resolution.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <forward_list>
#include <string>
#include <thread>
#include <vector>

#include "artifact_fixture.h"
#include "i18n/runtime/resolve_documents.h"

namespace velto::i18n::runtime {
namespace {

using testing::ArtifactBuilder;

std::shared_ptr<const CompiledCatalogState> catalog() {
  static const std::shared_ptr<const CompiledCatalogState> state = [] {
    ArtifactBuilder b;
    b.artifact("en",
               "hello = Hello\n"
               "hello-title = Title { VELTO_TEXT($who) }\n"
               "greet = Hi { VELTO_TEXT($who) }!\n"
               "typed = { VELTO_TEXT($v) }\n"
               "count = { VELTO_PLURAL($n, exact: \"0:zero\") ->\n"
               "    [zero] none\n"
               "    [one] one item\n"
               "   *[other] { NUMBER($n, profile: \"plain\") } items\n"
               "}\n"
               "pair = { VELTO_TEXT($a) }{ VELTO_TEXT($b) }\n"
               "cycle-a = { cycle-b }\n"
               "cycle-b = { cycle-a }\n");
    b.artifact("pt", "count = { VELTO_PLURAL($n) ->\n [one] um\n *[other] muitos\n}\n");
    // An output maps a requested locale and id to an artifact's locale and a message in it, with
    // the parameters and their source types. Calls look up these entries, not the message names:
    // "hello.title" leads to hello-title.
    b.output("en", "hello", "en", "hello");
    b.output("en", "hello.title", "en", "hello-title", {{"who", "str"}});
    // greet is the one id listed for en-GB; en serves it, which is what the fallback metadata
    // reports.
    b.output("en-GB", "greet", "en", "greet", {{"who", "str"}});
    b.output("en", "greet", "en", "greet", {{"who", "str"}});
    // One message serves several outputs that differ in the declared type of $v, so a row about a
    // type varies nothing else in the catalog. "Money" loads without complaint and is refused when
    // called.
    for (const char* type : {"int", "Decimal", "datetime", "Slot", "scalar", "str", "Money"}) {
      b.output("en", std::string("typed-") + type, "en", "typed", {{"v", type}});
    }
    b.output("en", "count", "en", "count", {{"n", "int"}});
    b.output("en", "pair", "en", "pair", {{"a", "str"}, {"b", "str"}});
    // The two messages refer to each other; the catalog still loads, and the cycle shows up when
    // the message is formatted.
    b.output("en", "cycle", "en", "cycle-a");
    b.output("pt-PT", "count", "pt", "count", {{"n", "Decimal"}});
    return b.load();
  }();
  return state;
}

std::string arg(const std::string& name, const std::string& type, const std::string& value) {
  return "{\"" + name + "\":{\"type\":\"" + type + "\",\"value\":\"" + value + "\"}}";
}

I18nResult<MessageResolution> resolve(std::string_view locale, std::string_view id, std::string_view args = "{}",
                                      std::optional<std::string_view> attribute = std::nullopt) {
  return check_message_arguments(*catalog(), locale, id, args, attribute);
}

std::string outcome(const I18nResult<MessageResolution>& r) {
  return r.ok() ? "ok: " + r.value().text : r.error().code + ": " + r.error().message;
}

TEST(CheckMessageArguments, ResolvesWithSelectionMetadata) {
  const auto plain = resolve("en", "hello");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().text, "Hello");
  EXPECT_FALSE(plain.value().used_fallback);
  EXPECT_EQ(plain.value().selected_path, "app/en.ftl");

  const auto regional = resolve("en-GB", "greet", arg("who", "str", "Ann"));
  ASSERT_TRUE(regional.ok()) << outcome(regional);
  EXPECT_EQ(regional.value().text, "Hi \u2068Ann\u2069!");
  EXPECT_EQ(regional.value().requested_locale, "en-GB");
  EXPECT_EQ(regional.value().selected_locale, "en");
  EXPECT_TRUE(regional.value().used_fallback);

  // The attribute joins the id with a dot, so this looks up "hello.title".
  EXPECT_EQ(outcome(resolve("en", "hello", arg("who", "str", "x"), "title")), "ok: Title \u2068x\u2069");
  // pt-PT served by the pt bundle formats with pt rules (0 and 1.5 are "one" there).
  EXPECT_EQ(outcome(resolve("pt-PT", "count", arg("n", "decimal", "1.5"))), "ok: um");
  // 0 matches the exact label "0:zero" before the plural rules are asked; English would otherwise
  // choose "other".
  EXPECT_EQ(outcome(resolve("en", "count", arg("n", "int", "0"))), "ok: none");
  EXPECT_EQ(outcome(resolve("en", "count", arg("n", "int", "1"))), "ok: one item");
  EXPECT_EQ(outcome(resolve("en", "count", arg("n", "int", "-12345"))), "ok: \u2068-12,345\u2069 items");
}

TEST(CheckMessageArguments, LookupIsExact) {
  // Case counts: "en-gb" does not find the "en-GB" entry, and there is no retry with en either,
  // though it has greet.
  EXPECT_EQ(outcome(resolve("en-gb", "greet", arg("who", "str", "x"))),
            "I18N_OUTPUT_MISSING: no compiled output \"greet\" for \"en-gb\"");
  // An empty attribute still adds the dot, so the id becomes "hello." and not "hello".
  EXPECT_EQ(outcome(resolve("en", "hello", "{}", "")), "I18N_OUTPUT_MISSING: no compiled output \"hello.\" for \"en\"");
  EXPECT_EQ(outcome(resolve("en", "nope")), "I18N_OUTPUT_MISSING: no compiled output \"nope\" for \"en\"");
}

TEST(CheckMessageArguments, ReadsArgsJson) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // An argument may be an object with type and value in either order, or an array of the two with
  // the type first. A repeated argument name takes the last value, C in the third row, while a
  // repeated field inside one object is an error. The names in a set mismatch come sorted: who was
  // sent before extra but is listed after it.
  const Case cases[] = {
      {R"({"who":{"value":"A","type":"str"}})", "ok: Hi \u2068A\u2069!"},
      {R"( {"who":["str","B"]} )", "ok: Hi \u2068B\u2069!"},
      {R"({"who":["str","A"],"who":["str","C"]})", "ok: Hi \u2068C\u2069!"},
      {R"({"who":{"type":"str","value":1}})", "I18N_ARGUMENT_JSON: invalid message args: invalid type: integer `1`"},
      {R"({"who":{"type":"str","value":"A","x":"y"}})", "I18N_ARGUMENT_JSON: invalid message args: unknown field `x`"},
      {R"({"who":{"type":"str"}})", "I18N_ARGUMENT_JSON: invalid message args: missing field `value`"},
      {R"({"who":{"type":"str","type":"str","value":"A"}})",
       "I18N_ARGUMENT_JSON: invalid message args: duplicate field `type`"},
      {R"(["who"])", "I18N_ARGUMENT_JSON: invalid message args: invalid type: sequence"},
      {R"({} x)", "I18N_ARGUMENT_JSON: invalid message args: trailing characters"},
      {R"({"who":["str","A"],"extra":["str","B"]})",
       R"(I18N_ARGUMENT_SET: message "greet" expected args {"who"}, got {"extra", "who"})"},
      {R"({})", R"(I18N_ARGUMENT_SET: message "greet" expected args {"who"}, got {})"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(outcome(resolve("en", "greet", c.json)).starts_with(c.expected))
        << c.json << " -> " << outcome(resolve("en", "greet", c.json));
  }
  EXPECT_EQ(outcome(resolve("en", "hello", arg("a", "str", "x"))),
            R"(I18N_ARGUMENT_SET: message "hello" expected args {}, got {"a"})");
}

TEST(CheckMessageArguments, WireTypesAndValueForms) {
  struct Case {
    // Picks the output "typed-" plus this name. The wire type below is the tag sent in the JSON,
    // and the two can be spelled differently, as in Decimal and decimal.
    const char* source_type;
    const char* wire;
    std::string value;
    std::string expected;  // "" for success
  };
  const std::string bad_int = "I18N_ARGUMENT_VALUE: $v has an invalid int wire value";
  const std::string bad_decimal = "I18N_ARGUMENT_VALUE: $v has an invalid Decimal wire value";
  const std::string bad_datetime = "I18N_ARGUMENT_VALUE: $v has an invalid datetime wire value";
  // An int has one spelling per value, which rules out "-0", "01" and "+1". A decimal may be a
  // negative zero and may end in zeros, but needs digits on both sides of a point and takes no
  // exponent. A datetime needs the T and an offset, such as Z or +02:00. A scalar accepts the str,
  // int and decimal tags and checks the value by the tag sent, so 7.5 passes as decimal and fails
  // as int.
  const Case cases[] = {
      {"int", "int", "0", ""},
      {"int", "int", "-42", ""},
      {"int", "int", "1234567890123456789012345", ""},
      {"int", "int", "-0", bad_int},
      {"int", "int", "01", bad_int},
      {"int", "int", "+1", bad_int},
      {"int", "int", "1.0", bad_int},
      {"int", "int", "", bad_int},
      {"int", "int", " 1", bad_int},
      {"int", "str", "1", "I18N_ARGUMENT_TAG: $v expects wire type \"int\", got \"str\""},
      {"Decimal", "decimal", "1.50", ""},
      {"Decimal", "decimal", "-0.00", ""},
      {"Decimal", "decimal", "-0", ""},
      {"Decimal", "decimal", "1.", bad_decimal},
      {"Decimal", "decimal", ".5", bad_decimal},
      {"Decimal", "decimal", "01.5", bad_decimal},
      {"Decimal", "decimal", "1e3", bad_decimal},
      {"Decimal", "Decimal", "1", "I18N_ARGUMENT_TAG: $v expects wire type \"decimal\", got \"Decimal\""},
      {"datetime", "datetime", "2024-01-02T03:04:05Z", ""},
      {"datetime", "datetime", "2024-01-02T03:04:05+02:00", ""},
      {"datetime", "datetime", "2024-01-02T03:04:05", bad_datetime},
      {"datetime", "datetime", "2024-01-02 03:04:05Z", bad_datetime},
      {"datetime", "datetime", "2024-01-02T03:04:05Z\u00e9", bad_datetime},
      {"Slot", "slot", "__VELTO_SLOT___", ""},
      {"Slot", "slot", "__VELTO_SLOT_", "I18N_ARGUMENT_VALUE: $v has an invalid Slot wire value"},
      {"scalar", "str", "x", ""},
      {"scalar", "int", "7", ""},
      {"scalar", "decimal", "7.5", ""},
      {"scalar", "int", "7.5", "I18N_ARGUMENT_VALUE: $v has an invalid scalar wire value"},
      {"scalar", "datetime", "x", "I18N_ARGUMENT_TAG: $v expects a safe scalar wire type, got \"datetime\""},
      {"scalar", "slot", "x", "I18N_ARGUMENT_TAG: $v expects a safe scalar wire type, got \"slot\""},
      {"str", "str", "a\u2028b", ""},
      {"str", "str", "a\\u2029b", "I18N_ARGUMENT_PARAGRAPH: $v contains a paragraph boundary"},
      {"str", "str", "a\\nb", "I18N_ARGUMENT_PARAGRAPH: $v contains a paragraph boundary"},
      {"str", "str", "a\u0085b", "I18N_ARGUMENT_PARAGRAPH: $v contains a paragraph boundary"},
      {"str", "str", "\u200f\\u2029", "I18N_ARGUMENT_BIDI: $v contains a prohibited bidi-control character"},
      // The wire type is checked before the characters.
      {"int", "str", "\u200f", "I18N_ARGUMENT_TAG"},
      {"Money", "str", "1", "I18N_ARGUMENT_TYPE_UNSUPPORTED: unsupported source type \"Money\" for $v"},
  };
  for (const Case& c : cases) {
    const std::string got = outcome(resolve("en", std::string("typed-") + c.source_type, arg("v", c.wire, c.value)));
    if (c.expected.empty()) {
      EXPECT_TRUE(got.starts_with("ok: ")) << c.source_type << " " << c.value << " -> " << got;
    } else {
      EXPECT_TRUE(got.starts_with(c.expected)) << c.source_type << " " << c.value << " -> " << got;
    }
  }
}

TEST(CheckMessageArguments, ParametersAreCheckedInContractOrder) {
  // Both arguments are bad, and b comes first in the JSON, yet the error names a, which the output
  // "pair" declares first.
  const std::string args = R"({"b":["int","x"],"a":["str","\u2029"]})";
  EXPECT_EQ(outcome(resolve("en", "pair", args)), "I18N_ARGUMENT_PARAGRAPH: $a contains a paragraph boundary");
}

TEST(CheckMessageArguments, RuntimeErrorsFailTheCall) {
  // 40,000 digits pass the int form but are too wide for an exact decimal:
  // the plural function's error value fails the call instead of choosing.
  const auto wide = resolve("en", "count", arg("n", "int", std::string(40000, '9')));
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.error().code, "I18N_FORMAT");
  // The failed selector falls back to the default variant, whose NUMBER call fails on the same
  // digits; that is why two errors are joined in the message.
  EXPECT_EQ(
      wide.error().message,
      "message format failed: 2 errors: VELTO_PLURAL() returned an error value; NUMBER() returned an error value");

  const auto cycle = resolve("en", "cycle");
  ASSERT_FALSE(cycle.ok());
  EXPECT_EQ(cycle.error().message, "message format failed: 1 error: Cyclic reference");
}

TEST(ResolveJson, WritesTheDocumentOfFormat) {
  // The argument holds quotes and a tab as JSON escapes. They are decoded before formatting and
  // escaped again in the document, whereas the isolation marks go out as plain UTF-8. Comparing
  // the whole string also fixes the order of the fields.
  const auto doc = resolve_json(*catalog(), "en-GB", "greet", arg("who", "str", "\\\"A\\\"\\t"), std::nullopt);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.value(),
            "{\"text\":\"Hi \u2068\\\"A\\\"\\t\u2069!\",\"requested_locale\":\"en-GB\",\"selected_locale\":\"en\","
            "\"owner\":\"app\",\"owner_source_locale\":\"en\",\"selected_layer\":\"base\","
            "\"selected_path\":\"app/en.ftl\",\"used_fallback\":true}");
  const auto text = format_message(*catalog(), "en-GB", "greet", arg("who", "str", "\\\"A\\\"\\t"), std::nullopt);
  EXPECT_EQ(text.value(), "Hi \u2068\"A\"\t\u2069!");
}

TEST(ArgumentJson, WritesWhatReadsBack) {
  EXPECT_EQ(write_argument_json({}), "{}");
  // b is put in before a, and the writer gives them in name order. The quote and the newline need
  // escapes; the accented letter is kept as it is.
  const ArgumentMap args = {{"b", {"str", "q\"\n\u00e9"}}, {"a", {"int", "1"}}};
  const std::string text = write_argument_json(args);
  EXPECT_EQ(text, "{\"a\":{\"type\":\"int\",\"value\":\"1\"},\"b\":{\"type\":\"str\",\"value\":\"q\\\"\\n\u00e9\"}}");
  ArgumentMap back;
  std::string error;
  ASSERT_TRUE(read_argument_json(text, back, error));
  EXPECT_EQ(back, args);
}

// The allocation-free reader takes only what the full reader reads the
// same way, and leaves everything else to it.
TEST(ArgumentJson, PlainReaderAgreesWithTheFullReader) {
  struct Case {
    std::string json;
    // Whether the plain reader must take the text. False does not mean bad JSON: an escape or the
    // array form is valid input that it leaves to the full reader.
    bool plain;
  };
  // Nine arguments, a to i, are one more than the room of eight below, so the plain reader has to
  // give up on well-formed input.
  std::string nine_objects = "{";
  for (char c = 'a'; c < 'a' + 9; ++c) {
    nine_objects += std::string(c == 'a' ? "" : ",") + "\"" + c + "\":{\"type\":\"str\",\"value\":\"x\"}";
  }
  nine_objects += "}";
  // A repeated argument name is still plain, as b, a, b shows, so both readers must return the
  // repeats alike; a repeated field is not. Counting two fields is not enough either: type given
  // twice without a value is declined.
  const Case cases[] = {
      {"{}", true},
      {" \t\r\n{ }\n", true},
      {R"({"who":{"type":"str","value":"Ann"}})", true},
      {R"({"who": {"type": "str", "value": "Ann"}, "a": {"value": "1", "type": "int"}})", true},
      {R"({"b":{"type":"str","value":"1"},"a":{"type":"str","value":"2"},"b":{"type":"int","value":"3"}})", true},
      {"{\"who\":{\"type\":\"str\",\"value\":\"J\u00f6rg \u4e16\U0001F600 and a longer value past sixteen\"}}", true},
      {R"({"who":{"type":"str", "value":"A"},"x":{"type":"int" ,"value" : "1"}})", true},
      {R"({"who":{"type":"str","type":"A"}})", false},
      {R"({"who":{"type":"str","value":"A","value":"B"}})", false},
      {R"({"who":{"type":"str","value":"A\"B"}})", false},
      {R"({"w\u0068o":{"type":"str","value":"A"}})", false},
      {R"({"who":["str","A"]})", false},
      {R"({"who":{"type":"str","type":"str","value":"A"}})", false},
      {R"({"who":{"type":"str","value":"A","x":"y"}})", false},
      {R"({"who":{"type":"str","value":1}})", false},
      {R"({"who":{"type":"str"}})", false},
      {R"({"who":{"type":"str","value":"A"},})", false},
      {R"({"who":{"type":"str","value":"A"}} x)", false},
      {"{\"who\":{\"type\":\"str\",\"value\":\"\xff\"}}", false},
      {"{\"who\":{\"type\":\"str\",\"value\":\"a\tb\"}}", false},
      {"", false},
      {"[]", false},
      {nine_objects, false},
  };
  for (const Case& c : cases) {
    std::array<ArgumentView, 8> room;
    std::size_t count = 0;
    const bool plain = read_plain_argument_views(c.json, room, count);
    EXPECT_EQ(plain, c.plain) << c.json;
    std::vector<ArgumentView> full;
    // Elements of a forward_list stay where they are as it grows, so views into strings kept here
    // remain valid.
    std::forward_list<std::string> storage;
    std::string error;
    const bool read = read_argument_views(c.json, full, storage, error);
    // A declined text has nothing to compare, and the full reader may accept or refuse it.
    if (!plain) continue;
    ASSERT_TRUE(read) << c.json << ": " << error;
    ASSERT_EQ(count, full.size()) << c.json;
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(room[i].name, full[i].name) << c.json;
      EXPECT_EQ(room[i].type, full[i].type) << c.json;
      EXPECT_EQ(room[i].value, full[i].value) << c.json;
    }
  }
}

}  // namespace
}  // namespace velto::i18n::runtime

namespace velto::i18n::runtime {
namespace {

TEST(CompiledCatalogState, OwnsEverythingAndServesManyThreads) {
  // Outlives the block, whose end destroys the builder and the JSON text, so the calls below run
  // on what the state itself owns.
  std::shared_ptr<const CompiledCatalogState> state;
  {
    ArtifactBuilder b;
    b.artifact(
        "en",
        "m = { VELTO_PLURAL($n) ->\n [one] one { VELTO_TEXT($s) }\n *[other] { NUMBER($n, profile: \"plain\") }\n}\n");
    b.output("en", "m", "en", "m", {{"n", "Decimal"}, {"s", "str"}});
    std::string text = b.json();
    state = load_compiled_artifact(text).value();
    text.assign(text.size(), 'x');  // the loaded state must not read the text again
  }
  // Odd numbers send 1 and pick "one"; even ones send i with ".50", so 4 becomes 4.50, picks
  // "other" and keeps both fraction digits.
  auto call = [&](int i) {
    const std::string n = i % 2 ? "1" : std::to_string(i) + ".50";
    const std::string args = R"({"n":["decimal",")" + n + R"("],"s":["str","s)" + std::to_string(i) + R"("]})";
    return format_message(*state, "en", "m", args, std::nullopt);
  };
  auto expected = [](int i) {
    return i % 2 ? "one \u2068s" + std::to_string(i) + "\u2069" : "\u2068" + std::to_string(i) + ".50\u2069";
  };
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Steps of 4 from t split 0 to 999 into four lots of 250 without overlap.
      for (int i = t; i < 1000; i += 4) {  // below 1000: no grouping in expected()
        auto r = call(i);
        if (!r.ok() || r.value() != expected(i)) ++failures;
      }
    });
  }
  // Joining comes first: it makes the count final and keeps the locals alive while threads refer
  // to them.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// A bundle's messages are built when first formatted: threads that start
// together, each over every output from its own point, meet first uses of
// messages, of the terms and messages they reference, in two bundles.
TEST(CompiledCatalogState, ThreadsFormatOutputsThatNoneHasFormattedYet) {
  constexpr int kMessages = 1500;
  constexpr int kThreads = 6;
  ArtifactBuilder b;
  for (const std::string locale : {"de", "en"}) {
    std::string text;
    for (int i = 0; i < kMessages; ++i) {
      const std::string n = std::to_string(i);
      text += "-t" + n + " = " + locale + n + "\n";
      // Each message uses its own term and the attribute .a of the next message, and the last
      // wraps round to m0. The attributes are plain text, so the ring of references is no cycle.
      text += "m" + n + " = { -t" + n + " } { VELTO_TEXT($s) } { m" + std::to_string((i + 1) % kMessages) + ".a }\n";
      text += "  .a = a" + n + "\n";
      b.output(locale, "m" + n, locale, "m" + n, {{"s", "str"}});
    }
    b.artifact(locale, text);
  }
  const std::shared_ptr<const CompiledCatalogState> state = b.load();
  // Start gate: each thread counts itself in and then yields until the count is zero, so none
  // formats before the sixth has started.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      for (int k = 0; k < 2 * kMessages; ++k) {
        // Thread t begins at message 251 * t, for example 502 for thread 2, and wraps round after
        // 1499, so the threads enter the messages at separate points.
        const int i = (t * 251 + k) % kMessages;
        const std::string locale = (k + t) % 2 ? "de" : "en";
        const std::string n = std::to_string(i);
        auto r = format_message(*state, locale, "m" + n, R"({"s":["str","s)" + n + R"("]})", std::nullopt);
        // For de and i = 1499 this is de1499, the isolated s1499 and then a0, taken from m0.
        const std::string expected = locale + n + " \u2068s" + n + "\u2069 a" + std::to_string((i + 1) % kMessages);
        if (!r.ok() || r.value() != expected) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace velto::i18n::runtime
