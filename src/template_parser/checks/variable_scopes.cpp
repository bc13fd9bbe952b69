/*
 * Walks an element tree and reports the first variable whose name clashes with a visible name, a
 * context variable the template reads, or another name of the same node.
 * check_variable_scopes_from keeps the visible names in one shared list, and a frame for each open
 * body records how many of them apply there. Definitions are noted in ScopeFaults as they are met,
 * and its `first` settles those that depend on the used names. check_introduced_variables applies
 * the same test to a single list of names, without a tree.
 */
#include "template_parser/checks/variable_scopes.h"

#include <unordered_map>
#include <unordered_set>

#include "template_parser/checks/locate.h"
#include "template_parser/parser/nfkc.h"

namespace velto::template_parser::validation {

namespace {

// The names visible at a point of the walk, innermost last, with an index
// from each name to its positions so that lookups do not scan the stack.
class ScopeNames {
 public:
  explicit ScopeNames(std::vector<std::string> names) {
    for (auto& n : names) push(std::move(n));
  }
  std::size_t size() const { return names_.size(); }
  void push(std::string name) {
    // The size before the push is the index the new name gets, and the key must be read before
    // `name` is moved from.
    positions_[name].push_back(names_.size());
    names_.push_back(std::move(name));
  }
  void truncate(std::size_t size) {
    // Names leave in reverse order of entry, so the last position listed for a name is the one
    // being removed. Emptied lists are erased, which is why `contains` may call front() without a
    // check.
    while (names_.size() > size) {
      auto it = positions_.find(names_.back());
      it->second.pop_back();
      if (it->second.empty()) positions_.erase(it);
      names_.pop_back();
    }
  }
  // Whether the name is among the first `size` names.
  bool contains(std::string_view name, std::size_t size) const {
    auto it = positions_.find(std::string(name));
    // Positions are ascending, so the first one decides. For a name at 2 and 5, size 3 gives true
    // and size 2 gives false.
    return it != positions_.end() && it->second.front() < size;
  }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::vector<std::size_t>> positions_;
};

std::string taken_message(std::string_view name, std::string_view place) {
  return "Cannot define variable '" + std::string(name) + "' in " + std::string(place) +
         " - variable name is already taken. Variable shadowing is not allowed, use a different name.";
}

}  // namespace

bool is_loop_attribute_key(std::string_view key) {
  return key == "c-for" || key == "c-if" || key == "c-elif" || key == "c-else" || key == "c-empty";
}

bool introduced_by_loop_attribute(const HtmlStartTag& tag, std::span<const Token> introduced) {
  if (introduced.empty()) return false;
  const auto& name = tag.name.content;
  // On these two tags the names belong to the tag itself, even if a c-for attribute is present as
  // well.
  if (name == "c-for" || name == "c-fill") return false;
  for (const auto& attr : tag.attrs)
    if (attr.key.content == "c-for") return true;
  return false;
}

bool introduced_by_loop_attribute(const Node& node) {
  return introduced_by_loop_attribute(node.start_tag(), node.introduced_variables());
}

std::string introducing_place(std::string_view tag_name) { return "tag '<" + std::string(tag_name) + ">'"; }

const std::vector<Token>* nested_template_names(const VariableSpans& spans, const HtmlAttr& attr) {
  // Only a template value holds a nested template.
  if (attr.kind != HtmlAttrKind::Template) return nullptr;
  // The lookup key is the attribute token's pair of offsets, so the map must come from the same
  // source text as the tree.
  auto it = spans.find({attr.token.start_index, attr.token.end_index});
  return it == spans.end() ? nullptr : &it->second;
}

void ScopeFaults::note(const Token& token, std::string name, Kind kind, std::string_view place) {
  // This assignment could turn a decided state back to undecided, so callers must not call `note`
  // once `decided_` is true; `introduced` and `nested` both test it first.
  decided_ = kind != Kind::TakenIfUsed;
  // A certain fault skips the duplicate test, so it gets its entry even when the same name is
  // already pending.
  if (!decided_ && !pending_.insert(name).second) return;
  entries_.push_back(Entry{token, std::move(name), kind, std::string(place)});
}

void ScopeFaults::nested(const Token& name, std::string normalized, bool visible) {
  if (decided_) return;
  note(name, std::move(normalized), visible ? Kind::Taken : Kind::TakenIfUsed, "nested template attribute");
}

TemplateParseError ScopeFaults::fault(const Entry& e, std::string_view source) {
  // A bound name is held in NFKC form; the message shows it as written.
  const std::string_view written = written_text(source, e.token);
  if (e.kind == Kind::Repeated)
    return error_at(source, e.token,
                    "Cannot define variable '" + std::string(written) + "' more than once in " + e.place +
                        ". Use a distinct name for each binding.");
  return error_at(source, e.token, taken_message(written, e.place));
}

std::vector<std::string> normalized_names(std::span<const Token> names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const Token& v : names) out.push_back(nfkc(v.content));
  return out;
}

Status check_introduced_variables(std::span<const Token> introduced, const UsedNames& used,
                                  const std::vector<std::string>& enclosing, std::string_view place,
                                  std::string_view source) {
  // The incoming names are normalized before the lookup, so `enclosing` must already hold NFKC
  // forms or clashes would be missed.
  const std::unordered_set<std::string> visible(enclosing.begin(), enclosing.end());
  ScopeFaults faults;
  faults.introduced(
      introduced, normalized_names(introduced), [&](const std::string& n) { return visible.count(n) != 0; }, place);
  return faults.first(used, source);
}

Status check_variable_scopes_from(const std::vector<TemplateElement>& elements, const UsedNames& used,
                                  std::vector<std::string> enclosing, const ParserContext& ctx) {
  ScopeNames scope(std::move(enclosing));
  const std::string_view source = ctx.src();
  // A null or empty map becomes a null pointer, which skips the attribute loop for every node.
  const VariableSpans* spans = ctx.variable_spans && !ctx.variable_spans->empty() ? ctx.variable_spans.get() : nullptr;
  // One scope list shared by the whole walk: a body's names are pushed when
  // it is entered and dropped when it is left. The stack replaces recursion.
  struct Frame {
    const std::vector<TemplateElement>* elements;
    std::size_t next;
    std::size_t scope_size;  // the enclosing scope of these elements
  };
  std::vector<Frame> stack{{&elements, 0, scope.size()}};
  ScopeFaults faults;
  while (!stack.empty()) {
    Frame& f = stack.back();
    // Names of a finished body are not dropped here; the next node visited truncates the list to
    // its own frame's size.
    if (f.next == f.elements->size()) {
      stack.pop_back();
      continue;
    }
    // `next` advances before the node's body is pushed, because the push at the end of the loop
    // may reallocate the stack and leave `f` dangling.
    const auto* node = (*f.elements)[f.next++].node();
    if (!node) continue;
    const std::size_t enclosing = f.scope_size;
    // Drops what the previous sibling and its body added. If 2 names enclose this list and the
    // sibling left 4, the list returns to 2.
    scope.truncate(enclosing);
    const auto& introduced = node->introduced_variables();
    std::vector<std::string> names = normalized_names(introduced);
    if (!introduced.empty()) {
      // The limit is taken before this node's names are pushed, so that they are compared with the
      // surroundings and not with themselves.
      const std::size_t visible = scope.size();
      auto in_scope = [&](const std::string& n) { return scope.contains(n, visible); };
      faults.introduced(introduced, names, in_scope, introducing_place(node->name()));
    }
    for (std::string& n : names) scope.push(std::move(n));
    const std::size_t body_size = scope.size();
    if (spans) {
      const bool loop_attribute = introduced_by_loop_attribute(*node);
      for (const auto& attr : node->start_tag().attrs) {
        const std::vector<Token>* nested = nested_template_names(*spans, attr);
        if (!nested) continue;
        // With 2 enclosing names, `<li c-for="x in xs" title=...>` has a body size of 3: a
        // template nested in `title` is checked against all 3, including `x`, but one in a
        // control-flow attribute only against the first 2. On a `<c-for>` tag every attribute uses
        // 2.
        const std::size_t visible = loop_attribute && !is_loop_attribute_key(attr.key.content) ? body_size : enclosing;
        for (const Token& v : *nested) {
          std::string n = nfkc(v.content);
          const bool in_scope = scope.contains(n, visible);
          faults.nested(v, std::move(n), in_scope);
        }
      }
    }
    // Entries noted earlier may still be pending, and `first` reports one of those ahead of this
    // certain fault if its name turns out to be used.
    if (faults.decided()) break;
    if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) stack.push_back({&wb->body.elements, 0, body_size});
  }
  return faults.first(used, source);
}

}  // namespace velto::template_parser::validation
