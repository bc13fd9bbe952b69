/*
 * Maps a word to its keyword code with a linear scan of a constant table, run once cheap tests on
 * length and first letter have let the word through.
 */
#include "js/keywords.h"

namespace velto::js {

Kw keyword_of(std::string_view s) {
  struct Entry {
    std::string_view name;
    Kw kw;
  };
  // Order does not matter here. Nothing ties the table to the Kw enum, so a new word needs an
  // entry in both, and the two range tests below must still admit it.
  static constexpr Entry kTable[] = {
      {"await", Kw::Await},
      {"break", Kw::Break},
      {"case", Kw::Case},
      {"catch", Kw::Catch},
      {"class", Kw::Class},
      {"const", Kw::Const},
      {"continue", Kw::Continue},
      {"debugger", Kw::Debugger},
      {"default", Kw::Default},
      {"delete", Kw::Delete},
      {"do", Kw::Do},
      {"else", Kw::Else},
      {"enum", Kw::Enum},
      {"export", Kw::Export},
      {"extends", Kw::Extends},
      {"false", Kw::False},
      {"finally", Kw::Finally},
      {"for", Kw::For},
      {"function", Kw::Function},
      {"if", Kw::If},
      {"import", Kw::Import},
      {"in", Kw::In},
      {"instanceof", Kw::Instanceof},
      {"new", Kw::New},
      {"null", Kw::Null},
      {"return", Kw::Return},
      {"super", Kw::Super},
      {"switch", Kw::Switch},
      {"this", Kw::This},
      {"throw", Kw::Throw},
      {"true", Kw::True},
      {"try", Kw::Try},
      {"typeof", Kw::Typeof},
      {"var", Kw::Var},
      {"void", Kw::Void},
      {"while", Kw::While},
      {"with", Kw::With},
      {"yield", Kw::Yield},
      {"let", Kw::Let},
      {"static", Kw::Static},
      {"implements", Kw::Implements},
      {"interface", Kw::Interface},
      {"package", Kw::Package},
      {"private", Kw::Private},
      {"protected", Kw::Protected},
      {"public", Kw::Public},
      {"async", Kw::Async},
      {"get", Kw::Get},
      {"set", Kw::Set},
      {"of", Kw::Of},
      {"from", Kw::From},
      {"as", Kw::As},
      {"target", Kw::Target},
      {"meta", Kw::Meta},
      {"eval", Kw::Eval},
      {"arguments", Kw::Arguments},
      {"constructor", Kw::Constructor},
      {"prototype", Kw::Prototype},
  };
  // The bounds are the shortest and longest entries: "as" has 2 bytes, "constructor" has 11. The
  // lower one also makes s[0] below valid for an empty word.
  if (s.size() < 2 || s.size() > 11) return Kw::None;
  char c = s[0];
  // First letters run from "as" to "yield".
  if (c < 'a' || c > 'y') return Kw::None;
  for (const Entry& e : kTable)
    if (e.name[0] == c && e.name == s) return e.kw;
  return Kw::None;
}

}  // namespace velto::js
