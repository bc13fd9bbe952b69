#include "template_formatter/embedded/script_data_states.h"

#include <cstddef>

#include "text/ascii.h"

namespace velto::template_formatter {

namespace {

// The script data states. The escaped ones serve the double-escaped text
// too (`double_`), which reads alike but for the tag names that end it.
enum class State {
  Data,
  LessThan,
  EndTagOpen,
  EndTagName,
  EscapeStart,
  EscapeStartDash,
  Escaped,
  EscapedDash,
  EscapedDashDash,
  EscapedLessThan,
  EscapedEndTagOpen,
  EscapedEndTagName,
  // "<script" or "</script" read inside escaped text: double escape start
  // or end.
  DoubleEscapeName,
};

// The input stream's white space (a CR is read as a line feed).
constexpr bool is_tag_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
constexpr bool ends_tag_name(char c) { return is_tag_space(c) || c == '/' || c == '>'; }

class ScriptData {
 public:
  // Reads the text on from the current state; false once an end tag for
  // the script element has ended it.
  bool read(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      if (closed_) return false;
      if (step(text[i])) ++i;  // else the character is read again in the new state
    }
    return !closed_;
  }

  bool closed() const { return closed_; }

  bool escaped() const { return state_ >= State::Escaped; }

 private:
  // The temporary buffer is only ever compared with "script".
  void clear_name() {
    name_length_ = 0;
    name_matches_ = true;
  }
  void append_name(char c) {
    static constexpr std::string_view kScript = "script";
    name_matches_ = name_matches_ && name_length_ < kScript.size() && ascii::to_lower(c) == kScript[name_length_];
    ++name_length_;
  }
  bool name_is_script() const { return name_matches_ && name_length_ == 6; }

  // One step of the tokenizer; false when `c` is to be read again.
  bool step(char c) {
    switch (state_) {
      case State::Data:
        if (c == '<') state_ = State::LessThan;
        return true;
      case State::LessThan:
        if (c == '/') {
          clear_name();
          state_ = State::EndTagOpen;
        } else if (c == '!') {
          state_ = State::EscapeStart;
        } else {
          state_ = State::Data;
          return false;
        }
        return true;
      case State::EndTagOpen:
      case State::EscapedEndTagOpen:
        if (ascii::is_letter(c)) {
          state_ = state_ == State::EndTagOpen ? State::EndTagName : State::EscapedEndTagName;
        } else {
          state_ = state_ == State::EndTagOpen ? State::Data : State::Escaped;
        }
        return false;
      case State::EndTagName:
      case State::EscapedEndTagName:
        if (ends_tag_name(c) && name_is_script()) {
          closed_ = true;
          return true;
        }
        if (ascii::is_letter(c)) {
          append_name(c);
          return true;
        }
        state_ = state_ == State::EndTagName ? State::Data : State::Escaped;
        return false;
      case State::EscapeStart:
      case State::EscapeStartDash:
        if (c == '-') {
          state_ = state_ == State::EscapeStart ? State::EscapeStartDash : State::EscapedDashDash;
          return true;
        }
        state_ = State::Data;
        return false;
      case State::Escaped:
      case State::EscapedDash:
      case State::EscapedDashDash:
        if (c == '-') {
          state_ = state_ == State::Escaped ? State::EscapedDash : State::EscapedDashDash;
        } else if (c == '<') {
          state_ = State::EscapedLessThan;
        } else if (c == '>' && state_ == State::EscapedDashDash) {
          state_ = State::Data;
          double_ = false;
        } else {
          state_ = State::Escaped;
        }
        return true;
      case State::EscapedLessThan:
        if (c == '/') {
          clear_name();
          state_ = double_ ? State::DoubleEscapeName : State::EscapedEndTagOpen;
          return true;
        }
        if (ascii::is_letter(c) && !double_) {
          clear_name();
          state_ = State::DoubleEscapeName;
        } else {
          state_ = State::Escaped;
        }
        return false;
      case State::DoubleEscapeName:
        if (ascii::is_letter(c)) {
          append_name(c);
          return true;
        }
        state_ = State::Escaped;
        if (!ends_tag_name(c)) return false;
        // "<script" opens the double-escaped text, "</script" closes it.
        if (name_is_script()) double_ = !double_;
        return true;
    }
    return true;
  }

  State state_ = State::Data;
  bool double_ = false;
  std::size_t name_length_ = 0;
  bool name_matches_ = true;
  bool closed_ = false;
};

}  // namespace

bool script_body_keeps_element_end(std::string_view body) {
  ScriptData reader;
  if (!reader.read(body) || reader.escaped()) return false;
  // Ended by the end tag's own ">", not earlier.
  if (!reader.read("\n</script")) return false;
  reader.read(">");
  return reader.closed();
}

}  // namespace velto::template_formatter
