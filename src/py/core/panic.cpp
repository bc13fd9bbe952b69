#include "py/core/panic.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "py/core/once_cell.h"

namespace velto::py {

namespace {
OnceObject panic_type_cell;
OnceObject memory_error_cell;
}  // namespace

bool prepare_memory_error() {
  return memory_error_cell.get([] { return PyObject_CallNoArgs(PyExc_MemoryError); }) != nullptr;
}

void raise_memory_error() noexcept {
  PyErr_NoMemory();
  if (PyErr_Occurred()) return;
  PyObject* kept = memory_error_cell.get([]() -> PyObject* { return nullptr; });
  if (kept == nullptr) return;
  // Raised afresh: no traceback or context of an earlier raise.
  PyException_SetTraceback(kept, Py_None);
  PyException_SetContext(kept, nullptr);
  PyException_SetCause(kept, nullptr);
  PyErr_SetObject(PyExc_MemoryError, kept);
}

PyObject* panic_exception_type() {
  return panic_type_cell.get([] {
    return PyErr_NewExceptionWithDoc("velto_core.PanicException", "An internal error of velto_core; please report it.",
                                     PyExc_BaseException, nullptr);
  });
}

void raise_from_current_exception() noexcept {
  std::string message = "internal error";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    raise_memory_error();
    return;
  } catch (const std::length_error& e) {
    // A size past what our compact offsets or containers hold: input too
    // large for this build, not a fault of ours.
    PyErr_SetString(PyExc_MemoryError, e.what());
    return;
  } catch (const std::exception& e) {
    message = std::string("internal error: ") + e.what();
  } catch (...) {
  }
  // Panics are the one thing this module reports on standard error.
  std::fprintf(stderr, "velto_core: %s\n", message.c_str());
  PyObject* type = panic_exception_type();
  if (!type) return;  // the creation error is set
  PyErr_SetString(type, message.c_str());
}

}  // namespace velto::py
