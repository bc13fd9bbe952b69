// No shadowing: the names a node introduces must not be visible where it
// stands, must not be context variables the template reads, and must not be
// introduced twice by the same node.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::validation {

using UsedNames = std::unordered_set<std::string>;

// Names looked up by view as well.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The scope faults a walk meets, kept in document order. Whether a name is
// also one of the context variables the template reads is known only once
// the whole template is read, so that part of each check waits for
// `first`; the rest is decided where the walk stands.
class ScopeFaults {
 public:
  // The names a node introduces, in order, with their NFKC forms;
  // `visible(name)` tells whether a name is visible where the node stands.
  template <class Visible>
  void introduced(std::span<const Token> names, const std::vector<std::string>& normalized, Visible visible,
                  std::string_view place) {
    // A node introduces a name or two: those are compared in place.
    const bool few = names.size() <= 8;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < names.size() && !decided_; ++i) {
      const std::string& n = normalized[i];
      const bool repeated = few ? std::find(normalized.begin(), normalized.begin() + i, n) != normalized.begin() + i
                                : !seen.insert(n).second;
      Kind kind = repeated ? Kind::Repeated : visible(n) ? Kind::Taken : Kind::TakenIfUsed;
      note(names[i], n, kind, place);
    }
  }
  // A name introduced inside an attribute's nested template.
  void nested(const Token& name, std::string normalized, bool visible);
  // True once a fault is certain: nothing met later can come first.
  bool decided() const { return decided_; }
  // The names whose check waits for the context variables.
  const NameSet& pending_names() const { return pending_; }
  // The first fault, given the context variables the template reads
  // (`used(name)` for an NFKC name).
  template <class Used>
  Status first(Used used, std::string_view source) const {
    for (const Entry& e : entries_)
      if (e.kind != Kind::TakenIfUsed || used(std::string_view(e.name))) return fault(e, source);
    return std::nullopt;
  }
  Status first(const UsedNames& used, std::string_view source) const {
    return first([&](std::string_view n) { return used.count(std::string(n)) != 0; }, source);
  }

 private:
  enum class Kind : std::uint8_t { Repeated, Taken, TakenIfUsed };
  struct Entry {
    Token token;
    std::string name;
    Kind kind;
    std::string place;
  };
  void note(const Token& token, std::string name, Kind kind, std::string_view place);
  static TemplateParseError fault(const Entry& e, std::string_view source);

  std::vector<Entry> entries_;
  // The names of the waiting entries. Only the first entry of a name can
  // come first, so later ones (every loop over `item`) are not kept.
  NameSet pending_;
  bool decided_ = false;
};

// Whether an attribute key is one of the control-flow attributes.
bool is_loop_attribute_key(std::string_view key);
// Whether the node's variables come from a c-for attribute rather than the
// tag: its ordinary attributes then already see them.
bool introduced_by_loop_attribute(const HtmlStartTag& tag, std::span<const Token> introduced);
bool introduced_by_loop_attribute(const Node& node);
// "tag '<name>'", the place a node's names are named by in messages.
std::string introducing_place(std::string_view tag_name);
// The names introduced inside the attribute's nested template, if it has one.
const std::vector<Token>* nested_template_names(const VariableSpans& spans, const HtmlAttr& attr);
// The NFKC forms of the names, in order.
std::vector<std::string> normalized_names(std::span<const Token> names);

// `enclosing` holds the NFKC forms of the names visible at the start of
// `elements`.
Status check_variable_scopes_from(const std::vector<TemplateElement>& elements, const UsedNames& used,
                                  std::vector<std::string> enclosing, const ParserContext& ctx);

Status check_introduced_variables(std::span<const Token> introduced, const UsedNames& used,
                                  const std::vector<std::string>& enclosing, std::string_view place,
                                  std::string_view source);

}  // namespace velto::template_parser::validation
