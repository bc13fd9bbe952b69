#pragma once
// Internal: the recursive-descent parser shared by the parser_*.cpp files.
// Errors are sticky: the first one is kept, the token stream turns into end
// of input and every loop unwinds on its own.
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "js/lexer.h"
#include "js/parser.h"

namespace velto::js {

struct Label {
  std::string_view name;
  bool loop;
};

// What the code being parsed may use; saved and replaced at function and
// class boundaries.
struct FunctionContext {
  bool await_allowed = false;  // await expressions (async functions, module top level)
  bool yield_allowed = false;  // yield expressions (generator bodies)
  bool in_function = false;    // return
  bool new_target = false;
  bool super_property = false;
  bool super_call = false;
  bool arguments_banned = false;  // class field initializers and static blocks
  bool in_parameters = false;
  std::vector<Label> labels;
  int loop_depth = 0;
  int breakable_depth = 0;
};

struct PrivateNameUse {
  std::string_view name;
  std::uint32_t position;
};

struct ClassPrivateNames {
  struct Declared {
    std::string_view name;
    int kind;  // 0 field or method, 1 getter, 2 setter, 3 getter+setter
    bool is_static;
  };
  std::vector<Declared> declared;
  std::unordered_map<std::string_view, std::size_t> index;  // name -> position in `declared`
  std::vector<PrivateNameUse> used;
};

class Parser {
 public:
  explicit Parser(Tree& tree);
  void run();

 private:
  friend class DepthGuard;
  // tokens
  void next();
  Token peek();
  bool at(Tok t) const { return tok_.type == t; }
  bool at_kw(Kw k) const { return tok_.type == Tok::Identifier && tok_.kw == k && !tok_.escaped; }
  bool eat(Tok t);
  bool eat_kw(Kw k);
  void expect(Tok t);
  void expect_kw(Kw k);
  void semicolon();
  bool can_insert_semicolon() const;
  void error(const char* message, std::uint32_t position);
  void error_here(const char* message) { error(message, tok_.start); }
  void unexpected();
  bool failed() const { return failed_; }

  // nodes
  Node* make(Kind k, std::uint32_t start);
  Node* finish(Node* n) {
    n->end = prev_end_;
    return n;
  }
  void set_kids(Node* n, std::size_t mark);
  void set_kids(Node* n, std::initializer_list<Node*> kids);
  void update_height(Node* n);
  Node* invalid();

  // identifiers
  bool at_identifier() const;  // a token usable as an identifier reference/binding
  void check_identifier(const Token& t, bool binding);
  Node* parse_identifier_reference();
  Node* parse_binding_identifier();
  Node* parse_identifier_name(Kind kind = Kind::IdentifierName);

  // statements (parser_statements.cpp)
  void parse_directives_and_statements(bool function_body, bool* has_use_strict);
  Node* parse_statement_list_item();
  Node* parse_statement();
  Node* parse_block();
  Node* parse_variable_declaration(VarKind kind, bool in_for, std::uint32_t start);
  Node* parse_paren_expression();
  Node* parse_if();
  Node* parse_for();
  Node* parse_while();
  Node* parse_do_while();
  Node* parse_break_continue(bool is_break);
  Node* parse_return();
  Node* parse_switch();
  Node* parse_throw();
  Node* parse_try();
  Node* parse_labeled_or_expression(int direct_labels);
  Node* parse_loop_body();
  bool at_let_declaration();

  // modules (parser_modules.cpp)
  Node* parse_import_declaration();
  Node* parse_export_declaration();
  Node* parse_module_export_name(bool allow_string);
  Node* parse_module_source();
  void add_export_name(std::string_view name, std::uint32_t position);

  // expressions (parser_expressions.cpp)
  Node* parse_expression();
  Node* parse_assignment(bool pass_through = false);
  Node* parse_conditional();
  Node* parse_binary(int min_precedence);
  Node* parse_unary();
  Node* parse_postfix();
  Node* parse_lhs(bool allow_call);
  Node* parse_subscripts(Node* base, std::uint32_t start, bool allow_call);
  Node* parse_primary();
  Node* parse_paren_or_arrow_params();
  Node* parse_array_literal();
  Node* parse_object_literal();
  Node* parse_property_name(std::uint32_t& flags);
  Node* parse_template(bool tagged);
  Node* parse_new();
  Node* parse_arguments(Node* call);
  Node* parse_element_or_spread();
  Node* parse_yield();
  Node* parse_await(std::uint32_t start);
  Node* parse_import_expression(std::uint32_t start);
  Node* parse_literal();

  // patterns (parser_patterns.cpp)
  Node* parse_binding_target();
  Node* parse_binding_element();
  Node* parse_binding_rest();
  Node* parse_array_binding_pattern(std::uint32_t start);
  Node* parse_object_binding_pattern(std::uint32_t start);
  Node* to_assignment_target(Node* n, bool binding, bool nested);
  bool is_simple_target(const Node* n) const;
  void check_simple_assign_target(Node* n);

  // functions and classes (parser_functions.cpp)
  Node* parse_function(bool declaration, bool is_async, std::uint32_t start, bool default_export);
  Node* parse_method_function(bool is_async, bool is_generator, int accessor, bool is_constructor, bool derived);
  Node* parse_formal_parameters();
  Node* parse_function_body();
  Node* parse_arrow_function(Node* cover, std::uint32_t start);
  Node* parse_class(bool declaration, std::uint32_t start, bool default_export);
  Node* parse_class_member(bool derived, bool& has_constructor);
  void check_parameters(Node* params, bool strict_body);
  void declare_private(std::string_view name, int kind, bool is_static, std::uint32_t position);

  Tree& tree_;
  Lexer lex_;
  Token tok_;
  std::uint32_t prev_end_ = 0;
  bool failed_ = false;
  int depth_ = 0;
  int pending_labels_ = 0;  // labels directly in front of the statement being parsed
  bool top_level_ = true;
  bool body_has_use_strict_ = false;
  bool no_in_ = false;
  FunctionContext ctx_;
  std::vector<Node*> stack_;
  std::vector<std::uint32_t> cover_inits_;  // positions of `{ a = 1 }` awaiting a pattern
  std::vector<ClassPrivateNames> classes_;
  std::unordered_set<std::string_view> exported_names_;
  std::uint32_t last_yield_or_await_ = kNone;  // start of the latest yield/await expression
  Node invalid_node_;
};

class DepthGuard {
 public:
  explicit DepthGuard(Parser& p) : p_(p) {
    if (++p_.depth_ > kMaxNestingDepth) p_.error_here("nesting too deep");
  }
  ~DepthGuard() { --p_.depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Parser& p_;
};

}  // namespace velto::js
