/*
 * Builds compiled-artifact documents, passes them to the loader and checks the state or the error
 * that comes back. ArtifactBuilder recomputes both revisions each time it writes the document, so
 * a record changed beforehand still has matching revisions and gets as far as the check under
 * test. Damage to the revisions themselves has to be done on the written text afterwards. The
 * success tests look at the bundles, at the text buffers they share with the state and at the
 * marker windows; the failure table pins the code, the message and which of several errors is
 * reported.
 */
#include "i18n/runtime/artifact_loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "artifact_fixture.h"
#include "i18n/runtime/slot_marker.h"

namespace velto::i18n::runtime {
namespace {

using testing::ArtifactBuilder;

TEST(LoadCompiledArtifact, EmptyArtifactAndManifestLoad) {
  ArtifactBuilder b;
  const auto state = b.load();
  EXPECT_TRUE(state->bundles.empty());
  EXPECT_TRUE(state->marker_windows.empty());
  // The builder sets the revisions in its own record while writing, so these comparisons hold only
  // after the load above.
  EXPECT_EQ(state->revision, b.doc().revision);
  EXPECT_EQ(state->formats_revision, b.doc().formats_revision);
  EXPECT_EQ(state->formats, b.doc().formats);
}

TEST(LoadCompiledArtifact, OneBundlePerArtifactLocaleAndJoinedText) {
  ArtifactBuilder b;
  b.artifact("fr", "m = fr");
  b.artifact("de", "m = de\n");
  b.artifact("en", "m = en");
  b.output("en-GB", "m", "en", "m");  // a manifest locale need not be an artifact locale
  const auto state = b.load();
  ASSERT_EQ(state->bundles.size(), 3u);
  EXPECT_EQ(state->bundles.at("fr").language(), "fr");
  EXPECT_FALSE(state->bundles.at("fr").use_isolating());
  // Compared as views because the two sides hold their texts in different types.
  EXPECT_EQ(artifact_views(state->artifacts), i18n::artifact_views(b.doc().artifacts));
  // Each text is held once: the bundle parsed the buffer the state keeps.
  const fluent::Message* message = state->bundles.at("de").get_message("m");
  ASSERT_NE(message, nullptr);
  // The name of the message is the first thing in the text, but what is compared is the whole
  // buffer behind it: equal addresses mean that the parser made no copy of its own.
  EXPECT_EQ(message->id.name.buffer().data(), state->artifacts.at("de").buffer().data());
}

// The windows are those of the artifact texts joined by line feeds in key
// order: a marker that runs from one text into the next ones counts too.
TEST(LoadCompiledArtifact, MarkerWindowsSpanTheJoinedTexts) {
  // The parts add up to 13 + 32 + 1 + 64 + 2 = 112 bytes. The counts in the table below depend on
  // that size.
  const std::string marker = "__VELTO_SLOT_" + std::string(32, 'a') + "_" + std::string(64, 'b') + "__";
  ASSERT_EQ(marker.size(), kSlotMarkerSize);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> artifacts;  // locale, text, in key order
    std::size_t windows;
  };
  // A window is 112 bytes counted from a marker's opening, whether or not the rest is well formed.
  // "into the next text" gives 50 + 1 + 4 + 57 = 112 with its line feed, just enough. "too near
  // the end" has 100 + 1 + 5 = 106 bytes left and gives none. In "two in one text" the second
  // marker opens 60 bytes into the first, so the windows overlap and both count.
  const std::vector<Case> cases = {
      {"inside one text", {{"en", "m = " + marker + " x\n"}}, 1},
      {"two in one text", {{"en", "m = " + marker.substr(0, 60) + marker + "\n"}}, 2},
      {"into the next text", {{"de", "m = " + marker.substr(0, 50)}, {"en", "n = " + marker.substr(55)}}, 1},
      {"over a short text", {{"de", "m = " + marker.substr(0, 100)}, {"en", "n = x"}, {"fr", "o = yyyyyyyyyy"}}, 1},
      {"too near the end", {{"de", "m = x"}, {"en", "m = " + marker.substr(0, 100)}, {"fr", "n = y"}}, 0},
      {"empty text between", {{"de", "m = " + marker.substr(0, 100)}, {"en", ""}, {"fr", "n = yyyyyyyyyy"}}, 1},
  };
  for (const Case& c : cases) {
    ArtifactBuilder b;
    std::string joined;
    for (std::size_t i = 0; i < c.artifacts.size(); ++i) {
      b.artifact(c.artifacts[i].first, c.artifacts[i].second);
      // The line feed goes between texts and not after the last one. An empty text still adds its
      // own, so two of them meet in the "empty text between" case.
      if (i > 0) joined += '\n';
      joined += c.artifacts[i].second;
    }
    std::unordered_set<std::string> expected;
    // The expected set comes from the same function run over the joined text, so it shows that the
    // loader agrees with a plain join. The count in the table is the independent check on the
    // function itself.
    add_marker_windows(joined, expected);
    const auto state = b.load();
    ASSERT_NE(state, nullptr) << c.name;
    EXPECT_EQ(state->marker_windows, expected) << c.name;
    EXPECT_EQ(state->marker_windows.size(), c.windows) << c.name;
  }
}

TEST(LoadCompiledArtifact, DocumentLayoutDoesNotMatter) {
  ArtifactBuilder b;
  b.artifact("en", "m = x");
  b.output("en", "m", "en", "m");
  std::string text = b.json();
  // The first character is dropped because the new start brings its own brace. The revisions are
  // not recomputed, so passing shows that an unknown member and outer white space are ignored and
  // that the revision covers the contents, not the bytes of the document.
  text = " {\"extra\":[1,{\"a\":null}]," + text.substr(1) + "\n";
  EXPECT_TRUE(load_compiled_artifact(text).ok());
}

// One broken document. The setup changes the record before the revisions are computed, the edit
// changes the text after. The message is a prefix, and an empty one leaves the code as the sole
// check.
struct FailureCase {
  const char* name;
  std::function<void(ArtifactBuilder&)> setup;
  std::function<void(std::string&)> edit;  // applied to the written text
  std::string code;
  std::string message;
};

void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // A fatal assertion returns from this helper alone, not from the test. Without it a missing text
  // would pass npos on to replace, which throws.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(LoadCompiledArtifact, EachStepFailsWithItsCodeAndText) {
  auto none = [](std::string&) {};
  // The expected message for malformed JSON stops before the column number, which depends on the
  // length of the written document.
  const FailureCase cases[] = {
      {"malformed json", [](ArtifactBuilder&) {}, [](std::string& t) { t += "x"; }, "I18N_ARTIFACT_JSON",
       "invalid compiled artifact: trailing characters at line 1 column "},
      {"schema", [](ArtifactBuilder& b) { b.doc().schema_version = 2; }, none, "I18N_ARTIFACT_VERSION",
       "expected compiled schema 1, got 2"},
      {"compiler version", [](ArtifactBuilder& b) { b.doc().compiler_version = "0.1.0 "; }, none,
       "I18N_COMPILER_VERSION", "artifact compiler version 0.1.0  does not match runtime version 0.1.0"},
      {"profile name", [](ArtifactBuilder& b) { b.doc().formats.number["bad name"] = NumberProfile{}; }, none,
       "I18N_FORMAT_PROFILE_NAME", ""},
      {"formats revision", [](ArtifactBuilder&) {},
       [](std::string& t) {
         // The searched text is 20 characters long, so this is the first digit of the revision.
         // The next line picks a digit that differs from the present one, whatever that is.
         const auto at = t.find("\"formats_revision\":\"") + 20;
         t[at] = t[at] == 'a' ? 'b' : 'a';
       },
       "I18N_FORMAT_REVISION", "compiled format registry revision does not match its contents"},
      {"upper-case revision", [](ArtifactBuilder&) {},
       [](std::string& t) {
         // The opening quote in the search keeps it from matching formats_revision, where an
         // underscore stands before the word. Adding 12 skips the searched text and lands on the
         // first of the 64 digits.
         const auto at = t.find("\"revision\":\"") + 12;
         // Changes the letters and leaves the decimal digits, so the value is the same in hex but
         // no longer the same text: revisions are compared with their case.
         for (std::size_t i = at; i < at + 64; ++i) t[i] = static_cast<char>(std::toupper(t[i]));
       },
       "I18N_ARTIFACT_REVISION", "compiled artifact revision does not match its semantic contents"},
      {"content changed after the revision", [](ArtifactBuilder& b) { b.artifact("en", "m = a"); },
       [](std::string& t) { replace_once(t, "m = a", "m = b"); }, "I18N_ARTIFACT_REVISION", ""},
      // Checked before any bundle exists: the broken text is never parsed.
      {"non-canonical manifest locale",
       [](ArtifactBuilder& b) {
         b.artifact("en", "m = {");
         b.output("en-us", "m", "en", "m");
       },
       none, "I18N_LOCALE_NONCANONICAL", "artifact manifest locale must use canonical locale \"en-US\", got \"en-us\""},
      {"invalid manifest locale", [](ArtifactBuilder& b) { b.output("en_US", "m", "en", "m"); }, none,
       "I18N_LOCALE_INVALID", ""},
      {"missing bundle", [](ArtifactBuilder& b) { b.output("en", "m", "fr", "m"); }, none, "I18N_ARTIFACT_MANIFEST",
       "manifest output m selects missing bundle fr"},
      {"contract names",
       [](ArtifactBuilder& b) {
         b.artifact("en", "m = x");
         // The builder enters each parameter in both the contract and the interface, so adding "b"
         // to the contract alone makes the names disagree.
         b.output("en", "m", "en", "m", {{"a", "str"}}).contract["b"] = "str";
       },
       none, "I18N_ARTIFACT_INTERFACE", "manifest output m has conflicting contract metadata"},
      {"contract type",
       [](ArtifactBuilder& b) {
         b.artifact("en", "m = x");
         // The names still match here; the types differ, "int" against the "str" kept in the
         // interface.
         b.output("en", "m", "en", "m", {{"a", "str"}}).contract["a"] = "int";
       },
       none, "I18N_ARTIFACT_INTERFACE", "manifest output m has conflicting contract metadata"},
      {"start equals end",
       [](ArtifactBuilder& b) {
         b.artifact("en", "m = x");
         // The builder's definition runs from 0 to 5. Moving the end to 0 leaves an empty range,
         // which is refused like a missing one.
         b.output("en", "m", "en", "m").definition.edit().definition_end = 0;
       },
       none, "I18N_ARTIFACT_MANIFEST", "manifest output m has incomplete ownership metadata"},
      {"empty selected path",
       [](ArtifactBuilder& b) {
         b.artifact("en", "m = x");
         b.output("en", "m", "en", "m").selected_path.clear();
       },
       none, "I18N_ARTIFACT_MANIFEST", "manifest output m has incomplete ownership metadata"},
      {"artifact locale", [](ArtifactBuilder& b) { b.artifact("en_US", "m = x"); }, none, "I18N_ARTIFACT_LOCALE",
       "invalid artifact locale en_US: The given language subtag is invalid"},
      {"syntax error", [](ArtifactBuilder& b) { b.artifact("en", "m = {\nn = }"); }, none, "I18N_ARTIFACT_SOURCE",
       "invalid linked artifact: 1 error: Expected a token starting with \"}\""},
      {"message named like a function", [](ArtifactBuilder& b) { b.artifact("en", "NUMBER = x"); }, none,
       "I18N_ARTIFACT_CONFLICT",
       "artifact resource conflict: 1 error: Attempt to override an existing message: \"NUMBER\""},
      {"term and message of one name", [](ArtifactBuilder& b) { b.artifact("en", "x = a\n-x = b"); }, none,
       "I18N_ARTIFACT_CONFLICT", "artifact resource conflict: 1 error: Attempt to override an existing term: \"x\""},
      {"attributes only",
       [](ArtifactBuilder& b) {
         // The message exists but has an attribute and no value, and an output that selects it is
         // refused as if it were missing.
         b.artifact("en", "m =\n  .a = x");
         b.output("en-GB", "out", "en", "m");
       },
       none, "I18N_ARTIFACT_MANIFEST", "manifest output out for en-GB selects missing internal message m"},
      {"missing message",
       [](ArtifactBuilder& b) {
         b.artifact("en", "m = x\n-t = y");
         // The text defines t as a term, and terms do not count as messages for an output.
         b.output("en", "out", "en", "t");
       },
       none, "I18N_ARTIFACT_MANIFEST", "manifest output out for en selects missing internal message t"},
      // Byte order: "DE" sorts before "en", so its bad text is reported.
      {"first locale in byte order",
       [](ArtifactBuilder& b) {
         b.artifact("en", "{");
         b.artifact("DE", "NUMBER = 1");
       },
       none, "I18N_ARTIFACT_CONFLICT", ""},
      // Bundles are built side by side; the failure reported is still the
      // first in locale order, wherever it was built.
      {"middle locale of three",
       [](ArtifactBuilder& b) {
         // The first locale is sound and the other two fail in different ways, so the code tells
         // which failure was reported: the source error belongs to "en", the conflict to "fr".
         b.artifact("de", "m = a");
         b.artifact("en", "m = {");
         b.artifact("fr", "NUMBER = 1");
       },
       none, "I18N_ARTIFACT_SOURCE", "invalid linked artifact: 1 error: "},
      // More locales than threads: those past the threads are built in turn.
      {"late locale of twenty",
       [](ArtifactBuilder& b) {
         // These 17 locales and the three below make twenty. The broken "hi" is the eighteenth in
         // order, and the conflict in "hu", the twentieth, must not be reported in its place.
         for (const char* locale :
              {"af", "am", "ar", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "es", "et", "fa", "fi", "fr", "he"})
           b.artifact(locale, "m = a");
         b.artifact("hi", "m = {");
         b.artifact("hr", "m = a");
         b.artifact("hu", "NUMBER = 1");
       },
       none, "I18N_ARTIFACT_SOURCE", "invalid linked artifact: 1 error: "},
  };
  for (const FailureCase& c : cases) {
    ArtifactBuilder b;
    c.setup(b);
    // The order matters: writing computes the revisions, so the setup has to come before it and
    // the edit after it.
    std::string text = b.json();
    c.edit(text);
    const auto loaded = load_compiled_artifact(text);
    ASSERT_FALSE(loaded.ok()) << c.name;
    EXPECT_EQ(loaded.error().code, c.code) << c.name << ": " << loaded.error().message;
    // The prefix match lets a case leave out a tail that depends on the parser or on the
    // document's length.
    EXPECT_TRUE(loaded.error().message.starts_with(c.message)) << c.name << ": " << loaded.error().message;
    EXPECT_FALSE(loaded.error().path.has_value()) << c.name;
  }
}

TEST(LoadCompiledArtifact, ErrorListsShowTenMessagesAndACount) {
  std::string text;
  // The first line defines the message and the other 29 repeat it, which gives 29 errors. Ten are
  // written out, so the tail counts 29 - 10 = 19 more.
  for (int i = 0; i < 30; ++i) text += "m = x\n";
  ArtifactBuilder b;
  b.artifact("en", text);
  const auto loaded = load_compiled_artifact(b.json());
  ASSERT_FALSE(loaded.ok());
  EXPECT_TRUE(loaded.error().message.starts_with("artifact resource conflict: 29 errors: ")) << loaded.error().message;
  EXPECT_TRUE(loaded.error().message.ends_with("; and 19 more")) << loaded.error().message;
}

}  // namespace
}  // namespace velto::i18n::runtime
