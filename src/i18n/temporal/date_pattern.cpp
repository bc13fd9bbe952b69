/*
 * Rewrites date and time patterns by cutting them into tokens, editing the tokens and joining them
 * again. A token is either a run of one pattern letter or a stretch of literal text, and its raw
 * form keeps the quotes, so an unedited list joins back to the same pattern. Removing zones and
 * swapping hour letters of the same kind edit the tokens directly. When fields have to appear or
 * move, a skeleton goes to the pattern generator, and its answer is tokenized and corrected. If
 * the generator fails, the input pattern comes back and status tells why.
 */
#include "i18n/temporal/date_pattern.h"

#include <vector>

namespace velto::i18n::temporal {

namespace {

// raw is what join writes, so an edit of letter or count must also renew raw. Literal tokens leave
// letter and count at 0.
struct Token {
  bool field = false;
  char16_t letter = 0;
  int count = 0;
  icu::UnicodeString raw;  // as written, quotes included
};

icu::UnicodeString repeated(char16_t c, int count) {
  icu::UnicodeString out;
  for (int i = 0; i < count; ++i) out.append(c);
  return out;
}

bool is_pattern_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::vector<Token> tokenize(const icu::UnicodeString& pattern) {
  std::vector<Token> out;
  const int32_t n = pattern.length();
  int32_t i = 0;
  // Gives the literal token to extend, opening one if the last token is a field, so literals never
  // stand side by side in the result. The reference is good until the next push_back.
  auto literal = [&]() -> Token& {
    if (out.empty() || out.back().field) out.push_back(Token{});
    return out.back();
  };
  while (i < n) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      // A quoted run, or '' for one quote; an unclosed quote runs to the end.
      int32_t j = i + 1;
      if (j < n && pattern[j] == u'\'') {
        literal().raw.append(pattern, i, 2);
        i += 2;
        continue;
      }
      while (j < n) {
        if (pattern[j] == u'\'') {
          // A doubled quote inside the run is an escaped quote and does not close it: 'o''clock'
          // is one run.
          if (j + 1 < n && pattern[j + 1] == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      const int32_t end = j < n ? j + 1 : n;
      literal().raw.append(pattern, i, end - i);
      i = end;
    } else if (is_pattern_letter(c)) {
      int32_t j = i;
      while (j < n && pattern[j] == c) ++j;
      Token t;
      t.field = true;
      t.letter = c;
      t.count = j - i;
      t.raw.setTo(pattern, i, j - i);
      out.push_back(std::move(t));
      i = j;
    } else {
      literal().raw.append(c);
      ++i;
    }
  }
  return out;
}

icu::UnicodeString join(const std::vector<Token>& tokens) {
  icu::UnicodeString out;
  for (const auto& t : tokens) out.append(t.raw);
  return out;
}

bool is_zone_letter(char16_t c) {
  return c == u'z' || c == u'Z' || c == u'O' || c == u'v' || c == u'V' || c == u'X' || c == u'x';
}

bool is_hour_letter(char16_t c) { return c == u'h' || c == u'H' || c == u'k' || c == u'K'; }

bool is_day_period_letter(char16_t c) { return c == u'a' || c == u'b' || c == u'B'; }

// Spaces and bidi marks that only separate a field from its neighbour.
bool is_separator_space(char16_t c) {
  return c == u' ' || c == 0x00A0 || c == 0x202F || c == 0x2009 || c == 0x200E || c == 0x200F || c == 0x061C;
}

// An empty literal counts as blank too.
bool is_blank(const icu::UnicodeString& raw) {
  for (int32_t i = 0; i < raw.length(); ++i) {
    if (!is_separator_space(raw[i])) return false;
  }
  return true;
}

// A zone written in brackets ("(z)", "[z]" in zh-Hant, full-width forms)
// leaves its brackets behind: they go with it, with any blank between them.
void drop_empty_brackets(icu::UnicodeString& raw) {
  static constexpr char16_t kPairs[][2] = {{u'(', u')'}, {u'[', u']'}, {0xFF08, 0xFF09}, {0xFF3B, 0xFF3D}};
  for (int32_t i = 0; i < raw.length(); ++i) {
    for (const auto& pair : kPairs) {
      if (raw[i] != pair[0]) continue;
      int32_t j = i + 1;
      while (j < raw.length() && is_separator_space(raw[j])) ++j;
      if (j < raw.length() && raw[j] == pair[1]) {
        raw.remove(i, j + 1 - i);
        // The loop's ++i restarts the scan at 0. "(())" loses its inner pair first, and the second
        // pass removes the outer one.
        i = -1;  // the removal may close another pair around it
      }
      break;
    }
  }
}

// The comma that joined a zone at the end ("h:mm:ss a, z" in Albanian) goes
// with it; spaces at the edges always go.
bool is_edge_separator(char16_t c) { return is_separator_space(c) || c == u',' || c == 0x060C; }

// An edge that is a field is left alone, and a literal trimmed to nothing is removed. If one
// literal is the whole list, both halves work on it.
void trim_edges(std::vector<Token>& tokens, bool (*drop)(char16_t) = is_separator_space) {
  if (!tokens.empty() && !tokens.front().field) {
    auto& raw = tokens.front().raw;
    int32_t k = 0;
    while (k < raw.length() && drop(raw[k])) ++k;
    raw.remove(0, k);
    if (raw.isEmpty()) tokens.erase(tokens.begin());
  }
  if (!tokens.empty() && !tokens.back().field) {
    auto& raw = tokens.back().raw;
    int32_t k = raw.length();
    while (k > 0 && drop(raw[k - 1])) --k;
    raw.truncate(k);
    if (raw.isEmpty()) tokens.pop_back();
  }
}

icu::UnicodeString skeleton_of(const std::vector<Token>& tokens) {
  icu::UnicodeString out;
  for (const auto& t : tokens) {
    if (t.field) out.append(t.raw);
  }
  return out;
}

void set_hour_letter(std::vector<Token>& tokens, char16_t letter) {
  for (auto& t : tokens) {
    if (t.field && is_hour_letter(t.letter) && t.letter != letter) {
      t.letter = letter;
      // The width stays: hh becomes HH.
      t.raw = repeated(letter, t.count);
    }
  }
}

char16_t hour_letter_of(const std::vector<Token>& tokens) {
  for (const auto& t : tokens) {
    if (t.field && is_hour_letter(t.letter)) return t.letter;
  }
  return 0;
}

}  // namespace

icu::UnicodeString strip_zone_fields(const icu::UnicodeString& pattern) {
  std::vector<Token> tokens = tokenize(pattern);
  bool changed = false;
  for (std::size_t i = 0; i < tokens.size();) {
    if (!tokens[i].field || !is_zone_letter(tokens[i].letter)) {
      ++i;
      continue;
    }
    changed = true;
    // Looked up before the erase, which shifts the indexes.
    const bool before = i > 0 && !tokens[i - 1].field;
    const bool after = i + 1 < tokens.size() && !tokens[i + 1].field;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
    if (before && after) {
      // Two literals meet: a blank one yields to the other.
      Token& left = tokens[i - 1];
      Token& right = tokens[i];
      // In "h:mm z a" both neighbours are single spaces and one survives, giving "h:mm a".
      if (is_blank(right.raw)) {
        // keep the left one
      } else if (is_blank(left.raw)) {
        left.raw = right.raw;
      } else {
        // In "HH:mm (z)" this yields " ()", and dropping the brackets leaves a space for
        // trim_edges.
        left.raw.append(right.raw);
      }
      drop_empty_brackets(left.raw);
      // After this, i stands on the token behind the merged literal, which the loop checks next.
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Without a zone the pattern is returned as it came, edge spaces included.
  if (!changed) return pattern;
  for (auto& t : tokens) {
    if (!t.field) drop_empty_brackets(t.raw);
  }
  trim_edges(tokens, is_edge_separator);
  return join(tokens);
}

bool has_field(const icu::UnicodeString& pattern, char16_t letter) {
  // Quoted letters are literals: "HH 'h'" has no field h.
  for (const auto& t : tokenize(pattern)) {
    if (t.field && t.letter == letter) return true;
  }
  return false;
}

icu::UnicodeString apply_hour_cycle(const icu::UnicodeString& pattern, std::string_view hour_cycle,
                                    icu::DateTimePatternGenerator& generator, UErrorCode& status) {
  char16_t target = 0;
  if (hour_cycle == "h11") target = u'K';
  if (hour_cycle == "h12") target = u'h';
  if (hour_cycle == "h23") target = u'H';
  if (hour_cycle == "h24") target = u'k';
  std::vector<Token> tokens = tokenize(pattern);
  const char16_t current = hour_letter_of(tokens);
  if (target == 0 || current == 0 || current == target) return pattern;

  const bool twelve = target == u'h' || target == u'K';
  const bool was_twelve = current == u'h' || current == u'K';
  // Both cycles use a day period or neither does, so changing the letter is enough: "h:mm a"
  // becomes "K:mm a" for h11.
  if (twelve == was_twelve) {
    set_hour_letter(tokens, target);
    return join(tokens);
  }
  // The day period comes or goes: let the generator place the fields.
  icu::UnicodeString skeleton;
  bool has_period = false;
  for (const auto& t : tokens) {
    if (!t.field) continue;
    if (is_day_period_letter(t.letter)) {
      has_period = true;
      if (!twelve) continue;
    }
    if (is_hour_letter(t.letter)) {
      // One letter whatever the old width: "HH:mm" for h12 gives the skeleton "hmm", and the a
      // added below makes it "hmma".
      skeleton.append(target);
    } else {
      skeleton.append(t.raw);
    }
  }
  if (twelve && !has_period) skeleton.append(u'a');
  icu::UnicodeString best = generator.getBestPattern(skeleton, status);
  if (U_FAILURE(status)) return pattern;
  std::vector<Token> rewritten = tokenize(best);
  if (!twelve) {
    // No day period in a 24-hour pattern, whatever the generator chose.
    for (std::size_t i = 0; i < rewritten.size(); ++i) {
      if (rewritten[i].field && is_day_period_letter(rewritten[i].letter)) {
        // Turned into an empty literal here and left out of kept below, so the indexes stay valid
        // during the loop.
        rewritten[i].field = false;
        rewritten[i].raw.remove();
      }
    }
    std::vector<Token> kept;
    for (auto& t : rewritten) {
      if (t.field || !t.raw.isEmpty()) kept.push_back(std::move(t));
    }
    rewritten = std::move(kept);
    trim_edges(rewritten);
  }
  // Whatever hour letter the generator picked, the result carries the requested one.
  set_hour_letter(rewritten, target);
  return join(rewritten);
}

icu::UnicodeString add_zone_field(const icu::UnicodeString& time_pattern, int count,
                                  icu::DateTimePatternGenerator& generator, UErrorCode& status) {
  std::vector<Token> tokens = tokenize(time_pattern);
  const char16_t hour = hour_letter_of(tokens);
  icu::UnicodeString skeleton = skeleton_of(tokens);
  skeleton.append(repeated(u'z', count));
  // The option asks the generator to keep the skeleton's field widths. "HH:mm" with count 4 asks
  // for "HHmmzzzz".
  icu::UnicodeString best = generator.getBestPattern(skeleton, UDATPG_MATCH_ALL_FIELDS_LENGTH, status);
  if (U_FAILURE(status)) return time_pattern;
  std::vector<Token> rewritten = tokenize(best);
  // Puts back the hour letter of the input, where it had one.
  if (hour != 0) set_hour_letter(rewritten, hour);
  return join(rewritten);
}

}  // namespace velto::i18n::temporal
