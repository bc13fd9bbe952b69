/*
 * Publishes the native parser's name tables to Python in read-only form. Plain lists of names
 * become frozensets, and the per-tag table becomes a dict of frozensets behind a mapping proxy.
 * Each result goes through `add_to_module`, so it is also listed in `__all__`.
 */
#include "py/frame/constants.h"

#include <span>
#include <string_view>

#include "markup/html_names.h"
#include "py/core/build.h"
#include "py/core/module_util.h"
#include "py/core/ref.h"
#include "template_parser/tag_names.h"

namespace velto::py {

namespace {

Ref frozenset_of(std::span<const std::string_view> names) {
  Ref set = Ref::steal(PyFrozenSet_New(nullptr));
  if (!set) return set;
  for (std::string_view name : names) {
    Ref s = str_of(name);
    // PySet_Add may fill a frozenset only while it is new and not yet visible to other code, so
    // the filling must finish before the set is handed out.
    if (!s || PySet_Add(set.get(), s.get()) < 0) return Ref();
  }
  return set;
}

template <class Names>
bool add_frozenset(PyObject* module, const char* name, const Names& names) {
  Ref set = frozenset_of(names);
  return set && add_to_module(module, name, set.get());
}

bool add_structural_names(PyObject* module) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return false;
  for (const auto& entry : template_parser::kStructuralTagAttributeNames) {
    // Only the first `entry.count` names are taken: a count of 2 gives a set of `names[0]` and
    // `names[1]`, and later array elements are left out.
    Ref set = frozenset_of(std::span(entry.names).first(entry.count));
    Ref key = str_of(entry.tag);
    if (!set || !key || PyDict_SetItem(dict.get(), key.get(), set.get()) < 0) return false;
  }
  Ref types = Ref::steal(PyImport_ImportModule("types"));
  if (!types) return false;
  Ref proxy_type = Ref::steal(PyObject_GetAttrString(types.get(), "MappingProxyType"));
  if (!proxy_type) return false;
  // The proxy keeps the dict alive after the local reference goes, leaving Python code a view that
  // refuses item assignment.
  Ref proxy = Ref::steal(PyObject_CallOneArg(proxy_type.get(), dict.get()));
  return proxy && add_to_module(module, "STRUCTURAL_TAG_ATTRIBUTE_NAMES", proxy.get());
}

}  // namespace

bool add_parser_constants(PyObject* module) {
  // The chain stops at the first failure with its error pending; constants added before it stay in
  // the module.
  return add_frozenset(module, "HTML_VOID_ELEMENTS", markup::kHtmlVoidElements) &&
         add_frozenset(module, "RESERVED_TAG_NAMES", template_parser::kReservedTagNames) &&
         add_frozenset(module, "VELTO_DIRECTIVE_NAMES", template_parser::kDirectiveNames) &&
         add_structural_names(module);
}

}  // namespace velto::py
