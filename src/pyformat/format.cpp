#include "pyformat/format.h"

#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "platform/object_pool.h"
#include "pyast/number_form.h"
#include "pyast/token_display.h"
#include "pyformat/document.h"
#include "pyformat/printer.h"
#include "text/ascii.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace velto::pyformat {

namespace {

using pyast::Expr;
using pyast::ExprKind;
using pyast::Op;
using pyast::Token;
using pyast::TokenKind;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// How an expression treats parentheses written around it in the source.
// Operand: as Preserve, but of several pairs around an operand of a binary
// chain the innermost is printed, and the comments of the others stay
// outside it.
enum class Parens : std::uint8_t { Preserve, Always, Never, Operand };

// One unit of pending work. Rules push what they produce in reverse order,
// so that building the document needs no recursion over the tree.
struct Item {
  enum Kind : std::uint8_t {
    Text,
    Space,
    Soft,
    SoftOrSpace,
    Hard,
    StartGroup,
    EndGroup,
    StartIndent,
    EndIndent,
    StartIfBreaks,
    EndConditional,
    ExpandParent,
    TokenText,
    Node,
    NodeBody,
    Binary,
    CloseToken,
    TrailingComments,
    ClaimedComments,
    LeadingComments,
    InnerComments,
  } kind;
  Parens parens = Parens::Preserve;
  std::uint32_t token = kNone;  // TokenText: the source token; StartGroup/StartIfBreaks: group id
  std::string_view text = {};   // Text, TokenText (empty: the token's own text)
  const Expr* expr = nullptr;
};

// Precedence of binary-like operators, lowest first.
enum Level : int { kBool = 1, kCmp, kBor, kBxor, kBand, kShift, kArith, kTerm, kPow };

int binop_level(pyast::BinOpKind k) {
  using B = pyast::BinOpKind;
  switch (k) {
    case B::BitOr: return kBor;
    case B::BitXor: return kBxor;
    case B::BitAnd: return kBand;
    case B::LShift:
    case B::RShift: return kShift;
    case B::Add:
    case B::Sub: return kArith;
    case B::Pow: return kPow;
    default: return kTerm;
  }
}

// A comment that tools read (noqa, type:, pylint: and the like): it takes
// no room on its line, as long ones could not be made shorter.
bool is_pragma_comment(std::string_view comment) {
  std::string_view body = comment.substr(1);
  while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
  if (body.size() >= 4 && ascii::to_lower(body[0]) == 'n' && ascii::to_lower(body[1]) == 'o' &&
      ascii::to_lower(body[2]) == 'q' && ascii::to_lower(body[3]) == 'a')
    return true;
  if (body.starts_with("nosec")) return true;
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = body.substr(0, colon);
  for (std::string_view pragma : {"isort", "type", "pyright", "pylint", "flake8", "ruff"})
    if (name == pragma) return true;
  return false;
}

bool is_string_token(TokenKind k) {
  return k == TokenKind::String || k == TokenKind::FStringStart || k == TokenKind::TStringStart;
}

class ExprFormatter {
 public:
  // One formatter serves many calls (kept in a shared pool): its buffers
  // keep their capacity from one expression to the next.
  void start(const pyast::ParsedSource& parsed, const FormatOptions& options) {
    src_ = parsed.source;
    keep_commented_pairs_ = options.keep_commented_pairs;
    nest_commented_pairs_ = options.nest_commented_pairs;
    toks_ = std::span<const Token>(parsed.tokens);
    doc_.clear();
    work_.clear();
    call_generator_ = nullptr;
    // token_at for every offset: rules ask it for each node several times.
    token_at_offset_.resize(src_.size() + 1);
    std::uint32_t* table = token_at_offset_.data();
    std::size_t filled = 0;
    for (std::uint32_t i = 0; i < toks_.size(); ++i) {
      const std::size_t start = std::min<std::size_t>(toks_[i].start, src_.size());
      if (start < filled) continue;
      std::fill(table + filled, table + start + 1, i);
      filled = start + 1;
    }
    std::fill(table + filled, table + src_.size() + 1, static_cast<std::uint32_t>(toks_.size()));
    match_.assign(toks_.size(), kNone);
    open_.clear();
    for (std::uint32_t i = 0; i < toks_.size(); ++i) {
      const Token& t = toks_[i];
      if (t.kind != TokenKind::Op) continue;
      if (t.op == Op::LPar || t.op == Op::LSqb || t.op == Op::LBrace) {
        open_.push_back(i);
      } else if ((t.op == Op::RPar || t.op == Op::RSqb || t.op == Op::RBrace) && !open_.empty()) {
        match_[open_.back()] = i;
        match_[i] = open_.back();
        open_.pop_back();
      }
    }
    attach_comments();
  }

  Document& doc() { return doc_; }

  // Whether the buffers grew past what an everyday expression needs.
  bool oversized() const { return token_at_offset_.capacity() > (1u << 18) || doc_.size() > (1u << 18); }

  // Formats one statement (an expression) into the document.
  void statement(const Expr* e) {
    mark_syntactic_parens(e);
    push_node(e, Parens::Preserve);
    run();
  }

  // The first comment nobody printed, or kNone.
  std::uint32_t unplaced_comment() const {
    if (!has_comments_) return kNone;
    for (std::uint32_t i = 0; i < toks_.size(); ++i) {
      if (toks_[i].kind == TokenKind::Comment && !placed_[i]) return i;
    }
    return kNone;
  }

  // Comments before the first statement or after the last one.
  void emit_leading(std::uint32_t token) { emit_comments_before(token); }

 private:
  // ---- tokens ----

  // The first token that starts at or after `offset`.
  std::uint32_t token_at(std::uint32_t offset) const {
    return offset < token_at_offset_.size() ? token_at_offset_[offset] : static_cast<std::uint32_t>(toks_.size());
  }

  bool significant(std::uint32_t i) const { return !pyast::is_trivia_token(toks_[i].kind); }

  std::uint32_t next_significant(std::uint32_t i) const {
    for (++i; i < toks_.size(); ++i) {
      if (significant(i)) return i;
    }
    return kNone;
  }
  std::uint32_t prev_significant(std::uint32_t i) const {
    while (i-- > 0) {
      if (significant(i)) return i;
    }
    return kNone;
  }

  // First significant token at or after `offset` that is not a closing
  // parenthesis (those close groupings of the preceding operand).
  std::uint32_t operator_after(std::uint32_t offset) const {
    for (std::uint32_t i = token_at(offset); i < toks_.size(); ++i) {
      if (!significant(i)) continue;
      if (toks_[i].kind == TokenKind::Op && toks_[i].op == Op::RPar) continue;
      return i;
    }
    return kNone;
  }

  // The grouping parentheses around `e`: the innermost "(" token, or kNone.
  std::uint32_t grouping_open(const Expr* e) const {
    std::uint32_t first = token_at(e->start);
    std::uint32_t before = prev_significant(first);
    if (before == kNone || syntactic_[before]) return kNone;
    const Token& t = toks_[before];
    if (t.kind != TokenKind::Op || t.op != Op::LPar) return kNone;
    std::uint32_t close = match_[before];
    if (close == kNone) return kNone;
    // The ")" must be the first significant token after the expression.
    std::uint32_t last = token_at(e->end);
    std::uint32_t after = last < toks_.size() && significant(last) ? last : next_significant(last == 0 ? 0 : last - 1);
    if (after == kNone || after != close) return kNone;
    return before;
  }

  void mark_paren_pair_at(std::uint32_t start_offset, std::uint32_t end_offset) {
    std::uint32_t open = token_at(start_offset);
    if (open >= toks_.size() || toks_[open].start != start_offset) return;
    const Token& t = toks_[open];
    if (t.kind != TokenKind::Op || t.op != Op::LPar) return;
    std::uint32_t close = match_[open];
    if (close != kNone && toks_[close].end == end_offset) {
      syntactic_[open] = true;
      syntactic_[close] = true;
    }
  }

  // Parentheses that belong to the syntax (call arguments, tuples,
  // generator expressions) are not groupings.
  void mark_syntactic_parens(const Expr* root) {
    syntactic_.assign(toks_.size(), false);
    std::vector<const Expr*>& work = walk_;
    work.assign(1, root);
    while (!work.empty()) {
      const Expr* e = work.back();
      work.pop_back();
      switch (e->kind) {
        case ExprKind::Call: {
          std::uint32_t close = token_at(e->end) - 1;
          if (close < toks_.size() && match_[close] != kNone) {
            syntactic_[close] = true;
            syntactic_[match_[close]] = true;
          }
          break;
        }
        case ExprKind::Tuple:
        case ExprKind::GeneratorExp: mark_paren_pair_at(e->start, e->end); break;
        default: break;
      }
      pyast::for_each_child(const_cast<Expr*>(e), [&](Expr*& c) { work.push_back(c); });
    }
  }

  // ---- comments ----

  void attach_comments() {
    has_comments_ =
        std::any_of(toks_.begin(), toks_.end(), [](const Token& t) { return t.kind == TokenKind::Comment; });
    if (!has_comments_) return;
    placed_.assign(toks_.size(), false);
    claimed_.assign(toks_.size(), false);
    trailing_.assign(toks_.size(), {});
    leading_.assign(toks_.size(), {});
    for (std::uint32_t i = 0; i < toks_.size(); ++i) {
      if (toks_[i].kind != TokenKind::Comment) continue;
      std::uint32_t before = prev_significant(i);
      bool same_line = before != kNone;
      if (same_line) {
        std::string_view gap = src_.substr(toks_[before].end, toks_[i].start - toks_[before].end);
        same_line = gap.find_first_of("\r\n") == std::string_view::npos;
      }
      if (same_line) {
        trailing_[before].push_back(i);
      } else {
        std::uint32_t after = next_significant(i);
        if (after != kNone) leading_[after].push_back(i);
      }
    }
  }

  bool holds_comments(std::uint32_t token) const {
    return has_comments_ && token < toks_.size() && (!leading_[token].empty() || !trailing_[token].empty());
  }

  std::string_view comment_text(std::uint32_t i) const { return white_space::trim(toks_[i].text(src_)); }

  // Own-line comments before a token, each on a line of its own. Before a
  // closing bracket they stay inside its body (`inner`): the line break
  // after the last one is then the bracket's own.
  void emit_comments_before(std::uint32_t token, bool inner = false) {
    if (!has_comments_ || token >= toks_.size()) return;
    for (std::uint32_t c : leading_[token]) {
      if (placed_[c]) continue;
      placed_[c] = true;
      doc_.line_start();
      doc_.text(comment_text(c));
      if (!inner) doc_.hard_line();
    }
  }

  // Comments at the end of a token's line, printed where that line ends;
  // they break the groups around them. Those a node has claimed wait for
  // the node's end.
  void emit_comments_after(std::uint32_t token) {
    if (!has_comments_ || claimed_[token]) return;
    for (std::uint32_t c : trailing_[token]) {
      if (placed_[c]) continue;
      placed_[c] = true;
      std::string suffix = "  ";
      suffix.append(comment_text(c));
      const std::uint32_t reserved =
          is_pragma_comment(comment_text(c)) ? 0 : static_cast<std::uint32_t>(utf8::count_chars(suffix));
      doc_.line_suffix(suffix, reserved);
      doc_.expand_parent();
    }
  }

  // A comment after the last token of a node belongs to the outermost node
  // ending there: it is printed once that node's groups are closed, so it
  // breaks the groups around the node and not the node's own (`a or b  #
  // c` stays on one line). Nodes are laid out outside in, so the first to
  // claim is the outermost.
  bool claim_trailing(std::uint32_t token) {
    if (!has_comments_ || token >= toks_.size() || trailing_[token].empty() || claimed_[token]) return false;
    claimed_[token] = true;
    return true;
  }

  void emit_claimed(std::uint32_t token) {
    claimed_[token] = false;
    emit_comments_after(token);
  }

  void emit_token(std::uint32_t token, std::string_view text) {
    if (token < toks_.size()) emit_comments_before(token);
    doc_.text(text.empty() && token < toks_.size() ? toks_[token].text(src_) : text);
    if (token < toks_.size()) emit_comments_after(token);
  }

  // A run of source tokens printed as written (strings, f-strings): the
  // comments inside an f-string's fields belong to its text.
  void emit_verbatim(std::uint32_t first, std::uint32_t last_end) {
    emit_comments_before(first);
    std::uint32_t i = first;
    std::uint32_t last = first;
    for (; i < toks_.size() && toks_[i].start < last_end; ++i) {
      if (toks_[i].kind == TokenKind::Comment) placed_[i] = true;
      last = i;
    }
    source_text(src_.substr(toks_[first].start, toks_[last].end - toks_[first].start));
    emit_comments_after(last);
  }

  // Source text as written, its line breaks as line feeds (the printer
  // writes the document's own line ending).
  void source_text(std::string_view text) {
    if (text.find('\r') == std::string_view::npos) {
      doc_.text(text);
      return;
    }
    std::string norm;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\r') {
        norm += '\n';
        if (k + 1 < text.size() && text[k + 1] == '\n') ++k;
      } else {
        norm += text[k];
      }
    }
    doc_.text(norm);
  }

  // ---- work list ----

  // Item buffers are reused from rule to rule: a rule's sequence is short
  // lived, and allocating one per node dominated the run time.
  std::vector<std::vector<Item>> spare_;

  struct Seq {
    explicit Seq(ExprFormatter& f) : owner(f) {
      if (!f.spare_.empty()) {
        items = std::move(f.spare_.back());
        f.spare_.pop_back();
        items.clear();
      }
    }
    // Kept for reuse when there is room; a destructor must not throw, so
    // without room the buffer just goes.
    ~Seq() {
      try {
        owner.spare_.push_back(std::move(items));
      } catch (const std::bad_alloc&) {
      }
    }
    Seq(const Seq&) = delete;
    Seq& operator=(const Seq&) = delete;
    ExprFormatter& owner;
    std::vector<Item> items;
    Seq& text(std::string_view t) { return add(Item{Item::Text, Parens::Preserve, kNone, t}); }
    Seq& token(std::uint32_t tok, std::string_view t = {}) {
      return add(Item{Item::TokenText, Parens::Preserve, tok, t});
    }
    // A closing bracket: its trailing comments go after the group ends, so
    // they break the enclosing group rather than the bracket's own.
    Seq& close(std::uint32_t tok) {
      add(Item{Item::CloseToken, Parens::Preserve, tok});
      items.push_back(Item{Item::EndGroup});
      return add(Item{Item::TrailingComments, Parens::Preserve, tok});
    }
    // The end of an indented bracket body and its closing bracket: comments
    // on lines of their own before the bracket stay with the items.
    Seq& close_body(std::uint32_t tok) {
      add(Item{Item::InnerComments, Parens::Preserve, tok});
      return end_indent().soft().close(tok);
    }
    Seq& space() { return add(Item{Item::Space}); }
    Seq& soft() { return add(Item{Item::Soft}); }
    Seq& soft_or_space() { return add(Item{Item::SoftOrSpace}); }
    Seq& group(std::uint32_t id = 0) { return add(Item{Item::StartGroup, Parens::Preserve, id}); }
    Seq& end_group() { return add(Item{Item::EndGroup}); }
    Seq& indent() { return add(Item{Item::StartIndent}); }
    Seq& end_indent() { return add(Item{Item::EndIndent}); }
    Seq& if_breaks(std::uint32_t id = 0) { return add(Item{Item::StartIfBreaks, Parens::Preserve, id}); }
    Seq& end_conditional() { return add(Item{Item::EndConditional}); }
    Seq& expand_parent() { return add(Item{Item::ExpandParent}); }
    Seq& node(const Expr* e, Parens p = Parens::Preserve) {
      Item it{Item::Node, p};
      it.expr = e;
      return add(it);
    }
    Seq& add(Item it) {
      items.push_back(it);
      return *this;
    }
  };

  void push(Seq& s) {
    for (auto it = s.items.rbegin(); it != s.items.rend(); ++it) work_.push_back(*it);
  }

  void push_node(const Expr* e, Parens p) {
    Item it{Item::Node, p};
    it.expr = e;
    work_.push_back(it);
  }

  void run() {
    while (!work_.empty()) {
      Item it = work_.back();
      work_.pop_back();
      switch (it.kind) {
        case Item::Text: doc_.text(it.text); break;
        case Item::Space: doc_.space(); break;
        case Item::Soft: doc_.soft_line(); break;
        case Item::SoftOrSpace: doc_.soft_line_or_space(); break;
        case Item::Hard: doc_.hard_line(); break;
        case Item::StartGroup: doc_.start_group(it.token == kNone ? 0 : it.token); break;
        case Item::EndGroup: doc_.end_group(); break;
        case Item::StartIndent: doc_.start_indent(); break;
        case Item::EndIndent: doc_.end_indent(); break;
        case Item::StartIfBreaks: doc_.start_if_breaks(it.token == kNone ? 0 : it.token); break;
        case Item::EndConditional: doc_.end_conditional(); break;
        case Item::ExpandParent: doc_.expand_parent(); break;
        case Item::TokenText: emit_token(it.token, it.text); break;
        case Item::CloseToken:
          emit_comments_before(it.token);
          doc_.text(toks_[it.token].text(src_));
          break;
        case Item::TrailingComments: emit_comments_after(it.token); break;
        case Item::ClaimedComments: emit_claimed(it.token); break;
        case Item::LeadingComments: emit_comments_before(it.token); break;
        case Item::InnerComments: emit_comments_before(it.token, true); break;
        case Item::Node: node(it.expr, it.parens, it.token); break;
        case Item::NodeBody: body(it.expr); break;
        case Item::Binary: binary(it.expr); break;
      }
    }
  }

  // ---- rules ----

  // `from`, when given, is the outermost of the node's pairs to consider.
  void node(const Expr* e, Parens p, std::uint32_t from = kNone) {
    const std::uint32_t inner = p == Parens::Never ? kNone : grouping_open(e);
    const std::uint32_t outer = inner == kNone ? kNone : from != kNone ? from : outermost_pair(inner);
    // Of several pairs around the node one is printed: the outermost, with
    // the comments of the others inside it, or an operand's innermost, with
    // theirs outside it. Nesting commented pairs, the outermost is printed
    // around the node in the pairs inside it, down to the last that a
    // comment follows.
    const bool commented = keep_commented_pairs_ && inner_pair_holds_comment(inner, outer);
    const bool nested = commented && nest_commented_pairs_;
    const bool operand = !nested && (p == Parens::Operand || commented);
    const std::uint32_t open = operand ? inner : outer;
    // The pair the printed one holds: the node's own, or the next around it.
    const std::uint32_t held = nested ? next_significant(outer) : inner;
    for (std::uint32_t o = outer; operand && o != inner; o = next_significant(o)) {
      emit_comments_before(o);
      emit_comments_after(o);
    }
    // Own-line comments before the node go before its groups, so that they
    // break the enclosing layout and not the node's own.
    emit_comments_before(open != kNone ? open : token_at(e->start));
    const std::uint32_t last = token_at(e->end) - 1;
    const bool claimed = !nested && claim_trailing(last);
    if (open == kNone && p != Parens::Always) {
      if (claimed) work_.push_back(Item{Item::ClaimedComments, Parens::Preserve, last});
      body(e);
      return;
    }
    Seq s(*this);
    s.group();
    if (open != kNone) {
      s.token(open);
    } else {
      s.text("(");
    }
    // The comments of the pairs not printed, those of the one held stay with it.
    for (std::uint32_t o = open; o != held && !nested;) {
      o = next_significant(o);
      s.add(Item{Item::TrailingComments, Parens::Preserve, o});
    }
    s.indent().soft();
    for (std::uint32_t o = open; o != held && !nested;) {
      o = next_significant(o);
      s.add(Item{Item::LeadingComments, Parens::Preserve, o});
    }
    // So do those inside its parentheses, before its first token: they
    // break the parentheses and not the node's own groups.
    if (open != kNone && !nested) s.add(Item{Item::LeadingComments, Parens::Preserve, token_at(e->start)});
    Item b{nested ? Item::Node : Item::NodeBody, p, nested ? held : kNone};
    b.expr = e;
    s.add(b);
    if (claimed) s.add(Item{Item::ClaimedComments, Parens::Preserve, last});
    if (open != kNone) {
      for (std::uint32_t c = match_[held]; c != match_[open]; c = next_significant(c)) {
        s.add(Item{Item::InnerComments, Parens::Preserve, c}).add(Item{Item::TrailingComments, Parens::Preserve, c});
      }
      s.close_body(match_[open]);
      for (std::uint32_t c = match_[open]; c != match_[outer];) {
        c = next_significant(c);
        s.add(Item{Item::LeadingComments, Parens::Preserve, c}).add(Item{Item::TrailingComments, Parens::Preserve, c});
      }
    } else {
      s.end_indent().soft().text(")").end_group();
    }
    push(s);
  }

  // Whether a comment follows the closing bracket of a pair inside the
  // outermost of the pairs from `inner` to `outer`, on its line or on a line
  // of its own.
  bool inner_pair_holds_comment(std::uint32_t inner, std::uint32_t outer) const {
    if (!has_comments_ || inner == outer) return false;
    for (std::uint32_t c = match_[inner]; c != match_[outer];) {
      if (!trailing_[c].empty()) return true;
      c = next_significant(c);
      if (!leading_[c].empty()) return true;
    }
    return false;
  }

  // The outermost of the grouping pairs nested directly around the pair
  // opened at `open`: "((x))" is one node in two pairs.
  std::uint32_t outermost_pair(std::uint32_t open) const {
    while (true) {
      const std::uint32_t before = prev_significant(open);
      if (before == kNone || syntactic_[before] || toks_[before].kind != TokenKind::Op || toks_[before].op != Op::LPar)
        return open;
      const std::uint32_t close = match_[before];
      if (close == kNone || close != next_significant(match_[open])) return open;
      open = before;
    }
  }

  // `e` without its grouping parentheses.
  void body(const Expr* e) {
    switch (e->kind) {
      case ExprKind::Name: emit_token(token_at(e->start), {}); break;
      case ExprKind::Constant: constant(pyast::as<pyast::Constant>(e)); break;
      case ExprKind::JoinedStr:
      case ExprKind::TemplateStr: strings(e); break;
      case ExprKind::Attribute: attribute(pyast::as<pyast::Attribute>(e)); break;
      case ExprKind::Call: call(pyast::as<pyast::Call>(e)); break;
      case ExprKind::Subscript: subscript(pyast::as<pyast::Subscript>(e)); break;
      case ExprKind::BinOp:
      case ExprKind::BoolOp:
      case ExprKind::Compare: {
        Item it{Item::Binary};
        it.expr = e;
        work_.push_back(it);
        break;
      }
      case ExprKind::UnaryOp: unary(pyast::as<pyast::UnaryOp>(e)); break;
      case ExprKind::Lambda: lambda(pyast::as<pyast::Lambda>(e)); break;
      case ExprKind::IfExp: if_exp(pyast::as<pyast::IfExp>(e)); break;
      case ExprKind::Dict: dict(pyast::as<pyast::Dict>(e)); break;
      case ExprKind::Set: sequence(e, "{", "}"); break;
      case ExprKind::List: sequence(e, "[", "]"); break;
      case ExprKind::Tuple: tuple(pyast::as<pyast::Sequence>(e)); break;
      case ExprKind::ListComp:
      case ExprKind::SetComp:
      case ExprKind::DictComp:
      case ExprKind::GeneratorExp: comprehension(pyast::as<pyast::Comp>(e)); break;
      case ExprKind::Starred: prefixed(e, "*"); break;
      case ExprKind::Await: prefixed(e, "await "); break;
      case ExprKind::YieldFrom: prefixed(e, "yield from "); break;
      case ExprKind::Yield: {
        const Expr* v = pyast::as<pyast::Unary>(e)->value;
        Seq s(*this);
        s.token(token_at(e->start), "yield");
        if (v) s.space().node(v);
        push(s);
        break;
      }
      case ExprKind::NamedExpr: {
        auto* n = pyast::as<pyast::NamedExpr>(e);
        Seq s(*this);
        s.node(n->target).space().token(operator_after(n->target->end), ":=").space().node(n->value);
        push(s);
        break;
      }
      case ExprKind::Slice:
      case ExprKind::FormattedValue:
      case ExprKind::Interpolation:
        // Only inside subscripts and f-strings, which print them.
        emit_verbatim(token_at(e->start), e->end);
        break;
    }
  }

  void prefixed(const Expr* e, std::string_view prefix) {
    Seq s(*this);
    s.token(token_at(e->start), prefix).node(pyast::as<pyast::Unary>(e)->value);
    push(s);
  }

  void constant(const pyast::Constant* c) {
    std::uint32_t first = token_at(c->start);
    switch (c->value_kind) {
      case pyast::ConstKind::Int:
      case pyast::ConstKind::Float:
      case pyast::ConstKind::Complex: emit_token(first, pyast::normalize_number(toks_[first].text(src_))); break;
      case pyast::ConstKind::Str:
      case pyast::ConstKind::Bytes: strings(c); break;
      default: emit_token(first, {}); break;
    }
  }

  // One string literal or an implicit concatenation of several.
  void strings(const Expr* e) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;  // first token, end offset
    std::uint32_t i = token_at(e->start);
    while (i < toks_.size() && toks_[i].start < e->end) {
      if (!is_string_token(toks_[i].kind)) {
        ++i;
        continue;
      }
      std::uint32_t end = toks_[i].end;
      std::uint32_t j = i;
      if (toks_[i].kind != TokenKind::String) {
        // Up to the matching end of this f-string (or t-string).
        int depth = 0;
        for (; j < toks_.size(); ++j) {
          TokenKind k = toks_[j].kind;
          if (k == TokenKind::FStringStart || k == TokenKind::TStringStart) ++depth;
          if ((k == TokenKind::FStringEnd || k == TokenKind::TStringEnd) && --depth == 0) break;
        }
        if (j >= toks_.size()) j = toks_.size() - 1;
        end = toks_[j].end;
      }
      parts.emplace_back(i, end);
      i = j + 1;
    }
    if (parts.size() == 1) {
      string_part(parts[0].first, parts[0].second);
      return;
    }
    doc_.start_group();
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k > 0) doc_.soft_line_or_space();
      string_part(parts[k].first, parts[k].second);
    }
    doc_.end_group();
  }

  // A string literal with its prefix normalized: no "u", lower-case letters
  // but for "R", the raw mark first.
  void string_part(std::uint32_t first, std::uint32_t end) {
    std::string_view text = src_.substr(toks_[first].start, end - toks_[first].start);
    std::size_t q = text.find_first_of("'\"");
    if (q == std::string_view::npos || q == 0) {
      emit_verbatim(first, end);
      return;
    }
    std::string prefix;
    char raw = 0;
    for (char c : text.substr(0, q)) {
      if (c == 'r' || c == 'R') raw = c;
      else if (c != 'u' && c != 'U') prefix += ascii::to_lower(c);
    }
    if (raw) prefix.insert(prefix.begin(), raw);
    if (prefix == text.substr(0, q)) {
      emit_verbatim(first, end);
      return;
    }
    emit_comments_before(first);
    doc_.text(prefix);
    // The rest as written, through the same path as any literal.
    std::uint32_t start = toks_[first].start + static_cast<std::uint32_t>(q);
    source_text(src_.substr(start, end - start));
    std::uint32_t last = first;
    for (std::uint32_t i = first; i < toks_.size() && toks_[i].start < end; ++i) {
      if (toks_[i].kind == TokenKind::Comment) placed_[i] = true;
      last = i;
    }
    emit_comments_after(last);
  }

  void attribute(const pyast::Attribute* a) {
    Seq s(*this);
    const Expr* v = a->value;
    bool int_literal =
        v->kind == ExprKind::Constant && pyast::as<pyast::Constant>(v)->value_kind == pyast::ConstKind::Int;
    s.node(v, int_literal ? Parens::Always : Parens::Preserve);
    std::uint32_t dot = operator_after(v->end);
    s.token(dot, ".");
    // A comment after the dot ends its line; the name begins the next.
    if (has_comments_ && !trailing_[dot].empty()) s.add(Item{Item::Hard});
    s.token(next_significant(dot));
    push(s);
  }

  // Call arguments, subscript items and display elements in source order.
  struct Entry {
    std::uint32_t start;
    const Expr* value;
    std::string_view keyword;   // "name" of name=value, "**" or "*" prefixes
    const Expr* key = nullptr;  // dict key
    bool double_star = false;
  };

  // Comma-separated entries between brackets: the separators are the
  // source's commas, a trailing comma appears when the group breaks, and a
  // trailing comma in the source keeps the group broken.
  void bracketed(std::uint32_t open_tok, const std::vector<Entry>& entries, bool inner_group, bool allow_trailing) {
    std::uint32_t close_tok = match_[open_tok];
    Seq s(*this);
    if (entries.empty() && close_tok == next_significant(open_tok) && close_tok == open_tok + 1) {
      // "()", "[]", "{}" with nothing inside, not even a comment.
      s.token(open_tok).token(close_tok);
      push(s);
      return;
    }
    if (entries.empty() && !(has_comments_ && !leading_[close_tok].empty())) {
      // Only a comment after the opening bracket: "(  # c" and ")" below.
      s.group().token(open_tok).soft().close(close_tok);
      push(s);
      return;
    }
    s.group().token(open_tok).indent().soft();
    std::uint32_t inner = 0;
    if (inner_group) {
      inner = doc_.new_group_id();
      s.group(inner);
    }
    std::uint32_t trailing_comma = kNone;
    if (!entries.empty()) {
      std::uint32_t before_close = prev_significant(close_tok);
      if (before_close != kNone && toks_[before_close].kind == TokenKind::Op && toks_[before_close].op == Op::Comma &&
          before_close != open_tok) {
        trailing_comma = before_close;
      }
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const Entry& en = entries[k];
      entry(s, en);
      if (k + 1 < entries.size()) {
        s.token(operator_after(entry_end(en)), ",").soft_or_space();
      }
    }
    // A single entry gets no added comma; one written in the source stays.
    if (allow_trailing && (entries.size() > 1 || trailing_comma != kNone)) {
      s.if_breaks(inner);
      if (trailing_comma != kNone) {
        s.token(trailing_comma, ",");
      } else {
        s.text(",");
      }
      s.end_conditional();
    } else if (trailing_comma != kNone) {
      s.token(trailing_comma, ",");
    }
    if (trailing_comma != kNone && allow_trailing) s.expand_parent();
    if (inner_group) s.end_group();
    s.close_body(close_tok);
    push(s);
  }

  static std::uint32_t entry_end(const Entry& en) { return en.value->end; }

  void entry(Seq& s, const Entry& en) {
    if (en.key) {
      s.node(en.key).token(operator_after(en.key->end), ":").space().node(en.value);
    } else if (en.double_star) {
      s.token(token_at(en.start), "**").node(en.value);
    } else if (!en.keyword.empty()) {
      std::uint32_t name = token_at(en.start);
      s.token(name).token(operator_after(toks_[name].end), "=").node(en.value);
    } else {
      s.node(en.value);
    }
  }

  void call(const pyast::Call* c) {
    std::uint32_t close = token_at(c->end) - 1;
    std::uint32_t open = match_[close];
    Seq head(*this);
    head.node(c->func);
    std::vector<Entry>& entries = entries_;
    entries.clear();
    for (const Expr* a : c->args) entries.push_back(Entry{a->start, a, {}});
    for (const pyast::Keyword* k : c->keywords) {
      Entry en{k->start, k->value, k->arg};
      en.double_star = k->arg.empty();
      entries.push_back(en);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    if (entries.size() == 1 && entries[0].keyword.empty() && !entries[0].double_star) {
      const Expr* arg = entries[0].value;
      if (const std::uint32_t grouping = grouping_open(arg); grouping != kNone) {
        // f((x)): the argument keeps its parentheses and no comma follows.
        // A generator has parentheses of its own and needs no more, unless
        // comments hold on to them (nesting commented pairs, also one after
        // its own closing bracket, inside them).
        const bool commented = holds_comments(grouping) || holds_comments(match_[grouping]) ||
                               (nest_commented_pairs_ && holds_comments(token_at(arg->end) - 1));
        const Parens parens = arg->kind == ExprKind::GeneratorExp && !commented ? Parens::Never : Parens::Always;
        Seq s(*this);
        s.group().token(open).indent().soft().node(arg, parens);
        // A comma written after it stays where a comment holds on to it.
        if (const std::uint32_t comma = prev_significant(close); comma != kNone && toks_[comma].kind == TokenKind::Op &&
                                                                 toks_[comma].op == Op::Comma && holds_comments(comma))
          s.token(comma, ",");
        s.close_body(close);
        push(s);
        push(head);
        return;
      }
      if (arg->kind == ExprKind::GeneratorExp && arg->start == toks_[open].start) {
        // f(x for x in y): the generator owns the call's parentheses.
        call_generator_ = arg;
        Seq s(*this);
        s.node(arg, Parens::Never);
        push(s);
        push(head);
        return;
      }
      if (arg->kind == ExprKind::GeneratorExp && toks_[token_at(arg->start)].start == arg->start &&
          !(toks_[token_at(arg->start)].kind == TokenKind::Op && toks_[token_at(arg->start)].op == Op::LPar &&
            syntactic_[token_at(arg->start)])) {
        // f(x for x in y): the generator shares the call's parentheses.
        bracketed(open, entries, false, false);
        push(head);
        return;
      }
    }
    bracketed(open, entries, true, true);
    push(head);
  }

  static bool simple_slice_part(const Expr* e) {
    if (!e) return true;
    switch (e->kind) {
      case ExprKind::Name: return true;
      case ExprKind::Constant: {
        auto k = pyast::as<pyast::Constant>(e)->value_kind;
        return k != pyast::ConstKind::Str && k != pyast::ConstKind::Bytes;
      }
      case ExprKind::UnaryOp: {
        const Expr* o = pyast::as<pyast::UnaryOp>(e)->operand;
        return o->kind == ExprKind::Name || o->kind == ExprKind::Constant;
      }
      default: return false;
    }
  }

  void slice(Seq& s, const pyast::Slice* sl) {
    bool spaced = !(simple_slice_part(sl->lower) && simple_slice_part(sl->upper) && simple_slice_part(sl->step));
    std::uint32_t colon1 = sl->lower ? operator_after(sl->lower->end) : token_at(sl->start);
    if (sl->lower) {
      s.node(sl->lower);
      if (spaced) s.space();
    }
    s.token(colon1, ":");
    if (sl->upper) {
      if (spaced) s.space();
      s.node(sl->upper);
    }
    std::uint32_t colon2 = sl->upper ? operator_after(sl->upper->end) : next_significant(colon1);
    bool has_second = colon2 != kNone && toks_[colon2].kind == TokenKind::Op && toks_[colon2].op == Op::Colon &&
                      toks_[colon2].end <= sl->end;
    if (has_second) {
      if (spaced && sl->upper) s.space();
      s.token(colon2, ":");
      if (sl->step) {
        if (spaced) s.space();
        s.node(sl->step);
      }
    }
  }

  void subscript_item(Seq& s, const Expr* e) {
    if (e->kind == ExprKind::Slice) {
      slice(s, pyast::as<pyast::Slice>(e));
    } else {
      s.node(e);
    }
  }

  void subscript(const pyast::Subscript* sub) {
    std::uint32_t open = operator_after(sub->value->end);
    std::uint32_t close = match_[open];
    Seq s(*this);
    s.node(sub->value);
    s.group().token(open).indent().soft();
    const Expr* idx = sub->index;
    if (idx->kind == ExprKind::Tuple && !pyast::as<pyast::Sequence>(idx)->parenthesized) {
      auto* t = pyast::as<pyast::Sequence>(idx);
      for (std::uint32_t k = 0; k < t->elts.size; ++k) {
        subscript_item(s, t->elts[k]);
        if (k + 1 < t->elts.size) s.token(operator_after(t->elts[k]->end), ",").soft_or_space();
      }
      std::uint32_t before_close = prev_significant(close);
      bool source_comma = toks_[before_close].kind == TokenKind::Op && toks_[before_close].op == Op::Comma;
      if (t->elts.size == 1) {
        s.token(before_close, ",");
      } else {
        s.if_breaks();
        if (source_comma) {
          s.token(before_close, ",");
        } else {
          s.text(",");
        }
        s.end_conditional();
        if (source_comma) s.expand_parent();
      }
    } else {
      subscript_item(s, idx);
    }
    s.close_body(close);
    push(s);
  }

  void unary(const pyast::UnaryOp* u) {
    Seq s(*this);
    std::uint32_t op = token_at(u->start);
    switch (u->op) {
      case pyast::UnaryOpKind::Not: s.token(op, "not").space(); break;
      case pyast::UnaryOpKind::Invert: s.token(op, "~"); break;
      case pyast::UnaryOpKind::UAdd: s.token(op, "+"); break;
      case pyast::UnaryOpKind::USub: s.token(op, "-"); break;
    }
    const Expr* o = u->operand;
    bool power = o->kind == ExprKind::BinOp && pyast::as<pyast::BinOp>(o)->op == pyast::BinOpKind::Pow;
    s.node(o, power ? Parens::Always : Parens::Preserve);
    push(s);
  }

  void lambda(const pyast::Lambda* l) {
    Seq s(*this);
    std::uint32_t kw = token_at(l->start);
    s.token(kw, "lambda");
    // Parameters are printed from their tokens, one space after each comma.
    const Expr* b = l->body;
    std::uint32_t colon = kNone;
    std::uint32_t i = next_significant(kw);
    std::vector<std::uint32_t> params;
    int depth = 0;
    for (; i != kNone && i < toks_.size(); i = next_significant(i)) {
      const Token& t = toks_[i];
      if (t.kind == TokenKind::Op && depth == 0 && t.op == Op::Colon) {
        colon = i;
        break;
      }
      if (t.kind == TokenKind::Op && (t.op == Op::LPar || t.op == Op::LSqb || t.op == Op::LBrace)) ++depth;
      if (t.kind == TokenKind::Op && (t.op == Op::RPar || t.op == Op::RSqb || t.op == Op::RBrace)) --depth;
      params.push_back(i);
    }
    // Defaults are expressions: print them as nodes.
    std::vector<const Expr*> defaults;
    for (const Expr* d : l->args->defaults) defaults.push_back(d);
    for (const Expr* d : l->args->kw_defaults) {
      if (d) defaults.push_back(d);
    }
    std::sort(defaults.begin(), defaults.end(), [](const Expr* a, const Expr* b) { return a->start < b->start; });
    if (!params.empty()) s.space();
    std::size_t d = 0;
    for (std::size_t k = 0; k < params.size(); ++k) {
      const Token& t = toks_[params[k]];
      if (d < defaults.size() && t.start >= defaults[d]->start) {
        // Skip the default's tokens; it was queued as a node.
        if (t.end >= defaults[d]->end) ++d;
        continue;
      }
      s.token(params[k]);
      if (t.kind == TokenKind::Op && t.op == Op::Comma) s.space();
      if (t.kind == TokenKind::Op && t.op == Op::Equal && d < defaults.size()) s.node(defaults[d]);
    }
    s.token(colon, ":").space();
    if (grouping_open(b) != kNone) {
      s.node(b);
    } else {
      // A body that does not fit gets parentheses of its own.
      s.group().if_breaks().text("(").end_conditional().indent().soft().node(b).end_indent().soft();
      s.if_breaks().text(")").end_conditional().end_group();
    }
    push(s);
  }

  // A conditional in the `else` of another, without parentheses of its
  // own, continues the same chain: the whole chain breaks together.
  void if_exp(const pyast::IfExp* e) {
    Seq s(*this);
    s.group();
    while (true) {
      s.node(e->body).soft_or_space().token(operator_after(e->body->end), "if").space().node(e->test);
      s.soft_or_space().token(operator_after(e->test->end), "else").space();
      if (e->orelse->kind != ExprKind::IfExp || grouping_open(e->orelse) != kNone) break;
      e = pyast::as<pyast::IfExp>(e->orelse);
    }
    s.node(e->orelse).end_group();
    push(s);
  }

  void dict(const pyast::Dict* d) {
    std::vector<Entry>& entries = entries_;
    entries.clear();
    for (std::uint32_t k = 0; k < d->values.size; ++k) {
      const Expr* key = d->keys[k];
      const Expr* v = d->values[k];
      if (key) {
        Entry en{key->start, v, {}, key};
        entries.push_back(en);
      } else {
        Entry en{prev_start(v), v, {}};
        en.double_star = true;
        entries.push_back(en);
      }
    }
    bracketed(token_at(d->start), entries, false, true);
  }

  std::uint32_t prev_start(const Expr* v) const {
    std::uint32_t t = prev_significant(token_at(v->start));
    return t == kNone ? v->start : toks_[t].start;
  }

  void sequence(const Expr* e, std::string_view, std::string_view) {
    auto* seq = pyast::as<pyast::Sequence>(e);
    std::vector<Entry>& entries = entries_;
    entries.clear();
    for (const Expr* x : seq->elts) entries.push_back(Entry{x->start, x, {}});
    bracketed(token_at(e->start), entries, false, true);
  }

  void tuple(const pyast::Sequence* t) {
    if (t->parenthesized) {
      std::uint32_t open = token_at(t->start);
      if (t->elts.size == 1) {
        Seq s(*this);
        std::uint32_t comma = operator_after(t->elts[0]->end);
        s.group().token(open).indent().soft().node(t->elts[0]).token(comma, ",");
        s.close_body(match_[open]);
        push(s);
        return;
      }
      std::vector<Entry>& entries = entries_;
      entries.clear();
      for (const Expr* x : t->elts) entries.push_back(Entry{x->start, x, {}});
      bracketed(open, entries, false, true);
      return;
    }
    // Without parentheses (comprehension targets, subscripts): one line.
    Seq s(*this);
    for (std::uint32_t k = 0; k < t->elts.size; ++k) {
      s.node(t->elts[k]);
      if (k + 1 < t->elts.size || t->elts.size == 1) {
        s.token(operator_after(t->elts[k]->end), ",");
        if (k + 1 < t->elts.size) s.space();
      }
    }
    push(s);
  }

  void comprehension(const pyast::Comp* c) {
    std::uint32_t first = token_at(c->start);
    bool own_brackets = toks_[first].kind == TokenKind::Op &&
                        (toks_[first].op == Op::LSqb || toks_[first].op == Op::LBrace ||
                         (toks_[first].op == Op::LPar && match_[first] != kNone && toks_[match_[first]].end == c->end));
    Seq s(*this);
    // A comprehension may stay on one line inside its brackets when they
    // break (a generator that owns a call's parentheses too).
    bool inner = own_brackets;
    if (own_brackets) s.group().token(first).indent().soft();
    if (inner) s.group();
    s.node(c->elt);
    if (c->kind == ExprKind::DictComp) s.token(operator_after(c->elt->end), ":").space().node(c->value);
    const Expr* prev = c->kind == ExprKind::DictComp ? c->value : c->elt;
    for (const pyast::Comprehension* g : c->generators) {
      std::uint32_t kw = operator_after(prev->end);
      s.soft_or_space();
      if (g->is_async) {
        s.token(kw, "async").space();
        kw = next_significant(kw);
      }
      s.token(kw, "for").space().node(g->target, Parens::Preserve).space();
      s.token(operator_after(g->target->end), "in").space().node(g->iter);
      prev = g->iter;
      for (const Expr* cond : g->ifs) {
        s.soft_or_space().token(operator_after(prev->end), "if").space().node(cond);
        prev = cond;
      }
    }
    if (inner) s.end_group();
    if (own_brackets) s.close_body(match_[first]);
    push(s);
  }

  // ---- binary-like chains ----

  struct Operand {
    const Expr* expr;
    int level;         // of the operator before it (0 for the first)
    std::uint32_t op;  // its token
    std::string_view op_text;
  };

  static std::string_view cmp_text(pyast::CmpOpKind k) { return pyast::cmpop_text(k); }

  // Flattens nested binary-like expressions written without parentheses
  // into operands and operators, with an explicit stack.
  void flatten(const Expr* root, std::vector<Operand>& out) {
    struct Work {
      const Expr* e;
      int level;
      std::uint32_t op;
      std::string_view text;
    };
    std::vector<Work> stack{{root, 0, kNone, {}}};
    while (!stack.empty()) {
      Work w = stack.back();
      stack.pop_back();
      const Expr* e = w.e;
      bool chain = (e->kind == ExprKind::BinOp || e->kind == ExprKind::BoolOp || e->kind == ExprKind::Compare) &&
                   (e == root || grouping_open(e) == kNone);
      if (!chain) {
        out.push_back(Operand{e, w.level, w.op, w.text});
        continue;
      }
      std::vector<Work> parts;
      if (e->kind == ExprKind::BinOp) {
        auto* b = pyast::as<pyast::BinOp>(e);
        parts.push_back(Work{b->left, w.level, w.op, w.text});
        parts.push_back(Work{b->right, binop_level(b->op), operator_after(b->left->end), pyast::binop_text(b->op)});
      } else if (e->kind == ExprKind::BoolOp) {
        auto* b = pyast::as<pyast::BoolOp>(e);
        // "and" and "or" break together, one operand per line.
        const int level = kBool;
        for (std::uint32_t k = 0; k < b->values.size; ++k) {
          if (k == 0) {
            parts.push_back(Work{b->values[0], w.level, w.op, w.text});
          } else {
            parts.push_back(Work{b->values[k], level, operator_after(b->values[k - 1]->end),
                                 b->op == pyast::BoolOpKind::And ? "and" : "or"});
          }
        }
      } else {
        auto* c = pyast::as<pyast::Compare>(e);
        parts.push_back(Work{c->left, w.level, w.op, w.text});
        const Expr* prev = c->left;
        for (std::uint32_t k = 0; k < c->comparators.size; ++k) {
          parts.push_back(Work{c->comparators[k], kCmp, operator_after(prev->end), cmp_text(c->ops[k])});
          prev = c->comparators[k];
        }
      }
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) stack.push_back(*it);
    }
  }

  static bool simple_power_operand(const Expr* e) {
    switch (e->kind) {
      case ExprKind::Name: return true;
      case ExprKind::Constant: {
        // Numbers, None, True and False; strings, bytes and the ellipsis are not.
        auto k = pyast::as<pyast::Constant>(e)->value_kind;
        return k != pyast::ConstKind::Str && k != pyast::ConstKind::Bytes && k != pyast::ConstKind::Ellipsis;
      }
      case ExprKind::Attribute: {
        const Expr* v = e;
        while (v->kind == ExprKind::Attribute) v = pyast::as<pyast::Attribute>(v)->value;
        return v->kind == ExprKind::Name;
      }
      case ExprKind::UnaryOp: {
        const Expr* o = pyast::as<pyast::UnaryOp>(e)->operand;
        return pyast::as<pyast::UnaryOp>(e)->op != pyast::UnaryOpKind::Not && simple_power_operand(o);
      }
      default: return false;
    }
  }

  // Lays out operands [from, to): split at the lowest operator level, each
  // part between those operators a group of its own. The recursion is over
  // precedence levels (at most ten), not over the tree.
  void chain(Seq& s, const std::vector<Operand>& ops, std::size_t from, std::size_t to, bool top) {
    int lowest = 100;
    for (std::size_t k = from + 1; k < to; ++k) lowest = std::min(lowest, ops[k].level);
    if (to - from == 1) {
      s.node(ops[from].expr);
      return;
    }
    if (!top) s.group();
    std::size_t part = from;
    for (std::size_t k = from + 1; k <= to; ++k) {
      if (k < to && ops[k].level != lowest) continue;
      // [part, k) is one operand group.
      if (part > from) {
        const Operand& o = ops[part];
        bool hug = lowest == kPow && simple_power_operand(ops[part - 1].expr) && simple_power_operand(o.expr) &&
                   grouping_open(ops[part - 1].expr) == kNone && grouping_open(o.expr) == kNone;
        // "not in" and "is not" are two tokens printed as one text: the
        // comments of the second follow it.
        const std::uint32_t op_end = o.op_text.find(' ') == std::string_view::npos ? o.op : next_significant(o.op);
        const auto operator_text = [&] {
          s.token(o.op, o.op_text);
          if (op_end != o.op) {
            s.add(Item{Item::LeadingComments, Parens::Preserve, op_end});
            s.add(Item{Item::TrailingComments, Parens::Preserve, op_end});
          }
        };
        if (has_comments_ && o.op < toks_.size() && (!trailing_[o.op].empty() || !trailing_[op_end].empty())) {
          // A comment after the operator stays after it: the operator ends
          // its line, so the comment keeps both of its neighbours.
          s.space();
          operator_text();
          s.soft_or_space();
        } else if (hug) {
          // "a**b" on one line, "a" and "** b" on two when it must break.
          s.soft().token(o.op, o.op_text).if_breaks().text(" ").end_conditional();
        } else {
          s.soft_or_space();
          operator_text();
          s.space();
        }
      }
      // A comment after a part (before the next operator) follows the
      // part's group: it breaks this chain, not the part.
      const std::uint32_t part_last = k < to ? prev_significant(ops[k].op) : kNone;
      const bool claimed = part_last != kNone && claim_trailing(part_last);
      if (k - part == 1) {
        s.node(ops[part].expr, Parens::Operand);
      } else {
        // The first operand of the part carries no operator inside it.
        chain_part(s, ops, part, k);
      }
      if (claimed) s.add(Item{Item::ClaimedComments, Parens::Preserve, part_last});
      part = k;
    }
    if (!top) s.end_group();
  }

  void chain_part(Seq& s, const std::vector<Operand>& ops, std::size_t from, std::size_t to) {
    chain(s, ops, from, to, false);
  }

  void binary(const Expr* e) {
    std::vector<Operand> ops;
    flatten(e, ops);
    Seq s(*this);
    s.group();
    chain(s, ops, 0, ops.size(), true);
    s.end_group();
    push(s);
  }

  std::string_view src_;
  std::span<const Token> toks_;
  Document doc_;
  bool has_comments_ = false;
  bool keep_commented_pairs_ = false;
  bool nest_commented_pairs_ = false;
  std::vector<std::uint32_t> open_;
  std::vector<std::uint32_t> token_at_offset_;
  std::vector<const Expr*> walk_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> match_;
  std::vector<bool> syntactic_;
  std::vector<bool> placed_;
  std::vector<bool> claimed_;  // trailing comments a node prints at its end
  std::vector<std::vector<std::uint32_t>> trailing_;
  std::vector<std::vector<std::uint32_t>> leading_;
  std::vector<Item> work_;
  const Expr* call_generator_ = nullptr;
};

}  // namespace

FormatOutcome format_module(const pyast::ParsedSource& parsed, const FormatOptions& options) {
  FormatOutcome r;
  auto lease = platform::shared_pool<ExprFormatter>().take();
  ExprFormatter& f = *lease;
  f.start(parsed, options);
  Document& doc = f.doc();
  for (const Expr* stmt : parsed.statements) {
    f.statement(stmt);
    doc.hard_line();
  }
  // Comments after the last statement.
  f.emit_leading(static_cast<std::uint32_t>(parsed.tokens.size() - 1));
  std::uint32_t lost = f.unplaced_comment();
  if (lost != kNone) {
    r.error = "comment at byte " + std::to_string(parsed.tokens[lost].start) + " has no place in the layout";
    return r;
  }
  PrintOptions po;
  po.line_width = options.line_width;
  po.indent_width = options.indent_width;
  po.line_ending = options.line_ending;
  r.text = print_document(doc, po, &r.same);
  r.ok = true;
  if (f.oversized()) f = ExprFormatter();
  return r;
}

}  // namespace velto::pyformat
