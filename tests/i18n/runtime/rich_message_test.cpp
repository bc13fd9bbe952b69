/*
 * Checks how a message with Slots becomes a JSON document of text and slot segments. Resolving
 * formats the message with a random marker standing in for each Slot, then cuts the text at those
 * markers. The tests therefore cover both ends: whole documents and error texts from the resolver,
 * and the marker maker and the splitter called on their own. The random source is a parameter,
 * which lets a test fix the markers and plant a copy of one, or make the source fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "artifact_fixture.h"
#include "crypto/sha256.h"
#include "i18n/runtime/resolve_documents.h"
#include "i18n/runtime/rich_segments.h"
#include "i18n/runtime/slot_marker.h"

namespace velto::i18n::runtime {
namespace {

using testing::ArtifactBuilder;

// A marker whose random part is fixed, so tests can plant it.
const std::string kFixedRandom(32, 'a');  // sixteen 0xaa bytes
// Each byte 0xaa is written as the two hex digits "aa", so sixteen of them give the 32 letters of
// kFixedRandom.
bool fixed_random(std::span<unsigned char> out) {
  std::memset(out.data(), 0xaa, out.size());
  return true;
}
// Builds the expected marker by hand: a 13-character prefix, 32 hex digits of randomness, an
// underscore, the 64 hex digits of the name's SHA-256 and two underscores, 112 characters in all.
// It must match make_slot_marker when that is given fixed_random.
std::string fixed_marker(const std::string& name) {
  return "__VELTO_SLOT_" + kFixedRandom + "_" + crypto::sha256_hex(name) + "__";
}

// Each output declares its Slots next to its ordinary arguments, and the resolver checks requests
// against these lists. extra_text is appended to the compiled source, which lets a test plant a
// marker there.
std::shared_ptr<const CompiledCatalogState> rich_catalog(const std::string& extra_text = "") {
  ArtifactBuilder b;
  b.artifact("en",
             "read = Read { SLOT($a) } and { SLOT($b) }.\n"
             "only = { SLOT($a) }\n"
             "twice = { SLOT($a) }{ SLOT($a) }{ VELTO_TEXT($x) }\n"
             "choose = { VELTO_PLURAL($n) ->\n  [one] { SLOT($a) }\n *[other] { SLOT($a) } { SLOT($b) }\n}\n"
             "plain = Hi\n"
             "empty = { \"\" }\n" +
                 extra_text);
  b.output("en", "read", "en", "read", {{"a", "Slot"}, {"b", "Slot"}});
  b.output("en", "only", "en", "only", {{"a", "Slot"}});
  b.output("en", "twice", "en", "twice", {{"a", "Slot"}, {"x", "str"}});
  b.output("en", "choose", "en", "choose", {{"a", "Slot"}, {"b", "Slot"}, {"n", "int"}});
  b.output("en", "plain", "en", "plain");
  b.output("en", "empty", "en", "empty");
  return b.load();
}

// Folds both results into one string, the document or "code: message", so that a test can compare
// either with a plain string.
std::string rich(const CompiledCatalogState& state, std::string_view id, std::string_view args, std::string_view slots,
                 const RandomSource& random = os_random_bytes) {
  const auto r = resolve_rich_json(state, "en", id, args, slots, std::nullopt, random);
  return r.ok() ? r.value() : r.error().code + ": " + r.error().message;
}

// The tail that follows the segments in these documents, closing brace included. It is the same
// for each of them because the messages all come from one catalog, layer and locale.
const std::string kMeta =
    "\"requested_locale\":\"en\",\"selected_locale\":\"en\",\"owner\":\"app\",\"owner_source_locale\":\"en\","
    "\"selected_layer\":\"base\",\"selected_path\":\"app/en.ftl\",\"used_fallback\":false}";

TEST(ResolveRichJson, SplitsAtTheSlots) {
  const auto state = rich_catalog();
  // The Slot names are read as a set: neither the order nor the repeated "a" matters, and the
  // segments follow the message text.
  const std::string doc = rich(*state, "read", "{}", R"(["b","a","a"])");
  EXPECT_EQ(doc,
            "{\"segments\":[{\"type\":\"text\",\"value\":\"Read \"},{\"type\":\"slot\",\"name\":\"a\"},"
            "{\"type\":\"text\",\"value\":\" and \"},{\"type\":\"slot\",\"name\":\"b\"},"
            "{\"type\":\"text\",\"value\":\".\"}]," +
                kMeta);
  EXPECT_EQ(rich(*state, "read", "{}", R"(["a","b"])"), doc);  // fresh markers, same document
  // A Slot at the very start or end leaves no empty text segment beside it.
  EXPECT_EQ(rich(*state, "only", "{}", R"(["a"])"), "{\"segments\":[{\"type\":\"slot\",\"name\":\"a\"}]," + kMeta);
  // The same Slot may appear twice, and two that touch have no text between them. The string
  // argument keeps its isolation marks inside the text segment.
  EXPECT_EQ(rich(*state, "twice", R"({"x":["str","!"]})", R"(["a"])"),
            "{\"segments\":[{\"type\":\"slot\",\"name\":\"a\"},{\"type\":\"slot\",\"name\":\"a\"},"
            "{\"type\":\"text\",\"value\":\"\u2068!\u2069\"}]," +
                kMeta);
  EXPECT_EQ(rich(*state, "plain", "{}", "[]"), "{\"segments\":[{\"type\":\"text\",\"value\":\"Hi\"}]," + kMeta);
  // An empty text gives an empty segment list, not one empty segment. Spaces in the Slot-name JSON
  // are accepted.
  EXPECT_EQ(rich(*state, "empty", "{}", " [ ] "), "{\"segments\":[]," + kMeta);
}

TEST(ResolveRichJson, RefusesWhatCannotBeSplit) {
  const auto state = rich_catalog();
  struct Case {
    std::string_view id, args, slots;
    std::string expected;
  };
  // In the first case n is 1, which picks the [one] branch. That branch has only $a, so $b is
  // missing from the text although the request named both Slots correctly. In the last case the
  // argument error lists the Slot "a" among the expected args, because Slots and scalars share one
  // declared set.
  const Case cases[] = {
      {"choose", R"({"n":["int","1"]})", R"(["a","b"])",
       "I18N_REQUIRED_SLOT_MISSING: resolved rich message omitted required Slot $b"},
      {"nope", "{}", "[]", "I18N_OUTPUT_MISSING: no compiled output \"nope\" for \"en\""},
      {"read", "{}", R"(["a"])", R"(I18N_SLOT_SET: message "read" expected Slots {"a", "b"}, got {"a"})"},
      {"plain", "{}", R"(["a"])", R"(I18N_SLOT_SET: message "plain" expected Slots {}, got {"a"})"},
      {"read", "{}", "", "I18N_SLOT_NAMES_JSON: invalid Slot-name set: EOF while parsing a value"},
      {"read", "{}", R"({"a":1})", "I18N_SLOT_NAMES_JSON: invalid Slot-name set: invalid type: map"},
      {"read", "{}", R"(["a",1])", "I18N_SLOT_NAMES_JSON: invalid Slot-name set: invalid type: integer `1`"},
      {"read", "{}", R"(["a","b"] x)", "I18N_SLOT_NAMES_JSON: invalid Slot-name set: trailing characters"},
      {"read", "[", R"(["a","b"])", "I18N_ARGUMENT_JSON: invalid message args: "},
      {"read", R"({"a":["slot","__VELTO_SLOT_x__"]})", R"(["a","b"])",
       "I18N_SLOT_ARGUMENT_COLLISION: Slot names must not also appear in scalar message arguments"},
      {"read", R"({"b":["str","x"]})", R"(["a","b"])", "I18N_SLOT_ARGUMENT_COLLISION"},
      {"only", R"({"z":["str","x"]})", R"(["a"])",
       R"(I18N_ARGUMENT_SET: message "only" expected args {"a"}, got {"a", "z"})"},
  };
  for (const Case& c : cases) {
    const std::string got = rich(*state, c.id, c.args, c.slots);
    // Only the start is compared, which lets a row leave out the tail of a longer message, such as
    // the JSON parser's own detail.
    EXPECT_TRUE(got.starts_with(c.expected)) << c.id << " " << c.slots << " -> " << got;
  }
}

TEST(ResolveRichJson, MarkersAvoidTheCompiledTextAndTheArguments) {
  // The one marker the fixed source can make for "a" is in the compiled text.
  const auto planted = rich_catalog("# " + fixed_marker("a") + "\n");
  // The marker sits in a comment of the catalog source, so even text that no message prints counts
  // as a collision. Since the source repeats itself, asking again can give no other marker and the
  // request ends in an error.
  EXPECT_EQ(rich(*planted, "only", "{}", R"(["a"])", fixed_random),
            "I18N_SLOT_MARKER_COLLISION: could not create a collision-free Slot marker");
  // ... or in an argument value.
  const auto state = rich_catalog();
  // The marker stands between "<" and ">", so the search has to look inside the value and not just
  // compare it whole.
  EXPECT_EQ(rich(*state, "twice", R"({"x":["str","<)" + fixed_marker("a") + R"(>"]})", R"(["a"])", fixed_random),
            "I18N_SLOT_MARKER_COLLISION: could not create a collision-free Slot marker");
  // The same fixed source works once nothing is planted, which shows that the errors above come
  // from the collision alone.
  EXPECT_TRUE(rich(*state, "only", "{}", R"(["a"])", fixed_random).starts_with("{\"segments\""));

  int calls = 0;
  const RandomSource failing = [&](std::span<unsigned char>) {
    ++calls;
    return false;
  };
  EXPECT_EQ(rich(*state, "only", "{}", R"(["a"])", failing),
            "I18N_INTERNAL_RANDOM: the operating system's random source failed");
  // A failed random source is not asked a second time, unlike a marker that collides.
  EXPECT_EQ(calls, 1);
}

TEST(SlotMarker, FormAndRandomness) {
  const std::string a1 = make_slot_marker("a", os_random_bytes).value();
  const std::string a2 = make_slot_marker("a", os_random_bytes).value();
  ASSERT_EQ(a1.size(), kSlotMarkerSize);
  EXPECT_TRUE(a1.starts_with("__VELTO_SLOT_"));
  // 67 is the underscore, the 64 hash digits and the two closing underscores.
  EXPECT_EQ(a1.substr(a1.size() - 67), "_" + crypto::sha256_hex("a") + "__");
  // Skips the 13-character prefix and checks the 32 digits made from sixteen random bytes.
  EXPECT_EQ(a1.substr(13, 32).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a1, a2);
  EXPECT_EQ(make_slot_marker("a", fixed_random).value(), fixed_marker("a"));
}

TEST(CheckRequiredSlots, OneScanSplit) {
  const std::string a = fixed_marker("a"), b = fixed_marker("b");
  const MarkerMap markers = {{"a", a}, {"b", b}};
  using K = RichSegment::Kind;
  auto split = [&](const std::string& text) { return check_required_slots(text, markers); };
  EXPECT_EQ(split(a + b).value(), (std::vector<RichSegment>{{K::slot, "a"}, {K::slot, "b"}}));
  // A bare marker prefix with a real marker right behind it. The prefix must stay text, and the
  // scan must not run past the marker that starts where the prefix ends.
  EXPECT_EQ(split("x" + b + "__VELTO_SLOT_" + a + "y").value(),
            (std::vector<RichSegment>{
                {K::text, "x"}, {K::slot, "b"}, {K::text, "__VELTO_SLOT_"}, {K::slot, "a"}, {K::text, "y"}}));
  EXPECT_EQ(split("x" + a).error().message, "resolved rich message omitted required Slot $b");
  // Both Slots are missing here, but the error names just $a.
  EXPECT_EQ(split("none").error().message, "resolved rich message omitted required Slot $a");
  EXPECT_EQ(check_required_slots("text", {}).value(), (std::vector<RichSegment>{{K::text, "text"}}));
  EXPECT_TRUE(check_required_slots("", {}).value().empty());
  // Markers of other lengths are still found.
  const MarkerMap short_markers = {{"s", "__VELTO_SLOT_s__"}};
  EXPECT_EQ(check_required_slots("<__VELTO_SLOT_s__>", short_markers).value(),
            (std::vector<RichSegment>{{K::text, "<"}, {K::slot, "s"}, {K::text, ">"}}));
}

}  // namespace
}  // namespace velto::i18n::runtime
