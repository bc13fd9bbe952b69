// The compiled artifact document: exact bytes, both record forms, the
// refusals, and a revision that only the semantic content decides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crypto/sha256.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/artifact/manifest_json.h"
#include "platform/worker_thread.h"

namespace velto::i18n {
namespace {

// The exact bytes written for a registry without formats. Member order and the lack of spaces
// matter, because the digest below is taken over this text.
constexpr std::string_view kEmptyRegistry =
    "{\"number\":{},\"percent\":{},\"currency\":{},\"date\":{},\"time\":{},\"datetime\":{},\"relative_time\":{},"
    "\"list\":{},\"unit\":{}}";
// The SHA-256 of kEmptyRegistry in hex, which the first test recomputes. If the registry text
// changes, this value and the revision literal in that test change with it.
constexpr std::string_view kEmptyRegistryRevision = "76fea0a6e5ec9b50e86e2442808194247ae49094aaefa7e3233336b1e69ee57b";

CompileResult empty_result() {
  CompileResult result;
  // Must be set before the revision is computed, since it is one of the hashed inputs. The
  // revision field is not among them, so it can be filled in last.
  result.formats_revision = std::string(kEmptyRegistryRevision);
  result.revision = artifact_revision(result);
  return result;
}

ManifestEntry sample_entry() {
  ManifestEntry e;
  e.definition = ManifestDefinition{"app", "en", "app/en.ftl", 0, 5, 1, 1};
  e.bundle_locale = "en";
  e.internal_id = "velto-0123456789abcdef0123";
  e.contract = {{"name", "str"}};
  ParameterMetadata m;
  m.type_name = "str";
  m.direct = true;
  // The two declarations cover both states of the optional description and of the annotated flag.
  // Tests search the written JSON for these exact values, so edits here reach them.
  m.declarations.push_back({"app/en.ftl", 2, 20, 1, 3, std::string("the user"), true});
  m.declarations.push_back({"app/en.ftl", 30, 34, 2, 5, std::nullopt, false});
  e.interface = {{"name", m}};
  e.selected_layer = "base";
  e.selected_path = "app/en.ftl";
  return e;
}

CompileResult full_result() {
  CompileResult result = empty_result();
  // Mixes a control character, a two-byte character, a slash, U+2028 and a newline for the
  // escaping test. The space after \xa9 ends the hex escape; an a directly behind it would be read
  // as one more hex digit.
  result.artifacts = {{"en", "velto-0123456789abcdef0123 = Hello \x1b caf\xc3\xa9 a/b \xe2\x80\xa8\n"}};
  result.manifest["en"]["hello"] = sample_entry();
  result.manifest["en"]["hello.title"] = sample_entry();
  // A locale without outputs, added after "en" but written before it, which shows both the empty
  // object and the key order.
  result.manifest["de"] = {};
  SourceMapEntry with_detail{"hello",  "velto-0123456789abcdef0123", "app/en.ftl", 8, 15, 1, 9, "en", 10, 17, 1, 11,
                             "number", std::string("compact")};
  // The second entry differs only in its kind and in having no detail, which must be written as
  // null.
  SourceMapEntry without_detail = with_detail;
  without_detail.kind = "scalar";
  without_detail.detail.reset();
  result.source_maps = {with_detail, without_detail};
  result.stats = {3, 1, 1, 2, 2};
  result.diagnostics.push_back({"velto.i18n.missing-param-type", "warning",
                                "Message hello uses $name without an @param type declaration.", "app/en.ftl", 14, 18, 1,
                                15, "hello"});
  // Replaces the revision that empty_result() computed over empty contents. Any field added to
  // this fixture has to be set above this line to be covered.
  result.revision = artifact_revision(result);
  return result;
}

// Gives an empty string on success, so a test that compares with "" prints the reader's own
// message when reading fails.
std::string reread(std::string_view text, CompileResult& out) {
  json::ReadError error;
  if (!read_compile_result(text, out, error)) return error.text();
  return "";
}

TEST(CompiledArtifact, EmptyCompileWritesAllTenMembers) {
  const CompileResult result = empty_result();
  // The hashed input is a JSON array of seven parts: compiler version, artifacts, manifest, source
  // maps, diagnostics, formats and the formats revision. The schema version and the stats are not
  // in it.
  const std::string input = artifact_revision_input(kCompilerVersion, {}, {}, {}, {}, {}, kEmptyRegistryRevision);
  EXPECT_EQ(input, "[\"0.1.0\",{},{},[],[]," + std::string(kEmptyRegistry) + ",\"" +
                       std::string(kEmptyRegistryRevision) + "\"]");
  // A literal digest, so that a change to the input format is noticed. Two computed values would
  // change together and still agree.
  EXPECT_EQ(result.revision, "a2ae4af9d69a767b2a00575f9b4b0c66a0eddac8271a1c457e8a53b6ecc70b40");
  EXPECT_EQ(crypto::sha256_hex(kEmptyRegistry), kEmptyRegistryRevision);
  EXPECT_EQ(write_compile_result(result),
            "{\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":\"" + result.revision +
                "\",\"artifacts\":{},\"manifest\":{},\"source_maps\":[],\"stats\":{\"parsed_catalogs\":0,"
                "\"reused_catalogs\":0,\"invalidated_catalogs\":0,\"evicted_catalogs\":0,\"linked_outputs\":0},"
                "\"formats\":" +
                std::string(kEmptyRegistry) + ",\"formats_revision\":\"" + std::string(kEmptyRegistryRevision) +
                "\",\"diagnostics\":[]}");
}

TEST(CompiledArtifact, StatsAreNotPartOfTheRevision) {
  CompileResult first = full_result();
  CompileResult second = first;
  // Only the stats differ at this point, so the documents must differ while the revisions stay
  // equal.
  second.stats = {0, 3, 0, 0, 2};
  EXPECT_NE(write_compile_result(first), write_compile_result(second));
  EXPECT_EQ(artifact_revision(first), artifact_revision(second));
  // The counter-check: diagnostics are hashed, so dropping them must give another revision.
  second.diagnostics.clear();
  EXPECT_NE(artifact_revision(first), artifact_revision(second));
}

TEST(CompiledArtifact, WritesMinimalEscapesAndNullDetail) {
  const std::string text = write_compile_result(full_result());
  // Only the control character and the newline are escaped. The two-byte character, the slash and
  // U+2028 pass through as raw bytes.
  EXPECT_NE(text.find("Hello \\u001b caf\xc3\xa9 a/b \xe2\x80\xa8\\n"), std::string::npos);
  // The closing brace in the searched text also fixes detail as the last member of the record.
  EXPECT_NE(text.find("\"kind\":\"scalar\",\"detail\":null}"), std::string::npos);
  EXPECT_NE(text.find("\"kind\":\"number\",\"detail\":\"compact\"}"), std::string::npos);
  EXPECT_NE(text.find("\"manifest\":{\"de\":{},\"en\":{\"hello\":{"), std::string::npos);
  EXPECT_NE(text.find("\"description\":null,\"annotated\":false}"), std::string::npos);
  EXPECT_NE(text.find("\"contract\":{\"name\":\"str\"},\"interface\":{\"name\":{\"type_name\":\"str\","
                      "\"direct\":true,\"declarations\":[{\"path\":\"app/en.ftl\",\"start\":2,\"end\":20,"
                      "\"line\":1,\"column\":3,\"description\":\"the user\",\"annotated\":true}"),
            std::string::npos);
}

// The revision is hashed while the input is written; a result larger than
// one piece, with a long escaped artifact text, hashes the same bytes.
TEST(CompiledArtifact, RevisionIsTheDigestOfItsInputAtAnySize) {
  // With 0 copies "de" gets an empty text and no entries. With 3000 its text is 49,890 bytes
  // before escaping: 13 fixed bytes a line plus 10,890 digits.
  for (const std::size_t copies : {std::size_t{0}, std::size_t{1}, std::size_t{3000}}) {
    CompileResult result = full_result();
    std::string text;
    for (std::size_t i = 0; i < copies; ++i) text += "velto-" + std::to_string(i) + " = a\tb\n";
    result.artifacts["de"] = text;
    for (std::size_t i = 0; i < copies; ++i) {
      result.manifest["de"]["m" + std::to_string(i)] = sample_entry();
      // The argument refers into the vector being grown, which std::vector's push_back allows even
      // when it reallocates.
      result.source_maps.push_back(result.source_maps.front());
    }
    // Builds the whole input as one string and hashes it in one go, as the reference for the
    // revision that is hashed piece by piece.
    const std::string input =
        artifact_revision_input(result.compiler_version, result.artifacts, result.manifest, result.source_maps,
                                result.diagnostics, result.formats, result.formats_revision);
    EXPECT_EQ(artifact_revision(result), crypto::sha256_hex(input)) << copies;
  }
}

// A result whose revision head is worth a thread: an escaped artifact text
// past the threshold and a manifest of many entries.
CompileResult large_result() {
  CompileResult result = full_result();
  // Grown by raw length, before escaping, because the threshold is compared with the bytes of the
  // artifact texts. The quotes, tab and newline in each line give the writer something to escape
  // throughout.
  std::string text;
  while (text.size() < RevisionHasher::kThreadedFrom) text += "velto-x = \"a\tb\"\n";
  result.artifacts["de"] = std::move(text);
  for (int i = 0; i < 2000; ++i) result.manifest["de"]["m" + std::to_string(i)] = sample_entry();
  // The revision field still holds the value for full_result()'s smaller contents, so callers
  // compute their own.
  return result;
}

// The head, on threads or (none to be had) in finish(), reads the entries
// where they are while their maps move, and the texts until it is past
// them: the texts overwritten after that change nothing.
TEST(CompiledArtifact, RevisionHeadReadsTextsAndEntriesInPlace) {
  for (const bool refused : {false, true}) {
    CompileResult result = large_result();
    // Taken before the move and before the texts are overwritten, while the result is still whole.
    const std::string expected = artifact_revision(result);
    // Has to come before start_head(), where the choice between a thread and finish() is made. The
    // second round runs the same steps with threads refused.
    platform::refuse_worker_threads(refused);
    RevisionHasher hasher;
    hasher.start_head(result.compiler_version, result.artifacts, result.manifest);
    // From here on only moved may be used. The head was started on result's members and may still
    // be reading the entries that moved now holds.
    CompileResult moved = std::move(result);
    // Must come before the overwriting below. Without the wait, the head could still be reading a
    // text while its bytes turn into question marks, and the digest would depend on timing.
    hasher.wait_past_artifacts();
    // Keeps the original texts for finish(), which has to write the head itself when no thread was
    // to be had. The views passed to it point into this map, so it must live until finish()
    // returns.
    ArtifactTexts kept;
    for (auto& [locale, text] : moved.artifacts) {
      kept.emplace(locale, text);
      // Keeps the length and changes the content, so a late read would give a wrong digest.
      text.assign(text.size(), '?');
    }
    EXPECT_EQ(hasher.finish(moved.compiler_version, artifact_views(kept), moved.manifest, moved.source_maps,
                            moved.diagnostics, moved.formats, moved.formats_revision),
              expected)
        << refused;
    // Turns threads back on for the next tests. The check above is an EXPECT, so this line is
    // reached even after a mismatch; an ASSERT would leave the test with threads still refused.
    platform::refuse_worker_threads(false);
  }
}

// The head goes on a thread from kThreadedFrom bytes of artifact text, all
// locales' together; below that finish() writes the whole input. The
// revision is the same either way.
TEST(CompiledArtifact, RevisionHeadIsThreadedFromItsThreshold) {
  // One byte below the threshold and exactly on it, which fixes the comparison as "at least".
  for (const std::size_t bytes : {RevisionHasher::kThreadedFrom - 1, RevisionHasher::kThreadedFrom}) {
    CompileResult result = full_result();
    // Drops the "en" text of the fixture, whose bytes would otherwise count towards the sum.
    result.artifacts.clear();
    // Split over two locales so that neither reaches the threshold alone. The second size is the
    // remainder, so an odd total loses nothing: 7 bytes would be 3 and 4.
    result.artifacts["de"] = std::string(bytes / 2, 'd');
    result.artifacts["fr"] = std::string(bytes - bytes / 2, 'f');
    RevisionHasher hasher;
    hasher.start_head(result.compiler_version, result.artifacts, result.manifest);
    EXPECT_EQ(hasher.head_threaded(), bytes >= RevisionHasher::kThreadedFrom) << bytes;
    EXPECT_EQ(hasher.finish(result.compiler_version, artifact_views(result.artifacts), result.manifest,
                            result.source_maps, result.diagnostics, result.formats, result.formats_revision),
              artifact_revision(result))
        << bytes;
  }
}

// Stopped (its compile failed), the head reads nothing more: the result may
// go at once, and so may the hasher without a revision.
TEST(CompiledArtifact, StoppedRevisionHeadLetsItsResultGo) {
  // Held by pointer so that it can be destroyed while the hasher is still alive.
  auto result = std::make_unique<CompileResult>(large_result());
  RevisionHasher hasher;
  {
    // Stops the head when the inner block ends. It is set up before start_head(), so the head is
    // covered from its first moment, however the block is left.
    RevisionHasher::StopGuard stop(&hasher);
    hasher.start_head(result->compiler_version, result->artifacts, result->manifest);
    // Makes sure that a thread is really at work; without one the rest of the test would show
    // nothing.
    EXPECT_TRUE(hasher.head_threaded());
    EXPECT_FALSE(hasher.head_stopped());
  }
  EXPECT_TRUE(hasher.head_stopped());
  // Frees the texts and entries that the head was reading. A head still running would now read
  // freed memory. The hasher itself goes at the end of the test, without a call to finish().
  result.reset();
}

TEST(CompiledArtifact, RoundTripsAndVerifiesItsRevision) {
  const CompileResult original = full_result();
  const std::string text = write_compile_result(original);
  CompileResult back;
  ASSERT_EQ(reread(text, back), "");
  // Compares the whole record, stats and stored revision included. The next check recomputes the
  // revision from what was read, and the last one demands the same bytes again.
  EXPECT_EQ(back, original);
  EXPECT_EQ(artifact_revision(back), back.revision);
  EXPECT_EQ(write_compile_result(back), text);
}

// Other member order, white space, an unknown member and the positional
// form all read to the same records.
TEST(CompiledArtifact, AcceptsBothRecordFormsAndSkipsUnknownMembers) {
  const CompileResult original = empty_result();
  const std::string rev = original.revision;
  const std::string reg(kEmptyRegistry);
  const std::string fr(kEmptyRegistryRevision);
  const std::string stats =
      "{\"parsed_catalogs\":0,\"reused_catalogs\":0,\"invalidated_catalogs\":0,"
      "\"evicted_catalogs\":0,\"linked_outputs\":0}";
  // The first text lists the members in reverse order with white space. The second is an object
  // with unknown members at both ends and its stats in array form. The third turns that round: the
  // document is an array of ten and its stats are an object. So each level may choose its form
  // independently.
  const std::string texts[] = {
      "{ \"diagnostics\" : [ ] , \"formats_revision\":\"" + fr + "\", \"formats\":" + reg + ",\n\"stats\":" + stats +
          ",\"source_maps\":[],\"manifest\":{},\"artifacts\":{},\"revision\":\"" + rev +
          "\",\"compiler_version\":\"0.1.0\",\"schema_version\":1 }\n",
      "{\"extra\":{\"deep\":[1,2,{\"x\":null}]},\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":\"" +
          rev + "\",\"artifacts\":{},\"manifest\":{},\"source_maps\":[],\"stats\":[0,0,0,0,0],\"formats\":" + reg +
          ",\"formats_revision\":\"" + fr + "\",\"diagnostics\":[],\"more\":true}",
      "[1,\"0.1.0\",\"" + rev + "\",{},{},[]," + stats + "," + reg + ",\"" + fr + "\",[]]",
  };
  for (const std::string& text : texts) {
    CompileResult back;
    ASSERT_EQ(reread(text, back), "") << text;
    EXPECT_EQ(back, original);
    EXPECT_EQ(artifact_revision(back), rev);
  }
}

TEST(CompiledArtifact, RecordsReadInArrayFormAndOptionalMembers) {
  // The array form has 14 positions and must give detail as null, while the object form may leave
  // it out. Both have to read to the same entry. The unknown member at the end is skipped with its
  // nested value.
  const std::string sm_array =
      "[[\"o\",\"velto-1\",\"p\",1,2,1,2,\"en\",3,4,1,4,\"slot\",null],"
      "{\"output\":\"o\",\"internal_id\":\"velto-1\",\"authored_path\":\"p\",\"authored_start\":1,"
      "\"authored_end\":2,\"authored_line\":1,\"authored_column\":2,\"generated_locale\":\"en\","
      "\"generated_start\":3,\"generated_end\":4,\"generated_line\":1,\"generated_column\":4,\"kind\":\"slot\","
      "\"unknown\":[[[]]]}]";
  json::Reader r(sm_array);
  std::vector<SourceMapEntry> maps;
  // finish_document() runs only if the read succeeded, and it refuses text left over behind the
  // value. The printed error is thus the first one met.
  ASSERT_TRUE(read_source_map_entries(r, maps) && r.finish_document()) << r.error().text();
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0], maps[1]);
  EXPECT_FALSE(maps[0].detail.has_value());

  // The same rule for declarations: the object omits description, the array gives null in its
  // sixth place, and both read as no value.
  const std::string decl =
      "[{\"path\":\"p\",\"start\":1,\"end\":2,\"line\":1,\"column\":2,\"annotated\":true},"
      "[\"p\",1,2,1,2,null,true]]";
  json::Reader d(decl);
  std::vector<ParameterDeclarationMetadata> decls;
  ASSERT_TRUE(read_parameter_declaration_metadata(d, decls) && d.finish_document()) << d.error().text();
  ASSERT_EQ(decls.size(), 2u);
  EXPECT_EQ(decls[0], decls[1]);
  EXPECT_FALSE(decls[0].description.has_value());
}

TEST(CompiledArtifact, MapsKeepTheLaterOfARepeatedKeyAndWriteInKeyOrder) {
  // The first "en" has an entry b and the second is empty. The later one replaces the earlier as a
  // whole, so b must be gone; merging the two would keep it.
  const std::string text = "{\"en\":{\"b\":" + [] {
    json::Writer w;
    write_manifest_entry(w, sample_entry());
    return w.take();
  }() + "},\"de\":{},\"en\":{}}";
  json::Reader r(text);
  Manifest manifest;
  ASSERT_TRUE(read_manifest(r, manifest) && r.finish_document()) << r.error().text();
  EXPECT_TRUE(manifest.at("en").empty());
  json::Writer w;
  write_manifest(w, manifest);
  EXPECT_EQ(w.take(), "{\"de\":{},\"en\":{}}");

  // Output ids sort byte-wise: "-" before ".", "." before digits and letters.
  Manifest ordered;
  for (const char* id : {"welcome2", "welcome.title", "welcome", "welcome-x", "welcome_x"}) {
    ordered["en"][id] = sample_entry();
  }
  std::string keys;
  for (const auto& [id, entry] : ordered["en"]) keys += id + std::string(" ");
  // The bytes decide: "-" is 0x2D, "." is 0x2E, "2" is 0x32 and "_" is 0x5F. The bare id comes
  // first because it is a prefix of the others.
  EXPECT_EQ(keys, "welcome welcome-x welcome.title welcome2 welcome_x ");

  // Entries read in any order come out in key order, the later of a
  // repeated key kept.
  ManifestEntry later = sample_entry();
  // Differs from the other entries in this one field, so that the lookup below can tell which of
  // the two entries under a was kept.
  later.internal_id = "velto-later";
  const auto written = [](const ManifestEntry& entry) {
    json::Writer w;
    write_manifest_entry(w, entry);
    return w.take();
  };
  // The keys arrive as c, a, b.t, a, b. The repeat is not next to its first occurrence, and b.t
  // comes before its own prefix b, so the reader has to sort and find duplicates over the whole
  // object.
  const std::string shuffled = "{\"en\":{\"c\":" + written(sample_entry()) + ",\"a\":" + written(sample_entry()) +
                               ",\"b.t\":" + written(sample_entry()) + ",\"a\":" + written(later) +
                               ",\"b\":" + written(sample_entry()) + "}}";
  json::Reader shuffled_reader(shuffled);
  Manifest read_back;
  ASSERT_TRUE(read_manifest(shuffled_reader, read_back) && shuffled_reader.finish_document());
  keys.clear();
  for (const auto& [id, entry] : read_back.at("en")) keys += id + std::string(" ");
  EXPECT_EQ(keys, "a b b.t c ");
  EXPECT_EQ(read_back.at("en").at("a"), later);
  EXPECT_EQ(read_back.at("en").at("c"), sample_entry());
  EXPECT_FALSE(read_back.at("en").contains("d"));
}

// Entries holding one shared contract or interface, equal ones held apart,
// and empty ones are each written within the manifest exactly as an entry
// written alone.
TEST(CompiledArtifact, SharedMapsAreWrittenAsEachEntryAlone) {
  const ManifestEntry shared = sample_entry();
  ManifestEntry apart = sample_entry();
  // Built anew from the contents of the shared map, so it is equal in value but held separately.
  // The copies of shared placed in the manifest keep the common one.
  apart.contract = ParameterContract(shared.contract.get());
  apart.interface = ParameterInterface(shared.interface.get());
  ManifestEntry other = sample_entry();
  other.contract = ParameterContract{{"count", "int"}};
  other.interface = ParameterInterface{};
  ManifestEntry empty = sample_entry();
  empty.contract = {};
  empty.interface = {};
  Manifest manifest;
  manifest["de"]["a"] = shared;
  manifest["de"]["b"] = other;
  manifest["de"]["c"] = empty;
  // The shared maps come up again in the second locale, after entries with other maps, so text
  // reused from an earlier entry must be matched to the right map.
  manifest["en"]["a"] = shared;
  manifest["en"]["b"] = apart;
  manifest["en"]["c"] = other;
  std::string expected = "{";
  // Only the braces, keys and commas are put together here; each entry's text comes from a writer
  // of its own. A size above 1 means that a locale already follows the opening brace, so a comma
  // is needed.
  for (const auto& [locale, outputs] : manifest) {
    expected += (expected.size() > 1 ? ",\"" : "\"") + locale + "\":{";
    bool first = true;
    for (const auto& [id, entry] : outputs) {
      json::Writer one;
      write_manifest_entry(one, entry);
      expected += (first ? "\"" : ",\"") + id + "\":" + one.take();
      first = false;
    }
    expected += "}";
  }
  expected += "}";
  json::Writer w;
  write_manifest(w, manifest);
  EXPECT_EQ(w.take(), expected);
}

struct Refusal {
  const char* what;
  std::string text;
  const char* error;  // a part of the reader's error text
};

TEST(CompiledArtifact, RefusesMalformedRecords) {
  const std::string reg(kEmptyRegistry);
  // The head ends with a comma and the tail begins with one, so a stats member placed between them
  // makes a complete document. The case without stats strips the tail's comma to keep the JSON
  // well formed, and thus fails for the missing field alone.
  const std::string head =
      "{\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":\"r\",\"artifacts\":{},"
      "\"manifest\":{},\"source_maps\":[],";
  const std::string tail = ",\"formats\":" + reg + ",\"formats_revision\":\"f\",\"diagnostics\":[]}";
  const std::string stats = "\"stats\":[0,0,0,0,0]";
  // Holds the fields of a diagnostic except message_id, which its case expects to be reported as
  // missing.
  const std::string diag_fields =
      "\"code\":\"c\",\"severity\":\"s\",\"message\":\"m\",\"path\":\"p\",\"start\":0,"
      "\"end\":0,\"line\":1,\"column\":1";
  // Most rows spoil one thing in an otherwise complete document. 1.0 is refused by type even
  // though its value is whole, while -1 has the right type and a bad value. 4294967296 is 2^32,
  // one past the largest 32-bit number. The boolean row cuts the head off before "manifest" to put
  // in its own, where the second place of the parameter record is 1 instead of true or false.
  const Refusal cases[] = {
      {"fraction in stats", head + "\"stats\":[1.0,0,0,0,0]" + tail, "invalid type"},
      {"negative stats", head + "\"stats\":[-1,0,0,0,0]" + tail, "invalid value"},
      {"short stats", head + "\"stats\":[0,0,0,0]" + tail, "invalid length 4"},
      {"long stats", head + "\"stats\":[0,0,0,0,0,0]" + tail, "trailing"},
      {"diagnostic without message_id",
       head + stats + ",\"formats\":" + reg + ",\"formats_revision\":\"f\",\"diagnostics\":[{" + diag_fields + "}]}",
       "missing field `message_id`"},
      {"duplicate key", head + stats + "," + stats + tail, "duplicate field `stats`"},
      {"null revision",
       "{\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":null,\"artifacts\":{},\"manifest\":{},"
       "\"source_maps\":[]," +
           stats + tail,
       "invalid type: null"},
      {"schema beyond 32 bits",
       "{\"schema_version\":4294967296,\"compiler_version\":\"0.1.0\",\"revision\":\"r\",\"artifacts\":{},"
       "\"manifest\":{},\"source_maps\":[]," +
           stats + tail,
       "invalid value"},
      {"source map array without detail",
       "{\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":\"r\",\"artifacts\":{},\"manifest\":{},"
       "\"source_maps\":[[\"o\",\"i\",\"p\",1,2,1,2,\"en\",3,4,1,4,\"slot\"]]," +
           stats + tail,
       "invalid length 13, expected struct SourceMapEntry with 14 elements"},
      {"missing member", head + tail.substr(1), "missing field `stats`"},
      {"nine-element document", "[1,\"0.1.0\",\"r\",{},{},[],[0,0,0,0,0]," + reg + ",\"f\"]", "invalid length 9"},
      {"text after the document", head + stats + tail + " x", "trailing characters"},
      {"artifact text of the wrong type", "{\"artifacts\":{\"en\":1}}", "invalid type"},
      {"boolean given as a number",
       head.substr(0, head.find("\"manifest\"")) +
           "\"manifest\":{\"en\":{\"m\":[\"a\",\"en\",\"p\",0,1,1,1,\"en\",\"i\",{},{\"x\":[\"str\",1,[]]},\"l\","
           "\"p\"]}},\"source_maps\":[]," +
           stats + tail,
       "invalid type"},
      {"deep unknown member", "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}",
       "recursion limit exceeded"},
      {"not an object", "\"document\"", "invalid type"},
  };
  for (const Refusal& c : cases) {
    CompileResult out;
    const std::string error = reread(c.text, out);
    // Searches for a part, since the full text may carry more, such as the position. A document
    // read without error gives an empty string, in which nothing is found, so wrongly accepting a
    // case fails here too.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(CompiledArtifact, InternalJsonErrorKeepsTheReaderText) {
  CompileResult out;
  json::ReadError error;
  // The fraction stops the reader at once, so the members that this short document lacks are not
  // what gets reported.
  ASSERT_FALSE(read_compile_result("{\"stats\":[1.5]}", out, error));
  const I18nError e = internal_json_error(error);
  EXPECT_EQ(e.code, "I18N_INTERNAL_JSON");
  EXPECT_EQ(e.message, error.text());
  EXPECT_NE(e.message.find(" at line 1 column "), std::string::npos);
  // The position is that of the JSON text and stays in the message; the path and start fields
  // remain unset.
  EXPECT_FALSE(e.path.has_value());
  EXPECT_FALSE(e.start.has_value());
}

}  // namespace
}  // namespace velto::i18n
