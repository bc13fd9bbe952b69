// The parsing-expression engine under the template grammar: position,
// atomicity and look-ahead modes, the pair arena and the farthest-failure
// record. The grammar's rules are written on top of it (template_grammar.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "template_parser/grammar/pairs.h"
#include "template_parser/grammar/rule.h"
#include "text/ascii.h"
#include "text/byte_scan.h"
#include "text/utf8.h"

namespace velto::template_parser::grammar {

enum class Kind : std::uint8_t { Normal, Atomic, CompoundAtomic, Silent, SilentAtomic };

class Engine {
 public:
  explicit Engine(std::string_view input) : in_(input), pairs_(tree_.pairs()) {}
  // Records the pairs into `pairs` instead of a tree of its own.
  Engine(std::string_view input, PairTree& pairs) : in_(input), pairs_(pairs.pairs()) {}

 protected:
  enum class Atomicity : std::uint8_t { NonAtomic, Atomic, CompoundAtomic };
  enum class Lookahead : std::uint8_t { None, Positive, Negative };

  // Runs `body` as rule `r`: records its pair, switches atomicity, restores
  // position and pairs on failure and notes the failure for error reports.
  template <class F>
  bool rule(Rule r, Kind kind, F&& body) {
    if (stopped_) return false;
    const std::size_t start = pos_;
    const std::size_t mark = pairs_.size();
    const bool silent = kind == Kind::Silent || kind == Kind::SilentAtomic;
    const bool record = !silent && look_ == Lookahead::None && atom_ != Atomicity::Atomic;
    const bool track = tracking_ && !silent && atom_ != Atomicity::Atomic;
    std::size_t pos_mark = 0, neg_mark = 0;
    if (track && attempt_pos_ == start) {
      pos_mark = pos_attempts_.size();
      neg_mark = neg_attempts_.size();
    }
    if (record) push_pair(r, static_cast<std::uint32_t>(start));
    const Atomicity saved = atom_;
    if (kind == Kind::Atomic || kind == Kind::SilentAtomic) atom_ = Atomicity::Atomic;
    if (kind == Kind::CompoundAtomic) atom_ = Atomicity::CompoundAtomic;
    bool ok = body();
    atom_ = saved;
    if (stopped_) ok = false;
    if (track && !stopped_ && ((look_ == Lookahead::Negative) == ok)) {
      note_attempt(r, start, pos_mark, neg_mark);
    }
    if (ok) {
      if (record) {
        pairs_[mark].end = static_cast<std::uint32_t>(pos_);
        pairs_[mark].extent = static_cast<std::uint32_t>(pairs_.size() - mark);
      }
    } else {
      pos_ = start;
      truncate(mark);
    }
    return ok;
  }

  // A sequence: all or nothing.
  template <class F>
  bool seq(F&& body) {
    const std::size_t start = pos_;
    const std::size_t mark = pairs_.size();
    if (body()) return true;
    pos_ = start;
    truncate(mark);
    return false;
  }

  template <class F>
  void repeat(F&& once) {
    while (!stopped_) {
      const std::size_t before = pos_;
      if (!seq(once) || pos_ == before) break;
    }
  }

  template <class F>
  bool not_ahead(F&& body) {
    const std::size_t start = pos_;
    const std::size_t mark = pairs_.size();
    const Lookahead saved = look_;
    look_ = saved == Lookahead::Negative ? Lookahead::Positive : Lookahead::Negative;
    bool matched = body();
    look_ = saved;
    pos_ = start;
    truncate(mark);
    return !matched && !stopped_;
  }

  bool at_end() const { return pos_ >= in_.size(); }
  bool starts_with(std::string_view lit) const {
    if (in_.size() - pos_ < lit.size()) return false;
    for (std::size_t i = 0; i < lit.size(); ++i)
      if (in_[pos_ + i] != lit[i]) return false;
    return true;
  }
  bool literal(std::string_view lit) {
    if (!starts_with(lit)) return false;
    pos_ += lit.size();
    return true;
  }
  // ASCII letters compare without case; the literal is ASCII.
  bool literal_nocase(std::string_view lit) {
    if (in_.size() - pos_ < lit.size() || !ascii::iequals(in_.substr(pos_, lit.size()), lit)) return false;
    pos_ += lit.size();
    return true;
  }
  bool any() {
    if (at_end()) return false;
    utf8::decode(in_, pos_);
    return true;
  }
  // Peeks the next character without moving.
  char32_t peek_char() const {
    std::size_t i = pos_;
    return utf8::decode(in_, i);
  }
  unsigned char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < in_.size() ? static_cast<unsigned char>(in_[pos_ + ahead]) : 0;
  }
  bool peek_is(unsigned char c) const { return pos_ < in_.size() && static_cast<unsigned char>(in_[pos_]) == c; }

  // Opens the pair of rule `r` at `start`. Built in place, field by field: a
  // Pair built on the stack and copied whole stalls on store forwarding, and
  // this runs for every rule attempted.
  void push_pair(Rule r, std::uint32_t start) {
    if (pairs_.size() == pairs_.capacity()) pairs_.reserve(pairs_.capacity() * 2 + 256);
    Pair& p = pairs_.emplace_back();
    p.rule = r;
    p.start = start;
    p.end = start;
    p.extent = 0;
  }

  // Drops the pairs from `mark` on (pairs hold no resources).
  void truncate(std::size_t mark) { pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(mark), pairs_.end()); }

  // The first of the bytes `a` and `b` at or after `from`, or the input's size.
  std::size_t find_either(char a, char b, std::size_t from) const { return byte_scan::find_either(in_, from, a, b); }

  // Stops the whole run with a message of its own at `at`.
  void stop(std::size_t at, std::string message) {
    if (stopped_) return;
    stopped_ = true;
    stop_pos_ = at;
    stop_message_ = std::move(message);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  Atomicity atom_ = Atomicity::NonAtomic;
  Lookahead look_ = Lookahead::None;
  PairTree tree_;
  std::vector<Pair>& pairs_;

  std::size_t attempt_pos_ = 0;
  std::vector<Rule> pos_attempts_;
  std::vector<Rule> neg_attempts_;

  // Whether failed attempts are noted: only a run that failed needs them.
  bool tracking_ = true;
  bool stopped_ = false;
  std::size_t stop_pos_ = 0;
  std::string stop_message_;

 private:
  // Farthest-failure bookkeeping. Attempts that rules inside this one left
  // at the same position are replaced by this rule: a failed tag is reported
  // as the spacing or attribute it lacked, not as a comment it might have held.
  void note_attempt(Rule r, std::size_t at, std::size_t pos_mark, std::size_t neg_mark) {
    if (at < attempt_pos_) return;
    if (at == attempt_pos_) {
      if (pos_mark < pos_attempts_.size()) pos_attempts_.resize(pos_mark);
      if (neg_mark < neg_attempts_.size()) neg_attempts_.resize(neg_mark);
    } else {
      pos_attempts_.clear();
      neg_attempts_.clear();
      attempt_pos_ = at;
    }
    (look_ == Lookahead::Negative ? neg_attempts_ : pos_attempts_).push_back(r);
  }
};

}  // namespace velto::template_parser::grammar
