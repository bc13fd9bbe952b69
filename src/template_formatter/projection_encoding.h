// A contract projection as a compact string of bytes, so that it can be held
// long after its tree is freed and compared later: two projections encode to
// the same bytes exactly when they are equal. What equality ignores (the
// white space a Structural gap stood for) is left out; every string is
// length-prefixed, every alternative and optional field tagged and every
// list counted or ended by a tag no item starts with, so no two unequal
// projections meet.
//
// The bytes follow the projection in document order, a nested part where it
// stands, so that a walk of a template can write them as it goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/projection.h"
#include "template_formatter/python_projection.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// Bytes held in pieces that are never copied to grow: the encoding of a
// large template is held through a whole format.
class EncodedProjection {
 public:
  void push_back(char c) {
    if (room_ == 0) add_piece();
    pieces_.back().push_back(c);
    --room_;
    ++size_;
  }
  void append(std::string_view s) {
    if (s.size() > room_) return append_across(s);
    pieces_.back().append(s);
    room_ -= s.size();
    size_ += s.size();
  }
  std::size_t size() const { return size_; }
  const std::vector<std::string>& pieces() const { return pieces_; }
  std::string str() const;
  friend bool operator==(const EncodedProjection& a, const EncodedProjection& b);

 private:
  void add_piece();
  void append_across(std::string_view s);
  std::vector<std::string> pieces_;  // none empty
  std::size_t size_ = 0;
  std::size_t room_ = 0;  // left in the last piece
};

// Walks the projection with an explicit stack, whatever its depth. Throws
// nothing but std::bad_alloc.
std::string encode_projection(const DocumentProjection& document);

// The same bytes for the projection of `text` (parsed as `tree`), written as
// the projection is walked: no projection is built. Fails as
// project_document does.
ProjectionResult<EncodedProjection> encode_document(std::string_view text, const template_parser::Template& tree,
                                                    PythonProjectionMemo* memo = nullptr);

// Whether the projection of `text` encodes as `expected`, compared as it is
// walked: neither the projection nor its encoding is held. Fails as
// project_document does.
ProjectionResult<bool> document_encodes_as(std::string_view text, const template_parser::Template& tree,
                                           const EncodedProjection& expected, PythonProjectionMemo* memo = nullptr);

}  // namespace velto::template_formatter
