// The explicit stack of the walks over nested bodies: control flow may nest
// as deep as the tree does, so the walks never recurse. The innermost frame
// lives inline, so a walk that enters no body allocates nothing.
#pragma once

#include <utility>
#include <vector>

namespace velto::template_parser::validation {

template <class Frame>
class WalkStack {
 public:
  explicit WalkStack(Frame first) : top_(std::move(first)) {}

  Frame& top() { return top_; }
  void enter(Frame inner) {
    outer_.push_back(std::move(top_));
    top_ = std::move(inner);
  }
  // Returns to the enclosing frame; false when the outermost one is done.
  bool leave() {
    if (outer_.empty()) return false;
    top_ = std::move(outer_.back());
    outer_.pop_back();
    return true;
  }

 private:
  Frame top_;
  std::vector<Frame> outer_;
};

}  // namespace velto::template_parser::validation
