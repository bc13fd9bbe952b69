// The template grammar, one member function per rule of grammar/rule.h.
// Every definition matches what its rule accepts exactly; the forward searches replace
// character-by-character look-aheads where the result is the same.
#include <algorithm>
#include <string>

#include <unicode/uchar.h>

#include "pyast/tokenizer.h"
#include "template_parser/grammar/engine.h"
#include "template_parser/grammar/run_grammar.h"
#include "text/ascii.h"

namespace velto::template_parser::grammar {

namespace {

bool is_ws_byte(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Container {
  Rule element, start_tag, end_tag, content, text, tag_name;
  std::string_view name;
  std::size_t slot;  // index of its failed-body memo
};

constexpr Container kScript{Rule::html_script,
                            Rule::html_script_start_tag,
                            Rule::html_script_end_tag,
                            Rule::html_script_content,
                            Rule::html_script_text,
                            Rule::html_script_tag_name,
                            "script",
                            0};
constexpr Container kStyle{Rule::html_style,
                           Rule::html_style_start_tag,
                           Rule::html_style_end_tag,
                           Rule::html_style_content,
                           Rule::html_style_text,
                           Rule::html_style_tag_name,
                           "style",
                           1};
constexpr Container kTextarea{Rule::html_textarea,
                              Rule::html_textarea_start_tag,
                              Rule::html_textarea_end_tag,
                              Rule::html_textarea_content,
                              Rule::html_textarea_text,
                              Rule::html_textarea_tag_name,
                              "textarea",
                              2};
constexpr Container kTitle{Rule::html_title,
                           Rule::html_title_start_tag,
                           Rule::html_title_end_tag,
                           Rule::html_title_content,
                           Rule::html_title_text,
                           Rule::html_title_tag_name,
                           "title",
                           3};

class TemplateGrammar : public Engine {
 public:
  using Engine::Engine;

  // `full`: a run for an error, which notes failed attempts and keeps every
  // pair; otherwise the run notes none and keeps no pairs inside an
  // expression, which the parser reads from its span alone.
  TemplateGrammar(std::string_view input, PairTree& pairs, const std::function<void(PairId)>& each, bool full)
      : Engine(input, pairs), each_(&each), expression_pairs_(full) {
    tracking_ = full;
  }

  GrammarResult run(Rule entry) {
    pairs_.reserve(in_.size() / 4 + 16);
    bool ok = entry == Rule::fill_data_pattern ? fill_data_pattern() : template_();
    if (ok && !stopped_) return std::move(tree_);
    return failure();
  }

  std::optional<GrammarError> run_streaming() {
    if (template_() && !stopped_) return std::nullopt;
    return failure();
  }

 private:
  GrammarError failure() {
    GrammarError error;
    if (stopped_) {
      error.position = stop_pos_;
      error.custom = std::move(stop_message_);
      return error;
    }
    error.position = attempt_pos_;
    error.expected = sorted_unique(pos_attempts_);
    error.unexpected = sorted_unique(neg_attempts_);
    return error;
  }

  // Set for a streaming run: takes each top-level element once matched.
  const std::function<void(PairId)>* each_ = nullptr;
  // Whether the pairs inside python_expr are kept.
  bool expression_pairs_ = true;

  // A run that notes no attempts skips a rule that cannot match where it
  // stands: the rule would fail at once and leave nothing behind. A run that
  // notes them tries it, so that errors name it.
  bool skips(bool can_match) const { return !tracking_ && !can_match; }
  bool at_comment_start() const { return peek() == '{' && peek(1) == '#'; }

  // The last c-raw body scanned: [from, to). Lookahead inside the atomic
  // body rule leaves no pairs and no attempts, so reusing the scan changes
  // nothing but the time.
  struct TextRun {
    std::size_t from = std::string_view::npos;
    std::size_t to = 0;
  };
  TextRun raw_run_;

  // The items of the last container body (of each kind) whose end tag did
  // not follow, in order, and where that body ended.
  struct BodyItem {
    std::size_t start;
    bool text;
  };
  struct FailedBody {
    std::vector<BodyItem> items;
    std::size_t end = 0;
    // The modes it was parsed in: reused only in the same ones.
    Atomicity atom = Atomicity::NonAtomic;
    Lookahead look = Lookahead::None;
    // Whether a body starting at `at` goes on as this one did: `at` starts
    // one of its items, lies inside one of its text runs, or is its end.
    bool continues_from(std::size_t at) const {
      if (items.empty() || at < items.front().start || at > end) return false;
      if (at == end) return true;
      const auto next = std::upper_bound(items.begin(), items.end(), at,
                                         [](std::size_t pos, const BodyItem& item) { return pos < item.start; });
      const BodyItem& item = *(next - 1);
      return item.start == at || item.text;
    }
  };
  FailedBody failed_bodies_[4];

  static std::vector<Rule> sorted_unique(std::vector<Rule> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }

  // --- document rules -----------------------------------------------------

  bool EOI() {
    return rule(Rule::EOI, Kind::Normal, [&] { return at_end(); });
  }

  bool template_() {
    return rule(Rule::template_, Kind::CompoundAtomic, [&] {
      while (!stopped_) {
        const std::size_t before = pos_;
        const std::size_t at = pairs_.size();
        if (!template_element()) break;
        if (each_) {
          (*each_)(at);
          truncate(at);
        }
        if (pos_ == before) break;
      }
      return EOI();
    });
  }

  bool template_element() {
    return rule(Rule::template_element, Kind::Normal, [&] {
      // Every alternative before `text` starts with '<' or '{'; elsewhere
      // only `text` can match, and it always does.
      const unsigned char b = peek();
      if (!at_end() && b != '<' && b != '{') return text();
      // The markup alternatives differ by their second byte: "<!", "<?",
      // "<c-raw"; an alternative that cannot start here is not tried.
      const unsigned char second = peek(1);
      if (b == '<') {
        if (second == '!' && (html_comment() || html_directive())) return true;
        if (second == '?' && html_processing_instruction()) return true;
        if (second == 'c' && html_raw()) return true;
        return html_text_container() || html_tag() || text();
      }
      return template_expression() || template_comment() || text();
    });
  }

  // Moves to the first occurrence of the terminator at or after the
  // position, or to the end of the input. From anywhere between the last
  // search's start and its result the answer is that result: many "<!--"
  // without a "-->" would otherwise each search the rest of the input.
  struct Search {
    std::string_view terminator;
    std::size_t from = std::string_view::npos;
    std::size_t found = 0;
  };
  void search(Search& last) {
    if (last.from > pos_ || pos_ > last.found) {
      const std::size_t found = in_.find(last.terminator, pos_);
      last.from = pos_;
      last.found = found == std::string_view::npos ? in_.size() : found;
    }
    pos_ = last.found;
  }
  Search comment_end_{"-->"};
  Search tag_end_{">"};
  Search template_comment_end_{"#}"};

  bool html_comment() {
    return rule(Rule::html_comment, Kind::Normal,
                [&] { return literal("<!--") && html_comment_content() && literal("-->"); });
  }
  bool html_comment_content() {
    return rule(Rule::html_comment_content, Kind::Atomic, [&] {
      search(comment_end_);
      return true;
    });
  }

  bool html_directive() {
    return rule(Rule::html_directive, Kind::Atomic,
                [&] { return literal("<!") && directive_content() && literal(">"); });
  }
  bool directive_content() {
    return rule(Rule::directive_content, Kind::Atomic, [&] {
      search(tag_end_);
      return true;
    });
  }
  bool html_processing_instruction() {
    return rule(Rule::html_processing_instruction, Kind::Atomic,
                [&] { return literal("<?") && processing_instruction_content() && literal(">"); });
  }
  bool processing_instruction_content() {
    return rule(Rule::processing_instruction_content, Kind::Atomic, [&] {
      search(tag_end_);
      return true;
    });
  }

  // --- c-raw ---------------------------------------------------------------

  bool html_raw() {
    return rule(Rule::html_raw, Kind::Normal,
                [&] { return html_raw_start_tag() && html_raw_content() && html_raw_end_tag(); });
  }
  bool html_raw_tag_name() {
    return rule(Rule::html_raw_tag_name, Kind::Atomic, [&] { return literal("c-raw"); });
  }
  // `(spacing_with_whitespace ~ html_attribute)* ~ spacing*` after a tag name.
  void tag_attributes_and_spacing() {
    repeat([&] { return spacing_with_whitespace() && html_attribute(); });
    repeat([&] { return spacing(); });
  }
  template <class Name>
  bool tag_shape(std::string_view open, Name&& name) {
    return literal(open) && name() && (tag_attributes_and_spacing(), true) && literal(">");
  }
  bool html_raw_start_tag() {
    return rule(Rule::html_raw_start_tag, Kind::Normal,
                [&] { return tag_shape("<", [&] { return html_raw_tag_name(); }); });
  }
  bool html_raw_end_tag() {
    return rule(Rule::html_raw_end_tag, Kind::Normal,
                [&] { return tag_shape("</", [&] { return html_raw_tag_name(); }); });
  }
  bool html_raw_content() {
    return rule(Rule::html_raw_content, Kind::Atomic, [&] {
      // (!html_raw_end_tag ~ ANY)*: the end tag can only start at "</".
      // An unclosed block is retried at each c-raw start tag inside it: a
      // body starting inside the last one scanned ends where it ended.
      const std::size_t start = pos_;
      if (raw_run_.from <= start && start <= raw_run_.to) {
        pos_ = raw_run_.to;
        return true;
      }
      while (!at_end() && !stopped_) {
        std::size_t found = in_.find("</", pos_);
        if (found == std::string_view::npos) {
          pos_ = in_.size();
          break;
        }
        pos_ = found;
        if (!not_ahead([&] { return html_raw_end_tag(); })) break;
        any();
      }
      if (!stopped_) raw_run_ = TextRun{start, pos_};
      return true;
    });
  }

  // --- text containers -----------------------------------------------------

  bool html_text_container() {
    const unsigned char second = peek(1);
    if (skips(second == 's' || second == 'S' || second == 't' || second == 'T')) return false;
    return rule(Rule::html_text_container, Kind::Normal, [&] {
      // All four start with "<" and an s or a t in either case.
      const unsigned char b = peek(1);
      if (b != 's' && b != 'S' && b != 't' && b != 'T') return false;
      return container(kScript) || container(kStyle) || container(kTextarea) || container(kTitle);
    });
  }
  bool container(const Container& c) {
    if (skips(in_.size() - pos_ > c.name.size() && ascii::iequals(in_.substr(pos_ + 1, c.name.size()), c.name)))
      return false;
    return rule(c.element, Kind::Normal, [&] {
      if (!container_start_tag(c)) return false;
      // An unclosed container is retried at each start tag of the same kind
      // inside it (once parsed as a plain element). A body that starts where
      // an item of the last failed body started, or inside one of its text
      // runs, goes on exactly as that body did and fails at the same end
      // tag: fail there at once instead of parsing the rest again.
      FailedBody& failed = failed_bodies_[c.slot];
      if (failed.atom == atom_ && failed.look == look_ && failed.continues_from(pos_)) {
        pos_ = failed.end;
        container_end_tag(c);
        return false;
      }
      std::vector<BodyItem> items;
      if (!container_content(c, items)) return false;
      const std::size_t end = pos_;
      if (container_end_tag(c)) return true;
      if (!stopped_) failed = FailedBody{std::move(items), end, atom_, look_};
      return false;
    });
  }
  bool container_tag_name(const Container& c) {
    return rule(c.tag_name, Kind::Atomic, [&] { return literal_nocase(c.name); });
  }
  bool container_start_tag(const Container& c) {
    return rule(c.start_tag, Kind::Normal, [&] { return tag_shape("<", [&] { return container_tag_name(c); }); });
  }
  bool container_end_tag(const Container& c) {
    return rule(c.end_tag, Kind::Normal, [&] { return tag_shape("</", [&] { return container_tag_name(c); }); });
  }
  bool container_content(const Container& c, std::vector<BodyItem>& items) {
    return rule(c.content, Kind::Normal, [&] {
      while (!stopped_) {
        std::size_t before = pos_;
        bool text = false;
        if (!(template_expression() || template_comment() || (text = container_text(c))) || pos_ == before) break;
        items.push_back(BodyItem{before, text});
      }
      return true;
    });
  }
  bool container_text(const Container& c) {
    return rule(c.text, Kind::Atomic, [&] {
      // (!(end_tag | "{{" | "{#") ~ ANY)+
      const std::size_t start = pos_;
      while (!at_end() && !stopped_) {
        unsigned char b = peek();
        if (b == '{' && (peek(1) == '{' || peek(1) == '#')) break;
        if (b == '<' && peek(1) == '/' && !not_ahead([&] { return container_end_tag(c); })) break;
        if (b != '<' && b != '{') {
          // Skip a run that can hold neither stop.
          pos_ = find_either('<', '{', pos_);
          continue;
        }
        any();
      }
      return pos_ > start;
    });
  }

  // --- tags ----------------------------------------------------------------

  bool html_tag() {
    return rule(Rule::html_tag, Kind::Normal,
                [&] { return html_start_tag() || html_end_tag() || html_self_closing_tag(); });
  }
  bool html_start_tag() {
    if (skips(peek() == '<' && ascii::is_letter(peek(1)))) return false;
    return rule(Rule::html_start_tag, Kind::CompoundAtomic,
                [&] { return tag_shape("<", [&] { return html_tag_name(); }); });
  }
  bool html_end_tag() {
    if (skips(peek() == '<' && peek(1) == '/' && ascii::is_letter(peek(2)))) return false;
    return rule(Rule::html_end_tag, Kind::CompoundAtomic,
                [&] { return tag_shape("</", [&] { return html_tag_name(); }); });
  }
  bool html_self_closing_tag() {
    if (skips(peek() == '<' && ascii::is_letter(peek(1)))) return false;
    return rule(Rule::html_self_closing_tag, Kind::CompoundAtomic, [&] {
      return literal("<") && html_tag_name() && (tag_attributes_and_spacing(), true) && literal("/") && literal(">");
    });
  }
  bool html_tag_name() {
    return rule(Rule::html_tag_name, Kind::Atomic, [&] {
      if (!ascii::is_letter(peek()) || at_end()) return false;
      ++pos_;
      while (!at_end()) {
        unsigned char b = peek();
        if (is_ws_byte(b) || b == '/' || b == '>' || (b == '{' && peek(1) == '#')) break;
        any();
      }
      return true;
    });
  }

  // --- attributes ------------------------------------------------------------

  bool html_attribute() {
    return rule(Rule::html_attribute, Kind::Normal, [&] {
      if (!(html_meta_attribute_name() || html_attribute_name())) return false;
      seq([&] { return html_attribute_value(); });
      return true;
    });
  }
  // One character of an attribute name: !(WHITESPACE | "=" | "/" | ">" | "<" | "{#") ~ ANY
  bool attribute_name_char() {
    if (at_end()) return false;
    unsigned char b = peek();
    if (is_ws_byte(b) || b == '=' || b == '/' || b == '>' || b == '<' || (b == '{' && peek(1) == '#')) return false;
    return any();
  }
  bool html_meta_attribute_name() {
    if (skips(starts_with("#c-"))) return false;
    return rule(Rule::html_meta_attribute_name, Kind::Atomic, [&] {
      if (!literal("#c-")) return false;
      while (attribute_name_char()) {
      }
      return true;
    });
  }
  bool html_attribute_name() {
    return rule(Rule::html_attribute_name, Kind::Atomic, [&] {
      if (!attribute_name_char()) return false;
      while (attribute_name_char()) {
      }
      return true;
    });
  }
  bool html_attribute_value() {
    if (skips(peek() == '=' || is_ws_byte(peek()))) return false;
    return rule(Rule::html_attribute_value, Kind::Normal, [&] {
      while (WHITESPACE()) {
      }
      if (!literal("=")) return false;
      while (WHITESPACE()) {
      }
      return double_quoted_value() || single_quoted_value() || unquoted_value();
    });
  }
  bool quoted(char q) {
    if (!peek_is(static_cast<unsigned char>(q))) return false;
    std::size_t close = in_.find(q, pos_ + 1);
    if (close == std::string_view::npos) {
      pos_ = in_.size();
      return false;
    }
    pos_ = close + 1;
    return true;
  }
  bool double_quoted_value() {
    if (skips(peek_is('"'))) return false;
    return rule(Rule::double_quoted_value, Kind::Atomic, [&] { return quoted('"'); });
  }
  bool single_quoted_value() {
    if (skips(peek_is('\''))) return false;
    return rule(Rule::single_quoted_value, Kind::Atomic, [&] { return quoted('\''); });
  }
  bool unquoted_value() {
    return rule(Rule::unquoted_value, Kind::Atomic, [&] {
      const std::size_t start = pos_;
      while (!at_end()) {
        unsigned char b = peek();
        if (is_ws_byte(b) || b == '"' || b == '\'' || b == '=' || b == '<' || b == '>' || (b == '{' && peek(1) == '#'))
          break;
        any();
      }
      return pos_ > start;
    });
  }

  // --- expressions, comments, text -------------------------------------------

  bool template_expression() {
    if (skips(peek() == '{' && peek(1) == '{')) return false;
    return rule(Rule::template_expression, Kind::CompoundAtomic, [&] {
      if (!literal("{{")) return false;
      while (WHITESPACE()) {
      }
      python_expr();
      while (WHITESPACE()) {
      }
      return literal("}}");
    });
  }
  bool template_comment() {
    if (skips(at_comment_start())) return false;
    return rule(Rule::template_comment, Kind::Atomic,
                [&] { return literal("{#") && template_comment_content() && literal("#}"); });
  }
  bool template_comment_content() {
    return rule(Rule::template_comment_content, Kind::Atomic, [&] {
      search(template_comment_end_);
      return true;
    });
  }
  bool text() {
    return rule(Rule::text, Kind::Atomic, [&] {
      const std::size_t start = pos_;
      while (!at_end()) {
        unsigned char b = peek();
        if (b == '<') {
          unsigned char n = peek(1);
          if (ascii::is_letter(n) || n == '/' || n == '!' || n == '?') break;
        } else if (b == '{') {
          unsigned char n = peek(1);
          if (n == '{' || n == '#') break;
        } else {
          pos_ = find_either('<', '{', pos_);
          continue;
        }
        any();
      }
      return pos_ > start;
    });
  }

  // --- Python expression scanning -------------------------------------------

  bool python_expr() {
    return rule(Rule::python_expr, Kind::CompoundAtomic, [&] {
      // Without its inner pairs the body runs as atomic (which changes
      // nothing else) and steps over ordinary ASCII at once.
      if (!expression_pairs_) atom_ = Atomicity::Atomic;
      while (!stopped_) {
        // An ordinary character can only be taken by the last alternative.
        const unsigned char b = peek();
        if (!at_end() && b != '#' && b != '"' && b != '\'' && b != '{' && b != '}') {
          if (b < 0x80 && !expression_pairs_) {
            ++pos_;
            continue;
          }
          python_other_char();
          continue;
        }
        if (!(python_comment() || python_str_triple_double() || python_str_triple_single() || python_str_double() ||
              python_str_single() || python_nested_curly() || python_other_char()))
          break;
      }
      return true;
    });
  }
  bool python_comment() {
    return rule(Rule::python_comment, Kind::Atomic, [&] {
      if (!literal("#")) return false;
      // Up to "\r", "\n" or "}}", whichever comes first.
      while (!at_end()) {
        std::size_t next = in_.find_first_of("\r\n}", pos_);
        if (next == std::string_view::npos) {
          pos_ = in_.size();
          break;
        }
        pos_ = next;
        unsigned char b = peek();
        if (b == '\r' || b == '\n' || (b == '}' && peek(1) == '}')) break;
        ++pos_;
      }
      return true;
    });
  }
  bool triple(std::string_view q) {
    const std::size_t at = pos_;
    if (!literal(q)) return false;
    if (const auto prefix = formatted_prefix(at)) {
      if (formatted_string(static_cast<unsigned char>(q[0]), true, *prefix)) return true;
      pos_ = at + q.size();  // read as a plain string: Python's message will name the fault
    }
    // No closing run after one start means none after any later start.
    std::size_t& none_after = q[0] == '"' ? no_triple_double_after_ : no_triple_single_after_;
    if (pos_ >= none_after) return false;
    std::size_t close = in_.find(q, pos_);
    if (close == std::string_view::npos) {
      none_after = pos_;
      return false;
    }
    pos_ = close + q.size();
    return true;
  }
  bool python_str_triple_double() {
    return rule(Rule::python_str_triple_double, Kind::Atomic, [&] { return triple("\"\"\""); });
  }
  bool python_str_triple_single() {
    return rule(Rule::python_str_triple_single, Kind::Atomic, [&] { return triple("'''"); });
  }
  bool python_string(unsigned char q) {
    if (!peek_is(q)) return false;
    if (const auto prefix = formatted_prefix(pos_)) {
      const std::size_t quote = pos_++;
      if (formatted_string(q, false, *prefix)) return true;
      pos_ = quote;  // read as a plain string: Python's message will name the fault
    }
    // A string that never closes from one quote never closes from a later
    // one either: that quote was escaped inside it, and the scan after it
    // goes the same way. Without this, each of many escaped quotes would
    // scan to the end.
    std::size_t& none_after = q == '"' ? no_double_after_ : no_single_after_;
    if (pos_ >= none_after) return false;
    const std::size_t start = pos_;
    ++pos_;
    while (!at_end()) {
      unsigned char b = peek();
      if (b == '\\' && pos_ + 1 < in_.size()) {  // python_esc: a backslash and any character
        ++pos_;
        any();
        continue;
      }
      if (b == q) {
        ++pos_;
        return true;
      }
      any();
    }
    none_after = start;
    return false;
  }
  bool python_str_double() {
    return rule(Rule::python_str_double, Kind::Atomic, [&] { return python_string('"'); });
  }
  bool python_str_single() {
    return rule(Rule::python_str_single, Kind::Atomic, [&] { return python_string('\''); });
  }
  bool python_nested_curly() {
    return rule(Rule::python_nested_curly, Kind::Silent, [&] {
      if (!peek_is('{')) return false;
      if (brace_depth_ >= kMaxBraceDepth) {
        stop(pos_, "braces nested more than " + std::to_string(kMaxBraceDepth) + " levels deep in an expression");
        return false;
      }
      ++pos_;
      ++brace_depth_;
      python_expr();
      --brace_depth_;
      return literal("}");
    });
  }
  bool python_other_char() {
    return rule(Rule::python_other_char, Kind::Normal, [&] {
      unsigned char b = peek();
      if (at_end() || b == '{' || b == '}') return false;
      return any();
    });
  }

  // --- fill-data patterns ------------------------------------------------------

  bool fill_data_pattern() {
    return rule(Rule::fill_data_pattern, Kind::CompoundAtomic, [&] {
      fill_data_ws();
      if (!(fill_data_destructure() || fill_data_identifier())) return false;
      fill_data_ws();
      return EOI();
    });
  }
  bool fill_data_destructure() {
    return rule(Rule::fill_data_destructure, Kind::Normal, [&] {
      if (!literal("{")) return false;
      fill_data_ws();
      if (!fill_data_item()) return false;
      repeat([&] { return fill_data_ws() && literal(",") && fill_data_ws() && fill_data_item(); });
      fill_data_ws();
      literal(",");
      fill_data_ws();
      return literal("}");
    });
  }
  bool fill_data_item() {
    return rule(Rule::fill_data_item, Kind::Normal, [&] { return fill_data_rest() || fill_data_field(); });
  }
  bool fill_data_rest() {
    return rule(Rule::fill_data_rest, Kind::Normal,
                [&] { return literal("**") && fill_data_ws() && fill_data_identifier(); });
  }
  bool fill_data_field() {
    return rule(Rule::fill_data_field, Kind::Normal, [&] {
      if (!fill_data_identifier()) return false;
      seq([&] {
        return fill_data_ws_required() && literal("as") && fill_data_ws_required() && fill_data_identifier();
      });
      return true;
    });
  }
  bool fill_data_identifier() {
    return rule(Rule::fill_data_identifier, Kind::Atomic, [&] {
      if (at_end()) return false;
      char32_t c = peek_char();
      if (c != '_' && !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START)) return false;
      any();
      while (!at_end()) {
        c = peek_char();
        if (c != '_' && !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE)) break;
        any();
      }
      return true;
    });
  }
  bool fill_data_ws() {
    return rule(Rule::fill_data_ws, Kind::Silent, [&] {
      while (WHITESPACE()) {
      }
      return true;
    });
  }
  bool fill_data_ws_required() {
    return rule(Rule::fill_data_ws_required, Kind::Silent, [&] {
      if (!WHITESPACE()) return false;
      while (WHITESPACE()) {
      }
      return true;
    });
  }

  // --- spacing -------------------------------------------------------------------

  bool spacing() {
    if (skips(is_ws_byte(peek()) || at_comment_start())) return false;
    return rule(Rule::spacing, Kind::CompoundAtomic, [&] { return WHITESPACE() || template_comment(); });
  }
  bool spacing_with_whitespace() {
    if (skips(is_ws_byte(peek()) || at_comment_start())) return false;
    return rule(Rule::spacing_with_whitespace, Kind::CompoundAtomic, [&] {
      auto unit = [&] {
        while (template_comment()) {
        }
        if (!WHITESPACE()) return false;
        while (template_comment()) {
        }
        return true;
      };
      if (!seq(unit)) return false;
      repeat(unit);
      return true;
    });
  }
  bool WHITESPACE() {
    return rule(Rule::WHITESPACE, Kind::SilentAtomic, [&] {
      if (at_end() || !is_ws_byte(peek())) return false;
      ++pos_;
      return true;
    });
  }

  std::size_t brace_depth_ = 0;
  std::size_t no_double_after_ = std::string_view::npos;
  std::size_t no_single_after_ = std::string_view::npos;
  std::size_t no_triple_double_after_ = std::string_view::npos;
  std::size_t no_triple_single_after_ = std::string_view::npos;

  // --- f-strings and t-strings --------------------------------------------------
  //
  // Their replacement fields hold expressions, whose strings may use the
  // enclosing quote and may be f-strings themselves. The scan follows
  // them as Python reads them, on stacks of its own: it never recurses.

  struct FormattedString {
    unsigned char quote;
    bool triple;
    bool raw;
    std::size_t first_field;  // index in fields_ of its first open field
  };
  struct FormattedField {
    std::size_t brackets = 0;  // open inside the field's expression
    bool in_spec = false;
  };
  std::vector<FormattedString> strings_;
  std::vector<FormattedField> fields_;
  // Set once an f-string did not close: Python refuses the expression that
  // holds it whatever its end, so the template fails, and from then on
  // quotes (that one too) are read as plain strings. No text is scanned
  // twice as an f-string: the scan stays linear.
  bool formatted_failed_ = false;

  static bool is_identifier_byte(unsigned char c) {
    return c >= 0x80 || ascii::is_identifier_char(static_cast<char>(c));
  }

  // Where the identifier run that ends at `quote` starts; three bytes back
  // at most, which no prefix is.
  std::size_t name_before(std::size_t quote) const {
    std::size_t start = quote;
    while (start > 0 && quote - start <= 2 && is_identifier_byte(static_cast<unsigned char>(in_[start - 1]))) --start;
    return start;
  }

  // The prefix of a string whose quote is at `quote`, when it makes an f- or
  // t-string: the whole identifier run before the quote.
  std::optional<pyast::StringPrefix> formatted_prefix(std::size_t quote) const {
    if (formatted_failed_) return std::nullopt;
    const std::size_t start = name_before(quote);
    if (start == quote) return std::nullopt;
    auto prefix = pyast::string_prefix(in_.substr(start, quote - start));
    if (!prefix || !(prefix->f || prefix->t)) return std::nullopt;
    return prefix;
  }

  // A plain string inside a replacement field, from its opening quote: as
  // Python reads it, a backslash protects the next character and a
  // single-quoted string ends at no line end.
  bool field_string(unsigned char q, bool triple) {
    pos_ += triple ? 3 : 1;
    while (!at_end()) {
      const unsigned char c = peek();
      if (c == '\\') {
        pos_ = std::min(pos_ + (peek(1) == '\r' && peek(2) == '\n' ? 3 : 2), in_.size());
        continue;
      }
      if (c == q && (!triple || (peek(1) == q && peek(2) == q))) {
        pos_ += triple ? 3 : 1;
        return true;
      }
      if (!triple && (c == '\n' || c == '\r')) return false;
      ++pos_;
    }
    return false;
  }

  // The rest of an f-string whose opening quote was just taken; false when it
  // does not close as Python would close it.
  bool formatted_string(unsigned char quote, bool triple, pyast::StringPrefix prefix) {
    strings_.clear();
    fields_.clear();
    strings_.push_back({quote, triple, prefix.raw, 0});
    const bool closed = formatted_body();
    if (!closed) formatted_failed_ = true;
    return closed;
  }

  bool formatted_body() {
    while (!stopped_ && !at_end()) {
      const FormattedString& s = strings_.back();
      const bool in_field = fields_.size() > s.first_field;
      if (in_field && !fields_.back().in_spec) {
        if (!field_step()) return false;
        continue;
      }
      const unsigned char c = peek();
      if (c == '\\') {
        const unsigned char next = peek(1);
        if (next == '{' || next == '}') {
          ++pos_;  // the brace keeps its meaning
        } else if (!s.raw && next == 'N' && peek(2) == '{') {
          const std::size_t close = in_.find('}', pos_ + 3);
          if (close == std::string_view::npos) return false;
          pos_ = close + 1;
        } else {
          pos_ = std::min(pos_ + (next == '\r' && peek(2) == '\n' ? 3 : 2), in_.size());
        }
      } else if (c == s.quote && (!s.triple || (peek(1) == c && peek(2) == c))) {
        if (in_field) return false;  // a format spec the string ends in
        pos_ += s.triple ? 3 : 1;
        strings_.pop_back();
        if (strings_.empty()) return true;
      } else if (!s.triple && (c == '\n' || c == '\r')) {
        if (!in_field) return false;
        fields_.back().in_spec = false;  // a single-quoted spec ends at the line end
      } else if (c == '{') {
        if (!in_field && peek(1) == '{') {
          pos_ += 2;
        } else {
          if (fields_.size() - s.first_field >= 3) return false;  // as Python, three fields deep at most
          fields_.push_back({});
          ++pos_;
        }
      } else if (c == '}') {
        if (in_field) {
          fields_.pop_back();
          ++pos_;
        } else if (peek(1) == '}') {
          pos_ += 2;
        } else {
          return false;
        }
      } else {
        ++pos_;
      }
    }
    return false;
  }

  // One step inside a replacement field's expression.
  bool field_step() {
    FormattedField& field = fields_.back();
    const unsigned char c = peek();
    switch (c) {
      case '#': {
        const std::size_t end = in_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) return false;
        pos_ = end;
        return true;
      }
      case '"':
      case '\'': {
        const bool triple = peek(1) == c && peek(2) == c;
        const auto prefix = formatted_prefix(pos_);
        if (!prefix) return field_string(c, triple);
        if (strings_.size() + 1 >= pyast::kMaxFStringDepth) {
          stop(name_before(pos_), "f-strings nested more than " + std::to_string(pyast::kMaxFStringDepth - 1) +
                                      " levels deep in an expression");
          return false;
        }
        strings_.push_back({c, triple, prefix->raw, fields_.size()});
        pos_ += triple ? 3 : 1;
        return true;
      }
      case '(':
      case '[':
      case '{': ++field.brackets; break;
      case ')':
      case ']':
        if (field.brackets == 0) return false;
        --field.brackets;
        break;
      case '}':
        if (field.brackets == 0) {
          fields_.pop_back();
        } else {
          --field.brackets;
        }
        break;
      case ':':
        if (field.brackets == 0) field.in_spec = true;
        break;
      default: break;
    }
    ++pos_;
    return true;
  }
};

}  // namespace

GrammarResult run_grammar(Rule entry, std::string_view text) {
  if (text.size() >= kMaxGrammarInput) {
    GrammarError error;
    error.custom = "the text is too large to parse (4 GiB or more)";
    return error;
  }
  TemplateGrammar grammar(text);
  return grammar.run(entry);
}

std::optional<GrammarError> run_template_grammar(std::string_view text, PairTree& pairs,
                                                 const std::function<void(PairId)>& each) {
  if (text.size() >= kMaxGrammarInput) {
    GrammarError error;
    error.custom = "the text is too large to parse (4 GiB or more)";
    return error;
  }
  // Most templates are valid: the first run notes no failed attempts, and
  // only a failed run is taken again, with them, for its error.
  std::optional<GrammarError> failure = TemplateGrammar(text, pairs, each, false).run_streaming();
  if (!failure || failure->custom) return failure;
  pairs.pairs().clear();
  const std::function<void(PairId)> ignore = [](PairId) {};
  return TemplateGrammar(text, pairs, ignore, true).run_streaming();
}

}  // namespace velto::template_parser::grammar
