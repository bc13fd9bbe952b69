#include "template_parser/checks/final_pass.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "template_parser/checks/variable_scopes.h"
#include "template_parser/parser/nfkc.h"

namespace velto::template_parser {

namespace {

using validation::ScopeFaults;

// Every list the walk sets is a slice of one array of the template's
// occurrences, in the order the lists are built: a body's elements, then the
// node's attributes. Each occurrence records the depth of the node that
// removes it (the innermost enclosing node that introduces its name, or the
// node itself for the ordinary attributes of a loop-scoped node); a list at
// depth d keeps the occurrences removed above d. The scope checks are taken
// at each node on the way down, from the same record of introduced names.
class FinalPass {
 public:
  explicit FinalPass(const VariableSpans* spans) : spans_(spans) {}

  TokenList run(Template& t) {
    emit_template(t, 0);
    all_->shrink_to_fit();  // the tree keeps it as it is
    return t.used_variables;
  }

  const ScopeFaults& faults() const { return faults_; }

 private:
  const VariableSpans* spans_;
  ScopeFaults faults_;
  std::shared_ptr<std::vector<TokenOccurrence>> all_ = std::make_shared<std::vector<TokenOccurrence>>();
  // Name (NFKC) -> depths of the enclosing nodes that introduce it, innermost last.
  std::unordered_map<std::string, std::vector<std::int64_t>> introduced_at_;

  std::int64_t innermost_introducing(const std::string& name) const {
    auto it = introduced_at_.find(name);
    return it == introduced_at_.end() ? -1 : it->second.back();
  }
  // The same for a name as written; outside every introducing node (most of
  // a template) without normalizing it.
  std::int64_t innermost_introducing_written(std::string_view written) const {
    return introduced_at_.empty() ? -1 : innermost_introducing(nfkc(written));
  }
  bool visible(const std::string& name) const { return introduced_at_.count(name) != 0; }

  void add(const Token& t, std::int64_t removed_at) { all_->push_back(TokenOccurrence{t, removed_at}); }
  // A list is set as soon as its occurrences are all in, while its node is
  // still in cache; the array may grow later, the slice's offsets stay.
  TokenList slice_from(std::size_t begin, std::int64_t depth) const {
    return TokenList::slice(all_, begin, all_->size(), depth);
  }

  void emit_template(Template& t, std::int64_t depth) {
    const std::size_t begin = all_->size();
    for (auto& element : t.elements) {
      if (auto* expr = element.expr()) {
        for (const Token& v : expr->used_variables) add(v, innermost_introducing_written(v.content));
      } else if (auto* node = element.node()) {
        emit_node(*node, depth);
      }
    }
    t.used_variables = slice_from(begin, depth);
  }

  // The scope checks of a node, where it stands: `names` are the NFKC forms
  // of the names it introduces.
  void check_scopes(const Node& node, const std::vector<std::string>& names, bool loop_scoped) {
    if (faults_.decided()) return;
    if (!names.empty()) {
      faults_.introduced(
          node.introduced_variables(), names, [&](const std::string& n) { return visible(n); },
          validation::introducing_place(node));
    }
    if (!spans_) return;
    for (const auto& attr : node.start_tag().attrs) {
      const std::vector<Token>* nested = validation::nested_template_names(*spans_, attr);
      if (!nested) continue;
      // The ordinary attributes of a loop-scoped node also see its own names.
      const bool sees_own = loop_scoped && !validation::is_loop_attribute_key(attr.key.content);
      for (const Token& v : *nested) {
        std::string n = nfkc(v.content);
        const bool taken = visible(n) || (sees_own && std::find(names.begin(), names.end(), n) != names.end());
        faults_.nested(v, std::move(n), taken);
      }
    }
  }

  void emit_node(Node& node, std::int64_t depth) {
    const std::size_t begin = all_->size();
    const std::vector<std::string> names = validation::normalized_names(node.introduced_variables());
    const bool loop_scoped = validation::introduced_by_loop_attribute(node);
    check_scopes(node, names, loop_scoped);
    if (auto* wb = std::get_if<NodeWithBody>(&node.v)) {
      for (const std::string& name : names) introduced_at_[name].push_back(depth);
      emit_template(wb->body, depth + 1);
      for (const std::string& name : names) {
        auto it = introduced_at_.find(name);
        it->second.pop_back();
        if (it->second.empty()) introduced_at_.erase(it);
      }
    }
    std::unordered_set<std::string_view> own;
    if (loop_scoped) own.insert(names.begin(), names.end());
    for (const auto& a : node.start_tag().attrs) {
      const bool filtered = loop_scoped && !validation::is_loop_attribute_key(a.key.content);
      for (const Token& v : a.used_variables) {
        if (!filtered) {
          add(v, innermost_introducing_written(v.content));
          continue;
        }
        std::string name = nfkc(v.content);
        add(v, own.count(name) ? depth : innermost_introducing(name));
      }
    }
    TokenList used = slice_from(begin, depth);
    std::visit([&](auto& n) { n.used_variables = std::move(used); }, node.v);
  }
};

}  // namespace

Status finish_template(Template& t, const ParserContext& ctx) {
  const VariableSpans* spans = ctx.variable_spans && !ctx.variable_spans->empty() ? ctx.variable_spans.get() : nullptr;
  FinalPass pass(spans);
  pass.run(t);
  // Only the names some check waits for are looked up among the context
  // variables the template reads.
  const std::unordered_set<std::string_view> pending = pass.faults().pending_names();
  std::unordered_set<std::string> used;
  if (!pending.empty()) {
    for (const Token& v : t.used_variables) {
      std::string n = nfkc(v.content);
      if (pending.count(n)) used.insert(std::move(n));
    }
  }
  return pass.faults().first([&](std::string_view n) { return used.count(std::string(n)) != 0; }, ctx.src());
}

TokenList propagate_used_variables(Template& t) { return FinalPass(nullptr).run(t); }

}  // namespace velto::template_parser
