/*
 * Checks FluentBundle from Fluent text to the formatted string and its list of errors. make_bundle
 * sets up a bundle with a toy plural rule and three small functions, add_text puts the text in,
 * either parsed beforehand or outlined, and format looks up a message and resolves its value. The
 * tables of cases run through both ways of adding, so the two must give the same results. The
 * remaining tests cover the limits on expansion and depth, ids shared by different kinds of
 * entries, outlined entries built from several threads, and the wording of error lists and
 * numbers.
 */
#include "fluent/bundle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fluent/parser.h"
#include "tree_dump.h"

namespace velto::fluent {
namespace {

// A syntax error marks the test as failed but does not stop it: whatever was parsed is still moved
// into the shared resource and returned.
std::shared_ptr<const Resource> parse(const std::string& text) {
  ParseResult result = parse_ftl_source(new_shared_source(text));
  EXPECT_TRUE(result.errors.empty()) << text;
  return std::make_shared<const Resource>(std::move(result.resource));
}

// English-like cardinal rules, enough to see categories reach selects.
std::optional<std::string> toy_plural(std::string_view number) {
  // The comparison is on the number's text, not its value, so "1" is "one" while "1.0" would be
  // "other".
  if (number == "1") return "one";
  if (number == "bad") return std::nullopt;
  return "other";
}

// How the bundle takes its text: as a parsed resource, or outlined and
// parsed entry by entry when first needed.
enum class Adding { resource, outlined };
// Tests loop over this so that one table of cases holds for both ways. A new way of adding text
// has to be listed here to be covered.
constexpr Adding kBothWays[] = {Adding::resource, Adding::outlined};

std::vector<std::string> add_text(FluentBundle& bundle, const std::string& ftl, Adding how) {
  if (how == Adding::resource) return bundle.add_resource(parse(ftl));
  // The outline and the bundle get the same source text, because the outlined entries are offsets
  // into it and mean nothing for another buffer.
  const SourceSpanText text = new_shared_source(ftl);
  OutlineResult outline = outline_ftl_source(text);
  EXPECT_TRUE(outline.errors.empty()) << ftl;
  return bundle.add_outlined_text(text, std::move(outline.entries));
}

// The functions go in before the text, and ids are shared between functions and messages, so a
// text given here must not define UPPER, FAIL or NUM as a message.
FluentBundle make_bundle(const std::string& ftl, bool isolating = false, Adding how = Adding::resource) {
  FluentBundle bundle("en");
  bundle.set_use_isolating(isolating);
  bundle.set_plural_category(toy_plural);
  bundle.add_function("UPPER", [](std::span<const FluentValue> pos, std::span<const NamedValue> named) {
    std::string_view view;
    std::string scratch;
    // The emptiness test comes first, so pos[0] is not read for a call without positional
    // arguments. An argument that has no text, such as an error value, makes the call return an
    // error too.
    if (pos.empty() || !value_text(pos[0], view, scratch)) return FluentValue::error("");
    // The copy is needed because the loop below hands the same scratch to value_text again, and
    // because the letters are then changed in place.
    std::string text(view);
    // Only ASCII letters change: 'a' is 97 and becomes 65, 'A'. Bytes of longer UTF-8 characters
    // fall outside the range and stay as they are.
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const NamedValue& n : named) {
      std::string_view v;
      value_text(n.value, v, scratch);
      // Shows the named arguments in the order the bundle passes them. The case UPPER($a, z: 1, b:
      // "s") expects "AB|b=s|z=1", so they arrive sorted by name and not as written.
      text += "|" + std::string(n.name) + "=" + std::string(v);
    }
    return FluentValue::string(text);
  });
  bundle.add_function("FAIL",
                      [](std::span<const FluentValue>, std::span<const NamedValue>) { return FluentValue::error(""); });
  // Hands its first argument back unchanged, which lets a test use a call as a selector: NUM("x")
  // picks the variant [x].
  bundle.add_function("NUM", [](std::span<const FluentValue> pos, std::span<const NamedValue>) {
    return pos.empty() ? FluentValue::error("") : pos[0];
  });
  // Any id conflict fails the test here, so a text with a repeated id cannot go through this
  // helper.
  EXPECT_TRUE(add_text(bundle, ftl, how).empty());
  return bundle;
}

struct Formatted {
  std::string text;
  std::vector<std::string> errors;
};

// An unknown id fails the test, while a message with attributes but no value quietly gives an
// empty text and no errors. A caller that expects text has to compare it.
Formatted format(const FluentBundle& bundle, std::string_view id, std::vector<FluentArgument> args = {}) {
  Formatted out;
  const Message* message = bundle.get_message(id);
  EXPECT_NE(message, nullptr) << id;
  if (!message || !message->value) return out;
  out.text = bundle.format_pattern(*message->value, args, out.errors);
  return out;
}

struct Case {
  const char* ftl;
  std::vector<FluentArgument> args;
  std::string expected;
};

TEST(FluentBundleFormat, ResolvesEveryExpressionKind) {
  const Case cases[] = {
      {"m = plain text", {}, "plain text"},
      {"m = a\n  b\n   c", {}, "a\nb\n c"},
      {R"(m = { "q\"b\\s\u00e9\U01F600\uD800" })", {}, "q\"b\\s\u00e9\U0001F600\uFFFD"},
      {"m = { -1.50 } { 7 }", {}, "-1.50 7"},
      {"m = Hi { $name }!", {{"name", FluentValue::string("Ann")}}, "Hi Ann!"},
      {"o = other\n  .attr = A { $x }\nm = { o } { o.attr }", {{"x", FluentValue::string("x")}}, "other A x"},
      {"-t = T{ $case }\n  .g = fem\nm = { -t(case: \"gen\") } { -t.g ->\n [fem] F\n*[m] M\n}",
       {{"case", FluentValue::string("outer")}},
       "Tgen F"},
      {"m = { UPPER($a, z: 1, b: \"s\") }", {{"a", FluentValue::string("ab")}}, "AB|b=s|z=1"},
      {"m = { UPPER(0.5) } { UPPER(1.50) }", {}, "0.5 1.5"},
      {"m = { $n ->\n [one] One\n*[other] Many\n}", {{"n", FluentValue::number(1, "1")}}, "One"},
      {"m = { $n ->\n [one] One\n*[other] Many\n}", {{"n", FluentValue::string("one")}}, "One"},
      {"m = { 1 ->\n [one] One\n*[other] Many\n}", {}, "One"},
      {"m = { 2.0 ->\n [2] Two\n*[other] Many\n}", {}, "Two"},
      {"m = { $s ->\n [2] Two\n*[other] Many\n}", {{"s", FluentValue::string("2")}}, "Many"},
      {"m = { NUM(\"x\") ->\n [x] X\n*[other] O\n}", {}, "X"},
      {"m = { { { \"deep\" } } }", {}, "deep"},
      // Terms see only their own arguments; a missing one picks the default.
      {"-t = { $case ->\n [gen] G\n*[nom] N\n}\nm = { -t } { -t(case: \"gen\") }",
       {{"case", FluentValue::string("gen")}},
       "N G"},
      {"m = { $a ->\n [x] { $a ->\n  [x] XX\n *[y] XY\n }\n*[y] Y\n}", {{"a", FluentValue::string("x")}}, "XX"},
  };
  for (const Case& c : cases) {
    for (const Adding how : kBothWays) {
      // A new bundle for each pass keeps entries built in one pass from helping the next.
      const FluentBundle bundle = make_bundle(c.ftl, false, how);
      const Formatted out = format(bundle, "m", c.args);
      EXPECT_EQ(out.text, c.expected) << c.ftl;
      EXPECT_TRUE(out.errors.empty()) << c.ftl << ": " << describe_error_list(out.errors);
    }
  }
}

// The marks are U+2068 before and U+2069 after the inserted value. A placeable that is the whole
// pattern has no text around it to protect, so "alone" comes out bare even with isolation on.
TEST(FluentBundleFormat, IsolatesPlaceablesOnlyWhenOnAndNotAlone) {
  const FluentBundle on = make_bundle("m = a { $x } b\nalone = { $x }", true);
  const std::vector<FluentArgument> args = {{"x", FluentValue::string("X")}};
  EXPECT_EQ(format(on, "m", args).text, "a \u2068X\u2069 b");
  EXPECT_EQ(format(on, "alone", args).text, "X");
  const FluentBundle off = make_bundle("m = a { $x } b");
  EXPECT_EQ(format(off, "m", args).text, "a X b");
}

struct ErrorCase {
  const char* ftl;
  std::string expected_error;
};

TEST(FluentBundleFormat, EveryProblemIsAnError) {
  // A missing variable shown directly is reported by its name, but when a term passes it to UPPER
  // the first error is the one of the call. In UPPER(FAIL()) the inner call is resolved first, so
  // FAIL() is the name reported. The cycles cover a message on itself, a ring of three messages
  // and a term on itself.
  const ErrorCase cases[] = {
      {"m = { $missing }", "Unknown variable: $missing"},
      {"m = { nope }", "Unknown message: nope"},
      {"m = { -nope }", "Unknown term: -nope"},
      {"o = x\nm = { o.nope }", "Unknown attribute: nope"},
      {"o =\n  .a = x\nm = { o }", "No value: o"},
      {"m = { NOPE() }", "Unknown function: NOPE()"},
      {"-t = T{ $v }\nm = { -t }", "Unknown variable: $v"},
      {"-t = { UPPER($v) }\nm = { -t }", "UPPER() returned an error value"},
      // An error value never passes for text, even as a selector.
      {"m = { FAIL() }", "FAIL() returned an error value"},
      {"m = { FAIL() ->\n [a] A\n*[b] B\n}", "FAIL() returned an error value"},
      {"m = { UPPER(FAIL()) }", "FAIL() returned an error value"},
      {"m = { m }", "Cyclic reference"},
      {"a = { b }\nb = x { c }\nc = { a }\nm = { a }", "Cyclic reference"},
      {"-t = { -t }\nm = { -t }", "Cyclic reference"},
  };
  for (const ErrorCase& c : cases) {
    for (const Adding how : kBothWays) {
      const FluentBundle bundle = make_bundle(c.ftl, false, how);
      const Formatted out = format(bundle, "m");
      // Has to be an ASSERT, since front() on an empty vector is undefined.
      ASSERT_FALSE(out.errors.empty()) << c.ftl;
      // Only the first error is compared, so a case may report more after it.
      EXPECT_EQ(out.errors.front(), c.expected_error) << c.ftl;
    }
  }
}

TEST(FluentBundleFormat, ExpansionIsBoundedPerCall) {
  // m1…m9, each holding ten references to the one below: 10^9 expansions
  // unless the call stops after 100 placeables.
  std::string ftl = "m0 = x\n";
  for (int i = 1; i <= 9; ++i) {
    ftl += "m" + std::to_string(i) + " =";
    // With i = 1 this writes m1 = { m0 } ten times over, with i = 2 ten references to m1, and so
    // on up to m9.
    for (int j = 0; j < 10; ++j) ftl += " { m" + std::to_string(i - 1) + " }";
    ftl += "\n";
  }
  const FluentBundle bundle = make_bundle(ftl);
  const Formatted out = format(bundle, "m9");
  // Exactly one error: the stop must end the whole call, and not be reported again by the
  // references still open above it.
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0], "Too many placeables expanded: 101, max allowed is 100");

  // Exactly 100 placeables still format, nested ones counted.
  std::string hundred = "m = { { \"x\" } }";
  // The nested start counts as two placeables and shows one x. With 98 more that is 100 placeables
  // and 99 letters, just at the limit.
  for (int i = 0; i < 98; ++i) hundred += "{ \"x\" }";
  const Formatted ok = format(make_bundle(hundred), "m");
  EXPECT_TRUE(ok.errors.empty());
  EXPECT_EQ(ok.text, std::string(99, 'x'));
  // One more placeable makes 101 and goes over.
  const Formatted over = format(make_bundle(hundred + "{ \"x\" }"), "m");
  ASSERT_EQ(over.errors.size(), 1u);
}

TEST(FluentBundleFormat, LongReferenceChainsStopWithoutExhaustingTheStack) {
  std::string ftl;
  // Each message refers to one defined on the next line, which works because references are looked
  // up while formatting and not while adding.
  for (int i = 0; i < 100000; ++i) ftl += "m" + std::to_string(i) + " = { m" + std::to_string(i + 1) + " }\n";
  ftl += "m100000 = end\n";
  const FluentBundle bundle = make_bundle(ftl);
  const Formatted out = format(bundle, "m0");
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0], "Too many placeables expanded: 101, max allowed is 100");
  // From m99950 to the end there are 50 references, so the same long chain formats well when
  // entered near its end. The limit counts what a call expands, not how much text the bundle
  // holds.
  EXPECT_TRUE(format(bundle, "m99950").errors.empty());
}

TEST(FluentBundleFormat, NestedCallsAcrossReferencesStopWithAnError) {
  // Ten messages, each nesting 90 calls around a reference to the next:
  // few placeables, but 900 levels of calls.
  std::string ftl;
  for (int i = 0; i < 10; ++i) {
    std::string inner = "m" + std::to_string(i + 1);
    // Wraps from the inside out: m1, UPPER(m1), UPPER(UPPER(m1)) and so on. Ninety levels still
    // parse, since make_bundle expects a text without errors, so the excess depth comes from
    // following references.
    for (int j = 0; j < 90; ++j) inner = "UPPER(" + inner + ")";
    ftl += "m" + std::to_string(i) + " = { " + inner + " }\n";
  }
  ftl += "m10 = end\n";
  const FluentBundle bundle = make_bundle(ftl);
  const Formatted out = format(bundle, "m0");
  ASSERT_FALSE(out.errors.empty());
  EXPECT_EQ(out.errors.front(), "Too deeply nested expression");
  // m8 and m9 add 90 levels each, and m10 is plain text.
  const Formatted near_end = format(bundle, "m8");  // 180 levels are fine
  EXPECT_TRUE(near_end.errors.empty());
  EXPECT_EQ(near_end.text, "END");
}

// The first holder of an id keeps it, whichever kind it is, and later ones are refused and
// reported.
TEST(FluentBundleIds, OneIdSpaceForFunctionsMessagesAndTerms) {
  for (const Adding how : kBothWays) {
    FluentBundle bundle("en");
    EXPECT_TRUE(bundle.add_function("F", [](auto, auto) { return FluentValue::string("f"); }));
    EXPECT_FALSE(bundle.add_function("F", [](auto, auto) { return FluentValue::string("g"); }));
    const std::vector<std::string> conflicts =
        add_text(bundle, "F = message\nm = one\n-m = term\nm = two\nt = x\nv =\n  .a = x", how);
    // Conflicts come in text order. Their wording names the kind of the refused entry and not of
    // the holder: F belongs to a function, yet the refused message F reads "existing message", and
    // -m reads "existing term" though m is a message.
    ASSERT_EQ(conflicts.size(), 3u);
    EXPECT_EQ(conflicts[0], "Attempt to override an existing message: \"F\"");
    EXPECT_EQ(conflicts[1], "Attempt to override an existing term: \"m\"");
    EXPECT_EQ(conflicts[2], "Attempt to override an existing message: \"m\"");
    EXPECT_FALSE(bundle.add_function("t", [](auto, auto) { return FluentValue::string("f"); }));
    // The first entry stays.
    std::vector<std::string> errors;
    EXPECT_EQ(bundle.format_pattern(*bundle.get_message("m")->value, {}, errors), "one");
    // F is taken, but by a function, so looking for a message of that name finds nothing.
    EXPECT_EQ(bundle.get_message("F"), nullptr);
    EXPECT_FALSE(bundle.has_message("nope"));
    // The two-step lookup: messages only, and whether each has a value.
    for (const char* id : {"F", "nope"}) EXPECT_FALSE(bundle.find_message(id).has_value()) << id;
    const std::optional<MessageSlot> m = bundle.find_message("m");
    const std::optional<MessageSlot> v = bundle.find_message("v");
    // Both slots are dereferenced below, so a missing one must stop the test here.
    ASSERT_TRUE(m && v);
    EXPECT_TRUE(bundle.message_has_value(*m));
    EXPECT_FALSE(bundle.message_has_value(*v));
    // The slot and the id lead to the same object, not to two copies.
    EXPECT_EQ(bundle.message_at(*m), bundle.get_message("m"));
    EXPECT_EQ(bundle.message_at(*v)->attributes.size(), 1u);
  }
}

// An outlined entry is built once, on first use, in the text's own buffer
// at its offsets there, without the comment before it.
TEST(FluentBundleOutlined, EntriesAreBuiltOnceInTheTextsBuffer) {
  // The comment line takes 10 bytes, so m stands at offset 10, its text at 14 and the term's name,
  // after the brace, space and hyphen, at 20. The offsets in the dump below count from the start
  // of this whole text.
  const std::string ftl = "# about m\nm = Hi { -t }\n  .a = A\n-t = T { \"x\" }\n";
  FluentBundle bundle = make_bundle(ftl, false, Adding::outlined);
  const Message* m = bundle.get_message("m");
  ASSERT_NE(m, nullptr);
  // The same address on a second lookup shows that the entry was not built again.
  EXPECT_EQ(m, bundle.get_message("m"));
  EXPECT_EQ(testing::dump(Entry(*m)), R"(Message("m"@10-11=["Hi "@14-17 {Term"t"@20-21}] ."a"@27-28=["A"@31-32]))");
  EXPECT_FALSE(m->comment.has_value());  // comments are not kept
  const Formatted out = format(bundle, "m");
  EXPECT_EQ(out.text, "Hi T x");
  EXPECT_TRUE(out.errors.empty());
}

// An outline that does not fit its text (a caller's mistake) gives no
// message and a format error, never a crash.
TEST(FluentBundleOutlined, AnEntryThatDoesNotParseAgainIsUnknown) {
  const SourceSpanText outlined = new_shared_source("m = { n }\nn = x\n");
  // The outline is taken from one text and added with another of the same length. The bytes of m
  // are equal in both, but those of n became an open brace, so m can be built and n cannot.
  OutlineResult outline = outline_ftl_source(outlined);
  FluentBundle bundle("en");
  // No conflict is reported, because adding looks at the ids in the outline and the entries are
  // parsed later.
  EXPECT_TRUE(bundle.add_outlined_text(new_shared_source("m = { n }\nn = {\n"), std::move(outline.entries)).empty());
  const std::optional<MessageSlot> m = bundle.find_message("m");
  ASSERT_TRUE(m.has_value());
  const Message* message = bundle.message_at(*m);
  ASSERT_NE(message, nullptr);
  std::vector<std::string> errors;
  // A reference that cannot be resolved leaves its name in braces in the text, next to the error.
  EXPECT_EQ(bundle.format_pattern(*message->value, {}, errors), "{n}");
  EXPECT_EQ(errors, std::vector<std::string>{"Unknown message: n"});
  EXPECT_EQ(bundle.get_message("n"), nullptr);
}

// Threads that start together format messages none of them has formatted
// yet, each through a term and another message that are new as well: every
// text is right, and each entry is built once.
TEST(FluentBundleOutlined, ThreadsBuildNewEntriesAtOnce) {
  constexpr int kMessages = 3000;
  constexpr int kThreads = 8;
  std::string ftl;
  for (int i = 0; i < kMessages; ++i) {
    const std::string n = std::to_string(i);
    ftl += "-t" + n + " = { $x ->\n  [one] T" + n + "\n *[other] Ts" + n + "\n}\n";
    // Message i uses term i and the attribute of message i + 1, and the last one, 2999, wraps
    // round to 0. Neighbouring messages therefore need the same entry, which different threads may
    // reach at the same time.
    ftl += "m" + n + " = <{ -t" + n + "(x: \"one\") }|{ m" + std::to_string((i + 1) % kMessages) + ".a }>\n";
    ftl += "  .a = A" + n + "\n";
  }
  const FluentBundle bundle = make_bundle(ftl, false, Adding::outlined);
  // Serves as a starting gate: each thread counts itself in and spins until the count is zero, so
  // the early ones don't finish before the last has started.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> failures{0};
  // Each thread writes to its own row, so the rows need no lock. They are compared after the join.
  std::vector<std::vector<const Message*>> seen(kThreads, std::vector<const Message*>(kMessages));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives them thanks to the join below.
    threads.emplace_back([&, t] {
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      // Each thread walks the messages from its own point, in its own
      // direction, so most first uses meet other first uses.
      for (int k = 0; k < kMessages; ++k) {
        // Thread 1 starts at 397 and counts up, thread 2 starts at 794 and counts down. Adding
        // kMessages before taking k away keeps the left side of the remainder positive: for t = 0
        // and k = 2999 it is 1.
        const int i = t % 2 ? (t * 397 + k) % kMessages : (t * 397 + kMessages - k) % kMessages;
        const std::string n = std::to_string(i);
        const Message* message = bundle.get_message("m" + n);
        seen[t][i] = message;
        if (!message || !message->value) {
          ++failures;
          continue;
        }
        std::vector<std::string> errors;
        const std::string text = bundle.format_pattern(*message->value, {}, errors);
        if (!errors.empty() || text != "<T" + n + "|A" + std::to_string((i + 1) % kMessages) + ">") ++failures;
      }
    });
  }
  // The join must come before failures and seen are read, as the threads write to both.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Equal rows mean that all threads got the same pointer for each message, so none of them kept
  // an entry of its own.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << t;
}

TEST(DescribeErrorList, ShowsTheFirstTenAndACount) {
  EXPECT_EQ(describe_error_list({}), "");
  const std::vector<std::string> one = {"a"};
  EXPECT_EQ(describe_error_list(one), "1 error: a");
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) many.push_back("e" + std::to_string(i));
  // Ten of the 25 are listed, and the rest, 25 - 10 = 15, are only counted.
  EXPECT_EQ(describe_error_list(many), "25 errors: e0; e1; e2; e3; e4; e5; e6; e7; e8; e9; and 15 more");
}

// Very large and very small values are written out in plain decimal digits, where common shortest
// formatting would switch to an exponent.
TEST(ShortestNumberText, NoExponent) {
  EXPECT_EQ(shortest_number_text(1), "1");
  EXPECT_EQ(shortest_number_text(0.5), "0.5");
  EXPECT_EQ(shortest_number_text(1e21), "1000000000000000000000");
  EXPECT_EQ(shortest_number_text(1e-7), "0.0000001");
}

}  // namespace
}  // namespace velto::fluent
