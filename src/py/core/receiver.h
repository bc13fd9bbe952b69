// Receiver checks for methods of classes whose instances are borrowed while
// a method runs: the object must be an instance of the class (or a subclass),
// and a shared borrow is held until the method returns. A counter of -1
// would mean an exclusive borrow, which no method takes.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>
#include <utility>

#include "py/core/boxed.h"

namespace velto::py {

template <class T>
struct Borrowable {
  std::atomic<std::int64_t> borrows{0};
  T value;

  explicit Borrowable(T v) : value(std::move(v)) {}
};

// A new instance of `type` holding `value` behind a borrow counter.
template <class T>
Ref box_borrowable(PyTypeObject* type, T&& value) {
  return box_in_place<Borrowable<std::decay_t<T>>>(type, std::forward<T>(value));
}

// Holds one shared borrow; released on every path out of the method.
template <class T>
class SharedBorrow {
 public:
  SharedBorrow() = default;
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  SharedBorrow(SharedBorrow&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  ~SharedBorrow() {
    if (cell_) cell_->borrows.fetch_sub(1, std::memory_order_acq_rel);
  }
  explicit operator bool() const { return cell_ != nullptr; }
  const T& operator*() const { return cell_->value; }
  const T* operator->() const { return &cell_->value; }

  // The receiver check: TypeError naming `class_name` for another object.
  static SharedBorrow extract(PyObject* obj, PyObject* type, const char* class_name) {
    SharedBorrow b;
    if (!PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(type))) {
      PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to '%s'", Py_TYPE(obj)->tp_name, class_name);
      return b;
    }
    auto* cell = &unbox<Borrowable<T>>(obj);
    std::int64_t n = cell->borrows.load(std::memory_order_acquire);
    do {
      if (n == -1) {
        PyErr_Format(PyExc_RuntimeError, "Already mutably borrowed: %s", class_name);
        return b;
      }
    } while (!cell->borrows.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
    b.cell_ = cell;
    return b;
  }

 private:
  Borrowable<T>* cell_ = nullptr;
};

}  // namespace velto::py
