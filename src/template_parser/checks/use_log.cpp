#include "template_parser/checks/use_log.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "template_parser/parser/nfkc.h"

namespace velto::template_parser {

std::int64_t UseLog::innermost_introducing(const std::string& name) const {
  auto it = introduced_at_.find(name);
  return it == introduced_at_.end() ? -1 : it->second.back();
}

// Outside every introducing node (most of a template) without normalizing.
std::int64_t UseLog::innermost_introducing_written(std::string_view written) const {
  return introduced_at_.empty() ? -1 : innermost_introducing(nfkc(written));
}

void UseLog::expression(const Expr& e) {
  for (const Token& v : e.used_variables) add(v, innermost_introducing_written(v.content));
}

void UseLog::check_scopes(const HtmlStartTag& tag, const std::vector<Token>& introduced, const Open& node) {
  if (faults_.decided()) return;
  if (!node.names.empty()) {
    faults_.introduced(
        introduced, node.names, [&](const std::string& n) { return visible(n); },
        validation::introducing_place(tag.name.content));
  }
  const VariableSpans* spans = ctx_ ? ctx_->variable_spans.get() : nullptr;
  if (!spans || spans->empty()) return;
  for (const auto& attr : tag.attrs) {
    const std::vector<Token>* nested = validation::nested_template_names(*spans, attr);
    if (!nested) continue;
    // The ordinary attributes of a loop-scoped node also see its own names.
    const bool sees_own = node.loop_scoped && !validation::is_loop_attribute_key(attr.key.content);
    for (const Token& v : *nested) {
      std::string n = nfkc(v.content);
      const bool taken =
          visible(n) || (sees_own && std::find(node.names.begin(), node.names.end(), n) != node.names.end());
      faults_.nested(v, std::move(n), taken);
    }
  }
}

void UseLog::open(const HtmlStartTag& tag, const std::vector<Token>& introduced) {
  const auto depth = static_cast<std::int64_t>(open_.size());
  Open node{all_->size(), validation::normalized_names(introduced),
            validation::introduced_by_loop_attribute(tag, introduced)};
  check_scopes(tag, introduced, node);
  for (const std::string& name : node.names) introduced_at_[name].push_back(depth);
  open_.push_back(std::move(node));
}

void UseLog::close(Node& node) {
  const Open o = std::move(open_.back());
  open_.pop_back();
  const auto depth = static_cast<std::int64_t>(open_.size());
  if (auto* wb = std::get_if<NodeWithBody>(&node.v)) wb->body.used_variables = slice_from(o.begin, depth + 1);
  for (const std::string& name : o.names) {
    auto it = introduced_at_.find(name);
    it->second.pop_back();
    if (it->second.empty()) introduced_at_.erase(it);
  }
  std::unordered_set<std::string_view> own;
  if (o.loop_scoped) own.insert(o.names.begin(), o.names.end());
  for (const auto& a : node.start_tag().attrs) {
    const bool filtered = o.loop_scoped && !validation::is_loop_attribute_key(a.key.content);
    for (const Token& v : a.used_variables) {
      if (!filtered) {
        add(v, innermost_introducing_written(v.content));
        continue;
      }
      std::string name = nfkc(v.content);
      add(v, own.count(name) ? depth : innermost_introducing(name));
    }
  }
  TokenList used = slice_from(o.begin, depth);
  std::visit([&](auto& n) { n.used_variables = std::move(used); }, node.v);
}

void UseLog::replay(Template& body) {
  for (auto& element : body.elements) {
    if (const Expr* e = element.expr()) {
      expression(*e);
    } else if (Node* n = element.node()) {
      whole(*n);
    }
  }
}

void UseLog::whole(Node& node) {
  open(node.start_tag(), node.introduced_variables());
  if (auto* wb = std::get_if<NodeWithBody>(&node.v)) replay(wb->body);
  close(node);
}

Status UseLog::finish(Template& t) {
  t.used_variables = slice_from(0, 0);
  all_->shrink_to_fit();  // the tree keeps it as it is
  // Only the names some check waits for are looked up among the context
  // variables the template reads.
  const std::unordered_set<std::string_view> pending = faults_.pending_names();
  std::unordered_set<std::string> used;
  if (!pending.empty()) {
    for (const Token& v : t.used_variables) {
      std::string n = nfkc(v.content);
      if (pending.count(n)) used.insert(std::move(n));
    }
  }
  const std::string_view source = ctx_ ? ctx_->src() : std::string_view();
  return faults_.first([&](std::string_view n) { return used.count(std::string(n)) != 0; }, source);
}

TokenList propagate_used_variables(Template& t) {
  UseLog log(nullptr);
  log.replay(t);
  log.finish(t);
  return t.used_variables;
}

}  // namespace velto::template_parser
