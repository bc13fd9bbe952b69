/*
 * Checks the attributes of one start tag and returns the first fault, located at the attribute
 * concerned. Tags with two or more attributes first go through AttributePasses, which compares
 * them with each other for repeated keys, two spellings of one name and clashing control flow.
 * Only then does check_attribute_value() judge each value on its own, so a repeated key is
 * reported even when an earlier attribute is blank. On tags whose attribute names ignore case, the
 * comparisons between names do so too, while control-flow keys are matched as written.
 */
#include "template_parser/checks/start_tag_attributes.h"

#include <optional>
#include <string>

#include "template_parser/checks/locate.h"
#include "template_parser/checks/name_index.h"
#include "template_parser/checks/tag_classes.h"
#include "template_parser/checks/tag_tables.h"
#include "template_parser/parser/context.h"
#include "text/ascii.h"
#include "text/white_space.h"

namespace velto::template_parser::validation {

namespace {

// The first attribute met from one control-flow group, or null while there is none.
struct GroupRecord {
  const HtmlAttr* attr = nullptr;
};

// A missing value, an empty one and one of whitespace alone count the same.
bool is_blank(const HtmlAttr& attr) {
  return !attr.inner_value || white_space::trim(attr.inner_value->content).empty();
}

// Index of the control-flow group holding `key` (0 conditional, 1 loop).
std::optional<std::size_t> control_flow_group(std::string_view key) {
  for (std::size_t g = 0; g < kControlFlowGroups.size(); ++g)
    for (std::string_view name : kControlFlowGroups[g])
      if (name == key) return g;
  return std::nullopt;
}

std::string template_value_message(std::string_view key, std::string_view tag) {
  std::string m = "'";
  m += key;
  m += "' on '<";
  m += tag;
  m += ">' must be an expression; template values are not allowed.";
  return m;
}

// The checks of one attribute on its own: its value against its key and tag.
Status check_attribute_value(const HtmlAttr& attr, const HtmlStartTag& start_tag, std::string_view source) {
  const auto& tag = start_tag.name.content;
  const auto& key = attr.key.content;
  if (is_static_is_attribute(tag, key) && is_blank(attr))
    return error_at(source, attr.token, "Tag '<" + std::string(tag) + ">' static 'is' must have a non-empty value.");
  if ((tag == "c-slot" || tag == "c-fill") && key == "name" && is_blank(attr))
    return error_at(source, attr.token, "Tag '<" + std::string(tag) + ">' static 'name' must have a non-empty value.");
  // A condition tag without its condition would render as a plain attribute.
  if ((tag == "c-if" || tag == "c-elif") && key == "cond" && is_blank(attr))
    return error_at(source, attr.token, "'cond' attribute must have a non-empty value.");
  // Static and meta attributes are done after the checks above. Template and expression values go
  // on to the blank check below, unless the key is one that must hold an expression and was given
  // a template.
  switch (attr.kind) {
    case HtmlAttrKind::Static:
    case HtmlAttrKind::Meta: return std::nullopt;
    case HtmlAttrKind::Template:
      if (key == "c-bind")
        return error_at(source, attr.token,
                        "'c-bind' must be an expression that resolves to a mapping; template values are not allowed.");
      if (is_dynamic_is_attribute(tag, key) || (tag == "c-slot" && (key == "c-name" || key == "c-required")) ||
          (tag == "c-fill" && key == "c-name"))
        return error_at(source, attr.token, template_value_message(key, tag));
      break;
    case HtmlAttrKind::Expression: break;
  }
  // 'c-else' and 'c-empty' need no value. Past this line the value is known to be blank, and what
  // remains is to choose the message.
  if (key == "c-else" || key == "c-empty" || !is_blank(attr)) return std::nullopt;
  if (key == "c-bind" || is_control_flow_tag(key))
    return error_at(source, attr.token, "'" + std::string(key) + "' attribute must have a non-empty value.");
  // The static spelling for the hint: 'c-disabled' gives 'disabled'.
  const std::string bare = key.size() >= 2 ? std::string(key.substr(2)) : std::string();
  return error_at(source, attr.token,
                  "Dynamic attribute '" + std::string(key) + "' must have a non-empty value. Write '" + bare +
                      "' for a static boolean attribute, or give it an expression: " + std::string(key) + "=\"...\".");
}

// The checks between the attributes of one tag: repeats, two spellings of one
// attribute, two control-flow attributes of one group.
class AttributePasses {
 public:
  AttributePasses(const HtmlStartTag& tag, std::string_view source)
      : tag_(tag),
        name_(tag.name.content),
        source_(source),
        folded_(has_case_insensitive_attribute_names(name_)),
        component_(is_component_tag(name_)) {}

  // Repeats and spellings are checked attribute by attribute, and first_pass() fills groups_ on
  // the way. The check across the two groups needs both entries, so it has to follow the loop.
  Status run() {
    if (!has_c_dash_key()) return repeats_only();
    for (const auto& attr : tag_.attrs)
      if (Status st = first_pass(attr)) return st;
    // A conditional key may share a tag with 'c-for' but with no other key of the loop group. The
    // fault is located at the loop key, whichever of the two comes first in the tag.
    if (groups_[0].attr && groups_[1].attr && groups_[1].attr->key.content != "c-for") {
      const TokenText& c = groups_[0].attr->key.content;
      const TokenText& r = groups_[1].attr->key.content;
      return fail(*groups_[1].attr, "Cannot have '" + std::string(c) + "' together with '" + std::string(r) + "'. '" +
                                        std::string(c) + "' has higher priority and will wrap the content before '" +
                                        std::string(r) + "'.");
    }
    return std::nullopt;
  }

 private:
  TemplateParseError fail(const HtmlAttr& attr, std::string message) const {
    return error_at(source_, attr.token, std::move(message));
  }

  // The name is shown in the form it was compared in: on a folding tag, a repeated 'TITLE' is
  // reported as 'title'.
  TemplateParseError repeated(const HtmlAttr& attr) const {
    const TokenText& key = attr.key.content;
    std::string shown = folded_ ? ascii::to_lower(key) : key.str();
    return fail(
        attr, "Duplicate attribute '" + shown + "' found. Each attribute name can only appear once (except 'c-bind').");
  }

  bool has_c_dash_key() const {
    for (const auto& attr : tag_.attrs)
      if (starts_with_c_dash(attr.key.content)) return true;
    return false;
  }

  // Without "c-" keys (most tags) a key is its own logical name and no key
  // is control flow, so only a repeated key can fail. A few keys are
  // compared pairwise, in place; many go through the index.
  Status repeats_only() {
    // Eight keys need at most 28 comparisons (8 * 7 / 2).
    constexpr std::size_t kPairwise = 8;
    const auto& attrs = tag_.attrs;
    if (attrs.size() > kPairwise) {
      for (const auto& attr : attrs) {
        const bool* seen = nullptr;
        if (!record(seen_keys_, attr.key.content, true, &seen)) return repeated(attr);
      }
      return std::nullopt;
    }
    // Each key is compared with those before it, so the attribute reported is the first one that
    // repeats an earlier key, just as on the indexed path.
    for (std::size_t j = 1; j < attrs.size(); ++j) {
      const std::string_view key = attrs[j].key.content;
      for (std::size_t i = 0; i < j; ++i) {
        const std::string_view earlier = attrs[i].key.content;
        if (folded_ ? ascii::iequals(earlier, key) : earlier == key) return repeated(attrs[j]);
      }
    }
    return std::nullopt;
  }

  // Records `text` (lowercased on folding tags) in `index`; false when it was
  // there already, with the earlier value in `earlier`.
  template <class V>
  bool record(NameIndex<V>& index, std::string_view text, V value, const V** earlier) {
    std::string lowered;
    std::string_view probe = text;
    // Text without uppercase letters is already in its folded form and needs no copy.
    if (folded_ && has_ascii_upper(text)) {
      lowered = ascii::to_lower(text);
      probe = lowered;
    }
    if (const V* found = index.find(probe)) {
      *earlier = found;
      return false;
    }
    // An empty 'lowered' means that the text was used as written. Its characters belong to the
    // tag's tokens, so a view is enough; the lowercased copy is local and must be handed to the
    // index, or the stored view would dangle.
    if (lowered.empty()) {
      index.add(text, std::move(value));
    } else {
      index.add_owned(std::move(lowered), std::move(value));
    }
    return true;
  }

  Status first_pass(const HtmlAttr& attr) {
    const TokenText& key = attr.key.content;
    // 'c-bind' may be repeated and names no attribute of its own, so it enters neither index.
    if (key == "c-bind") return std::nullopt;
    const bool* seen = nullptr;
    // Comes before the logical names, so that an exact repeat gets the duplicate message and not
    // the one about two spellings.
    if (!record(seen_keys_, key, true, &seen)) return repeated(attr);
    const auto group = control_flow_group(key);
    // Strips "c-" to find what the key provides: 'title' and 'c-title' both give 'title' and
    // clash. Control-flow keys and meta attributes provide no such name and are left out.
    if (!group && attr.kind != HtmlAttrKind::Meta) {
      std::string_view logical = key;
      if (starts_with_c_dash(logical)) logical.remove_prefix(2);
      // On folding tags a static and a dynamic 'class' or 'style' may stand together. On other
      // tags 'class' beside 'c-class' is a clash like the rest.
      const bool skip = folded_ && (ascii::iequals(logical, "class") || ascii::iequals(logical, "style"));
      const TokenText* const* earlier = nullptr;
      if (!skip && !record(logical_names_, logical, &key, &earlier)) {
        const TokenText& e = **earlier;
        // Components may carry two client directive keys that share a logical name. The first
        // spelling stays in the index, and later ones are compared with it.
        const bool both_directives = component_ && is_client_directive_key(e) && is_client_directive_key(key);
        if (e != key && !both_directives) {
          std::string l = folded_ ? ascii::to_lower(logical) : std::string(logical);
          return fail(attr, "Attributes '" + std::string(e) + "' and '" + std::string(key) +
                                "' provide the same logical attribute '" + l +
                                "'. Choose one explicit spelling; use 'c-bind' for values supplied dynamically.");
        }
      }
    }
    if (group) {
      GroupRecord& rec = groups_[*group];
      // An exact repeat has already failed above, so this is a different key of the same group.
      if (rec.attr) {
        std::string m = "Cannot have both '" + std::string(rec.attr->key.content) + "' and '" + std::string(key) +
                        "' attributes on the same tag. Only one control flow attribute from the group [";
        join_into(m, kControlFlowGroups[*group], ", ");
        m += "] is allowed.";
        return fail(attr, std::move(m));
      }
      rec.attr = &attr;
    }
    return std::nullopt;
  }

  const HtmlStartTag& tag_;
  // Declared ahead of folded_ and component_, which are initialized from it.
  const TokenText& name_;
  std::string_view source_;
  const bool folded_;
  const bool component_;
  NameIndex<bool> seen_keys_;
  // Keeps the address of the earlier key, so that the message can quote it as written. The
  // addresses stay valid because the tag is not changed during the checks.
  NameIndex<const TokenText*> logical_names_;
  // Indexed by the result of control_flow_group(), so it needs one entry for each group in
  // kControlFlowGroups.
  GroupRecord groups_[2];
};

}  // namespace

Status check_start_tag_attributes(const Node& node, std::string_view source) {
  const HtmlStartTag& tag = node.start_tag();
  // A single attribute clashes with none (most tags have one or none).
  if (tag.attrs.size() > 1)
    if (Status st = AttributePasses(tag, source).run()) return st;
  // A static attribute of a tag outside the "c-" names has nothing to check.
  const bool plain_tag = !starts_with_c_dash(tag.name.content);
  for (const auto& attr : tag.attrs) {
    // Template and expression attributes are still checked on plain tags: a blank 'c-title' on a
    // 'div' is a fault.
    if (plain_tag && (attr.kind == HtmlAttrKind::Static || attr.kind == HtmlAttrKind::Meta)) continue;
    if (Status st = check_attribute_value(attr, tag, source)) return st;
  }
  return std::nullopt;
}

}  // namespace velto::template_parser::validation
