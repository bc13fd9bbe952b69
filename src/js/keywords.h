#pragma once
// Reserved and contextual words, looked up once per identifier token.
#include <cstdint>
#include <string_view>

namespace velto::js {

enum class Kw : std::uint8_t {
  None,
  // reserved words
  Await,
  Break,
  Case,
  Catch,
  Class,
  Const,
  Continue,
  Debugger,
  Default,
  Delete,
  Do,
  Else,
  Enum,
  Export,
  Extends,
  False,
  Finally,
  For,
  Function,
  If,
  Import,
  In,
  Instanceof,
  New,
  Null,
  Return,
  Super,
  Switch,
  This,
  Throw,
  True,
  Try,
  Typeof,
  Var,
  Void,
  While,
  With,
  Yield,
  // reserved in strict code
  Let,
  Static,
  Implements,
  Interface,
  Package,
  Private,
  Protected,
  Public,
  // contextual
  Async,
  Get,
  Set,
  Of,
  From,
  As,
  Target,
  Meta,
  Eval,
  Arguments,
  Constructor,
  Prototype,
};

Kw keyword_of(std::string_view name);

// Reserved in module code: can never name a binding or a reference.
inline bool is_reserved_in_module(Kw k) { return k >= Kw::Await && k <= Kw::Public; }

}  // namespace velto::js
