/*
 * Turns rows of the function table into the PyMethodDef records CPython needs. For each index,
 * `method_def_for` prefers a real binding from the registry and otherwise uses a placeholder
 * generated for that row. Bindings must be registered before the call, because the choice is
 * written into the record at that moment.
 */
#include "py/frame/function_table.h"

#include <utility>

#include "py/core/registry.h"

namespace velto::py {

namespace {

// The call signature has no room for a table index, so each row gets its own instantiation:
// `placeholder_fast<0>` reports "transform_html is not implemented yet".
template <std::size_t I>
PyObject* placeholder_fast(PyObject*, PyObject* const*, Py_ssize_t, PyObject*) {
  PyErr_Format(PyExc_NotImplementedError, "%s is not implemented yet", kFunctionTable[I].name);
  return nullptr;
}

template <std::size_t I>
PyObject* placeholder_noargs(PyObject*, PyObject*) {
  PyErr_Format(PyExc_NotImplementedError, "%s is not implemented yet", kFunctionTable[I].name);
  return nullptr;
}

template <std::size_t... I>
constexpr auto make_placeholders(std::index_sequence<I...>) {
  return std::array<std::pair<PyCFunction, PyCFunction>, sizeof...(I)>{
      {{reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&placeholder_fast<I>)),
        reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&placeholder_noargs<I>))}...}};
}

const auto kPlaceholders = make_placeholders(std::make_index_sequence<kFunctionTable.size()>{});

// CPython keeps pointers to these for the life of the function objects.
std::array<PyMethodDef, kFunctionTable.size()> method_defs{};

}  // namespace

// `index` must be below the table size; it is not checked. A repeated call rewrites the same
// static record, including for function objects already made from it.
PyMethodDef* method_def_for(std::size_t index) {
  const FunctionSlot& slot = kFunctionTable[index];
  PyMethodDef& def = method_defs[index];
  def.ml_name = slot.name;
  const FunctionBinding* binding = find_function(slot.name);
  if (binding && !binding->placeholder) {
    def.ml_doc = binding->doc;
    if (binding->noargs) {
      def.ml_meth = binding->noargs;
      def.ml_flags = METH_NOARGS;
    } else {
      def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(binding->fast));
      // The flags tell CPython which signature to call through the cast pointer, so they must
      // change together with `ml_meth`.
      def.ml_flags = METH_FASTCALL | METH_KEYWORDS;
    }
    return &def;
  }
  def.ml_doc = slot.placeholder_doc;
  if (slot.noargs) {
    def.ml_meth = kPlaceholders[index].second;
    def.ml_flags = METH_NOARGS;
  } else {
    def.ml_meth = kPlaceholders[index].first;
    def.ml_flags = METH_FASTCALL | METH_KEYWORDS;
  }
  return &def;
}

}  // namespace velto::py
