/*
 * Joins lists from the locale's own pattern data and proves the result against the locale library
 * before relying on it. `build` cuts four patterns into their literal parts, marks the connectors
 * that change with the next word, and compares a set of sample lists with the library's output; a
 * single difference yields no joiner. `join` then lays out views of pattern parts and items in
 * reading order, and declines when the connector cannot be decided here. The connector tests are
 * shared by both steps, so a change to them is checked by the samples at build time.
 */
#include "i18n/value_format/list_patterns.h"

#include <unicode/resbund.h>

#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstring>
#include <optional>

#include "i18n/locale/locale_data.h"

namespace velto::i18n::value_format {

namespace {

// "before{0}between{1}after"; nullopt for any other shape (arguments the
// other way round, quoting, more braces), which the library then keeps.
template <class Pattern>
std::optional<Pattern> split_pattern(const icu::UnicodeString& text) {
  const int32_t first = text.indexOf(u"{0}");
  const int32_t second = text.indexOf(u"{1}");
  // For "{0} and {1}" the positions are 0 and 8, giving an empty `before`, " and " as `between`
  // and an empty `after`. A missing "{1}" is -1 and so fails the second test, as does "{1}"
  // standing ahead of "{0}".
  if (first < 0 || second < first + 3) return std::nullopt;
  if (text.indexOf(u'\'') >= 0) return std::nullopt;
  Pattern out;
  icu::UnicodeString(text, 0, first).toUTF8String(out.before);
  icu::UnicodeString(text, first + 3, second - first - 3).toUTF8String(out.between);
  icu::UnicodeString(text, second + 3).toUTF8String(out.after);
  for (const std::string* part : {&out.before, &out.between, &out.after}) {
    // A brace left in a literal part means a further or repeated argument, which the three parts
    // cannot express.
    if (part->find_first_of("{}") != std::string::npos) return std::nullopt;
  }
  return out;
}

// Gives an empty text when the library fails. The samples are never empty, so such a failure
// counts as a difference in `build`.
std::string library_join(const icu::ListFormatter& library, std::span<const std::string_view> items) {
  std::vector<icu::UnicodeString> texts;
  for (const auto item : items) {
    texts.push_back(icu::UnicodeString::fromUTF8(icu::StringPiece(item.data(), static_cast<int32_t>(item.size()))));
  }
  icu::UnicodeString joined;
  UErrorCode status = U_ZERO_ERROR;
  library.format(texts.data(), static_cast<int32_t>(texts.size()), joined, status);
  std::string out;
  if (U_SUCCESS(status)) joined.toUTF8String(out);
  return out;
}

}  // namespace

std::unique_ptr<ListJoiner> ListJoiner::build(const icu::Locale& locale, const char* style,
                                              const icu::ListFormatter& library) {
  // The base name leaves out the locale's keywords, so the data is opened by language, script,
  // region and variants alone.
  const locale::Bundle data = locale::open_locale_data(icu::Locale(locale.getBaseName()).getName());
  if (data == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle bundle(data.get(), status);
  if (U_FAILURE(status)) return nullptr;
  // Both lookups share one status: if the first fails, the second does nothing and the check below
  // catches either.
  icu::ResourceBundle styled = bundle.getWithFallback("listPattern", status).getWithFallback(style, status);
  if (U_FAILURE(status)) return nullptr;
  auto read = [&](const char* key) -> std::optional<Pattern> {
    UErrorCode s = U_ZERO_ERROR;
    const icu::UnicodeString text = styled.getWithFallback(key, s).getString(s);
    if (U_FAILURE(s)) return std::nullopt;
    return split_pattern<Pattern>(text);
  };
  auto pair = read("2");
  auto start = read("start");
  auto middle = read("middle");
  auto end = read("end");
  if (!pair || !start || !middle || !end) return nullptr;
  const std::string_view language = locale.getLanguage();
  // Just the pair and end patterns place a connector before the last item; start and middle keep
  // `Rule::none`. The whole pattern must match, so a Spanish pattern worded differently, such as
  // "{0}, y {1}", gets no rule, and the samples below show whether the library agrees.
  for (Pattern* p : {&*pair, &*end}) {
    const std::string whole = p->before + "{0}" + p->between + "{1}" + p->after;
    if (language == "es" && whole == "{0} y {1}") {
      p->rule = Rule::spanish_e;
      p->other_between = " e ";
    } else if (language == "es" && whole == "{0} o {1}") {
      p->rule = Rule::spanish_u;
      p->other_between = " u ";
    } else if ((language == "he" || language == "iw") && whole == "{0} \u05D5{1}") {
      p->rule = Rule::hebrew_dash;
      p->other_between = " \u05D5-";
    }
  }

  std::unique_ptr<ListJoiner> out(new ListJoiner());
  out->pair_ = std::move(*pair);
  out->start_ = std::move(*start);
  out->middle_ = std::move(*middle);
  out->end_ = std::move(*end);

  // Lists of one to six items, then pairs and triples ending in words that
  // each connector form reacts to.
  std::vector<std::string_view> probe = {"\xEE\x80\x80", "\xEE\x80\x81", "\xEE\x80\x82",
                                         "\xEE\x80\x83", "\xEE\x80\x84", "\xEE\x80\x85"};
  std::vector<std::vector<std::string_view>> lists;
  // The sample items are private-use characters, so they are not mistaken for words that trigger a
  // connector. Six items pass through the middle pattern three times, which exercises its nesting.
  for (std::size_t n = 1; n <= probe.size(); ++n) lists.emplace_back(probe.begin(), probe.begin() + n);
  for (const std::string_view word :
       {"Ian", "hielo", "hiena", "Oscar", "hora", "8", "11", "11 x", "110", "a", "\u05D0", "\uFB20", "1"}) {
    // The two-item list tests the word against the pair pattern, the three-item list against the
    // end pattern.
    lists.push_back({probe[0], word});
    lists.push_back({probe[0], probe[1], word});
  }
  for (const auto& items : lists) {
    std::string ours;
    // A list that `join` declines is left to the library in use as well, so it is no reason to
    // reject the joiner.
    if (!out->join(items, ours)) continue;
    if (ours != library_join(library, items)) return nullptr;
  }
  return out;
}

namespace {

// The first code point of a UTF-8 text; U+FFFD for a broken sequence.
UChar32 first_code_point(std::string_view text) {
  // The text must not be empty: the macro reads the first byte without comparing the position with
  // the length. `between` turns empty items away beforehand.
  int32_t at = 0;
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(text.data(), at, static_cast<int32_t>(text.size()), c);
  return c;
}

// Needs a non-empty word. "Ian" and "hielo" show the two sides: the first is true, while the
// second is false because "hi" followed by "a" or "e" does not count. A bare "hi" is true.
bool starts_with_i_sound(std::string_view w) {
  if (w[0] == 'i' || w[0] == 'I') return true;
  return w.size() > 1 && (w[0] == 'h' || w[0] == 'H') && (w[1] == 'i' || w[1] == 'I') &&
         (w.size() == 2 || !(w[2] == 'a' || w[2] == 'A' || w[2] == 'e' || w[2] == 'E'));
}

// Needs a non-empty word. Digits are judged by how they are read: a leading 8 counts whatever
// follows, but 11 counts just when it stands alone or before a space, so "11 x" is true and "110"
// is false.
bool starts_with_o_sound(std::string_view w) {
  if (w[0] == 'o' || w[0] == 'O' || w[0] == '8') return true;
  if (w.size() > 1 && (w[0] == 'h' || w[0] == 'H') && (w[1] == 'o' || w[1] == 'O')) return true;
  return w.size() >= 2 && w[0] == '1' && w[1] == '1' && (w.size() == 2 || w[2] == ' ');
}

}  // namespace

const std::string* ListJoiner::between(const Pattern& pattern, std::string_view next) {
  // Tested ahead of the empty check, so a pattern without a rule accepts empty items; a pattern
  // with one has no first letter to judge and declines.
  if (pattern.rule == Rule::none) return &pattern.between;
  if (next.empty()) return nullptr;
  bool other = false;
  switch (pattern.rule) {
    case Rule::none: break;
    case Rule::spanish_e: other = starts_with_i_sound(next); break;
    case Rule::spanish_u: other = starts_with_o_sound(next); break;
    case Rule::hebrew_dash: {
      UErrorCode status = U_ZERO_ERROR;
      other = uscript_getScript(first_code_point(next), &status) != USCRIPT_HEBREW;
      if (U_FAILURE(status)) return nullptr;
      break;
    }
  }
  return other ? &pattern.other_between : &pattern.between;
}

bool ListJoiner::join(std::span<const std::string_view> items, TextPieces& out) const {
  const std::size_t n = items.size();
  if (n == 0) return true;
  if (n == 1) {
    out.add(items[0]);
    return true;
  }
  if (n == 2) {
    const std::string* connector = between(pair_, items[1]);
    if (connector == nullptr) return false;
    out.add(pair_.before);
    out.add(items[0]);
    out.add(*connector);
    out.add(items[1]);
    out.add(pair_.after);
    return true;
  }
  // Worked out before the first `add`, because a refusal must leave `out` untouched.
  const std::string* last_connector = between(end_, items[n - 1]);
  if (last_connector == nullptr) return false;
  // end(middle(...middle(start(a, b), c)..., y), z): the befores nest in front.
  out.add(end_.before);
  // Runs n - 3 times, as does the loop over the middle items below, so each opening part has its
  // closing one. With five items both run twice; with three, neither runs.
  for (std::size_t i = 3; i < n; ++i) out.add(middle_.before);
  out.add(start_.before);
  out.add(items[0]);
  out.add(start_.between);
  out.add(items[1]);
  out.add(start_.after);
  for (std::size_t i = 2; i + 1 < n; ++i) {
    // The middle pattern carries no rule, so its connector is taken directly without asking
    // `between`.
    out.add(middle_.between);
    out.add(items[i]);
    out.add(middle_.after);
  }
  out.add(*last_connector);
  out.add(items[n - 1]);
  out.add(end_.after);
  return true;
}

bool ListJoiner::join(std::span<const std::string_view> items, std::string& out) const {
  // The pieces are views into the patterns and the caller's items, so they are copied out before
  // this call ends. The text is appended to what `out` already holds, and a refusal adds nothing.
  TextPieces pieces;
  if (!join(items, pieces)) return false;
  for (const auto piece : pieces.view()) out.append(piece);
  return true;
}

}  // namespace velto::i18n::value_format
