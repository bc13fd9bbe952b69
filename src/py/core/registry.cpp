/*
 * Keeps one table of functions and one of classes, both keyed by name. Registration goes through
 * `insert`, which settles clashes between bindings, and the find functions return pointers into
 * the tables or nullptr.
 */
#include "py/core/registry.h"

#include <map>
#include <string>

namespace velto::py {

namespace {

// Constructed on first use: registrations run from other files' static initializers.
std::map<std::string, FunctionBinding, std::less<>>& functions() {
  // The transparent `std::less<>` lets `find` take a string_view without building a std::string.
  static std::map<std::string, FunctionBinding, std::less<>> table;
  return table;
}

std::map<std::string, ClassBinding, std::less<>>& classes() {
  static std::map<std::string, ClassBinding, std::less<>> table;
  return table;
}

// A real binding replaces a placeholder, while a placeholder or a second real binding never
// displaces a real one. Placeholder and real may therefore arrive in either order with the same
// result.
template <class Table, class Binding>
bool insert(Table& table, const Binding& binding) {
  auto it = table.find(binding.name);
  if (it == table.end()) {
    table.emplace(binding.name, binding);
  } else if (it->second.placeholder && !binding.placeholder) {
    it->second = binding;
  }
  // True even when nothing was stored; the value lets a registration initialize a static bool.
  return true;
}

}  // namespace

bool register_function(const FunctionBinding& binding) { return insert(functions(), binding); }
bool register_class(const ClassBinding& binding) { return insert(classes(), binding); }

// The pointer stays valid as entries are added, since map nodes do not move, but a later real
// binding overwrites a placeholder in place.
const FunctionBinding* find_function(std::string_view name) {
  auto it = functions().find(name);
  return it == functions().end() ? nullptr : &it->second;
}

const ClassBinding* find_class(std::string_view name) {
  auto it = classes().find(name);
  return it == classes().end() ? nullptr : &it->second;
}

}  // namespace velto::py
