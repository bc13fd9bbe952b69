// Compile requests as JSON text with fields of the wrong type: a located
// request error or a compile error, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "i18n/compiler/compile_driver.h"

namespace velto::i18n {
namespace {

// "ok", or the code of the first error from reading or compiling.
std::string compile_text(const std::string& text) {
  CompileRequest request;
  json::ReadError error;
  // A read failure returns here, so the compile step below only sees requests that were read in
  // full.
  if (!read_compile_request(text, request, error)) return compile_request_json_error(error).code;
  // A new cache for each call, so no result can come from an earlier request.
  CompilerCache cache;
  auto result = compile_catalog_graph(cache, std::move(request));
  return result.ok() ? "ok" : result.error().code;
}

// Builds a request that compiles, with one field's value replaced. The value goes in as raw JSON,
// so strings need their own quotes. A field name that matches nothing leaves the request
// unchanged.
std::string request_with(const std::string& field, const std::string& value) {
  std::string fields[][2] = {
      {"schema_version", "1"},
      {"active_locales", "[\"en\"]"},
      {"fallbacks", "{}"},
      {"packages", "[{\"name\":\"app\",\"source_locale\":\"en\",\"exports\":[]}]"},
      {"catalogs",
       "[{\"path\":\"app/en.ftl\",\"package\":\"app\",\"layer\":\"base\",\"precedence\":0,\"locale\":\"en\","
       "\"source\":\"hello = Hi { $name }\\n\",\"missing_param_type\":\"warning\"}]"},
      {"link_units", "[]"},
      {"formats", "{}"},
  };
  std::string out = "{";
  for (auto& [name, text] : fields) {
    // Only the opening brace is there before the first field, so no comma is written ahead of it.
    if (out.size() > 1) out += ",";
    out += "\"" + name + "\":" + (name == field ? value : text);
  }
  return out + "}";
}

TEST(RequestJson, WrongTypesAreRequestErrors) {
  // The unchanged request must compile; otherwise every "not ok" below could pass for a reason
  // unrelated to the replaced field.
  EXPECT_EQ(compile_text(request_with("", "")), "ok");
  const char* fields[] = {"schema_version", "active_locales", "fallbacks", "packages",
                          "catalogs",       "link_units",     "formats"};
  const char* wrong[] = {"null", "true", "-1", "1.5", "\"x\"", "[1]", "{\"a\":[]}", "[[[[[]]]]]"};
  for (const char* field : fields) {
    for (const char* value : wrong) {
      const std::string code = compile_text(request_with(field, value));
      // Only "ok" is ruled out, because some pairs have the right type and fail later: -1 is a
      // number for schema_version, and {"a":[]} has the shape of a fallbacks table.
      EXPECT_NE(code, "ok") << field << " = " << value;
    }
  }
  // Each entry has one bad member. 2147483648 is one more than a signed 32-bit integer can hold,
  // and "loud" is a string but not an accepted setting.
  const std::string catalog_fields[] = {
      "{\"path\":1,\"package\":\"app\",\"layer\":\"base\",\"precedence\":0,\"locale\":\"en\",\"source\":\"\"}",
      "{\"path\":\"p\",\"package\":null,\"layer\":\"base\",\"precedence\":0,\"locale\":\"en\",\"source\":\"\"}",
      "{\"path\":\"p\",\"package\":\"app\",\"layer\":[],\"precedence\":0,\"locale\":\"en\",\"source\":\"\"}",
      "{\"path\":\"p\",\"package\":\"app\",\"layer\":\"base\",\"precedence\":2147483648,\"locale\":\"en\",\"source\":\"\"}",
      "{\"path\":\"p\",\"package\":\"app\",\"layer\":\"base\",\"precedence\":0,\"locale\":{},\"source\":\"\"}",
      "{\"path\":\"p\",\"package\":\"app\",\"layer\":\"base\",\"precedence\":0,\"locale\":\"en\",\"source\":7}",
      "{\"path\":\"p\",\"package\":\"app\",\"layer\":\"base\",\"precedence\":0,\"locale\":\"en\",\"source\":\"\","
      "\"missing_param_type\":\"loud\"}",
  };
  for (const std::string& c : catalog_fields) {
    // Here the exact code matters: these have to be stopped while reading, before any compile
    // check.
    EXPECT_EQ(compile_text(request_with("catalogs", "[" + c + "]")), "I18N_REQUEST_JSON") << c;
  }
  // Values of the right type that the compile refuses.
  EXPECT_EQ(compile_text(request_with("schema_version", "2")), "I18N_SCHEMA_VERSION");
  EXPECT_EQ(compile_text(request_with("active_locales", "[\"en\",\"en\"]")), "I18N_ACTIVE_LOCALE_DUPLICATE");
  // A locale that falls back to itself is the shortest possible cycle.
  EXPECT_EQ(compile_text(request_with("fallbacks", "{\"en\":[\"en\"]}")), "I18N_FALLBACK_CYCLE");
  // With no packages declared, the catalog's "app" has nothing to refer to.
  EXPECT_EQ(compile_text(request_with("packages", "[]")), "I18N_UNKNOWN_PACKAGE");
}

}  // namespace
}  // namespace velto::i18n
