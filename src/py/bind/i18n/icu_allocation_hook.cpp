// A test-only way to make the locale library's allocations fail, so that
// every path that runs out of memory inside it can be run on purpose, and
// to see whether its reserve is held. The
// module adds it (to `i18n`, outside `__all__`) only when the environment
// variable VELTO_CORE_TEST_HOOKS is set at import.
#include "icu_memory/icu_memory.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/panic.h"
#include "py/core/registry.h"

namespace velto::py {

namespace {

constexpr ParamList<2> kParams{{"skip", "count"}};

PyObject* fail_icu_allocations(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2];
        if (!bind_fastcall(kParams.params("_fail_icu_allocations()", 2), args, nargs, kwnames, a)) return nullptr;
        std::uint64_t skip = 0;
        std::uint64_t count = 0;
        if (!convert_arg("skip", [&] { return to_u64(a[0], skip); })) return nullptr;
        if (!convert_arg("count", [&] { return to_u64(a[1], count); })) return nullptr;
        const auto left = icu_memory::fail_allocations(skip, count);
        return tuple_of(int_of(left.skip), int_of(left.count)).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* icu_reserve_held(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* none_given[1];
        if (!bind_fastcall(Params{"_icu_reserve_held()", nullptr, 0, 0, 0}, args, nargs, kwnames, none_given)) {
          return nullptr;
        }
        return bool_of(icu_memory::reserve_held()).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

VELTO_PY_REGISTER(register_function(
    {"_icu_reserve_held",
     "_icu_reserve_held()\n--\n\n"
     "Tests only: whether the locale library's address reserve is held now (a failed allocation gives it\n"
     "back; the next use of the library holds it again).",
     &icu_reserve_held}));
VELTO_PY_REGISTER(register_function(
    {"_fail_icu_allocations",
     "_fail_icu_allocations(skip, count)\n--\n\n"
     "Tests only: let the locale library's next `skip` allocations succeed, then fail `count` of them\n"
     "(2**64 - 1: every one after); (0, 0) ends it. Returns what was left of the previous request:\n"
     "(allocations to let through, failures to make).",
     &fail_icu_allocations}));

}  // namespace velto::py
