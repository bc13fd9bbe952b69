/*
 * Turns parsed tags and attributes into projection values that own their text, running check_token
 * on tag, attribute and comment tokens along the way. A start tag is checked first, then its
 * attributes are projected one by one, and last comes the order in which attributes and comments
 * stand; an end tag keeps its whole text. An attribute takes two steps: the head picks the form of
 * the value from tag name, key and kind, and a template value then has its nested document
 * projected and attached. The first error ends the work and is returned instead of a projection.
 */
#include "template_formatter/tag_projection.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "template_formatter/document_projection.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/projection_spans.h"
#include "template_formatter/python_projection.h"
#include "template_formatter/source_text.h"
#include "text/ascii.h"

namespace velto::template_formatter {

namespace {

using template_parser::Comment;
using template_parser::HtmlAttr;
using template_parser::Token;

// Whether some attribute span holds [start, end): among the attributes that
// start at or before `start` (sorted by start), the largest end decides.
class AttributeCover {
 public:
  explicit AttributeCover(const std::vector<HtmlAttr>& attrs) {
    spans_.reserve(attrs.size());
    for (const HtmlAttr& a : attrs) spans_.emplace_back(a.token.start_index, a.token.end_index);
    std::sort(spans_.begin(), spans_.end());
    max_end_.resize(spans_.size());
    std::uint64_t m = 0;
    // Running maximum, since spans may nest: with [0,20) and [5,8) the ends become 20, 20, so
    // [10,12) counts as covered although the nearest span before it ends at 8.
    for (std::size_t i = 0; i < spans_.size(); ++i) max_end_[i] = m = std::max(m, spans_[i].second);
  }
  bool covers(std::uint64_t start, std::uint64_t end) const {
    // The UINT64_MAX end sorts after any span with the same start, so an attribute that begins
    // exactly at `start` is among the candidates.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), std::make_pair(start, UINT64_MAX));
    // Nothing starts at or before `start`, which includes a tag without attributes; the index
    // below would wrap around.
    if (it == spans_.begin()) return false;
    return max_end_[static_cast<std::size_t>(it - spans_.begin()) - 1] >= end;
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans_;
  std::vector<std::uint64_t> max_end_;
};

ProjectionResult<ValueProjection> python_value(std::string_view text, std::string_view label,
                                               PythonProjectionMemo* memo) {
  auto p = project_python_expression(text, label, memo);
  if (!p.ok()) return std::move(p.error());
  return ValueProjection{std::move(p.value())};
}

// The clause is projected as the generator expression its wrapping forms.
ProjectionResult<ValueProjection> c_for_clause(std::string_view inner, PythonProjectionMemo* memo) {
  // `x in items` becomes `(None for x in items`, a line break and `)`. The break keeps a Python
  // comment at the end of the clause from swallowing the closing parenthesis.
  std::string wrapped = "(None for ";
  wrapped.append(inner);
  wrapped.append("\n)");
  return python_value(wrapped, "c-for clause", memo);
}

// Keeps an absent token (nullopt) apart from one whose text is empty.
std::optional<std::string> token_text(const std::optional<Token>& token) {
  if (!token) return std::nullopt;
  return token->content.str();
}

}  // namespace

TemplateValueSplit split_template_value(std::string_view value) {
  // Split where the layout walk unwraps it, so both read the same body.
  const UnwrappedFragment fragment = unwrap_fragment(value);
  // Both empty parts still point into `value`, at its start and its end, so prefix, body and
  // suffix joined give the value back in this case too.
  if (!fragment.wrapped) return {value.substr(0, 0), value, value.substr(value.size())};
  const std::size_t end = fragment.offset + fragment.text.size();
  return {value.substr(0, fragment.offset), fragment.text, value.substr(end)};
}

ProjectionResult<AttrProjection> project_attribute_head(std::string_view source, std::string_view tag_name,
                                                        const HtmlAttr& attr, PythonProjectionMemo* memo,
                                                        std::optional<std::string_view>& nested) {
  // Cleared before anything can fail, so a caller that reuses the variable never sees the text of
  // an earlier attribute.
  nested.reset();
  if (auto e = check_token(source, "attribute", attr.token)) return std::move(*e);
  if (auto e = check_token(source, "attribute key", attr.key)) return std::move(*e);
  if (attr.value)
    if (auto e = check_token(source, "attribute value", *attr.value)) return std::move(*e);
  if (attr.inner_value)
    if (auto e = check_token(source, "attribute inner value", *attr.inner_value)) return std::move(*e);

  AttrProjection out;
  out.key = attr.key.content.str();
  out.kind = attr.kind;
  out.quote_char = attr.quote_char;
  // An attribute without a value keeps the default `value`; one with an empty value goes on and
  // gets a form below.
  if (!attr.inner_value) return out;  // value None
  const template_parser::TokenText& inner = attr.inner_value->content;
  const std::string_view key = attr.key.content;
  // Names are matched without regard to ASCII case, while `out.key` keeps the spelling of the
  // source, so a change of case in a key still shows.
  const auto tag_is = [&](std::string_view name) { return ascii::iequals(tag_name, name); };
  const auto key_is = [&](std::string_view name) { return ascii::iequals(key, name); };

  // `data` on a c-fill counts as a pattern only if the parser attached one; otherwise its kind
  // decides, as for other attributes.
  const bool fill_data = tag_is("c-fill") && key_is("data") && attr.fill_data_pattern.has_value();
  // The special names are tested before the kind. A clause such as `x in items` is not the
  // expression it looks like, so it must not reach the Expression branch even if the attribute has
  // that kind.
  if (key_is("c-for") || (!fill_data && tag_is("c-for") && key_is("each"))) {
    auto v = c_for_clause(inner, memo);
    if (!v.ok()) return std::move(v.error());
    out.value = std::move(v.value());
  } else if (fill_data) {
    const auto& p = *attr.fill_data_pattern;
    FillDataValue f;
    f.whole = token_text(p.whole);
    for (const auto& field : p.fields) f.fields.emplace_back(field.source.content, field.target.content);
    f.rest = token_text(p.rest);
    // Only the names are kept, with the fields in pattern order; the spacing between them does not
    // enter the projection.
    out.value.v = std::move(f);
  } else if (attr.kind == HtmlAttrKind::Expression || key_is("#c-key")) {
    auto v = python_value(inner, "attribute expression", memo);
    if (!v.ok()) return std::move(v.error());
    out.value = std::move(v.value());
  } else if (attr.kind == HtmlAttrKind::Template) {
    const TemplateValueSplit split = split_template_value(inner);
    TemplateValue t;
    t.prefix = std::string(split.prefix);
    t.suffix = std::string(split.suffix);
    out.value.v = std::move(t);
    // The document inside the TemplateValue is still null here. Whoever calls this directly has to
    // project `nested` and fill it in, as project_attribute does.
    nested = split.body;
  } else {
    // Any other value is compared as text, so white space inside it counts.
    out.value.v = ExactValue{inner.str()};
  }
  return out;
}

ProjectionResult<AttrProjection> project_attribute(std::string_view source, std::string_view tag_name,
                                                   const HtmlAttr& attr, PythonProjectionMemo* memo) {
  std::optional<std::string_view> nested;
  auto out = project_attribute_head(source, tag_name, attr, memo, nested);
  // Done already when the head failed or the value nests nothing.
  if (!out.ok() || !nested) return out;
  auto document = build_contract_projection(*nested, memo, ProjectedText::AttributeValue);
  if (!document.ok()) return std::move(document.error());
  // std::get cannot throw here: `nested` is set only in the branch that stores a TemplateValue.
  std::get<TemplateValue>(out.value().value.v).document =
      std::make_unique<DocumentProjection>(std::move(document.value()));
  return out;
}

std::optional<ProjectionError> check_start_tag(std::string_view source, const template_parser::HtmlStartTag& tag) {
  if (auto e = check_token(source, "start tag", tag.token)) return e;
  return check_token(source, "start tag name", tag.name);
}

// Attribute tokens are not checked here; project_start_tag has already had them checked through
// project_attribute when it calls this.
ProjectionResult<std::vector<ItemOrderEntry>> project_item_order(std::string_view source,
                                                                 const template_parser::HtmlStartTag& tag) {
  std::vector<std::pair<std::uint64_t, ItemOrderEntry>> order;
  order.reserve(tag.attrs.size() + tag.comments.size());
  for (const HtmlAttr& attr : tag.attrs)
    order.emplace_back(attr.token.start_index, ItemOrderEntry{ItemOrderEntry::Kind::Attr, attr.key.content.str()});
  const AttributeCover cover(tag.attrs);
  for (const Comment& c : tag.comments) {
    if (auto e = check_token(source, "start tag comment", c.token)) return std::move(*e);
    // A comment inside an attribute's span belongs to that attribute and gets no entry of its own.
    // Its token has been checked above all the same.
    if (cover.covers(c.token.start_index, c.token.end_index)) continue;
    order.emplace_back(c.token.start_index, ItemOrderEntry{ItemOrderEntry::Kind::Comment, c.token.content.str()});
  }
  // Attributes and comments were added as two separate runs; sorting by start offset interleaves
  // them, so `x`, a comment and `y` come out in that order. Equal starts keep the order of
  // insertion, attributes first.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ItemOrderEntry> out;
  out.reserve(order.size());
  for (auto& entry : order) out.push_back(std::move(entry.second));
  return out;
}

ProjectionResult<StartTagProjection> project_start_tag(std::string_view source,
                                                       const template_parser::HtmlStartTag& tag,
                                                       PythonProjectionMemo* memo) {
  if (auto e = check_start_tag(source, tag)) return std::move(*e);
  StartTagProjection out;
  out.name = tag.name.content.str();
  out.is_self_closing = tag.is_self_closing;
  out.attrs.reserve(tag.attrs.size());
  for (const HtmlAttr& attr : tag.attrs) {
    auto a = project_attribute(source, tag.name.content, attr, memo);
    if (!a.ok()) return std::move(a.error());
    out.attrs.push_back(std::move(a.value()));
  }
  auto order = project_item_order(source, tag);
  if (!order.ok()) return std::move(order.error());
  out.item_order = std::move(order.value());
  return out;
}

ProjectionResult<EndTagProjection> project_end_tag(std::string_view source, const template_parser::HtmlEndTag& tag) {
  if (auto e = check_token(source, "end tag", tag.token)) return std::move(*e);
  if (auto e = check_token(source, "end tag name", tag.name)) return std::move(*e);
  std::vector<const Comment*> comments;
  comments.reserve(tag.comments.size());
  // Pointers into `tag.comments` are sorted because the tag is const; they also make the checks
  // below run in source order, so the error returned is the earliest one in the tag.
  for (const Comment& c : tag.comments) comments.push_back(&c);
  std::stable_sort(comments.begin(), comments.end(),
                   [](const Comment* a, const Comment* b) { return a->token.start_index < b->token.start_index; });
  EndTagProjection out;
  out.name = tag.name.content.str();
  out.source = tag.token.content.str();
  for (const Comment* c : comments) {
    if (auto e = check_token(source, "end tag comment", c->token)) return std::move(*e);
    out.comments.push_back(c->token.content.str());
  }
  return out;
}

}  // namespace velto::template_formatter
