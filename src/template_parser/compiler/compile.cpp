/*
 * Compiles template elements into host values and, for compile_template, has the language provider
 * turn them into source text. Both entry points first measure how deep the tree nests, then run
 * the recursive work through run_with_stack with a stack size derived from that depth. The result
 * is handed out through an optional filled inside the callback, so it may be dereferenced only
 * after the callback has run.
 */
#include "template_parser/compiler/compile.h"

#include <algorithm>
#include <optional>

#include "platform/large_stack.h"
#include "template_parser/compiler/element_compiler.h"
#include "template_parser/compiler/safe_values.h"
#include "template_parser/stack_need.h"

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

// Lowering wraps an element once per control-flow attribute it carries.
std::size_t wrappers_of(const Node& node) {
  // Each matching key adds 1, so an element with both c-for and c-if counts 2.
  std::size_t n = 0;
  for (const auto& attr : node.start_tag().attrs) {
    const auto& key = attr.key.content;
    n += key == "c-if" || key == "c-elif" || key == "c-else" || key == "c-for" || key == "c-empty";
  }
  return n;
}

// How deep the compile recurses: one level per body and per wrapper.
// Iterative, as it bounds the recursion.
std::size_t compile_depth(const std::vector<TemplateElement>& elements) {
  struct Frame {
    const std::vector<TemplateElement>* elements;
    std::size_t next;
    std::size_t depth;
  };
  std::vector<Frame> stack{{&elements, 0, 0}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.elements->size()) {
      stack.pop_back();
      continue;
    }
    // `next` must advance before the body is pushed, since the push may move the frames and
    // invalidate `top`.
    const auto* node = (*top.elements)[top.next++].node();
    if (node == nullptr) continue;
    // A top-level div with a c-for attribute has depth 0 + 1 + 1 = 2, and a plain p inside it 2 +
    // 1 + 0 = 3. A list holding no nodes leaves the result at 0.
    const std::size_t depth = top.depth + 1 + wrappers_of(*node);
    deepest = std::max(deepest, depth);
    if (const auto* with_body = std::get_if<NodeWithBody>(&node->v))
      stack.push_back({&with_body->body.elements, 0, depth});
  }
  return deepest;
}

}  // namespace

CompileResult<Items> compile_elements(const std::vector<TemplateElement>& elements) {
  std::optional<CompileResult<Items>> result;
  platform::run_with_stack(compile_stack(compile_depth(elements)), [&] { result.emplace(compile_here(elements)); });
  return std::move(*result);
}

CompileResult<std::string> compile_template(const Template& tmpl, const lang::LanguageProvider& provider) {
  // The item tree is built, rendered and freed with that stack.
  std::optional<CompileResult<std::string>> result;
  platform::run_with_stack(compile_stack(compile_depth(tmpl.elements)),
                           [&] { result.emplace(compile_and_generate(tmpl, provider)); });
  return std::move(*result);
}

}  // namespace velto::template_parser::compiler
