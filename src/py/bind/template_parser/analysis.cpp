// Python entry points of the browser and component source analyses.
#include <Python.h>

#include <string_view>
#include <utility>

#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "template_parser/analysis/browser_source.h"
#include "template_parser/analysis/component_source.h"

namespace velto::py {
namespace {

namespace tp = velto::template_parser;

// The order of names fixes the slots: a[0] is the input, a[1] the mode.
constexpr ParamList<2> kBrowserParams{{"input", "mode"}};
constexpr ParamList<1> kComponentParams{{"input"}};

// Names come from the parser. A string key may hold an escaped lone
// surrogate, kept in its generalized UTF-8 form: decode it back as such.
Ref name_of(const std::string& text) {
  // The bytes ED A0 80, for example, become the lone surrogate U+D800, where the strict handler
  // would raise UnicodeDecodeError.
  return Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogatepass"));
}

// The converters here don't check their parts: tuple_of and list_of return a null Ref as soon as
// one part is null, with that part's error still set.
Ref identifier_range_into_py(const tp::IdentifierRange& r) {
  return tuple_of(name_of(r.name), int_of(r.start), int_of(r.end));
}

Ref identifier_ranges_into_py(const std::vector<tp::IdentifierRange>& ranges) {
  return list_of(ranges, identifier_range_into_py);
}

// Python receives a plain tuple (key, local, start, end, ranges), so the order of items is the
// contract with callers. The last item is a nested list of (first, second) pairs.
Ref component_fact_into_py(const tp::ComponentSourceFact& f) {
  Ref ranges = list_of(f.ranges, [](const std::pair<std::uint64_t, std::uint64_t>& r) {
    return tuple_of(int_of(r.first), int_of(r.second));
  });
  return tuple_of(name_of(f.key), name_of(f.local), int_of(f.start), int_of(f.end), std::move(ranges));
}

// The key's range comes before the value's: (name, key_start, key_end, value_start, value_end).
Ref scope_write_into_py(const tp::ScopeWrite& w) {
  return tuple_of(name_of(w.name), int_of(w.key_start), int_of(w.key_end), int_of(w.value_start), int_of(w.value_end));
}

Ref scope_writes_into_py(const std::vector<tp::ScopeWrite>& writes) { return list_of(writes, scope_write_into_py); }

PyObject* analyze_browser_source(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        // The slots need no initial value: a successful bind_fastcall writes each of them, and
        // with both parameters required neither is null afterwards.
        PyObject* a[2];
        if (!bind_fastcall(kBrowserParams.params("analyze_browser_source()", 2), args, nargs, kwnames, a))
          return nullptr;
        // Both views borrow the text of the argument strs, which the caller keeps alive for the
        // length of the call.
        std::string_view input, mode_text;
        if (!convert_arg("input", [&] { return to_str_view(a[0], input); })) return nullptr;
        if (!convert_arg("mode", [&] { return to_str_view(a[1], mode_text); })) return nullptr;
        // The mode is resolved before the analysis, so an unknown one raises ValueError without
        // the input being parsed.
        auto mode = tp::browser_analysis_mode(mode_text);
        if (!mode) return raise_message(PyExc_ValueError, tp::unknown_browser_mode_message(mode_text));
        tp::BrowserAnalysis result = tp::analyze_browser_source(input, *mode);
        // A result whose ok is false is returned as data, not raised: the caller must test the
        // first item of the tuple. If a conversion failed, release() hands back nullptr and the
        // error is already set.
        return tuple_of(bool_of(result.ok), identifier_ranges_into_py(result.identifiers)).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* analyze_component_source(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[1];
        if (!bind_fastcall(kComponentParams.params("analyze_component_source()", 1), args, nargs, kwnames, a))
          return nullptr;
        std::string_view input;
        if (!convert_arg("input", [&] { return to_str_view(a[0], input); })) return nullptr;
        tp::ComponentSourceFacts result = tp::analyze_component_source_impl(input);
        // The items are (ok, identifiers, facts, scope_writes). Adding one in the middle would
        // shift the others for Python code that unpacks the tuple.
        return tuple_of(bool_of(result.ok), identifier_ranges_into_py(result.identifiers),
                        list_of(result.facts, component_fact_into_py), scope_writes_into_py(result.scope_writes))
            .release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* analyze_component_scope_writes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[1];
        if (!bind_fastcall(kComponentParams.params("analyze_component_scope_writes()", 1), args, nargs, kwnames, a))
          return nullptr;
        std::string_view input;
        if (!convert_arg("input", [&] { return to_str_view(a[0], input); })) return nullptr;
        // This runs the same full analysis as analyze_component_source and converts just the scope
        // writes. The result is a bare list, without the ok flag.
        tp::ComponentSourceFacts result = tp::analyze_component_source_impl(input);
        return scope_writes_into_py(result.scope_writes).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

// CPython reads the docstring's first line, up to the "--" marker and the blank line, as the
// function's text signature, so it must keep this shape and match the parameter list.
VELTO_PY_REGISTER(register_function({"analyze_browser_source",
                                     "analyze_browser_source(input, mode)\n--\n\n"
                                     "Parse one Alpine expression/statement and return exact free identifier ranges.",
                                     &analyze_browser_source}));
VELTO_PY_REGISTER(register_function({"analyze_component_scope_writes",
                                     "analyze_component_scope_writes(input)\n--\n\n"
                                     "Return direct synchronous `$component` scope writes and their source ranges.",
                                     &analyze_component_scope_writes}));
VELTO_PY_REGISTER(register_function({"analyze_component_source",
                                     "analyze_component_source(input)\n--\n\n"
                                     "Return detached source facts for runtime `$component` initializers.",
                                     &analyze_component_source}));

}  // namespace velto::py
