// Reading compile requests: shape checks, defaults, and exact refusals.
#include <gtest/gtest.h>

#include <string>

#include "i18n/registry/registry_json.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {
namespace {

// Holds the four fields that have no default. It is 72 characters long, and the trailing-text
// cases below rely on that: with " x" appended, the space is column 73 and the x is reported at
// column 74.
constexpr const char* kMinimal = "{\"schema_version\":1,\"active_locales\":[\"en\"],\"packages\":[],\"catalogs\":[]}";

// Returns the reader's full message, place included, so that a table can compare a refusal
// exactly.
std::string error_of(std::string_view text) {
  CompileRequest request;
  json::ReadError error;
  if (read_compile_request(text, request, error)) return "ok";
  return error.text();
}

CompileRequest read_ok(std::string_view text) {
  CompileRequest request;
  json::ReadError error;
  // Not fatal, so after a refusal the caller still gets the partly filled request, and its own
  // checks may fail as well.
  EXPECT_TRUE(read_compile_request(text, request, error)) << error.text();
  return request;
}

// Wraps one catalog entry in an otherwise valid request. The text before the entry is 66
// characters, so the entry starts at column 67; {"path":"p"} is 12 long and its missing field is
// therefore reported at column 78.
std::string catalog(std::string_view rest) {
  return std::string("{\"schema_version\":1,\"active_locales\":[],\"packages\":[],\"catalogs\":[") + std::string(rest) +
         "]}";
}

TEST(CompileRequestReader, MinimalRequestTakesItsDefaults) {
  const CompileRequest r = read_ok(kMinimal);
  EXPECT_EQ(r.schema_version, 1u);
  EXPECT_EQ(r.active_locales, std::vector<std::string>{"en"});
  EXPECT_TRUE(r.fallbacks.empty());
  EXPECT_TRUE(r.link_units.empty());
  EXPECT_EQ(r.formats, FormatRegistrySpec{});
  // The reader checks shape, not meaning: schema version 2 and an empty locale list are both read
  // without complaint.
  EXPECT_TRUE(
      read_ok("{\"schema_version\":2,\"active_locales\":[],\"packages\":[],\"catalogs\":[]}").active_locales.empty());
}

TEST(CompileRequestReader, FullRequestInObjectAndArrayForms) {
  // Mixes both spellings of a record. The repeated "de" fallback is a map key, so the last value
  // wins, while a repeated field of a record is refused (see the duplicate field case below). The
  // second package and the second catalog are arrays that stop before their last, optional
  // element.
  const std::string object =
      "{\"schema_version\":1,\"active_locales\":[\"en\",\"de\"],\"fallbacks\":{\"de\":[\"x\"],\"de\":[\"en\"]},"
      "\"packages\":[{\"name\":\"app\",\"source_locale\":\"en\",\"exports\":[\"hello\"]},[\"lib\",\"en\"]],"
      "\"catalogs\":[{\"path\":\"app/en.ftl\",\"package\":\"app\",\"layer\":\"base\",\"precedence\":-3,"
      "\"locale\":\"en\",\"source\":\"hello = Hi\\n\",\"missing_param_type\":{\"error\":null}},"
      "[\"p\",\"app\",\"l\",2147483647,\"de\",\"\"]],"
      "\"link_units\":[{\"artifact_json\":\"{}\",\"layer\":\"vendor\",\"precedence\":-2147483648}],"
      "\"formats\":{\"unit\":{\"u\":{\"width\":\"short\"}}}}";
  const CompileRequest r = read_ok(object);
  ASSERT_EQ(r.fallbacks.size(), 1u);
  EXPECT_EQ(r.fallbacks.at("de"), std::vector<std::string>{"en"});
  ASSERT_EQ(r.packages.size(), 2u);
  EXPECT_EQ(r.packages[0].exports, std::vector<std::string>{"hello"});
  EXPECT_EQ(r.packages[1].name, "lib");
  EXPECT_TRUE(r.packages[1].exports.empty());
  ASSERT_EQ(r.catalogs.size(), 2u);
  EXPECT_EQ(r.catalogs[0].source, "hello = Hi\n");
  EXPECT_EQ(r.catalogs[0].precedence, -3);
  // The policy was written as a map with one null member, which reads the same as the plain string
  // "error".
  EXPECT_EQ(r.catalogs[0].missing_param_type, MissingParamPolicy::Error);
  EXPECT_TRUE(r.catalogs[0].definition_ranges.empty());
  EXPECT_EQ(r.catalogs[1].precedence, 2147483647);
  // The array entry ends after its sixth element, so the policy falls back to its default, a
  // warning.
  EXPECT_EQ(r.catalogs[1].missing_param_type, MissingParamPolicy::Warning);
  ASSERT_EQ(r.link_units.size(), 1u);
  // This value and the 2147483647 above are the two ends of a signed 32-bit integer; one more,
  // 2147483648, is refused below.
  EXPECT_EQ(r.link_units[0].precedence, INT32_MIN);
  EXPECT_EQ(r.formats.unit.at("u").width, UnitWidth::Short);

  // An array lists the fields in a fixed order: schema version, locales, fallbacks, packages,
  // catalogs, link units, formats. The last two have defaults and may be left off, as here.
  const CompileRequest a = read_ok("[1, [\"en\"], {}, [], []]");
  EXPECT_EQ(a.schema_version, 1u);
  EXPECT_EQ(a.active_locales, std::vector<std::string>{"en"});
  // With all seven elements given, formats may be an array too; unit is its ninth element and the
  // profile inside is a third nested array.
  const CompileRequest full = read_ok("[1,[],{},[],[],[],[{},{},{},{},{},{},{},{},{\"u\":[\"narrow\"]}]]");
  EXPECT_EQ(full.formats.unit.at("u").width, UnitWidth::Narrow);
}

TEST(CompileRequestReader, RefusalsCarryExactMessagesAndPlaces) {
  struct Case {
    std::string doc;
    std::string want;
  };
  // The column tells how far the reader had got. A repeated field is refused at the end of its
  // second key, so the wrong value 5 behind it is not reported. In [1, ["en"]] the length is given
  // as 3, not 2, since the absent fallbacks take their default and packages is the first element
  // that cannot. An integer too large for 64 bits is read as floating point, hence the message
  // about a type and not a value. The nested brackets are refused at the second one, where a
  // number is due.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `schema_version` at line 1 column 2"},
      {"null", "invalid type: null, expected struct CompileRequest at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct CompileRequest at line 1 column 3"},
      {"{\"schema_version\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 20"},
      {"{\"schema_version\":1.0}", "invalid type: floating point `1.0`, expected u32 at line 1 column 21"},
      {"{\"schema_version\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
      {"{\"schema_version\":99999999999999999999}",
       "invalid type: floating point `100000000000000000000.0`, expected u32 at line 1 column 38"},
      {"{\"schema_version\":null}", "invalid type: null, expected u32 at line 1 column 22"},
      {"{\"version\":1}",
       "unknown field `version`, expected one of `schema_version`, `active_locales`, `fallbacks`, `packages`, "
       "`catalogs`, `link_units`, `formats` at line 1 column 10"},
      {"{\"packages\":[],\"packages\":5}", "duplicate field `packages` at line 1 column 25"},
      {"{\"schema_version\":1,\"active_locales\":\"en\"}",
       "invalid type: string \"en\", expected a sequence at line 1 column 41"},
      {"{\"schema_version\":1,\"active_locales\":[1]}",
       "invalid type: integer `1`, expected a string at line 1 column 39"},
      {"{\"schema_version\":1,\"active_locales\":[],\"fallbacks\":[]}",
       "invalid type: sequence, expected a map at line 1 column 52"},
      {"{\"schema_version\":1,\"active_locales\":[],\"packages\":[]}", "missing field `catalogs` at line 1 column 54"},
      {"[1, [\"en\"]]", "invalid length 3, expected struct CompileRequest with 7 elements at line 1 column 11"},
      {"[1,[],{},[],[],[],{},{}]", "trailing characters at line 1 column 22"},
      {"[1,[],{},[],[],]", "trailing comma at line 1 column 16"},
      {std::string(kMinimal) + " x", "trailing characters at line 1 column 74"},
      {std::string(kMinimal) + "\n\n{}", "trailing characters at line 3 column 1"},
      {"{\"schema_version\":1,\"active_locales\":[],\"packages\":[[\"app\"]],\"catalogs\":[]}",
       "invalid length 1, expected struct PackageSpec with 3 elements at line 1 column 59"},
      {"{\"schema_version\":1,\"active_locales\":[],\"packages\":[],\"catalogs\":[],\"link_units\":[[\"{}\",\"l\"]]}",
       "invalid length 2, expected struct LinkUnitInput with 3 elements at line 1 column 92"},
      {"{\"schema_version\":1,\"active_locales\":[],\"packages\":[],\"catalogs\":[],\"link_units\":[[\"{}\",\"l\",1,2]]}",
       "trailing characters at line 1 column 95"},
      {catalog("[\"p\",\"a\",\"l\",2147483648,\"en\",\"\"]"),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 89"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\",\"\",\"Warning\"]"),
       "unknown variant `Warning`, expected one of `ignore`, `warning`, `error` at line 1 column 98"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\",\"\",null]"), "expected value at line 1 column 90"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\",\"\",{\"error\":1}]"),
       "invalid type: integer `1`, expected unit at line 1 column 99"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\",\"\",{\"error\":null,\"x\":null}]"), "expected value at line 1 column 102"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\",\"\",{}]"), "expected value at line 1 column 91"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\",\"\",{5:null}]"),
       "invalid type: integer `5`, expected variant identifier at line 1 column 91"},
      {catalog("{\"path\":\"p\"}"), "missing field `package` at line 1 column 78"},
      {catalog("[\"p\",\"a\",\"l\",0,\"en\"]"),
       "invalid length 5, expected struct CatalogSpec with 7 elements at line 1 column 86"},
      {"{\"schema_version\":1,\"active_locales\":[],\"packages\":[],\"catalogs\":[],\"formats\":{\"Date\":{}}}",
       "unknown field `Date`, expected one of `number`, `percent`, `currency`, `date`, `time`, `datetime`, "
       "`relative_time`, `list`, `unit` at line 1 column 85"},
      {std::string(200, '['), "invalid type: sequence, expected u32 at line 1 column 1"},
  };
  // The document is printed on a mismatch because the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.doc), c.want) << c.doc;
}

TEST(CompileRequestReader, ReaderErrorBecomesTheRequestError) {
  CompileRequest request;
  json::ReadError error;
  // Fatal, because the checks below need an error that the reader has filled in.
  ASSERT_FALSE(read_compile_request("{}", request, error));
  const I18nError e = compile_request_json_error(error);
  EXPECT_EQ(e.code, "I18N_REQUEST_JSON");
  EXPECT_EQ(e.message, "invalid compile request: missing field `schema_version` at line 1 column 2");
}

TEST(CompileRequestReader, ListReadersServeOtherDocuments) {
  // The object gives its fields in another order than the array form does, which shows that they
  // are matched by name. The list reader is called on a bare list, with no compile request around
  // it.
  json::Reader r("[{\"exports\":[],\"source_locale\":\"fr\",\"name\":\"n\"}]");
  std::vector<PackageSpec> packages;
  ASSERT_TRUE(read_package_spec(r, packages));
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_EQ(packages[0].source_locale, "fr");
  json::Reader p("{\"ignore\":null}");
  // Starts as a value other than the one expected, so the check below proves that the reader wrote
  // to it.
  MissingParamPolicy policy = MissingParamPolicy::Warning;
  ASSERT_TRUE(read_missing_param_policy(p, policy));
  EXPECT_EQ(policy, MissingParamPolicy::Ignore);
  EXPECT_EQ(json_name(MissingParamPolicy::Error), "error");
}

TEST(CatalogSource, ASharedTextReadsAsTheSameAndIsCopiedBackOnlyToBeChanged) {
  CatalogSource source = std::string("hello = Hi\n");
  const fluent::SourceSpanText buffer = fluent::new_shared_source(std::string("hello = Hi\n"));
  source.share(buffer);
  EXPECT_EQ(source, "hello = Hi\n");
  // Compares addresses, not text: an equal but separate copy would pass the check above and fail
  // this one.
  EXPECT_EQ(source.data(), buffer.text().data());
  const CatalogSource copy = source;  // copies share the buffer too
  EXPECT_EQ(copy.data(), buffer.text().data());

  // Appending has to move this source to text of its own first. Writing into the shared buffer
  // would change what the copy and the buffer's owner see, which the next checks rule out.
  source += "bye = Bye\n";
  EXPECT_EQ(source, "hello = Hi\nbye = Bye\n");
  EXPECT_EQ(copy, "hello = Hi\n");
  EXPECT_EQ(buffer.text(), "hello = Hi\n");

  // Taking the text leaves the source empty, so it can be done once per source.
  EXPECT_EQ(source.take(), "hello = Hi\nbye = Bye\n");
  EXPECT_TRUE(source.empty());
  CatalogSource shared_copy = copy;
  // The text is still shared with another source here, so take has to hand out a copy and leave
  // the other holder's text as it was.
  EXPECT_EQ(shared_copy.take(), "hello = Hi\n");
  EXPECT_EQ(copy, "hello = Hi\n");
}

}  // namespace
}  // namespace velto::i18n
