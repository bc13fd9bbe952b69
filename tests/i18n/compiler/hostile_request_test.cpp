// Requests built to hurt: long fallback chains, many catalogs, many
// findings. Each gets a result or a clear error, in linear time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "i18n/compiler/fallbacks.h"
#include "i18n/compiler/line_index.h"

namespace velto::i18n {
namespace {

using namespace testing;

// Distinct canonical locale ids: "en-" and a five-letter variant.
std::string nth_locale(std::size_t n) {
  std::string variant(5, 'a');
  for (std::size_t i = 5; i-- > 0; n /= 26) variant[i] = static_cast<char>('a' + n % 26);
  return "en-" + variant;
}

constexpr std::size_t kLong = 100000;

TEST(HostileRequest, FallbackChainOfAHundredThousandLocales) {
  CompileRequest r = request({}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", "hello = Hi\n")});
  for (std::size_t i = 0; i < kLong; ++i) r.active_locales.push_back(nth_locale(i));
  for (std::size_t i = 0; i + 1 < kLong; ++i) r.fallbacks[nth_locale(i)] = {nth_locale(i + 1)};
  CompilerCache cache;
  auto result = compile_checked(cache, r);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().manifest.size(), kLong);

  // Closing the chain into a ring is a cycle through the smallest key.
  r.fallbacks[nth_locale(kLong - 1)] = {nth_locale(0)};
  const I18nError error = compile_error(r);
  EXPECT_EQ(error.code, "I18N_FALLBACK_CYCLE");
  EXPECT_EQ(error.message, "fallback graph contains a cycle through " + nth_locale(0));

  std::vector<std::string> chain{nth_locale(0)};
  expand_fallbacks(r.fallbacks, nth_locale(0), chain);
  EXPECT_EQ(chain.size(), kLong);
  EXPECT_EQ(chain.back(), nth_locale(kLong - 1));
}

TEST(HostileRequest, OneChainListingEveryLocale) {
  CompileRequest r = request({}, {package("app", "en")}, {});
  for (std::size_t i = 0; i < kLong; ++i) r.active_locales.push_back(nth_locale(i));
  std::vector<std::string>& chain = r.fallbacks[nth_locale(0)];
  for (std::size_t i = 1; i < kLong; ++i) chain.push_back(nth_locale(i));
  CompilerCache cache;
  ASSERT_TRUE(compile_checked(cache, r).ok());
  chain.push_back(nth_locale(kLong / 2));
  const I18nError error = compile_error(r);
  EXPECT_EQ(error.code, "I18N_FALLBACK_DUPLICATE");
  EXPECT_EQ(error.message, "fallback " + nth_locale(kLong / 2) + " is repeated for " + nth_locale(0));
}

// About 1 MB of catalog text, with an undeclared variable in every
// message: one warning each, located through one line index per catalog.
TEST(HostileRequest, AMegabyteOfCatalogs) {
  CompileRequest r = request({"en", "de"}, {package("app", "en")}, {});
  r.fallbacks = {{"de", {"en"}}};
  std::size_t total = 0, messages = 0;
  for (int c = 0; c < 20; ++c) {
    std::string source;
    for (int m = 0; source.size() < 50000; ++m, ++messages) {
      source += "m" + std::to_string(c) + "-" + std::to_string(m) + " = Some text { $value } and more text here\n";
    }
    total += source.size();
    r.catalogs.push_back(catalog("app/en" + std::to_string(c) + ".ftl", "app", "en", std::move(source), "base", c));
  }
  ASSERT_GE(total, 1000000u);
  CompilerCache cache;
  auto first = compile_checked(cache, r);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value().stats.parsed_catalogs, 20u);
  const std::vector<CompilerDiagnostic>& found = first.value().diagnostics;
  ASSERT_EQ(found.size(), messages);
  for (const CompilerDiagnostic* d : {&found.front(), &found[found.size() / 2], &found.back()}) {
    const auto& catalogs = r.catalogs;
    const auto source =
        std::find_if(catalogs.begin(), catalogs.end(), [&](const CatalogSpec& c) { return c.path == d->path; });
    ASSERT_NE(source, catalogs.end());
    EXPECT_EQ((LineColumn{d->line, d->column}), line_column_at(source->source, d->start));
  }
  auto second = compile_checked(cache, r);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().stats.reused_catalogs, 20u);
  EXPECT_EQ(second.value().revision, first.value().revision);
}

TEST(LineIndex, AgreesWithTheSingleOffsetRule) {
  std::string text = "ab\n\xc3\xa9x\r\n\n";
  text += std::string(600, 'y') + "\xe2\x80\xa8" + std::string(300, 'z') + "\nlast";
  // Ascending, descending and jumping between lines: the index keeps the
  // line it answered last as a hint, which must never change an answer.
  std::vector<std::uint64_t> ascending;
  for (std::uint64_t offset = 0; offset <= text.size() + 2; ++offset) {
    if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
    ascending.push_back(offset);
  }
  std::vector<std::uint64_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<std::uint64_t> jumping;
  for (std::size_t i = 0; i < ascending.size(); ++i) jumping.push_back(ascending[(i * 37) % ascending.size()]);
  for (const auto* order : {&ascending, &descending, &jumping}) {
    const LineIndex index(text);
    for (const std::uint64_t offset : *order) EXPECT_EQ(index.at(offset), line_column_at(text, offset)) << offset;
  }
  EXPECT_EQ(LineIndex("").at(0), (LineColumn{1, 1}));
  EXPECT_EQ(LineIndex(std::string(256, 'a')).at(256), (LineColumn{1, 257}));
}

}  // namespace
}  // namespace velto::i18n
