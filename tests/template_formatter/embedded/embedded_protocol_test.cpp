// The embedded-format protocol: which bodies a plan offers, and how replies
// are checked and spliced back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template_formatter/embedded/embedded_compose.h"
#include "template_formatter/embedded/embedded_plan.h"
#include "template_formatter/format_driver.h"

namespace velto::template_formatter {
namespace {

// A source that cannot be planned fails the test and gives an empty plan. Tests that index the
// requests therefore assert their number first.
EmbeddedFormatPlan prepared(const std::string& source) {
  auto r = prepare_embedded_plan(source);
  if (!r.ok()) {
    ADD_FAILURE() << source << " -> " << r.error().message;
    return {};
  }
  return std::move(r.value());
}

// The ids keep the order of the requests, so a comparison checks the order as well as the set.
std::vector<std::string> request_ids(const EmbeddedFormatPlan& plan) {
  std::vector<std::string> out;
  for (const auto& r : plan.requests) out.push_back(r.region_id);
  return out;
}

// "code region-id" per notice.
std::vector<std::string> notice_lines(const EmbeddedFormatPlan& plan) {
  std::vector<std::string> out;
  // A notice without a region shows a dash, so each line keeps its two parts.
  for (const auto& n : plan.notices) out.push_back(n.code + " " + n.region_id.value_or("-"));
  return out;
}

// Builds a reply that fits its request by copying the plan and region ids. Tests take such a reply
// and spoil one field, so that an error can only come from that field.
EmbeddedFormatResult formatted(const EmbeddedFormatPlan& plan, const EmbeddedFormatRequest& request, std::string text,
                               std::optional<std::string> provider = std::nullopt) {
  EmbeddedFormatResult r;
  r.status = EmbeddedResultStatus::Formatted;
  r.plan_id = plan.id;
  r.region_id = request.region_id;
  r.text = std::move(text);
  r.provider = std::move(provider);
  return r;
}

// Both outcomes come back as one string: the message of a refusal, or "OK " and the finished text.
// Each refusal is also checked to be of the kind that blames the provider.
std::string finish_error(const EmbeddedFormatPlan& plan, const std::vector<EmbeddedFormatResult>& results) {
  auto r = finish_embedded_plan(plan, results);
  if (r.ok()) return "OK " + r.value().text;
  EXPECT_EQ(r.error().kind, FormatterErrorKind::ProviderInvalid);
  return r.error().message;
}

TEST(PrepareEmbeddedPlan, RegionIdsCountEveryRegion) {
  // Scripts and styles share one counter. The empty script takes number 2 without being offered or
  // noticed, so the last script is number 3 although it is only the third request.
  const auto plan = prepared("<script>a();</script><style>b{}</style><script></script><script>c();</script>\n");
  EXPECT_EQ(request_ids(plan), (std::vector<std::string>{"script-body-0", "style-body-1", "script-body-3"}));
  EXPECT_TRUE(plan.notices.empty());
  ASSERT_EQ(plan.requests.size(), 3u);
  EXPECT_EQ(plan.requests[1].language, EmbeddedLanguage::Css);
  EXPECT_EQ(plan.requests[1].tag, EmbeddedTag::Style);
  // The style stands at the top level, so its body goes one step of two columns deeper.
  EXPECT_EQ(plan.requests[1].indent, 2u);
  // The offsets of a request count in the formatted text, not in the source that was passed in.
  EXPECT_EQ(plan.formatted_source.substr(plan.requests[1].start, plan.requests[1].end - plan.requests[1].start), "b{}");
  EXPECT_EQ(plan.formatted_source, format_and_verify("<script>a();</script><style>b{}</style><script></script>"
                                                     "<script>c();</script>\n")
                                       .value());
}

TEST(PrepareEmbeddedPlan, NoticesSayWhyABodyIsNotOffered) {
  // Each source yields no request, for different reasons. In the second case the directive wins
  // over an unsupported type and an expression. An unsupported type is reported even for an empty
  // body, while a blank style body gives no notice at all.
  struct Case {
    std::string source;
    std::vector<std::string> notices;
  } cases[] = {
      {"<script type=\"x\"></script>\n", {"velto.format.embedded-language-unsupported script-body-0"}},
      {"{# fmt: off #}\n<script type=\"x\">{{ a }}</script>\n{# fmt: on #}\n",
       {"velto.format.embedded-suppressed script-body-0"}},
      {"<style>/* {# x #} */</style>\n", {"velto.format.embedded-interpolation-unsupported style-body-0"}},
      {"<script>var a = {{ b }};</script>\n", {"velto.format.embedded-interpolation-unsupported script-body-0"}},
      {"<script>\n  #!/usr/bin/env node\n  a();\n</script>\n",
       {"velto.format.embedded-language-unsupported script-body-0"}},
      {"<style>@CHARSET \"utf-8\";</style>\n", {"velto.format.embedded-language-unsupported style-body-0"}},
      {"<script>var s = 'a\\\nb';</script>\n", {"velto.format.embedded-language-unsupported script-body-0"}},
      {"<style>  \n  </style>\n", {}},
      {"<div>a</div>\n", {}},
  };
  for (const auto& c : cases) {
    const auto plan = prepared(c.source);
    EXPECT_EQ(notice_lines(plan), c.notices) << c.source;
    EXPECT_TRUE(plan.requests.empty()) << c.source;
  }
  // Both bodies start with bytes that only have a meaning at the very start of a file, a shebang
  // and a charset rule, so moving them to an indented line would change them.
  const auto sentinel = prepared("<script>#!x\n</script><style>@charset 'x';</style>\n");
  ASSERT_EQ(sentinel.notices.size(), 2u);
  EXPECT_EQ(sentinel.notices[0].message,
            "embedded body starts with a position-sensitive language sentinel that cannot be reframed safely");
  EXPECT_EQ(sentinel.notices[1].language, EmbeddedLanguage::Css);
  // The type is an expression, so its value is unknown here; the body is treated like one in a
  // foreign language and its language is Unsupported.
  const auto dynamic = prepared("<script type=\"{{ t }}\">a()</script>\n");
  ASSERT_EQ(dynamic.notices.size(), 1u);
  EXPECT_EQ(dynamic.notices[0].message, "embedded body has an alternate or dynamic language");
  EXPECT_EQ(dynamic.notices[0].language, EmbeddedLanguage::Unsupported);
}

TEST(PrepareEmbeddedPlan, NewlineAndIdFollowTheFormattedText) {
  const auto crlf = prepared("<div>\r\n<script>\r\n  a();\r\n    b();\r\n</script>\r\n</div>\r\n");
  ASSERT_EQ(crlf.requests.size(), 1u);
  EXPECT_EQ(crlf.requests[0].newline, "\r\n");
  // The provider sees plain line feeds and no common indentation: two columns are taken from both
  // lines, so the second keeps two of its four. The newline field remembers what to put back.
  EXPECT_EQ(crlf.requests[0].provider_input, "a();\n  b();");
  // The script is one level inside the div, at column 2, so its body belongs at column 4.
  EXPECT_EQ(crlf.requests[0].indent, 4u);
  EXPECT_EQ(embedded_plan_newline("a\rb"), "\r");
  // The carriage return is the last byte, so there is nothing after it that could make it a pair.
  EXPECT_EQ(embedded_plan_newline("ab\r"), "\r");
  // Text without a line break falls back to a line feed.
  EXPECT_EQ(embedded_plan_newline("ab"), "\n");
  const auto id = embedded_plan_id("<p>x</p>\n");
  // Seven characters of "sha256:" and 64 hexadecimal digits, the length of a 256-bit hash.
  EXPECT_EQ(id.size(), 7u + 64u);
  EXPECT_TRUE(id.starts_with("sha256:"));
  // The two sources differ only in layout. They format to the same text, and the id follows that
  // text, so a plan made from either has the same id.
  const auto flat = prepared("<div><p>x</p></div>\n");
  const auto spread = prepared("<div>\n      <p>x</p>\n</div>\n");
  EXPECT_EQ(flat.formatted_source, spread.formatted_source);
  EXPECT_EQ(flat.id, spread.id);
  EXPECT_NE(embedded_plan_id("<p>x</p>\n"), embedded_plan_id("<p>y</p>\n"));
}

TEST(EmbeddedResultFromReply, StatusRules) {
  using S = std::optional<std::string>;
  // An empty pair of braces stands for a field that is absent, which is not the same as an empty
  // string.
  struct Case {
    std::string status;
    S text, provider, message;
    std::string expected;  // empty: accepted
  } cases[] = {
      {"formatted", "x", "p", {}, ""},
      {"formatted", "x", {}, "m", "a formatted embedded result cannot carry an error message"},
      {"formatted", {}, {}, {}, "a formatted embedded result requires text"},
      {"unchanged", {}, {}, {}, ""},
      {"unchanged", {}, "p", {}, "an unchanged embedded result cannot carry output fields"},
      {"unavailable", {}, {}, "down", ""},
      {"unavailable", "x", {}, "down", "an unavailable embedded result cannot carry formatted output"},
      {"unavailable", {}, {}, {}, "an unavailable embedded result requires a message"},
      {"error", {}, "p", "m", "an error embedded result cannot carry formatted output"},
      {"error", {}, {}, {}, "an error embedded result requires a message"},
      {"Formatted", "x", {}, {}, "unknown embedded result status \"Formatted\""},
      {"a\"b\n", {}, {}, {}, "unknown embedded result status \"a\\\"b\\n\""},
      {"e\xCC\x81\xE2\x80\x8B", {}, {}, {}, "unknown embedded result status \"e\\u{301}\\u{200b}\""},
  };
  for (const auto& c : cases) {
    // The plan and region ids are placeholders: this step only checks which fields go with which
    // status, and finish_embedded_plan() checks the ids against a plan.
    auto r = embedded_result_from_reply({c.status, "id", "r", c.text, c.provider, c.message});
    EXPECT_EQ(r.ok() ? "" : r.error().message, c.expected) << c.status;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, FormatterErrorKind::ProviderInvalid);
      // A reply of the wrong shape has not been matched to a region yet, so the error can name no
      // place in the text.
      EXPECT_FALSE(r.error().range.has_value());
    }
  }
}

TEST(FinishEmbeddedPlan, CountsPlansRegionsAndDuplicates) {
  // A plan without requests is finished by an empty list of results, and its text is the formatted
  // source.
  const auto none = prepared("<p>a</p>\n");
  auto done = finish_embedded_plan(none, {});
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done.value().text, none.formatted_source);

  const auto plan = prepared("<script>a();</script>\n<script>b();</script>\n");
  ASSERT_EQ(plan.requests.size(), 2u);
  // The two good replies from which each bad list below is made by changing one thing.
  const auto a = formatted(plan, plan.requests[0], "a();");
  const auto b = formatted(plan, plan.requests[1], "b();");
  // The number of results is compared with the number of requests, so a provider that leaves out a
  // region is noticed.
  EXPECT_EQ(finish_error(plan, {}), "embedded result count 0 does not match request count 2");
  auto other = a;
  other.plan_id = prepared("<p>b</p>\n").id;
  EXPECT_EQ(finish_error(plan, {other, b}), "embedded result belongs to a different plan");
  auto unknown = a;
  unknown.region_id = "style-body-0";
  EXPECT_EQ(finish_error(plan, {unknown, b}), "unknown embedded region ID \"style-body-0\"");
  // The count is right and both ids are known, so only the check for repeats can catch that the
  // first region has no reply.
  EXPECT_EQ(finish_error(plan, {b, b}), "duplicate embedded result for \"script-body-1\"");
  // Replies are matched by region id, so the order they arrive in does not change the finished
  // text.
  EXPECT_EQ(finish_error(plan, {a, b}), finish_error(plan, {b, a}));
}

TEST(FinishEmbeddedPlan, SplicesRepliesAtTheElementIndentation) {
  const auto plan = prepared("<div>\n<script>\nvar a=1;\n</script>\n<style>p{}</style>\n</div>\n");
  ASSERT_EQ(plan.requests.size(), 2u);
  // The replies come in reverse, with carriage returns, outer blank lines and an indentation of
  // their own. All of that is removed before the text is placed at column 4, and the blank line
  // inside the style gets the four spaces too.
  auto r = finish_embedded_plan(plan, {formatted(plan, plan.requests[1], "p {\r\n\r\n  color: red;\r\n}\r\n", "css@1"),
                                       formatted(plan, plan.requests[0], "\n    var a = 1;\n", "js@2")});
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().text,
            "<div>\n  <script>\n    var a = 1;\n  </script>\n  <style>\n    p {\n    \n      color: red;\n    }\n  "
            "</style>\n</div>\n");
  // The providers are not listed in document order: the style's comes first although the script
  // stands before it.
  EXPECT_EQ(r.value().providers, (std::vector<std::string>{"css@1", "js@2"}));
  EXPECT_EQ(embedded_replacement_text(" \n\t\n", 4, "\n"), "");
  // The replacement brings its own line break at both ends, uses the newline it is given and
  // indents the blank line too. The indentation of the end tag is not part of it.
  EXPECT_EQ(embedded_replacement_text("a\n\nb", 2, "\r\n"), "\r\n  a\r\n  \r\n  b\r\n");
}

TEST(FinishEmbeddedPlan, RefusesRepliesThatWouldMoveTheElementEnd) {
  const auto plan = prepared("<script>a();</script>\n<style>p{}</style>\n");
  ASSERT_EQ(plan.requests.size(), 2u);
  const auto& js = plan.requests[0];
  const auto& css = plan.requests[1];
  // A valid reply for the style, so that each refusal below is caused by the script's reply alone.
  const auto style_ok = formatted(plan, css, "p {\n}");
  // An HTML parser ends the script at this tag even inside a JavaScript string, and ignores case,
  // so the rest of the reply would fall out of the element.
  EXPECT_EQ(finish_error(plan, {formatted(plan, js, "a('</SCRIPT>');"), style_ok}),
            "provider output for \"script-body-0\" contains forbidden delimiter </script");
  // In HTML, a comment opener followed by a script start tag makes the next script end tag close
  // only the inner one, so the real end tag would no longer end the element.
  EXPECT_EQ(finish_error(plan, {formatted(plan, js, "a(); <!-- <script>"), style_ok}),
            "provider output for \"script-body-0\" contains forbidden delimiter <!--");
  // Two opening braces would be read as a template expression when the result is parsed again.
  EXPECT_EQ(finish_error(plan, {formatted(plan, js, "a({{ b }});"), style_ok}),
            "provider output for \"script-body-0\" contains forbidden Velto delimiter {{");
  // The string goes on over the line break, so indenting the second line would add spaces to its
  // value.
  EXPECT_EQ(finish_error(plan, {formatted(plan, js, "a('x\\\ny');"), style_ok}),
            "provider output for \"script-body-0\" contains language bytes that cannot be reframed safely");
  EXPECT_EQ(finish_error(plan, {formatted(plan, js, "#!x"), style_ok}),
            "provider output for \"script-body-0\" contains language bytes that cannot be reframed safely");
  // The closing script delimiter is no concern of a style body.
  const auto script_ok = formatted(plan, js, "a();");
  EXPECT_EQ(finish_error(plan, {script_ok, formatted(plan, css, "p::after { content: '</SCRIPT>' }")}),
            "OK <script>\n  a();\n</script>\n<style>\n  p::after { content: '</SCRIPT>' }\n</style>\n");
  // The closing bracket is not needed: the start of the end tag is refused, in any case of
  // letters.
  EXPECT_EQ(finish_error(plan, {script_ok, formatted(plan, css, "</Style")}),
            "provider output for \"style-body-1\" contains forbidden delimiter </style");
  auto failed = formatted(plan, js, "");
  failed.status = EmbeddedResultStatus::Error;
  failed.message = "boom";
  // The style's reply is listed first and is bad as well, yet the failure reported is the
  // script's. The order of the results does not decide which error is shown.
  auto r = finish_embedded_plan(plan, {formatted(plan, css, "{{"), failed});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "provider failed for \"script-body-0\": boom");
  // The range is that of the script's body in the formatted text of the plan.
  EXPECT_EQ(r.error().range, (ByteRange{js.start, js.end}));
}

TEST(FinishEmbeddedPlan, KeepsOnlyCommentOpenersThatAreClosed) {
  // The body already has a comment opener that nothing closes, and the plan still offers it. What
  // counts later is the reply.
  const auto plan = prepared("<script>\n<!--\na();\n</script>\n");
  ASSERT_EQ(plan.requests.size(), 1u);
  // The closing mark may stand in a JavaScript line comment; the opener is accepted because the
  // mark follows it.
  EXPECT_EQ(finish_error(plan, {formatted(plan, plan.requests[0], "<!--\na();\n// -->")}),
            "OK <script>\n  <!--\n  a();\n  // -->\n</script>\n");
  // Whatever the body held, a reply that leaves it open is refused.
  EXPECT_EQ(finish_error(plan, {formatted(plan, plan.requests[0], "<!--\na();")}),
            "provider output for \"script-body-0\" contains forbidden delimiter <!--");
}

TEST(FinishEmbeddedPlan, UnavailableProvidersBecomeNotices) {
  // The first script has an unsupported type, so it takes number 0 and only the other two become
  // requests, numbered 1 and 2.
  const auto plan = prepared("<script type=\"x\"></script><script>a();</script><style>p{}</style>\n");
  ASSERT_EQ(plan.requests.size(), 2u);
  std::vector<EmbeddedFormatResult> results;
  // The replies are built back to front so that the order of the notices below cannot come from
  // the order of the replies.
  for (auto it = plan.requests.rbegin(); it != plan.requests.rend(); ++it) {
    EmbeddedFormatResult r;
    r.status = EmbeddedResultStatus::Unavailable;
    r.plan_id = plan.id;
    r.region_id = it->region_id;
    r.message = "no " + it->region_id;
    results.push_back(r);
  }
  auto done = finish_embedded_plan(plan, results);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done.value().text, plan.formatted_source);
  // The notice of the plan itself is kept and comes first. The two for the missing providers
  // follow in document order, each with the message of its reply.
  ASSERT_EQ(done.value().notices.size(), 3u);
  EXPECT_EQ(done.value().notices[0].code, "velto.format.embedded-language-unsupported");
  EXPECT_EQ(done.value().notices[1].code, "velto.format.provider-unavailable");
  EXPECT_EQ(done.value().notices[1].message, "no script-body-1");
  EXPECT_EQ(done.value().notices[2].message, "no style-body-2");
  EXPECT_EQ(done.value().notices[2].language, EmbeddedLanguage::Css);
  EXPECT_TRUE(done.value().providers.empty());
}

TEST(PrepareEmbeddedPlan, BodiesInsideKeptBodiesAreHeldBack) {
  const auto plan = prepared("<pre><script>a();</script></pre>\n<script>b();</script>\n");
  // The script inside the pre is not offered but still counted, so the one after it is number 1.
  EXPECT_EQ(request_ids(plan), std::vector<std::string>{"script-body-1"});
  ASSERT_EQ(plan.notices.size(), 1u);
  EXPECT_EQ(plan.notices[0].code, "velto.format.embedded-suppressed");
  EXPECT_EQ(plan.notices[0].message, "embedded body is kept as written by an enclosing element");
  EXPECT_EQ(plan.notices[0].region_id, "script-body-0");
  EXPECT_EQ(plan.notices[0].language, EmbeddedLanguage::JavaScript);
  // A directive that protects it too is the first reason.
  const auto off = prepared("{# fmt: off #}\n<pre><script>a();</script></pre>\n{# fmt: on #}\n");
  // The enclosing pre alone would hold this body back too. Only one notice is given, with the
  // directive as its reason.
  EXPECT_EQ(notice_lines(off), std::vector<std::string>{"velto.format.embedded-suppressed script-body-0"});
  EXPECT_EQ(off.notices[0].message, "embedded body is protected by a formatter directive");
}

TEST(FinishEmbeddedPlan, WhatASpliceMovesIsLaidOutAgain) {
  // The end tag moves left, and the expression after it with its lines.
  const auto plan = prepared("<script>a();</script>{{ f(\n a) }}\n");
  ASSERT_EQ(plan.requests.size(), 1u);
  // The expression opens at column 21, after 8 + 4 + 9 characters of script, so its end mark is
  // indented by 21 and its content by 23.
  EXPECT_EQ(plan.formatted_source, "<script>a();</script>{{\n                       f(a)\n                     }}\n");
  // After the splice the end tag starts its own line and the expression opens at column 9. Its
  // lines move to 9 and 11; splicing the body alone would have left them at 21 and 23.
  EXPECT_EQ(finish_error(plan, {formatted(plan, plan.requests[0], "a();")}),
            "OK <script>\n  a();\n</script>{{\n           f(a)\n         }}\n");
}

}  // namespace
}  // namespace velto::template_formatter
