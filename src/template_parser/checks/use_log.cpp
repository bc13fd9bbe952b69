#include "template_parser/checks/use_log.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "template_parser/parser/nfkc.h"

namespace velto::template_parser {

namespace {

// NFKC leaves ASCII as it is: most names are looked up as written.
bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

void UseLog::add(const Token& t, std::int64_t removed_at) {
  // The text was just read, so checking it now costs next to nothing.
  if (removed_at < 0 && !is_ascii(t.content)) wide_reads_.push_back(all_->size());
  all_->push_back(TokenOccurrence{t, removed_at});
}

std::int64_t UseLog::innermost_introducing(std::string_view name) const {
  auto it = introduced_at_.find(name);
  return it == introduced_at_.end() || it->second.empty() ? -1 : it->second.back();
}

// Outside every introducing node (most of a template) without normalizing.
std::int64_t UseLog::innermost_introducing_written(std::string_view written) const {
  if (introducing_ == 0) return -1;
  return is_ascii(written) ? innermost_introducing(written) : innermost_introducing(nfkc(written));
}

void UseLog::expression(const Expr& e) {
  for (const Token& v : e.used_variables) add(v, innermost_introducing_written(v.content));
}

void UseLog::check_scopes(const HtmlStartTag& tag, std::span<const Token> introduced, const Open& node) {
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

void UseLog::open(const HtmlStartTag& tag, std::span<const Token> introduced) {
  const auto depth = static_cast<std::int64_t>(open_.size());
  Open node{all_->size(), validation::normalized_names(introduced),
            validation::introduced_by_loop_attribute(tag, introduced)};
  check_scopes(tag, introduced, node);
  for (const std::string& name : node.names) {
    auto it = introduced_at_.find(name);
    if (it == introduced_at_.end()) it = introduced_at_.emplace(name, std::vector<std::int64_t>()).first;
    it->second.push_back(depth);
  }
  introducing_ += node.names.size();
  open_.push_back(std::move(node));
}

void UseLog::close(Node& node) {
  const Open o = std::move(open_.back());
  open_.pop_back();
  const auto depth = static_cast<std::int64_t>(open_.size());
  if (auto* wb = std::get_if<NodeWithBody>(&node.v)) wb->body.used_variables = slice_from(o.begin, depth + 1);
  for (const std::string& name : o.names) introduced_at_.find(name)->second.pop_back();
  introducing_ -= o.names.size();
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
  const validation::NameSet& pending = faults_.pending_names();
  // Usually a name or two, compared in place; a hash lookup for many.
  const bool few = pending.size() <= 8;
  const std::vector<std::string_view> listed(few ? pending.begin() : pending.end(), pending.end());
  // An ASCII read is its own NFKC form, so only one of a pending name's
  // size can match: the others are passed over without touching their text,
  // which lies anywhere in the source.
  std::uint64_t sizes = 0;  // bit n: a pending name of n bytes (63: 63 or more)
  for (std::string_view n : pending) sizes |= std::uint64_t{1} << std::min<std::size_t>(n.size(), 63);
  std::unordered_set<std::string_view> used;  // views of the pending names
  auto wide = wide_reads_.begin();
  const std::vector<TokenOccurrence>& all = *all_;
  for (std::size_t i = 0; i < all.size() && used.size() < pending.size(); ++i) {
    if (all[i].removed_at >= 0) continue;
    const TokenText& written = all[i].token.content;
    std::string normalized;
    std::string_view name = written;
    if (wide != wide_reads_.end() && *wide == i) {
      ++wide;
      name = normalized = nfkc(written);
    } else if (!(sizes >> std::min<std::size_t>(written.size(), 63) & 1)) {
      continue;
    }
    const bool hit = few ? std::find(listed.begin(), listed.end(), name) != listed.end() : pending.count(name) != 0;
    if (hit) used.insert(*pending.find(name));
  }
  const std::string_view source = ctx_ ? ctx_->src() : std::string_view();
  return faults_.first([&](std::string_view n) { return used.count(n) != 0; }, source);
}

TokenList propagate_used_variables(Template& t) {
  UseLog log(nullptr);
  log.replay(t);
  log.finish(t);
  return t.used_variables;
}

}  // namespace velto::template_parser
