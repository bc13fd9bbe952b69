// Joined lists read while other threads format lists: the pieces view kept
// patterns, which must stay alive until the caller has read them however
// many other lists are formatted meanwhile (a full cache of kept patterns
// is emptied at once). The sanitizer build reports a piece read after its
// pattern went.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "i18n/value_format/list_values.h"

namespace velto::i18n::value_format {
namespace {

// More than a cache keeps, so that formatting them all empties one.
const std::vector<std::string> kLocales = {
    "af", "am",  "ar", "as", "az", "be", "bg", "bn", "bs", "ca", "cs", "cy", "da", "de", "el", "es", "et", "eu", "fa",
    "fi", "fil", "fr", "ga", "gl", "gu", "he", "hi", "hr", "hu", "hy", "id", "is", "it", "ja", "ka", "kk", "km", "kn",
    "ko", "ky",  "lo", "lt", "lv", "mk", "ml", "mn", "mr", "ms", "my", "nb", "ne", "nl", "or", "pa", "pl", "ps", "pt",
    "ro", "ru",  "si", "sk", "sl", "sq", "sr", "sv", "sw", "ta", "te", "th", "tr", "uk", "ur", "uz", "vi", "zh", "zu"};

const std::vector<std::string_view> kItems = {"Ana", "Ian", "Udo"};

const ProfileMap<ListProfile>& profiles() {
  static const ProfileMap<ListProfile> map = [] {
    ProfileMap<ListProfile> out;
    out.insert_or_assign("and", ListProfile{ListKind::And, ListLength::Wide});
    return out;
  }();
  return map;
}

std::string joined(const ListText& list) {
  if (list.pieces.size() == 0) return list.text;
  std::string out;
  for (const auto piece : list.pieces.view()) out.append(piece);
  return out;
}

std::string whole(const std::string& locale) {
  auto r = format_list_with_profile(profiles(), locale, "and", kItems);
  return r ? r.value() : "error: " + r.error().message;
}

TEST(ListPiecesAcrossThreads, StayValidWhileAnotherThreadFillsTheCache) {
  ListText held;
  ASSERT_FALSE(format_list_into(profiles(), "en", "and", kItems, held));
  ASSERT_GT(held.pieces.size(), 0u);  // joined by our patterns, not the library's text
  const std::string expected = "Ana, Ian, and Udo";
  std::thread other([] {
    for (const auto& locale : kLocales) whole(locale);
  });
  other.join();
  EXPECT_EQ(joined(held), expected);
}

TEST(ListPiecesAcrossThreads, ManyThreadsEachGetTheirOwnLists) {
  std::vector<std::string> expected;
  for (const auto& locale : kLocales) expected.push_back(whole(locale));
  constexpr int kThreads = 16;
  constexpr int kRounds = 3;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kLocales.size(); ++i) {
          const std::size_t at = (i + static_cast<std::size_t>(t) * 5) % kLocales.size();
          ListText list;
          if (format_list_into(profiles(), kLocales[at], "and", kItems, list)) {
            got[t].push_back(kLocales[at] + ": error");
          } else if (joined(list) != expected[at]) {
            got[t].push_back(kLocales[at] + ": " + joined(list));
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], std::vector<std::string>{}) << "thread " << t;
}

}  // namespace
}  // namespace velto::i18n::value_format
