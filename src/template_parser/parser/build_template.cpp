/*
 * Builds the syntax tree of a template from the element pairs that the grammar hands over one at a
 * time. A start tag puts a node on a stack, later elements go to the innermost open node's body,
 * and the matching end tag pops the node again. Except for raw nodes, finished nodes go through
 * validate_element_tree, which gets the stack and the top-level template. Comments and slots are
 * appended to two shared logs of which nodes keep slices, so the order of the appends decides what
 * a node's lists hold. build_template_ast runs one such walk, for the complete source or for a
 * nested text, and the entries at the end give it a root context and enough stack.
 */
#include "template_parser/parser/build_template.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/large_stack.h"
#include "template_parser/checks/attach_node.h"
#include "template_parser/checks/client_directives.h"
#include "template_parser/checks/element_tree.h"
#include "template_parser/checks/tag_rules_check.h"
#include "template_parser/checks/use_log.h"
#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/attribute_builder.h"
#include "template_parser/parser/element_builders.h"
#include "template_parser/parser/open_element.h"
#include "template_parser/parser/special_attributes.h"
#include "template_parser/stack_need.h"
#include "template_parser/tag_names.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::template_parser {

namespace {

// The rules that the parts of one text container must match, so that text_container can handle the
// four kinds with the same code.
struct ContainerRules {
  Rule start_tag, content, text, end_tag;
};

// Empty for a rule that is not a text container, which text_container reports as an error. A
// further container kind needs its own case here.
std::optional<ContainerRules> container_rules(Rule r) {
  switch (r) {
    case Rule::html_script:
      return ContainerRules{Rule::html_script_start_tag, Rule::html_script_content, Rule::html_script_text,
                            Rule::html_script_end_tag};
    case Rule::html_style:
      return ContainerRules{Rule::html_style_start_tag, Rule::html_style_content, Rule::html_style_text,
                            Rule::html_style_end_tag};
    case Rule::html_textarea:
      return ContainerRules{Rule::html_textarea_start_tag, Rule::html_textarea_content, Rule::html_textarea_text,
                            Rule::html_textarea_end_tag};
    case Rule::html_title:
      return ContainerRules{Rule::html_title_start_tag, Rule::html_title_content, Rule::html_title_text,
                            Rule::html_title_end_tag};
    default: return std::nullopt;
  }
}

std::string rule_text(Rule r) { return std::string(grammar::rule_name(r)); }

// One run of the walk over the element pairs of one grammar input.
class Walk {
 public:
  // All five arguments are kept by reference and must outlive the walk.
  Walk(const ParserContext& ctx, GrammarRun& run, Template& tmpl, UseLog& uses, BoxArena& arena)
      : ctx_(ctx), run_(run), tmpl_(tmpl), uses_(uses), arena_(arena) {}

  // An empty Status means success. A start tag and its end tag arrive as two separate elements, so
  // nesting comes from stack_ and not from the pair tree.
  Status element(PairId pair) {
    // The end-of-input pair has nothing to build and would fail the rule check that follows.
    if (run_.rule(pair) == Rule::EOI) return std::nullopt;
    if (Status st = expect_rule(run_, pair, Rule::template_element)) return st;
    PairId inner = run_.tree.first_child(pair);
    if (inner == grammar::kNoPair) return error_at(pair, "template_element should always have an inner rule");
    switch (run_.rule(inner)) {
      case Rule::html_comment: return html_comment(inner);
      case Rule::text:
      case Rule::html_directive:
      case Rule::html_processing_instruction:
        body().elements.push_back(TemplateElement{build_text(ctx_, run_, inner)});
        return std::nullopt;
      case Rule::template_expression: return expression(inner, body());
      // Unlike an HTML comment, a template comment leaves no element in the body, only an entry in
      // the log.
      case Rule::template_comment: note_comment(build_template_comment(ctx_, run_, inner)); return std::nullopt;
      case Rule::html_raw: return raw(inner);
      case Rule::html_text_container: return text_container(inner);
      case Rule::html_tag: return tag(inner);
      default: return error_at(inner, "Unexpected template element rule: " + rule_text(run_.rule(inner)));
    }
  }

  // Every comment the walk met at any depth, in the order of the template's list.
  const std::vector<Comment>& comment_log() const { return *log_; }
  // Every slot, in the order of the template's list.
  SlotList slots() const { return SlotList::slice(slot_array_, 0, slot_log_->size()); }
  // The deepest level of node bodies the walk opened: body_depth of the tree.
  std::size_t deepest_body() const { return deepest_body_; }

  // To be called after the last element, when a node still on the stack can no longer get its end
  // tag. The innermost one is reported: `<div><p>` names p. The token's offsets already count from
  // the start of the source, hence the base of 0.
  Status finish() {
    if (stack_.empty()) return std::nullopt;
    const HtmlStartTag& open = stack_.back().start_tag();
    const TokenText& name = open.name.content;
    return span_error(
        ctx_.src(), 0, open.token.start_index, open.token.end_index,
        "Unclosed tag <" + std::string(name) + ">: expected </" + std::string(name) + "> before end of template");
  }

 private:
  // The place where the next element goes. It is asked for anew at each append, because start and
  // end tags change the top of the stack in between.
  Template& body() { return stack_.empty() ? tmpl_ : stack_.back().body(); }

  // A node's body opens at `level` (1 for a top-level node's).
  void note_body_level(std::size_t level) { deepest_body_ = std::max(deepest_body_, level); }

  // The comments of every body go into one log in the order the nested
  // lists take them, so that each body's and node's list is a slice of it:
  // a body's comments as they come, and when a node closes, its end tag's,
  // its attributes' and its start tag's.
  void note_comment(Comment c) { log_->push_back(std::move(c)); }
  // With a tag comment T and an attribute comment A, `tag_first` logs T, A, and otherwise the
  // order is A, T. Tags without a body use the first form, closed nodes the second.
  void note_tag_comments(std::span<const Comment> tag_comments, const std::vector<HtmlAttr>& attrs, bool tag_first) {
    if (tag_first) log_->insert(log_->end(), tag_comments.begin(), tag_comments.end());
    for (const auto& a : attrs) log_->insert(log_->end(), a.comments.begin(), a.comments.end());
    if (!tag_first) log_->insert(log_->end(), tag_comments.begin(), tag_comments.end());
  }
  // Slices are index ranges, and the walk only appends to the log, so a `begin` noted earlier
  // still marks the same comment after the log has grown.
  CommentList logged_since(std::size_t begin) const { return CommentList::slice(log_array_, begin, log_->size()); }

  // The slots likewise: a node's own (the one a c-slot declares, then those
  // of its attributes' templates) go into the slot log when it opens, so
  // that its body's come after them.
  void note_slots(const HtmlStartTag& tag, std::vector<StaticNamedSlot>&& attribute_slots) {
    if (auto slot = validation::declared_slot(tag)) slot_log_->push_back(std::move(*slot));
    slot_log_->insert(slot_log_->end(), std::make_move_iterator(attribute_slots.begin()),
                      std::make_move_iterator(attribute_slots.end()));
  }
  // Closes the comments of a node whose body's began at `begin`; returns the node's.
  CommentList close_node_comments(std::size_t begin, Template& node_body, const HtmlStartTag& start,
                                  const HtmlEndTag& end) {
    // The body's slice has to be taken before the tags' comments are appended, or it would include
    // them. With `begin` 3, two comments in the body, one in the end tag and one in an attribute,
    // the body gets 3 to 5 and the node 3 to 7, end excluded.
    node_body.comments = logged_since(begin);
    log_->insert(log_->end(), end.comments.begin(), end.comments.end());
    note_tag_comments(start.comments, start.attrs, false);
    return logged_since(begin);
  }

  TemplateParseError error_at(PairId pair, std::string message) {
    return pair_error(ctx_, run_, pair, std::move(message));
  }

  // A node whose body would lie deeper than any tree may.
  Status check_depth(const Token& start_tag) {
    // The stack holds the nodes already open, so a new body would lie one level below them. With a
    // limit of N, a node is accepted while N - 1 are open and refused while N are.
    if (stack_.size() + 1 <= kMaxNodeDepth) return std::nullopt;
    return span_error(ctx_.src(), 0, start_tag.start_index, start_tag.end_index,
                      "Elements are nested too deeply: more than " + std::to_string(kMaxNodeDepth) + " levels");
  }

  Status html_comment(PairId pair) {
    Token token = token_from_pair(ctx_, run_, pair);
    auto content = expect_comment_content(run_, pair);
    if (!content.ok()) return std::move(content.error());
    Token value = token_from_pair(ctx_, run_, content.value());
    // The comment stays in the body as text and is also logged. The text element copies the token
    // here, before the log entry takes it by move.
    body().elements.push_back(TemplateElement{Text{token}});
    note_comment(Comment{std::move(token), std::move(value)});
    return std::nullopt;
  }

  // `into` is passed in because the body of a text container is a local of text_container and
  // never on the stack, so body() would give the wrong target.
  Status expression(PairId pair, Template& into) {
    OutOfLine<Expr> box = OutOfLine<Expr>::in(arena_);
    if (Status st = build_expression(ctx_, run_, pair, *box)) return st;
    // The comments are copied to the log, and the use is recorded, while the box is still held
    // here; after the push it belongs to the body.
    for (const Comment& c : box->comments) note_comment(c);
    uses_.expression(*box);
    into.elements.push_back(TemplateElement{std::move(box)});
    return std::nullopt;
  }

  // Start tag, content and end tag come as one pair, so the node is built in one go without
  // touching the stack. The content becomes a single text element, and expressions in it are not
  // looked for.
  Status raw(PairId pair) {
    PairId start = run_.tree.first_child(pair);
    if (start == grammar::kNoPair) return error_at(pair, "html_raw should contain html_raw_start_tag");
    if (Status st = expect_rule(run_, start, Rule::html_raw_start_tag)) return st;
    auto start_tag = build_start_tag(ctx_, run_, start);
    if (!start_tag.ok()) return std::move(start_tag.error());
    PairId content = run_.tree.next_sibling(pair, start);
    if (content == grammar::kNoPair) return error_at(pair, "html_raw should contain html_raw_content");
    if (Status st = expect_rule(run_, content, Rule::html_raw_content)) return st;
    Template raw_body;
    raw_body.elements.push_back(TemplateElement{Text{token_from_pair(ctx_, run_, content)}});
    PairId end = run_.tree.next_sibling(pair, content);
    if (end == grammar::kNoPair) return error_at(pair, "html_raw should contain html_raw_end_tag");
    if (Status st = expect_rule(run_, end, Rule::html_raw_end_tag)) return st;
    auto end_tag = build_end_tag(ctx_, run_, end);
    if (!end_tag.ok()) return std::move(end_tag.error());
    if (Status st = check_depth(start_tag.value().tag.token)) return st;
    // A raw node's comments stay out of the enclosing lists.
    std::vector<Comment> raw_comments = end_tag.value().comments.to_vector();
    // The order is that of close_node_comments: end tag, attributes, start tag. The copies must be
    // made before build_node_with_body takes the tags by move.
    for (const auto& a : start_tag.value().tag.attrs)
      raw_comments.insert(raw_comments.end(), a.comments.begin(), a.comments.end());
    const auto& start_comments = start_tag.value().tag.comments;
    raw_comments.insert(raw_comments.end(), start_comments.begin(), start_comments.end());
    Node node = build_node_with_body(std::move(start_tag.value().tag), std::move(end_tag.value()), std::move(raw_body),
                                     {}, CommentList(std::move(raw_comments)));
    // These checks are called directly because a raw node does not go through
    // validate_element_tree.
    if (Status st = validation::validate_client_directive(node, ctx_.src())) return st;
    if (Status st = validation::validate_tag_rules(node, *ctx_.tag_rules, ctx_.src())) return st;
    if (Status st = validation::validate_meta_attribute_placement(node, ctx_.src())) return st;
    // Has to see the node before the next step moves it into the arena.
    uses_.whole(node);
    body().elements.push_back(TemplateElement{OutOfLine<Node>::in(arena_, std::move(node))});
    // A raw node is never pushed, but its body still counts as a level: with two nodes open, it
    // lies at level 3.
    note_body_level(stack_.size() + 1);
    return std::nullopt;
  }

  // Handles the elements whose body may hold only text, expressions and template comments. As with
  // raw nodes the complete element comes as one pair, so the body is filled in a local template.
  Status text_container(PairId pair) {
    PairId specific = run_.tree.first_child(pair);
    if (specific == grammar::kNoPair) return error_at(pair, "html_text_container should contain one tag-specific rule");
    auto rules = container_rules(run_.rule(specific));
    if (!rules) return error_at(specific, "Unexpected HTML text-container rule: " + rule_text(run_.rule(specific)));
    PairId start = run_.tree.first_child(specific);
    if (start == grammar::kNoPair) return error_at(specific, "HTML text container should contain a start tag");
    if (Status st = expect_rule(run_, start, rules->start_tag)) return st;
    auto start_tag = build_start_tag(ctx_, run_, start);
    if (!start_tag.ok()) return std::move(start_tag.error());
    PairId content = run_.tree.next_sibling(specific, start);
    if (content == grammar::kNoPair) return error_at(specific, "HTML text container should contain a body");
    if (Status st = expect_rule(run_, content, rules->content)) return st;
    Template container_body;
    // Noted before the body is walked, so that the slices made at the end cover the comments found
    // in it.
    const std::size_t comments_begin = log_->size();
    // Comes before the body's expressions are recorded, the same order that a start tag on the
    // stack gives.
    uses_.open(start_tag.value().tag, start_tag.value().introduced);
    for (PairId part : run_.tree.children(content)) {
      Rule r = run_.rule(part);
      if (r == rules->text) {
        container_body.elements.push_back(TemplateElement{build_text(ctx_, run_, part)});
      } else if (r == Rule::template_expression) {
        if (Status st = expression(part, container_body)) return st;
      } else if (r == Rule::template_comment) {
        note_comment(build_template_comment(ctx_, run_, part));
      } else {
        return error_at(part, "Unexpected HTML text-container body rule: " + rule_text(r));
      }
    }
    PairId end = run_.tree.next_sibling(specific, content);
    if (end == grammar::kNoPair) return error_at(specific, "HTML text container should contain an end tag");
    if (Status st = expect_rule(run_, end, rules->end_tag)) return st;
    auto end_tag = build_end_tag(ctx_, run_, end);
    if (!end_tag.ok()) return std::move(end_tag.error());
    if (Status st = check_depth(start_tag.value().tag.token)) return st;
    // Sets the body's comment list and reads both tags, so it has to run before all three are
    // moved into the node.
    CommentList comments = close_node_comments(comments_begin, container_body, start_tag.value().tag, end_tag.value());
    Node node =
        build_node_with_body(std::move(start_tag.value().tag), std::move(end_tag.value()), std::move(container_body),
                             std::move(start_tag.value().introduced), std::move(comments));
    // The body cannot hold nodes and so adds no slots of its own. Noting the node's slots after it
    // therefore gives the same order as noting them when the tag opened.
    note_slots(node.start_tag(), std::move(start_tag.value().slots));
    note_body_level(stack_.size() + 1);
    return validation::validate_element_tree(OutOfLine<Node>::in(arena_, std::move(node)), stack_, tmpl_, ctx_, &uses_);
  }

  Status tag(PairId pair) {
    PairId inner = run_.tree.first_child(pair);
    if (inner == grammar::kNoPair) return error_at(pair, "html_tag should contain a start, end, or self-closing tag");
    switch (run_.rule(inner)) {
      case Rule::html_start_tag: return start_tag(inner);
      case Rule::html_end_tag: return end_tag(pair, inner);
      case Rule::html_self_closing_tag: return self_closing(inner);
      default: return error_at(inner, "Unexpected HTML tag rule: " + rule_text(run_.rule(inner)));
    }
  }

  // The node is built in its final place and stays there: the start tag and
  // body grow inside it while it is open.
  Status start_tag(PairId pair) {
    OutOfLine<Node> box = OutOfLine<Node>::in(arena_);
    // Relies on a default Node holding a NodeWithBody; otherwise get_if would give null here.
    NodeWithBody& n = *std::get_if<NodeWithBody>(&box->v);
    std::vector<StaticNamedSlot> slots;
    if (Status st = build_start_tag(ctx_, run_, pair, n.start_tag, n.introduced_variables, slots)) return st;
    // A void element such as `<br>` gets no end tag. It is turned into the self-closing form and
    // never pushed, since it would otherwise stay open and swallow what follows.
    if (is_void_element(n.start_tag.name.content)) {
      // Tag and variables are moved out first, because the emplace below destroys the NodeWithBody
      // that `n` refers to. `n` must not be used after it.
      HtmlStartTag tag = std::move(n.start_tag);
      CompactList<Token> introduced = std::move(n.introduced_variables);
      NodeSelfClosing& s = box->v.emplace<NodeSelfClosing>();
      s.introduced_variables = std::move(introduced);
      const std::size_t begin = log_->size();
      note_tag_comments(tag.comments, tag.attrs, true);  // as for the "/>" form
      s.comments = logged_since(begin);
      s.start_tag = std::move(tag);
      note_slots(s.start_tag, std::move(slots));
      return validation::validate_element_tree(std::move(box), stack_, tmpl_, ctx_, &uses_);
    }
    // Placed after the void case, since a void element has no body to count.
    if (Status st = check_depth(n.start_tag.token)) return st;
    note_slots(n.start_tag, std::move(slots));
    uses_.open(n.start_tag, n.introduced_variables);
    // Built from the box: a defaulted OpenElement would make a node of its own.
    OpenElement& element = stack_.emplace_back(OpenElement{std::move(box), {}, 0, 0});
    // Takes over the list of an element closed earlier, which is empty but still has its memory,
    // so that siblings do not each grow a new one.
    if (!spare_lists_.empty()) {
      element.pending.elements = std::move(spare_lists_.back());
      spare_lists_.pop_back();
    }
    // The start tag's own comments are not in the log yet. They follow when the node closes, after
    // those of the body.
    element.comments_begin = log_->size();
    // Read after note_slots, so the node's own slots stay out of its body's list. If the log held
    // 4 slots and this tag adds one, the body's begin at 5.
    element.slots_begin = slot_log_->size();
    // The node is already on the stack here, so the size itself is its body's level; the
    // containers that are never pushed use the size plus one.
    note_body_level(stack_.size());
    return std::nullopt;
  }

  Status end_tag(PairId tag_pair, PairId pair) {
    // With nothing open there is no node to build into. The tag is still built, both to name it in
    // the message and so that an error inside the tag is reported first.
    if (stack_.empty()) {
      auto built = build_end_tag(ctx_, run_, pair);
      if (!built.ok()) return std::move(built.error());
      return error_at(tag_pair, "Unexpected closing tag '</" + std::string(built.value().name.content) +
                                    ">': no matching opening tag");
    }
    // Refers to the node behind the box and not to the stack entry, so it stays usable after the
    // entry is moved and popped below.
    NodeWithBody& n = stack_.back().open();
    if (Status st = build_end_tag(ctx_, run_, pair, n.end_tag)) return st;
    const TokenText& open = n.start_tag.name.content;
    // Tag names match without regard to ASCII case, so `</div>` closes `<DIV>`. Only the innermost
    // open node is compared: in `<a><b></a>` the end tag is a mismatch for b.
    if (!ascii::iequals(open, n.end_tag.name.content))
      return error_at(tag_pair, "Mismatched tags: expected closing tag '</" + std::string(open) + ">', found '</" +
                                    std::string(n.end_tag.name.content) + ">'");
    OpenElement element = std::move(stack_.back());
    // Popped before validation, so that the stack handed to validate_element_tree ends with the
    // parent of the closed node.
    stack_.pop_back();
    // Children were gathered in a list that may have far more room than they need. They move to
    // one reserved for their number, and the emptied list goes back to the spares for the next
    // start tag.
    std::vector<TemplateElement>& pending = element.pending.elements;
    n.body.elements.reserve(pending.size());  // the tree keeps it as it is
    for (TemplateElement& e : pending) n.body.elements.push_back(std::move(e));
    pending.clear();
    spare_lists_.push_back(std::move(pending));
    // What was added to the slot log since the tag opened came from descendants, because the
    // node's own slots lie before slots_begin.
    n.body.slots = SlotList::slice(slot_array_, element.slots_begin, slot_log_->size());
    n.comments = close_node_comments(element.comments_begin, n.body, n.start_tag, n.end_tag);
    n.contains_fills = false;
    return validation::validate_element_tree(std::move(element.node), stack_, tmpl_, ctx_, &uses_);
  }

  Status self_closing(PairId pair) {
    Token token = token_from_pair(ctx_, run_, pair);
    // Borrowed from the run to reuse its memory. A nested template parsed for an attribute has a
    // GrammarRun of its own, so it cannot overwrite this list while it is being read.
    std::vector<PairId>& rest = run_.scratch_pairs;
    rest.clear();
    std::vector<Comment> tag_comments;
    if (Status st = partition_comment_pairs(ctx_, run_, pair, rest, tag_comments)) return st;
    const auto& p = run_.pair(pair);
    // Nothing is left besides comments, so there is no name. The offsets count from the start of
    // the grammar input, which is why base_index goes along.
    if (rest.empty()) return self_closing_tag_name_error(ctx_.src(), ctx_.base_index, p.start, p.end);
    if (Status st = expect_rule(run_, rest.front(), Rule::html_tag_name)) return st;
    Token name = token_from_pair(ctx_, run_, rest.front());
    if (name.content == "c-raw") return error_at(rest.front(), reserved_name_message(name.content));
    // Starts at 1 because the entry at 0 is the tag name.
    auto attrs = build_attribute(ctx_, run_, rest, 1);
    if (!attrs.ok()) return std::move(attrs.error());
    auto introduced =
        build_fill_data_binding(name.content, token.start_index, token.end_index, attrs.value().attrs, ctx_);
    if (!introduced.ok()) return std::move(introduced.error());
    NodeSelfClosing n;
    n.introduced_variables = std::move(introduced.value());
    const std::size_t begin = log_->size();
    // Copies the comments to the log before the lists are moved into the start tag. There is no
    // body or end tag, so both come at once, the tag's first.
    note_tag_comments(tag_comments, attrs.value().attrs, true);
    n.comments = logged_since(begin);
    n.start_tag =
        HtmlStartTag{std::move(token), std::move(name), std::move(attrs.value().attrs), true, std::move(tag_comments)};
    // Called only when the start tag is complete, since declared_slot reads it from there.
    note_slots(n.start_tag, std::move(attrs.value().slots));
    return validation::validate_element_tree(OutOfLine<Node>::in(arena_, Node{std::move(n)}), stack_, tmpl_, ctx_,
                                             &uses_);
  }

  const ParserContext& ctx_;
  GrammarRun& run_;
  Template& tmpl_;
  UseLog& uses_;
  BoxArena& arena_;
  // The nodes still waiting for their end tag, outermost first.
  std::vector<OpenElement> stack_;
  std::size_t deepest_body_ = 0;
  std::vector<std::vector<TemplateElement>> spare_lists_;  // emptied body lists, kept for their room
  SharedArray<Comment> log_array_ = SharedArray<Comment>::make();
  SharedArray<StaticNamedSlot> slot_array_ = SharedArray<StaticNamedSlot>::make();
  // Members are initialised in the order of their declaration, so the two pointers must stay below
  // the arrays they point into.
  std::vector<Comment>* log_ = &log_array_.items();
  std::vector<StaticNamedSlot>* slot_log_ = &slot_array_.items();
};

}  // namespace

Result<Template> build_template_ast(std::string_view text, const ParserContext& ctx) {
  if (text.empty()) return Template{};
  // The grammar hands over each top-level element as soon as it matches it,
  // so only one element's pairs are held at a time. Errors come in the order
  // of a walk over the complete run: a grammar failure first, then a
  // comment's, then the first one the walk met.
  GrammarRun run(text, grammar::PairTree{});
  Template tmpl;
  std::vector<Comment> top_comments;
  UseLog uses(&ctx);
  // Belongs to this call alone: a nested template comes through this function again and gets an
  // arena of its own.
  BoxArenaRef arena;
  Walk walk(ctx, run, tmpl, uses, *arena);
  Status comment_error, walk_error;
  const std::function<void(PairId)> each = [&](PairId pair) {
    // The grammar goes on after an error here, because a failure it meets later in the text still
    // takes precedence.
    if (comment_error) return;
    auto taken = take_comment_pair(ctx, run, pair, top_comments);
    if (!taken.ok()) {
      comment_error = std::move(taken.error());
      return;
    }
    // A walk error ends the building but not the search for comments: a faulty comment further on
    // would be reported in its place.
    if (taken.value() || walk_error) return;
    walk_error = walk.element(pair);
  };
  // Only the outermost template can take this route, and only from the given size on. Nested ones
  // have a nesting of at least 1 and use the plain call.
  const bool beside = ctx.nesting == 0 && text.size() >= ctx.grammar_thread_min_bytes;
  auto failure = beside ? grammar::run_template_grammar_beside(text, run.tree, each)
                        : grammar::run_template_grammar(text, run.tree, each);
  if (failure) {
    std::string message = "Failed to parse template: " + grammar::grammar_failure_message(*failure);
    // The position counts from the start of `text`. For a nested template that begins at 40, a
    // failure at 5 is reported at 45.
    const std::uint64_t at = saturating_add(failure->position, ctx.base_index);
    const std::string_view source = ctx.src();
    // The end of the source is a valid place, as for input that breaks off too early. A position
    // beyond it or inside a character gives an error with the message alone.
    if (at <= source.size() && utf8::is_char_boundary(source, static_cast<std::size_t>(at)))
      return grammar_error_at(source, at, std::move(message));
    return value_error(std::move(message));
  }
  if (comment_error) return std::move(*comment_error);
  if (walk_error) return std::move(*walk_error);
  if (Status st = walk.finish()) return std::move(*st);
  // The top-level comments come before those the walk gathered.
  const std::vector<Comment>& log = walk.comment_log();
  // Copied and not moved, because the comment lists of the nodes are slices of this log.
  top_comments.insert(top_comments.end(), log.begin(), log.end());
  tmpl.comments = CommentList(std::move(top_comments));
  tmpl.slots = walk.slots();
  if (Status st = uses.finish(tmpl)) return std::move(*st);
  // The template's own body counts as one level: text alone gives 1, and `<p></p>` gives 2.
  tmpl.counted_depth = static_cast<std::uint32_t>(walk.deepest_body() + 1);  // below kMaxNodeDepth
  return tmpl;
}

namespace {

// `source` is the whole template when it is small enough for the grammar;
// otherwise `oversized` is, and the grammar refuses it with its own message.
Result<Template> parse_whole(TokenText source, std::string_view oversized, lang::ProviderHandle provider,
                             SharedTagRules rules) {
  ParserContext ctx;
  // A missing rule set becomes an empty one, since the walk dereferences tag_rules without asking.
  ctx.tag_rules = rules ? std::move(rules) : std::make_shared<const TagRulesMap>();
  ctx.provider = std::move(provider);
  ctx.source = std::move(source);
  ctx.oversized = oversized;
  // Contexts of nested templates share this map through the pointer, so what they store is visible
  // to the outer walk.
  ctx.variable_spans = std::make_shared<VariableSpans>();
  // With the stack the text's nesting needs: a shallow one parses in place.
  std::optional<Result<Template>> parsed;
  // An oversized text is not scanned for its nesting, as it will be refused before any nodes are
  // built.
  const TextNesting nesting = ctx.oversized.empty() ? text_nesting(ctx.src()) : TextNesting{};
  // The result is read right after this call, so the function passed in must have run to its end
  // by then.
  platform::run_with_stack(parse_stack(nesting), [&] { parsed.emplace(build_template_ast(ctx.src(), ctx)); });
  return std::move(*parsed);
}

}  // namespace

Result<Template> parse_template_with(std::string_view text, lang::ProviderHandle provider, SharedTagRules rules) {
  // A text of exactly the limit already counts as oversized. It is passed on as a view and not
  // copied into token storage.
  if (text.size() < grammar::kMaxGrammarInput)
    return parse_whole(TokenText(text), {}, std::move(provider), std::move(rules));
  return parse_whole(TokenText(), text, std::move(provider), std::move(rules));
}

Result<Template> parse_template_source(TokenText source, lang::Lang lang, SharedTagRules rules) {
  return parse_whole(std::move(source), {}, lang::language_provider_for(lang), std::move(rules));
}

Result<Template> parse_template(std::string_view text, lang::Lang lang, SharedTagRules rules) {
  return parse_template_with(text, lang::language_provider_for(lang), std::move(rules));
}

}  // namespace velto::template_parser
