#pragma once
// The eleven names a rewritten expression calls or passes to every sandbox
// call. A binding of one of them, in a lambda, a comprehension, an
// assignment expression or a template's loop or fill, would take the place
// of the sandbox's own value inside its scope.
#include <optional>
#include <string>
#include <string_view>

namespace velto::safe_eval {

// Whether `identifier`, in NFKC form as Python reads identifiers, is one of
// the eleven names.
bool is_sandbox_name(std::string_view identifier);

// The refusal of a binding of `identifier` (in NFKC form).
std::string sandbox_binding_message(std::string_view identifier);

// "SyntaxError: cannot bind sandbox name '…'" when `written` (any spelling;
// it is NFKC-normalized first) binds one of the eleven names, with the name
// in its normalized form.
std::optional<std::string> sandbox_binding_refusal(std::string_view written);

// The refusal of an assignment expression whose target (in NFKC form) is an
// iteration variable of an enclosing comprehension.
std::string rebind_iteration_variable_message(std::string_view identifier);

// CPython's refusal of an assignment expression anywhere inside a
// comprehension's iterable.
inline constexpr std::string_view kNamedExprInIterableRefusal =
    "SyntaxError: assignment expression cannot be used in a comprehension iterable expression";

// CPython's refusal of a lambda that names a parameter (in NFKC form) twice.
std::string duplicate_parameter_message(std::string_view identifier);

// CPython's refusal of a call that names a keyword argument (in NFKC form) twice.
std::string repeated_keyword_message(std::string_view identifier);

// The refusal of a comprehension target that is neither a name nor a tuple
// of targets (a starred name among them), before the target's debug form.
inline constexpr std::string_view kUnsupportedTargetRefusal =
    "Validation Error: Unsupported target type in comprehension: ";

// The refusal of a comprehension with an `async for` clause.
inline constexpr std::string_view kAsyncComprehensionRefusal =
    "Validation Error: Async comprehensions are not allowed for security reasons";

// Whether a failure message of transform_expression is one of the sandbox's
// refusals of valid Python ("Validation Error: ...", "SyntaxError: ..."),
// not a parse error.
bool is_sandbox_refusal(std::string_view message);

}  // namespace velto::safe_eval
