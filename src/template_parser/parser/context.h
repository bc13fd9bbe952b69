// What every builder of one parse shares: the parser context, token placing
// in the complete source, error locating and the checks on grammar pairs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/grammar/grammar_thread.h"
#include "template_parser/grammar/pairs.h"
#include "template_parser/grammar/rule.h"
#include "template_parser/lang/lang.h"
#include "template_parser/parser/parse_error.h"
#include "text/line_index.h"

namespace velto::template_parser {

using grammar::PairId;
using grammar::Rule;

using TagRulesMap = std::unordered_map<std::string, TagRules>;
using SharedTagRules = std::shared_ptr<const TagRulesMap>;

struct SpanKeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
    return std::hash<std::uint64_t>()(k.first * 0x9E3779B97F4A7C15ULL ^ k.second);
  }
};
using VariableSpans = std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::vector<Token>, SpanKeyHash>;

// a + b, held at the largest value instead of wrapping.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}

// Nested templates (attribute values parsed as templates) may nest this deep.
inline constexpr std::size_t kMaxTemplateNesting = 32;

struct ParserContext {
  SharedTagRules tag_rules;
  lang::ProviderHandle provider;
  TokenText source;  // the complete source: tokens are views into it
  // The source when it is too large for a token text; the grammar refuses it.
  std::string_view oversized;
  std::shared_ptr<VariableSpans> variable_spans;
  std::uint64_t base_line = 0;
  std::uint64_t base_column = 0;
  std::uint64_t base_index = 0;
  std::size_t nesting = 0;  // 0 for the complete source
  // A complete source from this size on is read by the grammar on a thread
  // of its own while the tree is built.
  std::size_t grammar_thread_min_bytes = grammar::kGrammarThreadMinBytes;

  std::string_view src() const { return oversized.empty() ? source.view() : oversized; }

  // Records the variables introduced inside the nested template of the
  // attribute whose token spans [start, end); replaces an earlier record.
  void store_variables(std::uint64_t start, std::uint64_t end, std::vector<Token> variables) const;
  // Introduced variables of nodes at any depth, fragments included.
  std::vector<Token> collect_variables(const std::vector<TemplateElement>& elements) const;
};

// Lines of one grammar input, for the line and column of a byte offset.
// Offsets asked in increasing order take no search.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : index_(text, LineBreaks::LineFeed) {}
  LineCol at(std::size_t offset) { return index_.at(offset, line_); }

 private:
  LineIndex index_;
  std::size_t line_ = 0;  // the last answer's, zero-based
};

// The pairs of one grammar run over one text.
struct GrammarRun {
  std::string_view text;
  grammar::PairTree tree;
  LineCursor lines;
  // The inner pairs of the tag or expression being built, kept between
  // builds so that each takes no allocation of its own. Only the outermost
  // builders (tags, expressions) use it, never while another holds it.
  std::vector<PairId> scratch_pairs;

  GrammarRun(std::string_view t, grammar::PairTree pairs) : text(t), tree(std::move(pairs)), lines(t) {}
  const grammar::Pair& pair(PairId id) const { return tree.at(id); }
  Rule rule(PairId id) const { return tree.rule(id); }
  std::string_view text_of(PairId id) const {
    const auto& p = tree.at(id);
    return text.substr(p.start, p.end - p.start);
  }
};

// The pair's token, placed in the complete source.
Token token_from_pair(const ParserContext& ctx, GrammarRun& run, PairId pair);
// Places a token found inside `base`'s text (offsets from 0, line 1 first).
void place_in(Token& token, const Token& base);

// Narrows a token to bytes [s, length + d) of its content; an unusable range
// leaves it unchanged.
Token token_subrange(Token token, std::int64_t s, std::int64_t d);

// A grammar error at [base + start, base + end) of the source, or a value
// error when that range cannot be placed.
TemplateParseError span_error(std::string_view source, std::uint64_t base_index, std::uint64_t start, std::uint64_t end,
                              std::string message);
// The same at a pair's range in the grammar input, moved by base_index.
TemplateParseError pair_error(const ParserContext& ctx, const GrammarRun& run, PairId pair, std::string message);

Status expect_rule(const GrammarRun& run, PairId pair, Rule expected);
Status expect_rule_one_of(const GrammarRun& run, PairId pair, std::initializer_list<Rule> expected);
Result<PairId> expect_comment_content(const GrammarRun& run, PairId comment);

struct FragmentSplit {
  std::string_view inner;
  std::size_t start = 0;
  std::size_t end = 0;
};
// `<>` ... `</>` after trimming white space; offsets of the inner text.
std::optional<FragmentSplit> split_fragment_value(std::string_view value);

Result<Template> parse_nested_template(const Token& nested, const ParserContext& parent);

PairId find_tag_name_pair(const GrammarRun& run, PairId parent, PairId from);

}  // namespace velto::template_parser
