// The boundary between C++ and the interpreter: no C++ exception may unwind
// into CPython. An escaped exception becomes PanicException (a BaseException,
// so ordinary `except Exception` does not swallow a bug); allocation failure,
// and a size past a limit of this build (std::length_error), become
// MemoryError.
#pragma once

#include <Python.h>

#include <exception>
#include <new>
#include <type_traits>

#include "platform/thread_storage.h"

namespace velto::py {

// The panic exception type (created once; nullptr with an error set if it
// cannot be created).
PyObject* panic_exception_type();

// Sets the Python error for the exception currently being handled.
void raise_from_current_exception() noexcept;

// Sets MemoryError. Where the interpreter has no memory left even for the
// exception (it then sets nothing, and the call would end in SystemError),
// the instance made by prepare_memory_error() is raised.
void raise_memory_error() noexcept;

// Makes that instance, at import; false with an error set.
bool prepare_memory_error();

// Makes the calling thread's lazily allocated storage ready (a C++ throw
// needs it, and a failure to allocate it would end the process); false with
// MemoryError set when there is no memory for it.
inline bool ready_this_thread() noexcept {
  if (platform::ready_thread_storage()) return true;
  raise_memory_error();
  return false;
}

// Runs `f` (which returns a PyObject*, int, or similar with CPython's error
// conventions) and converts any escaping C++ exception. `failed` is what to
// return in that case (nullptr, -1, ...). Every call from Python into C++
// that may throw passes through here.
// A null result with no error set can only be an exception the interpreter
// had no memory to make: it becomes MemoryError.
template <class F, class R = std::invoke_result_t<F>>
R guarded(F&& f, R failed = R{}) noexcept {
  if (!ready_this_thread()) return failed;
  try {
    R out = f();
    if constexpr (std::is_pointer_v<R>) {
      if (out == nullptr && !PyErr_Occurred()) raise_memory_error();
    }
    return out;
  } catch (...) {
    raise_from_current_exception();
    return failed;
  }
}

}  // namespace velto::py
