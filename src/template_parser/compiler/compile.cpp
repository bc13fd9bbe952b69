#include "template_parser/compiler/compile.h"

#include "template_parser/compiler/element_compiler.h"
#include "template_parser/compiler/safe_values.h"

namespace velto::template_parser::compiler {

CompileResult<Items> compile_elements(const std::vector<TemplateElement>& elements) {
  ElementCompiler compiler;
  Items items;
  if (!compiler.compile_list(elements, items)) return compiler.error();
  make_texts_safe(items);
  return items;
}

CompileResult<std::string> compile_template(const Template& tmpl, const lang::LanguageProvider& provider) {
  auto compiled = compile_elements(tmpl.elements);
  if (auto* error = std::get_if<CompileError>(&compiled)) return std::move(*error);
  auto generated = provider.generate_code(std::move(std::get<Items>(compiled)));
  if (auto* refusal = std::get_if<lang::ProviderMessage>(&generated))
    return CompileError{CompileErrorKind::Value, std::move(refusal->text)};
  return std::move(std::get<std::string>(generated));
}

}  // namespace velto::template_parser::compiler
