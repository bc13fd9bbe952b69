// The template compiler: a parsed template's elements become a flat list of
// host values (static markup and runtime node constructor calls), which a
// language provider turns into source text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/lang/host_value.h"
#include "template_parser/lang/lang.h"
#include "text/result.h"

namespace velto::template_parser::compiler {

// Value: anything but a fault of the template as written (ValueError at the
// Python boundary). Syntax: the template as written is wrong (SyntaxError).
enum class CompileErrorKind : std::uint8_t { Value = 0, Syntax = 1 };

struct CompileError {
  CompileErrorKind kind = CompileErrorKind::Value;
  std::string message;  // without the "Compile error: " prefix
};

template <class T>
using CompileResult = velto::Result<T, CompileError>;

// Bodies (control-flow wrappers included) may nest this deep while compiling;
// the parser's own trees stay well below it.
inline constexpr std::size_t kMaxCompileDepth = 3 * kMaxNodeDepth;

// The emitted item list of one element list. Every text that reaches a value
// is safe to render into Python source: texts a plain literal could not hold
// (a NUL; quotes, backslashes or line breaks in names) are emitted as ready
// escaped literals.
CompileResult<std::vector<lang::HostValue>> compile_elements(const std::vector<TemplateElement>& elements);

// Compiles `tmpl.elements` and hands the items to the provider. A compile
// error is reported before the provider is consulted; a provider's refusal
// comes back as an error of kind Value.
CompileResult<std::string> compile_template(const Template& tmpl, const lang::LanguageProvider& provider);

}  // namespace velto::template_parser::compiler
