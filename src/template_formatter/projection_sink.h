// What a projection walk hands on, part by part in document order, so that a
// projection can be built whole or encoded as it goes without holding it.
//
// A document is its body, then its comments. A body is its items, then its
// gaps. A node is its start tag's name, then its attributes (a template in
// an attribute value follows its attribute as a document), then the rest of
// its tags, then its body when it has one.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "template_formatter/projection.h"

namespace velto::template_formatter {

class ProjectionSink {
 public:
  virtual ~ProjectionSink() = default;

  // `in_order`: the items come in their final order; otherwise reorder()
  // follows them.
  virtual void begin_body(bool in_order) = 0;
  // An Expr, Text or TemplateComment item.
  virtual void leaf(ItemProjection::Kind kind, std::string_view text) = 0;
  virtual void begin_node(std::string_view name, bool is_self_closing, std::size_t attr_count) = 0;
  // For a Template value, the document is not in `attr`: when
  // `opens_document`, it follows, ended by end_document.
  virtual void attr(AttrProjection&& attr, bool opens_document) = 0;
  virtual void end_start_tag(std::vector<ItemOrderEntry>&& item_order, std::optional<EndTagProjection>&& end_tag,
                             bool has_body) = 0;
  virtual void end_node() = 0;
  // Puts the body's items in order: the k-th is the one that came
  // order[k]-th.
  virtual void reorder(const std::vector<std::size_t>& order) = 0;
  virtual void end_body(std::vector<GapProjection>&& gaps) = 0;
  virtual void end_document(std::vector<CommentProjection>&& comments) = 0;
};

}  // namespace velto::template_formatter
