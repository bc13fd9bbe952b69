/*
 * Holds the names the sandbox keeps for itself and builds the refusal texts for bindings and
 * repeated names. sandbox_binding_refusal normalizes its input; the other functions take the
 * identifier as given, so their callers have to pass the NFKC form or the exact comparison misses.
 */
#include "safe_eval/sandbox_names.h"

#include "pyast/nfkc.h"

namespace velto::safe_eval {

bool is_sandbox_name(std::string_view identifier) {
  static constexpr std::string_view kSandboxNames[] = {
      "context", "source", "variable", "call",     "attribute",     "subscript",
      "slice",   "assign", "format",   "template", "interpolation",
  };
  for (std::string_view reserved : kSandboxNames)
    if (identifier == reserved) return true;
  return false;
}

std::string sandbox_binding_message(std::string_view identifier) {
  return "SyntaxError: cannot bind sandbox name '" + std::string(identifier) + "'";
}

std::string rebind_iteration_variable_message(std::string_view identifier) {
  return "SyntaxError: assignment expression cannot rebind comprehension iteration variable '" +
         std::string(identifier) + "'";
}

std::string duplicate_parameter_message(std::string_view identifier) {
  return "SyntaxError: duplicate argument '" + std::string(identifier) + "' in function definition";
}

std::string repeated_keyword_message(std::string_view identifier) {
  return "SyntaxError: keyword argument repeated: " + std::string(identifier);
}

std::optional<std::string> sandbox_binding_refusal(std::string_view written) {
  // Normalizing first makes a full-width spelling of context compare equal to the reserved name,
  // so it is refused too.
  std::string name = pyast::nfkc(written);
  if (!is_sandbox_name(name)) return std::nullopt;
  return sandbox_binding_message(name);
}

bool is_sandbox_refusal(std::string_view message) {
  // The prefixes are matched exactly, so a builder whose text starts differently would have its
  // refusal taken for a parse error.
  return message.starts_with("Validation Error: ") || message.starts_with("SyntaxError: ");
}

}  // namespace velto::safe_eval
