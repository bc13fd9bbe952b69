#include "template_parser/compiler/compile.h"

#include <optional>

#include "platform/large_stack.h"
#include "template_parser/compiler/element_compiler.h"
#include "template_parser/compiler/safe_values.h"

namespace velto::template_parser::compiler {

namespace {

CompileResult<Items> compile_here(const std::vector<TemplateElement>& elements) {
  ElementCompiler compiler;
  Items items;
  if (!compiler.compile_list(elements, items)) return compiler.error();
  make_texts_safe(items);
  return items;
}

CompileResult<std::string> compile_and_generate(const Template& tmpl, const lang::LanguageProvider& provider) {
  auto compiled = compile_here(tmpl.elements);
  if (!compiled.ok()) return std::move(compiled.error());
  auto generated = provider.generate_code(std::move(compiled.value()));
  if (!generated.ok()) return CompileError{CompileErrorKind::Value, std::move(generated.error().text)};
  return std::move(generated.value());
}

bool is_deep(const std::vector<TemplateElement>& elements) {
  for (const auto& element : elements) {
    if (const auto* node = element.node(); node && body_depth(*node) >= kLargeStackDepth) return true;
  }
  return false;
}

}  // namespace

CompileResult<Items> compile_elements(const std::vector<TemplateElement>& elements) {
  if (!is_deep(elements)) return compile_here(elements);
  std::optional<CompileResult<Items>> result;
  platform::run_on_large_stack([&] { result.emplace(compile_here(elements)); });
  return std::move(*result);
}

CompileResult<std::string> compile_template(const Template& tmpl, const lang::LanguageProvider& provider) {
  if (!is_deep(tmpl.elements)) return compile_and_generate(tmpl, provider);
  // The item tree is built, rendered and freed on the large stack.
  std::optional<CompileResult<std::string>> result;
  platform::run_on_large_stack([&] { result.emplace(compile_and_generate(tmpl, provider)); });
  return std::move(*result);
}

}  // namespace velto::template_parser::compiler
