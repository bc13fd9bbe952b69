// Python entry points of the embedded-format protocol:
// `template_formatter.prepare_embedded_format`, `finish_embedded_format` and
// the opaque plan class `_EmbeddedFormatPlan` that binds them together.
#include <Python.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/bind/template_formatter/template_format_error.h"
#include "py/core/args.h"
#include "py/core/boxed.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/once_cell.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "py/core/type_builder.h"
#include "template_formatter/embedded/embedded_compose.h"
#include "template_formatter/embedded/embedded_plan.h"

namespace velto::py {
namespace {

namespace tf = velto::template_formatter;

// ----------------------------------------------------------- conversions

Ref embedded_request_into_py(const tf::EmbeddedFormatRequest& r) {
  // Python gets eight items by position: region id, language, kind, body, provider input, (start,
  // end), indent and newline. Adding or moving one breaks code that unpacks the tuple. A language
  // without a name becomes an empty str here, whereas a notice gives None.
  return tuple_of(str_of(r.region_id), str_of(tf::embedded_language_name(r.language).value_or("")),
                  str_of(tf::embedded_region_kind_name(r.tag)), str_of(r.body), str_of(r.provider_input),
                  tuple_of(int_of(r.start), int_of(r.end)), int_of(r.indent), str_of(r.newline));
}

// Four items: code, message, region id or None, language name or None. A notice need not belong to
// a region, hence the optional id.
Ref embedded_notice_into_py(const tf::EmbeddedFormatNotice& n) {
  const auto language = tf::embedded_language_name(n.language);
  return tuple_of(str_of(n.code), str_of(n.message), opt_str_of(n.region_id), language ? str_of(*language) : none());
}

// Used by both the plan's `notices` getter and the result of finish_embedded_format, so the two
// give notices in the same shape.
Ref embedded_notices_into_py(const std::vector<tf::EmbeddedFormatNotice>& notices) {
  return list_of(notices, embedded_notice_into_py);
}

// One reply: a tuple of exactly six items, three str then three str or None.
bool reply_from_py(PyObject* item, tf::EmbeddedReply& out) {
  // This test must come first, because PyTuple_GET_SIZE and PyTuple_GET_ITEM do not check their
  // argument. A list of six strings is refused here.
  if (!PyTuple_Check(item)) return cannot_convert(item, "tuple[str, str, str, str | None, str | None, str | None]");
  // Guards the fixed indexes 0 to 5 below: a tuple of five would otherwise be read past its end.
  if (PyTuple_GET_SIZE(item) != 6) {
    PyErr_Format(PyExc_TypeError, "expected a tuple of 6 items, got %zd", PyTuple_GET_SIZE(item));
    return false;
  }
  // The && chain converts in tuple order and stops at the first item that fails, leaving that
  // item's error set. `out` may then be partly filled, so the caller must drop it.
  return to_string(PyTuple_GET_ITEM(item, 0), out.status) && to_string(PyTuple_GET_ITEM(item, 1), out.plan_id) &&
         to_string(PyTuple_GET_ITEM(item, 2), out.region_id) && to_opt_string(PyTuple_GET_ITEM(item, 3), out.text) &&
         to_opt_string(PyTuple_GET_ITEM(item, 4), out.provider) &&
         to_opt_string(PyTuple_GET_ITEM(item, 5), out.message);
}

// Appends the converted replies to `out` in sequence order. One bad item fails the whole
// conversion, and replies converted before it stay in `out`, so its contents count only when this
// returns true.
bool replies_from_py(PyObject* o, std::vector<tf::EmbeddedReply>& out) {
  return for_each_in_sequence(
      o, [&](std::size_t n) { out.reserve(n); },
      [&](PyObject* item) {
        tf::EmbeddedReply reply;
        if (!reply_from_py(item, reply)) return false;
        out.push_back(std::move(reply));
        return true;
      });
}

// ------------------------------------------------------ the plan class

using PlanBox = Boxed<tf::EmbeddedFormatPlan>;

// Has no way to report a wrong type, so `self` must already be known to be a plan: Python's getset
// descriptors check that for the getters, and plan_extract_ref checks it for
// finish_embedded_format.
const tf::EmbeddedFormatPlan& plan_of(PyObject* self) { return unbox<tf::EmbeddedFormatPlan>(self); }

// Like the other getters, converts from the C++ plan on every read and keeps no Python copy.
PyObject* get_id(PyObject* self, void*) {
  return guarded([&] { return str_of(plan_of(self).id).release(); }, static_cast<PyObject*>(nullptr));
}
PyObject* get_formatted_source(PyObject* self, void*) {
  return guarded([&] { return str_of(plan_of(self).formatted_source).release(); }, static_cast<PyObject*>(nullptr));
}
// Each read builds a new list of tuples, so changing the list does not change the plan that
// finish_embedded_format later uses.
PyObject* get_requests(PyObject* self, void*) {
  return guarded([&] { return list_of(plan_of(self).requests, embedded_request_into_py).release(); },
                 static_cast<PyObject*>(nullptr));
}
PyObject* get_notices(PyObject* self, void*) {
  return guarded([&] { return embedded_notices_into_py(plan_of(self).notices).release(); },
                 static_cast<PyObject*>(nullptr));
}

// No entry has a setter, so Python code cannot assign to these attributes, and the plan passed to
// finish_embedded_format still holds what prepare_embedded_format stored.
PyGetSetDef plan_getset[] = {
    {"id", &get_id, nullptr, nullptr, nullptr},
    {"formatted_source", &get_formatted_source, nullptr, nullptr, nullptr},
    {"requests", &get_requests, nullptr, nullptr, nullptr},
    {"notices", &get_notices, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

OnceObject plan_cell;

// Creates the class once and returns it from then on. The slots include no Py_tp_new; instances
// are made by prepare_embedded_format, which boxes a finished plan. The size and the dealloc
// function must both match the boxed type.
PyObject* embedded_format_plan_type() {
  return plan_cell.get([] {
    ClassSpec spec{"builtins._EmbeddedFormatPlan",
                   "Opaque source-bound handle used to finish an embedded-formatting pass.",
                   static_cast<int>(sizeof(PlanBox)),
                   false,
                   false,
                   nullptr,
                   {{Py_tp_getset, plan_getset},
                    {Py_tp_dealloc, reinterpret_cast<void*>(&boxed_dealloc<tf::EmbeddedFormatPlan>)}}};
    return build_class(std::move(spec));
  });
}

// Read access to the plan of an `_EmbeddedFormatPlan` (or subtype) for the
// duration of the call.
bool plan_extract_ref(PyObject* o, const tf::EmbeddedFormatPlan*& out) {
  // The type is needed for the check itself, so failing to create it is reported before `o` is
  // looked at.
  PyObject* type = embedded_format_plan_type();
  if (!type) return false;
  if (!PyObject_TypeCheck(o, reinterpret_cast<PyTypeObject*>(type))) return cannot_convert(o, "_EmbeddedFormatPlan");
  // Points into the storage of `o` and takes no reference, so the pointer is good only while
  // something else keeps `o` alive.
  out = &plan_of(o);
  return true;
}

// ------------------------------------------------------- the functions

constexpr ParamList<1> kPrepareParams{{"source"}};
// `plan` lands in a[0] and `results` in a[1]; both are required by the bind call below.
constexpr ParamList<2> kFinishParams{{"plan", "results"}};

constexpr const char* kPrepareDoc =
    "prepare_embedded_format(source)\n--\n\n"
    "Prepare structural Velto output and discover safe embedded provider regions.";
constexpr const char* kFinishDoc =
    "finish_embedded_format(plan, results)\n--\n\n"
    "Validate provider replies and atomically compose the prepared plan.";

// First half of the protocol: turns source text into a plan object whose `requests` the caller
// answers, then passes back with the replies to finish_embedded_format.
PyObject* prepare_embedded_format_entry(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[1];
        if (!bind_fastcall(kPrepareParams.params("prepare_embedded_format()", 1), args, nargs, kwnames, a))
          return nullptr;
        std::string_view source;
        if (!convert_arg("source", [&] { return to_str_view(a[0], source); })) return nullptr;
        // Fetched before the source is processed, so a failure to create the class is reported
        // without doing that work.
        PyObject* type = embedded_format_plan_type();
        if (!type) return nullptr;
        auto plan = tf::prepare_embedded_plan(source);
        // A refused source raises with the formatter's own error, moved out of the result; value()
        // is read only after this test.
        if (!plan.ok()) return raise_template_format_error(std::move(plan.error()));
        return box(reinterpret_cast<PyTypeObject*>(type), std::move(plan.value())).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Second half of the protocol: converts the Python replies in two stages, first to plain
// EmbeddedReply values and then to checked results, and composes only when both stages succeed for
// the whole sequence.
PyObject* finish_embedded_format_entry(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2];
        if (!bind_fastcall(kFinishParams.params("finish_embedded_format()", 2), args, nargs, kwnames, a))
          return nullptr;
        const tf::EmbeddedFormatPlan* plan = nullptr;
        std::vector<tf::EmbeddedReply> replies;
        if (!convert_arg("plan", [&] { return plan_extract_ref(a[0], plan); })) return nullptr;
        if (!convert_arg("results", [&] { return replies_from_py(a[1], replies); })) return nullptr;
        Ref keep_plan = Ref::borrow(a[0]);  // the plan outlives the call's work
        std::vector<tf::EmbeddedFormatResult> results;
        // There is one result per reply, so this size is exact and the loop does not reallocate.
        results.reserve(replies.size());
        // Results keep the order of the replies. If the second of three replies is refused, the
        // third is not looked at and finish_embedded_plan does not run. Each reply is moved from,
        // so `replies` must not be read after the loop.
        for (tf::EmbeddedReply& reply : replies) {
          auto r = tf::embedded_result_from_reply(std::move(reply));
          // A refused reply goes through raise_provider_invalid with just its message, unlike a
          // failure to compose, which passes on the whole error.
          if (!r.ok()) return raise_provider_invalid(std::move(r.error().message));
          results.push_back(std::move(r.value()));
        }
        auto done = tf::finish_embedded_plan(*plan, results);
        if (!done.ok()) return raise_template_format_error(std::move(done.error()));
        tf::EmbeddedComposition& c = done.value();
        // Returns (text, notices, providers); the strings are copied into Python objects before
        // `done` goes away.
        return tuple_of(str_of(c.text), embedded_notices_into_py(c.notices), string_list_of(c.providers)).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

// The class is registered next to the functions, through the same getter they use, so plans made
// by prepare_embedded_format have the registered type.
VELTO_PY_REGISTER(register_class({"_EmbeddedFormatPlan", &embedded_format_plan_type}));
VELTO_PY_REGISTER(register_function({"prepare_embedded_format", kPrepareDoc, &prepare_embedded_format_entry}));
VELTO_PY_REGISTER(register_function({"finish_embedded_format", kFinishDoc, &finish_embedded_format_entry}));

}  // namespace velto::py
