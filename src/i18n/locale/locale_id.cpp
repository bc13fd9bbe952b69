/*
 * Parses a locale identifier in one left-to-right pass and writes one back in canonical order. A
 * single Subtags cursor is shared by the parse helpers: each consumes the subtags it recognizes
 * and leaves the cursor on the first it does not, which the caller then judges. Subtags are told
 * apart purely by length and character class, never against a registry. Parsing normalizes case,
 * sorts and rejects duplicates, and the writer relies on that: it emits lists as stored and only
 * merges the extensions into singleton order.
 */
#include "i18n/locale/locale_id.h"

#include <algorithm>

#include "text/ascii.h"

namespace velto::i18n::locale {

namespace {

bool is_alnum(char c) { return ascii::is_letter(c) || ascii::is_digit(c); }

bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
bool alpha_len(std::string_view s, std::size_t lo, std::size_t hi) {
  return s.size() >= lo && s.size() <= hi && all_of(s, ascii::is_letter);
}
bool alnum_len(std::string_view s, std::size_t lo, std::size_t hi) {
  return s.size() >= lo && s.size() <= hi && all_of(s, is_alnum);
}

// Four letters are left out because that shape is a script: "latn" alone is no language.
bool is_language(std::string_view s) { return alpha_len(s, 2, 3) || alpha_len(s, 5, 8); }
bool is_script(std::string_view s) { return alpha_len(s, 4, 4); }
bool is_region(std::string_view s) { return alpha_len(s, 2, 2) || (s.size() == 3 && all_of(s, ascii::is_digit)); }
// A four-character variant must start with a digit, as "1996" does, which keeps it distinct from a
// script.
bool is_variant(std::string_view s) {
  return alnum_len(s, 5, 8) || (s.size() == 4 && ascii::is_digit(s[0]) && all_of(s, is_alnum));
}
// The second character separates the two key kinds: a letter here ("ca"), a digit for transform
// keys ("k0"). Both are two characters long and type subtags at least three, so a key always ends
// the value before it.
bool is_unicode_key(std::string_view s) { return s.size() == 2 && is_alnum(s[0]) && ascii::is_letter(s[1]); }
bool is_transform_key(std::string_view s) { return s.size() == 2 && ascii::is_letter(s[0]) && ascii::is_digit(s[1]); }
bool is_type_subtag(std::string_view s) { return alnum_len(s, 3, 8); }

// Walks the subtags of a text separated by "-"; an empty subtag (from a
// leading, trailing or doubled "-") is reported as such.
class Subtags {
 public:
  explicit Subtags(std::string_view text) : text_(text) { advance(); }

  bool done() const { return done_; }
  std::string_view current() const { return current_; }
  void next() { advance(); }

 private:
  void advance() {
    // Strictly greater, so that a trailing "-" yields one empty subtag. In "en-" the first step
    // takes "en" and sets pos_ to 3, the size; the next takes "" and sets it to 4; only then is
    // the walk done. Empty text likewise gives one empty subtag, which no subtag test accepts.
    if (pos_ > text_.size()) {
      done_ = true;
      current_ = {};
      return;
    }
    const auto dash = text_.find('-', pos_);
    const auto end = dash == std::string_view::npos ? text_.size() : dash;
    current_ = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
  }

  // Both views point into the caller's text, which must outlive the walk.
  std::string_view text_;
  std::string_view current_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

bool sort_unique_variants(std::vector<std::string>& variants) {
  std::sort(variants.begin(), variants.end());
  return std::adjacent_find(variants.begin(), variants.end()) == variants.end();
}

// Returns false on a repeated key. Sorting first puts equal keys side by side, so comparing
// neighbours is enough.
bool sort_unique_keys(std::vector<KeyValue>& items) {
  std::stable_sort(items.begin(), items.end(), [](const KeyValue& a, const KeyValue& b) { return a.key < b.key; });
  return std::adjacent_find(items.begin(), items.end(),
                            [](const KeyValue& a, const KeyValue& b) { return a.key == b.key; }) == items.end();
}

// Script, region and variants after a language subtag. Stops at the first
// subtag that is none of them.
bool parse_language_rest(Subtags& tags, LanguageId& id) {
  // The order is fixed and script and region are each taken at most once. In "en-US-Latn" the
  // region is consumed, "Latn" fits no later test and stays current, and parse_locale_id rejects
  // it.
  if (!tags.done() && is_script(tags.current())) {
    const auto s = tags.current();
    id.script = ascii::to_lower(s);
    id.script[0] = ascii::to_upper(id.script[0]);
    tags.next();
  }
  if (!tags.done() && is_region(tags.current())) {
    id.region = std::string(tags.current());
    for (char& c : id.region) c = ascii::to_upper(c);
    tags.next();
  }
  while (!tags.done() && is_variant(tags.current())) {
    id.variants.push_back(ascii::to_lower(tags.current()));
    tags.next();
  }
  return sort_unique_variants(id.variants);
}

// Values of a key: the subtags of 3 to 8 characters that follow it.
std::string read_type(Subtags& tags) {
  std::string value;
  while (!tags.done() && is_type_subtag(tags.current())) {
    if (!value.empty()) value += '-';
    value += ascii::to_lower(tags.current());
    tags.next();
  }
  return value;
}

bool parse_unicode(Subtags& tags, UnicodeExtension& ext) {
  // Attributes can only precede the first key; after a key, subtags of the same shape are read as
  // its value.
  while (!tags.done() && is_type_subtag(tags.current())) {
    ext.attributes.push_back(ascii::to_lower(tags.current()));
    tags.next();
  }
  while (!tags.done() && is_unicode_key(tags.current())) {
    KeyValue kv{ascii::to_lower(tags.current()), {}};
    tags.next();
    kv.value = read_type(tags);
    if (kv.value == "true") kv.value.clear();  // "true" is implied by the bare key
    ext.keywords.push_back(std::move(kv));
  }
  // A bare "-u" with nothing usable after it is an error, not an empty extension.
  if (ext.attributes.empty() && ext.keywords.empty()) return false;
  std::sort(ext.attributes.begin(), ext.attributes.end());
  if (std::adjacent_find(ext.attributes.begin(), ext.attributes.end()) != ext.attributes.end()) {
    return false;
  }
  return sort_unique_keys(ext.keywords);
}

bool parse_transform(Subtags& tags, TransformExtension& ext) {
  // The language is optional. A field key such as "k0" contains a digit, so it can be mistaken
  // neither for a language here nor for a region after one.
  if (!tags.done() && is_language(tags.current())) {
    LanguageId tlang;
    tlang.language = ascii::to_lower(tags.current());
    tags.next();
    if (!parse_language_rest(tags, tlang)) return false;
    ext.tlang = std::move(tlang);
  }
  while (!tags.done() && is_transform_key(tags.current())) {
    KeyValue kv{ascii::to_lower(tags.current()), {}};
    tags.next();
    kv.value = read_type(tags);
    // Unlike a -u- keyword, a transform field must have a value.
    if (kv.value.empty()) return false;
    ext.fields.push_back(std::move(kv));
  }
  if (!ext.tlang && ext.fields.empty()) return false;
  return sort_unique_keys(ext.fields);
}

bool parse_other(Subtags& tags, std::string& value) {
  // The minimum of 2 lets a single character end this extension and start the next one.
  while (!tags.done() && alnum_len(tags.current(), 2, 8)) {
    if (!value.empty()) value += '-';
    value += ascii::to_lower(tags.current());
    tags.next();
  }
  return !value.empty();
}

bool parse_private(Subtags& tags, std::string& value) {
  // Runs to the end of the text: single characters are allowed, so in "x-a-u" both "a" and "u" are
  // private content and no extension can follow.
  while (!tags.done()) {
    if (!alnum_len(tags.current(), 1, 8)) return false;
    if (!value.empty()) value += '-';
    value += ascii::to_lower(tags.current());
    tags.next();
  }
  return !value.empty();
}

}  // namespace

std::string_view describe(LocaleParseError error) {
  switch (error) {
    case LocaleParseError::invalid_language: return "The given language subtag is invalid";
    case LocaleParseError::invalid_subtag: return "Invalid subtag";
    case LocaleParseError::invalid_extension: return "Invalid extension";
    case LocaleParseError::duplicated_extension: return "Duplicated extension";
  }
  return "Invalid subtag";
}

// An empty value means the keyword is present as "true", while nullopt means it is absent. The key
// must be lower case, as stored. The returned view points into this object and is valid only while
// its keywords are unchanged.
std::optional<std::string_view> LocaleId::keyword(std::string_view key) const {
  if (!unicode) return std::nullopt;
  for (const auto& kv : unicode->keywords) {
    if (kv.key == key) return std::string_view(kv.value);
  }
  return std::nullopt;
}

LocaleParseResult parse_locale_id(std::string_view text) {
  auto fail = [](LocaleParseError e) { return LocaleParseResult{std::nullopt, e}; };
  Subtags tags(text);
  LocaleId out;
  if (tags.done() || !is_language(tags.current())) return fail(LocaleParseError::invalid_language);
  out.id.language = ascii::to_lower(tags.current());
  tags.next();
  if (!parse_language_rest(tags, out.id)) return fail(LocaleParseError::invalid_subtag);

  std::string seen;  // singletons met so far
  while (!tags.done()) {
    const auto tag = tags.current();
    if (tag.size() != 1 || !is_alnum(tag[0])) {
      // Past the first extension every subtag belongs to one.
      return fail(seen.empty() ? LocaleParseError::invalid_subtag : LocaleParseError::invalid_extension);
    }
    // Lowered before the duplicate check, so "-u-" and "-U-" count as the same extension.
    const char singleton = ascii::to_lower(tag[0]);
    if (seen.find(singleton) != std::string::npos) return fail(LocaleParseError::duplicated_extension);
    seen += singleton;
    tags.next();
    bool ok = false;
    switch (singleton) {
      case 'u': ok = parse_unicode(tags, out.unicode.emplace()); break;
      case 't': ok = parse_transform(tags, out.transform.emplace()); break;
      case 'x': ok = parse_private(tags, out.private_use); break;
      // The new entry is filled in place through the reference emplace_back returns; on failure
      // the whole result is dropped with it.
      default: ok = parse_other(tags, out.others.emplace_back(OtherExtension{singleton, {}}).value); break;
    }
    if (!ok) return fail(LocaleParseError::invalid_extension);
  }
  // Singletons are unique by now, so this order is fully determined.
  std::sort(out.others.begin(), out.others.end(),
            [](const OtherExtension& a, const OtherExtension& b) { return a.singleton < b.singleton; });
  // The error value is only a filler here; callers must test locale first.
  return LocaleParseResult{std::move(out), LocaleParseError::invalid_language};
}

void append_language_id(std::string& out, const LanguageId& id) {
  out += id.language;
  if (!id.script.empty()) {
    out += '-';
    out += id.script;
  }
  if (!id.region.empty()) {
    out += '-';
    out += id.region;
  }
  for (const auto& v : id.variants) {
    out += '-';
    out += v;
  }
}

namespace {

void append_key_values(std::string& out, const std::vector<KeyValue>& items) {
  for (const auto& kv : items) {
    out += '-';
    out += kv.key;
    if (!kv.value.empty()) {
      out += '-';
      out += kv.value;
    }
  }
}

}  // namespace

std::string write_locale_id(const LocaleId& locale) {
  std::string out;
  append_language_id(out, locale.id);
  // Extensions in order of their singletons; x always last.
  auto others = locale.others.begin();
  // Writes the pending other extensions whose singleton sorts below the limit and keeps its
  // position between calls. With a, v and z stored next to t and u, the calls give a, t, u, v, z.
  // Digits sort before letters in ASCII, so they come first.
  auto flush_others_before = [&](char limit) {
    for (; others != locale.others.end() && others->singleton < limit; ++others) {
      out += '-';
      out += others->singleton;
      out += '-';
      out += others->value;
    }
  };
  flush_others_before('t');
  if (locale.transform) {
    out += "-t";
    if (locale.transform->tlang) {
      out += '-';
      std::string tlang;
      append_language_id(tlang, *locale.transform->tlang);
      // Inside -t- the language is written in lower case throughout, although it is stored with a
      // title-case script and upper-case region: "en-Latn-US" becomes "en-latn-us".
      for (char& c : tlang) c = ascii::to_lower(c);
      out += tlang;
    }
    append_key_values(out, locale.transform->fields);
  }
  flush_others_before('u');
  if (locale.unicode) {
    out += "-u";
    for (const auto& a : locale.unicode->attributes) {
      out += '-';
      out += a;
    }
    append_key_values(out, locale.unicode->keywords);
  }
  flush_others_before('\x7f');  // y and z too: private use always comes last
  if (!locale.private_use.empty()) {
    out += "-x-";
    out += locale.private_use;
  }
  return out;
}

}  // namespace velto::i18n::locale
