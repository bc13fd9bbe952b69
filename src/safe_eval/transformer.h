#pragma once
// The sandbox rewrite over a parsed expression tree.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pyast/ast.h"

namespace velto::safe_eval {

struct VariableRecord {
  std::string_view name;
  std::uint32_t start;  // offsets in the parsed (wrapped) text
  std::uint32_t end;
};

class SafeEvalTransformer {
 public:
  SafeEvalTransformer(pyast::Arena& arena, std::uint32_t offset) : arena_(arena), offset_(offset) {}

  // Rewrites the subtree in `slot` in place; refusals land in error().
  void visit_expr(pyast::Expr*& slot);

  const std::optional<std::string>& error() const { return error_; }
  const std::vector<VariableRecord>& assigned() const { return assigned_; }
  const std::vector<VariableRecord>& used() const { return used_; }

 private:
  pyast::Arena& arena_;
  std::uint32_t offset_;
  std::optional<std::string> error_;
  std::vector<VariableRecord> assigned_;
  std::vector<VariableRecord> used_;
  // Names bound by enclosing comprehensions and lambdas, each with the
  // number of enclosing scopes that bind it. A nested scope's reads and
  // refusals land straight in the lists above, which keeps the order a
  // per-scope copy and merge would give.
  using BoundNames = std::unordered_map<std::string_view, std::uint32_t>;
  BoundNames comprehension_names_;
  BoundNames lambda_params_;
  // How many comprehension iterables enclose the node being visited.
  std::uint32_t comprehension_iterables_ = 0;

  void set_transform_error(std::string message) { error_ = std::move(message); }
  bool in_comprehension_names(std::string_view n) const { return comprehension_names_.count(n) != 0; }
  bool in_lambda_params(std::string_view n) const { return lambda_params_.count(n) != 0; }
  static void bind(BoundNames& scope, std::span<const std::string_view> names);
  static void unbind(BoundNames& scope, std::span<const std::string_view> names);
  // Refuses a binding that would shadow a sandbox name inside its scope.
  bool refuse_sandbox_name(std::string_view name);

  void visit_name(pyast::Expr*& slot);
  void visit_named_expr(pyast::Expr*& slot);
  void visit_lambda(pyast::Expr* e);
  void visit_comprehension(pyast::Expr* e);
  void visit_iterable(pyast::Expr*& slot);
  // The expression of an f-string or t-string field.
  void visit_field_value(pyast::Expr*& slot);
  void visit_fstring(pyast::Expr*& slot);
  void visit_tstring(pyast::Expr*& slot);
  pyast::Expr* format_spec(pyast::JoinedStr* spec, bool method_call);
  bool comprehension_target_names(pyast::Expr* target, std::vector<std::string_view>& out);

  // Node builders.
  // The call `function(context, source, (start, end), extra...)`. With
  // `reserve_extra` the added arguments are left for the caller to fill in
  // (through the returned call's args, from index 3).
  pyast::Call* build_sandbox_call(std::string_view function, std::span<pyast::Expr* const> extra,
                                  pyast::List<pyast::Keyword> keywords, const pyast::Expr* origin,
                                  std::size_t reserve_extra = 0);
  pyast::Expr* build_sandbox_call(std::string_view function, std::initializer_list<pyast::Expr*> extra,
                                  const pyast::Expr* origin);
  pyast::Expr* name(std::string_view id, const pyast::Expr* origin);
  pyast::Expr* str(std::string_view value, const pyast::Expr* origin);
  pyast::Expr* none(const pyast::Expr* origin);
  pyast::Expr* integer(std::uint32_t value, const pyast::Expr* origin);
  pyast::Expr* tuple(std::span<pyast::Expr* const> elts, const pyast::Expr* origin);
  pyast::Expr* conversion(int conv, const pyast::Expr* origin);
};

}  // namespace velto::safe_eval
